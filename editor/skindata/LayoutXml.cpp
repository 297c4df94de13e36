/*
 * Turns layout text into a juce::XmlElement tree, using one recursive-descent Parser that walks a
 * string_view with a single byte position. readDocument skips any header and leading markup, then
 * calls readElement for the root. readElement reads the tag name and its attributes, then hands
 * off to readChildren, which recurses into readElement for each nested element and collects text
 * and CDATA. Each step returns false on failure. fail keeps only the first message, which run
 * copies into the result after dropping any partial tree. Bytes are widened from Latin-1 to UTF-8
 * before they become juce strings.
 */
#include "editor/skindata/LayoutXml.h"

#include "editor/SkinColourIds.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace layoutXml
{
namespace
{
bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Letters, digits and _ - : . as the framework's reader takes them; Latin-1 letters count as letters.
bool isNameCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Encodes in 1 to 4 UTF-8 bytes by range. For example, 0xE9 gives 0xC0|3 = 0xC3 followed by
// 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80)
        out += static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Each byte is taken as the code point of the same value, so bytes from 0x80 upwards become two
// UTF-8 bytes.
juce::String fromLatin1(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char c : bytes)
        appendUtf8(utf8, static_cast<unsigned char>(c));
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// Rejects zero, values past the Unicode range, and the surrogate block, so numeric references
// cannot insert those.
bool isValidCodePoint(std::uint64_t c)
{
    return c >= 1 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Lets named references match in any case, so "&AMP;" reads as '&'.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return juce::CharacterFunctions::toLowerCase(static_cast<unsigned char>(x)) ==
                                 juce::CharacterFunctions::toLowerCase(static_cast<unsigned char>(y));
                      });
}

class Parser
{
public:
    // When the text has no zero byte, find returns npos and substr keeps the whole text.
    explicit Parser(std::string_view layoutText) : text(layoutText.substr(0, layoutText.find('\0'))) {}

    ParseResult run()
    {
        ParseResult result;
        // A failed parse may leave a partly built root behind; it is discarded so that callers
        // only ever see a null or a complete tree.
        if (!readDocument(result.document))
            result.document.reset();
        result.error = error;
        return result;
    }

private:
    static constexpr auto npos = std::string_view::npos;

    // The order matters: the header may only come first, and declarations are refused before the
    // root is looked for.
    bool readDocument(std::unique_ptr<juce::XmlElement>& document)
    {
        if (text.empty())
            return fail("not enough input");
        skipBlanks();
        if (startsWith("<?xml") && !skipPast("?>"))
            return fail("malformed header");
        if (!skipMarkup())
            return fail("not enough input");
        if (startsWith("<!"))
            return fail(declarationsRefused);
        if (peek() != '<')
            return fail("no player element");
        return readElement(1, document);
    }

    // Only the first message is kept. Outer calls that fail on the back of an inner failure
    // therefore cannot overwrite the real cause.
    bool fail(const juce::String& message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }

    unsigned char peek(std::size_t ahead = 0) const
    {
        // Returns 0 past the end, so callers can compare the peeked byte without checking bounds
        // first.
        return pos + ahead < text.size() ? static_cast<unsigned char>(text[pos + ahead]) : 0;
    }
    bool atEnd() const { return pos >= text.size(); }
    bool startsWith(std::string_view prefix) const { return text.substr(pos, prefix.size()) == prefix; }
    bool skipPast(std::string_view terminator)
    {
        const auto found = text.find(terminator, pos);
        if (found == npos)
            return false;
        pos = found + terminator.size();
        return true;
    }
    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++pos;
    }
    // A comment or processing instruction at the position, skipped (`skipped` tells whether one was
    // there); false for one that does not end.
    bool skipCommentOrInstruction(bool& skipped)
    {
        static constexpr std::tuple<std::string_view, std::string_view, const char*> kinds[] = {
            {"<!--", "-->", "unterminated comment"}, {"<?", "?>", "unterminated processing instruction"}};
        skipped = false;
        for (const auto& [open, close, unterminated] : kinds)
        {
            if (!startsWith(open))
                continue;
            pos += open.size();
            skipped = true;
            // The opener is skipped before the search, so its own characters cannot count towards
            // the terminator.
            return skipPast(close) || fail(unterminated);
        }
        return true;
    }
    // Blanks, comments and processing instructions; false for one that does not end.
    bool skipMarkup()
    {
        // Repeats until a pass skips nothing, so blanks between consecutive comments are consumed
        // too.
        for (bool skipped = true; skipped;)
        {
            skipBlanks();
            if (!skipCommentOrInstruction(skipped))
                return false;
        }
        return true;
    }
    std::string_view readName()
    {
        const auto start = pos;
        while (!atEnd() && isNameCharacter(peek()))
            ++pos;
        // Empty when the position is not at a name character; callers check for that.
        return text.substr(start, pos - start);
    }

    // At '&': appends the character a reference stands for; a '&' that starts none stands for itself.
    bool readReference(std::string& out)
    {
        // Moves past '&'. Named references are tried first, and an '&' starting none of them is
        // kept literally, with the following text read as ordinary characters.
        ++pos;
        static constexpr std::pair<std::string_view, char> named[] = {
            {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
        for (const auto& [name, character] : named)
        {
            if (equalsIgnoringCase(text.substr(pos, name.size()), name))
            {
                pos += name.size();
                out += character;
                return true;
            }
        }
        if (peek() != '#')
        {
            out += '&';
            return true;
        }
        const bool hex = peek(1) == 'x' || peek(1) == 'X';
        // Example: in "&#x41;" the digits start two bytes after '#', and hex 41 gives 'A'.
        std::size_t p = pos + (hex ? 2 : 1);
        std::uint64_t value = 0;
        int digits = 0;
        for (; p < text.size() && text[p] != ';'; ++p, ++digits)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue(static_cast<unsigned char>(text[p]));
            // Decimal references refuse the letters a to f. At most 8 digits are read, so the
            // value stays within 32 bits.
            if (digit < 0 || (!hex && digit > 9) || digits >= 8)
                return fail("illegal escape sequence");
            value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        }
        // A terminating ';' and at least one digit are both required.
        if (p >= text.size() || digits == 0 || !isValidCodePoint(value))
            return fail("illegal escape sequence");
        pos = p + 1;
        appendUtf8(out, static_cast<std::uint32_t>(value));
        return true;
    }

    // Character data up to `terminator` or the end, with references resolved, as UTF-8.
    bool readCharacters(std::string& out, char terminator)
    {
        // The terminator itself is not consumed, and reaching the end without it is left for the
        // caller to judge.
        while (!atEnd() && text[pos] != terminator)
        {
            if (text[pos] != '&')
                appendUtf8(out, static_cast<unsigned char>(text[pos++]));
            else if (!readReference(out))
                return false;
        }
        return true;
    }

    // Character data up to the next element, close tag, CDATA section or declaration.
    bool readText(std::string& out)
    {
        for (;;)
        {
            // Text runs up to '<'. A comment or instruction there is skipped and reading
            // continues; any other '<' is left for readChildren.
            if (!readCharacters(out, '<'))
                return false;
            if (atEnd())
                return fail("unmatched tags");
            bool skipped = false;
            if (!skipCommentOrInstruction(skipped))
                return false;
            if (!skipped)
                return true;
        }
    }

    // At '<'.
    bool readElement(int depth, std::unique_ptr<juce::XmlElement>& element)
    {
        ++pos;
        auto name = readName();
        // A '<' followed by blanks or comments before the name is accepted; the name is looked for
        // again after that markup.
        if (name.empty())
        {
            if (!skipMarkup())
                return false;
            name = readName();
            if (name.empty())
                return fail("tag name missing");
        }
        // The count is checked before the element is allocated, so the element cap bounds the
        // memory used.
        if (++elementCount > maxElements)
            return fail("too many elements");
        element = std::make_unique<juce::XmlElement>(fromLatin1(name));

        for (;;)
        {
            if (!skipMarkup())
                return false;
            if (startsWith("/>"))
            {
                pos += 2;
                return true;
            }
            if (peek() == '>')
            {
                ++pos;
                return readChildren(*element, depth);
            }
            if (atEnd())
                return fail("unmatched tags");
            // Since the byte is a name character, readAttribute always starts with a non-empty
            // name.
            if (!isNameCharacter(peek()))
                return fail("illegal character found in " + element->getTagName() + ": '" +
                            juce::String::charToString(peek()) + "'");
            if (!readAttribute(*element))
                return false;
        }
    }

    bool readAttribute(juce::XmlElement& element)
    {
        const auto name = readName();
        const auto attributeName = fromLatin1(name);
        if (!skipMarkup())
            return false;
        if (peek() != '=')
            return fail("expected '=' after attribute '" + attributeName + "'");
        ++pos;
        if (!skipMarkup())
            return false;
        const auto quote = static_cast<char>(peek());
        if (quote != '"' && quote != '\'')
            return fail("expected a quoted value for attribute '" + attributeName + "'");
        ++pos;
        std::string value;
        if (!readCharacters(value, quote))
            return false;
        if (atEnd())
            return fail("unmatched quotes");
        ++pos;
        // Attributes the layout does not use are parsed but dropped. For a repeated name, the
        // hasAttribute check keeps the first value.
        if (isLayoutAttribute(name) && !element.hasAttribute(attributeName))
            element.setAttribute(juce::Identifier(attributeName),
                                 juce::String::fromUTF8(value.data(), static_cast<int>(value.size())));
        return true;
    }

    bool readChildren(juce::XmlElement& parent, int depth)
    {
        // Appending to the framework's child list walks the list, so the children are gathered first.
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        for (;;)
        {
            // Saved so that text which begins with blanks or a comment is re-read from its start
            // by readText.
            const auto beforeMarkup = pos;
            if (!skipMarkup())
                return false;
            if (atEnd())
                return fail("unmatched tags");
            if (startsWith("</"))
            {
                // The close tag's name is not compared; one without '>' closes every open element.
                const auto close = text.find('>', pos);
                if (close != npos)
                    pos = close + 1;
                break;
            }
            if (startsWith("<![CDATA["))
            {
                pos += 9;
                const auto end = text.find("]]>", pos);
                if (end == npos)
                    return fail("unterminated CDATA section");
                children.emplace_back(
                    juce::XmlElement::createTextElement(fromLatin1(text.substr(pos, end - pos))));
                pos = end + 3;
            }
            else if (startsWith("<!"))
                return fail(declarationsRefused);
            else if (peek() == '<')
            {
                // The root is at depth 1, so an element at maxDepth may not have element children.
                if (depth >= maxDepth)
                    return fail("elements nested too deeply");
                std::unique_ptr<juce::XmlElement> child;
                if (!readElement(depth + 1, child))
                    return false;
                children.push_back(std::move(child));
            }
            else
            {
                // Text keeps its leading blanks and runs on across comments and processing instructions.
                pos = beforeMarkup;
                std::string characters;
                if (!readText(characters))
                    return false;
                // Text made only of blanks, such as indentation between tags, adds no child.
                const bool blank = std::all_of(characters.begin(), characters.end(),
                                               [](char c) { return isBlank(static_cast<unsigned char>(c)); });
                if (!blank)
                    children.emplace_back(juce::XmlElement::createTextElement(
                        juce::String::fromUTF8(characters.data(), static_cast<int>(characters.size()))));
            }
        }
        // Prepending in reverse order leaves the children in document order, at constant cost per
        // child.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            parent.prependChildElement(it->release());
        return true;
    }

    static constexpr const char* declarationsRefused =
        "document type and entity declarations are not allowed";

    std::string_view text;
    std::size_t pos = 0;
    int elementCount = 0;
    juce::String error;
};
} // namespace

ParseResult parse(std::string_view text)
{
    return Parser(text).run();
}

bool isLayoutAttribute(std::string_view name)
{
    // Built once, on the first call; C++ guarantees that initialising a local static happens only
    // once even when threads race.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list{"x", "y", "width", "height", "website", "2x"};
        for (int i = 1; i <= 11; ++i)
            list.push_back(std::to_string(i));
        // One name per skin colour: the id plus skinColourAttributeOffset, written in decimal.
        for (const int id : skinColourIds)
            list.push_back(std::to_string(id + skinColourAttributeOffset));
        return list;
    }();
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace layoutXml
