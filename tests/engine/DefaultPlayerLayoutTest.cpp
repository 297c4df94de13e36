/*
 * Pins the built-in default player layout in two ways. First it rebuilds the text from a table of
 * controls (tag, position, size and a verbatim attribute tail) and compares it byte for byte. Then
 * it parses the layout with JUCE's XmlDocument and checks that the root, the images element and
 * each control's tag, attribute order and chosen integer attributes come back as the table says.
 * element() formats one control as a self-closing tag, and layoutFromTable() joins those tags with
 * the fixed prologue and line breaks.
 */
#include "resources/DefaultPlayerLayout.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// One row of the expected layout. attributes is appended verbatim after height, so it must begin
// with a space.
struct Control
{
    const char* tag;
    int x, y, width, height;
    std::string attributes;
};

// Shared attribute tail appended to every knob row.
const std::string knobColours = R"( 16782198="66dfc4c4" 16782197="7fdadadc")";

const std::vector<Control> controls = {
    {"label", 173, 62, 286, 21, R"( 8="" 2="1" 16777957="ffffffff")"},
    {"label", 149, 82, 317, 23, R"( 8="" 2="2" 16777957="ffffffff")"},
    {"keyboard", 9, 180, 574, 60, R"( 4="36,95")"},
    {"knob", 75, 123, 40, 40, R"( 2="101")" + knobColours},
    {"knob", 148, 124, 40, 40, R"( 2="102")" + knobColours},
    {"knob", 222, 123, 40, 40, R"( 2="103")" + knobColours},
    {"knob", 309, 124, 40, 40, R"( 2="104")" + knobColours},
    {"knob", 393, 124, 40, 40, R"( 2="2")" + knobColours},
    {"knob", 477, 124, 40, 40, R"( 2="3")" + knobColours},
    {"button", 471, 82, 24, 22, R"( 2="9" 1="0")"},
    {"meter", 479, 67, 2, 14, R"( 2="1")"},
    {"meter", 485, 67, 2, 14, R"( 2="2")"},
};

// Writes x, y, width and height in this fixed order, which the parse test checks by attribute
// indexes 0 to 3.
std::string element(const Control& c)
{
    std::string text = "<";
    text += c.tag;
    text += " x=\"" + std::to_string(c.x) + "\" y=\"" + std::to_string(c.y) + "\" width=\"";
    text += std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"";
    text += c.attributes;
    text += "/>";
    return text;
}

// The layout as the control table describes it: one element per line up to the knobs, then the
// button, both meters and the end tag on one last line without a newline.
std::string layoutFromTable()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"593\" height=\"242\">\n<images/>\n";
    for (const Control& c : controls)
    {
        text += element(c);
        // Only labels, the keyboard and the knobs end their line. The button and meters share the
        // last line with the end tag, which gives 3 prologue newlines + 2 + 1 + 6 = 12, as the
        // size test expects.
        if (std::string(c.tag) == "label" || std::string(c.tag) == "keyboard" || std::string(c.tag) == "knob")
            text += "\n";
    }
    return text + "</player>";
}
} // namespace

TEST(DefaultPlayerLayout, IsTheControlTableByteForByte)
{
    const std::string text(defaultPlayerLayout);
    // Size, the absence of carriage returns and the newline count are checked before the full
    // comparison, so a line-ending change shows up on its own.
    EXPECT_EQ(text.size(), 1036u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    // No newline follows the closing player tag.
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text, layoutFromTable());
}

TEST(DefaultPlayerLayout, ParsesAsThePlayerDocument)
{
    juce::XmlDocument document(
        juce::String::fromUTF8(defaultPlayerLayout.data(), static_cast<int>(defaultPlayerLayout.size())));
    const auto root = document.getDocumentElement();
    // On failure the parser's last error is printed, and ASSERT ends the test so a null root is
    // never dereferenced.
    ASSERT_NE(root, nullptr) << document.getLastParseError();
    EXPECT_EQ(root->getTagName(), "player");
    EXPECT_EQ(root->getIntAttribute("width"), 593);
    EXPECT_EQ(root->getIntAttribute("height"), 242);
    // One images child plus one per control row: 1 + 12 = 13 children.
    ASSERT_EQ(root->getNumChildElements(), 1 + static_cast<int>(controls.size()));
    EXPECT_EQ(root->getChildElement(0)->getTagName(), "images");
    for (int i = 0; i < static_cast<int>(controls.size()); ++i)
    {
        const auto* child = root->getChildElement(i + 1);
        const Control& expected = controls[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(child->getTagName(), expected.tag);
        // Attribute order is checked by index, matching the order element() writes.
        EXPECT_EQ(child->getAttributeName(0), "x");
        EXPECT_EQ(child->getAttributeName(1), "y");
        EXPECT_EQ(child->getAttributeName(2), "width");
        EXPECT_EQ(child->getAttributeName(3), "height");
        EXPECT_EQ(child->getIntAttribute("x"), expected.x);
        EXPECT_EQ(child->getIntAttribute("height"), expected.height);
    }
}
