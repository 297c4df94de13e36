#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

// Reads the player layout text that an instrument file carries into a framework XML element tree, with
// bounds on what hostile text can cost. The text is taken byte by byte as Latin-1 characters up to its
// first zero byte. The syntax accepted is the one of the framework's XML reader (names may begin with a
// digit; comments, processing instructions, CDATA and the five named and the numeric character
// references), except that document type and entity declarations are refused, elements may nest at
// most `maxDepth` deep and a document holds at most `maxElements` elements. Only the attributes the
// player layout names are kept, the first of a repeated name. Any thread.
namespace layoutXml
{
inline constexpr int maxDepth = 32;
inline constexpr int maxElements = 250000;

struct ParseResult
{
    std::unique_ptr<juce::XmlElement> document; // null when the text does not parse
    juce::String error;                         // why, when it does not
};

ParseResult parse(std::string_view text);

// True for an attribute name the player layout reads.
bool isLayoutAttribute(std::string_view name);
} // namespace layoutXml
