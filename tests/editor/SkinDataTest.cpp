/*
 * Checks the skin data readers against the framework routines they mirror, using fixed cases and
 * seeded random inputs. memoryBlockText::decode is compared with MemoryBlock::fromBase64Encoding
 * and must refuse counts its text cannot supply. groupMask::selectedGroups is compared with
 * BigInteger parsing. layoutXml::parse is compared with XmlDocument::parse through a structural
 * description, and it must refuse declarations, excess depth or element counts and malformed text.
 * webLink decides which addresses reach the launcher.
 */
#include "editor/skindata/GroupMask.h"
#include "editor/skindata/LayoutXml.h"
#include "editor/skindata/MemoryBlockText.h"
#include "editor/skindata/WebLink.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The reference decode goes through juce, and the result is copied into a byte vector for
// comparison.
std::vector<std::uint8_t> frameworkDecode(const std::string& text)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding(text);
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return std::vector<std::uint8_t>(data, data + block.getSize());
}

TEST(MemoryBlockText, DecodesAsTheFrameworkDoesWhenTheCountIsHonest)
{
    // A fixed seed makes a failing text repeat on every run.
    std::mt19937 random(7);
    // Characters of the alphabet, of the '+'..'z' range outside it, and outside that range.
    const std::string characters = ".ABZaz09+,-/:;<=>?@[\\]^_` \n\t~{}";
    for (int round = 0; round < 300; ++round)
    {
        std::string encoded;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            encoded += characters[random() % characters.size()];
        std::size_t present = 0;
        for (const char c : encoded)
            present += (c >= '+' && c <= 'z') ? 1 : 0;
        // The count is kept to what the present characters can fill at 6 bits each: 5 such
        // characters give 30 bits, (30 + 7) / 8 = 4, so the count runs from 0 to 4.
        const auto count = random() % ((present * 6 + 7) / 8 + 1);
        const auto text = std::to_string(count) + "." + encoded;
        // Within that bound, decode must accept the text and match the framework byte for byte,
        // even with characters outside the alphabet.
        const auto decoded = memoryBlockText::decode(text);
        ASSERT_TRUE(decoded.has_value()) << text;
        ASSERT_EQ(*decoded, frameworkDecode(text)) << text;
    }
}

TEST(MemoryBlockText, RefusesCountsTheTextCannotFill)
{
    // The framework writes its own count prefix, "6." for six bytes, which the cases then alter.
    const auto sixBytes = juce::MemoryBlock("abcdef", 6).toBase64Encoding().toStdString();
    ASSERT_EQ(sixBytes.substr(0, 2), "6.");
    // Leading spaces before the count pass. A count one past what the text holds, a negative count
    // and overflowing counts are refused, a bare full stop passes, and text with no full stop or
    // no text at all is refused.
    const std::pair<std::string, bool> cases[] = {
        {sixBytes, true},
        {"  6" + sixBytes.substr(1), true},
        {"7" + sixBytes.substr(1), false},
        {"-6" + sixBytes.substr(1), false},
        {"-2147483648" + sixBytes.substr(1), false},
        {"99999999999999999999999" + sixBytes.substr(1), false},
        {"4294967302" + sixBytes.substr(1), false}, // 6 in the low 32 bits
        {"no full stop", false},
        {".", true},
        {"", false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(memoryBlockText::decode(text).has_value(), accepted) << text;
}

TEST(GroupMask, SelectsTheGroupsTheFrameworksBigIntegerWould)
{
    // "1a2" reads as 12, binary 1100, so groups 2 and 3; "7" is 111 but only groups 0 and 1 exist;
    // 2^64 selects group 64; the sign of "-6" is ignored; and 1024 needs 11 groups to reach bit
    // 10.
    const std::tuple<const char*, int, std::vector<int>> cases[] = {
        {"1", 3, {0}},     {"6", 3, {1, 2}},   {"0", 3, {}},     {"", 3, {}},
        {"-6", 3, {1, 2}}, {"1a2", 4, {2, 3}}, {"7", 2, {0, 1}}, {"18446744073709551616", 70, {64}},
        {" 5 ", 0, {}},    {"abc", 5, {}},     {"1024", 10, {}}, {"1024", 11, {10}},
    };
    for (const auto& [mask, groups, expected] : cases)
    {
        const auto selected = groupMask::selectedGroups(mask, groups);
        EXPECT_EQ(std::vector<int>(selected.begin(), selected.end()), expected) << mask << " / " << groups;
    }

    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round)
    {
        juce::String mask;
        const int digits = 1 + static_cast<int>(random() % 80);
        for (int i = 0; i < digits; ++i)
            mask << static_cast<int>(random() % 10);
        const int groups = 1 + static_cast<int>(random() % 300);
        // BigInteger::parseString gives the reference, and its set bits below the group count are
        // the expected groups.
        juce::BigInteger value;
        value.parseString(mask, 10);
        juce::Array<int> expected;
        for (int i = 0; i < groups; ++i)
            if (value[i])
                expected.add(i);
        ASSERT_EQ(groupMask::selectedGroups(mask, groups), expected) << mask << " / " << groups;
    }
}

// The structure of an element tree as text: tags, attributes and texts in order.
juce::String describe(const juce::XmlElement& element)
{
    // Text nodes are quoted so that text and tag names cannot be confused in the comparison.
    if (element.isTextElement())
        return "'" + element.getText() + "'";
    juce::String out = element.getTagName() + "(";
    for (int i = 0; i < element.getNumAttributes(); ++i)
        out << element.getAttributeName(i) << "=" << element.getAttributeValue(i) << " ";
    for (const auto* child : element.getChildIterator())
        out << describe(*child);
    return out + ")";
}

TEST(LayoutXml, ReadsWhatTheFrameworksParserReads)
{
    // Covers declarations, comments, single quotes, entity and character references, CDATA, tag
    // names with leading zeros, spaced attributes, a mismatched closing tag and trailing junk, all
    // of which must give the framework's tree.
    const char* documents[] = {
        "<player/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a skin -->\n<Player width='10' "
        "height=\"20\"><images/></Player>",
        "<player><knob x=\"1\" 2=\"7\" 16782198=\"66dfc4c4\"/><label 8=\"a &amp; b "
        "&lt;&#65;&#x42;&gt;\"/></player>",
        "<player><Images><007 2x=\"1\">12.ABCD\n EFGH</007><8><![CDATA[3.xyz]]></8></Images></player>",
        "<player>text <!-- c --> between<button 1 = \"3\" /></player>",
        "<player><knob><nested x=\"5\"><deeper/></nested></knob></player>",
        "<player><a></b></player>",
        "<player   ><a x=\"1\"></a   ></player> trailing <junk",
    };
    for (const char* text : documents)
    {
        const auto ours = layoutXml::parse(text);
        const auto framework = juce::XmlDocument::parse(text);
        ASSERT_NE(ours.document, nullptr) << text << ": " << ours.error;
        ASSERT_NE(framework, nullptr) << text;
        EXPECT_EQ(describe(*ours.document), describe(*framework)) << text;
    }
}

TEST(LayoutXml, ReadsAProcessingInstructionBetweenTexts)
{
    // The framework's parser never returns from this one.
    const auto parsed = layoutXml::parse("<player>text <?pi stuff?> between<button/></player>");
    ASSERT_NE(parsed.document, nullptr) << parsed.error;
    // The instruction is dropped, and the texts around it join into a single text node.
    EXPECT_EQ(describe(*parsed.document), "player('text  between'button())");
}

TEST(LayoutXml, KeepsOnlyTheLayoutsAttributesTheFirstOfEachName)
{
    const auto parsed =
        layoutXml::parse("<player><knob x=\"1\" x=\"2\" colour=\"3\" 16797799=\"ff\" 12=\"4\"/></player>");
    ASSERT_NE(parsed.document, nullptr);
    const auto* knob = parsed.document->getFirstChildElement();
    // x appears once with its first value, colour and 12 are dropped, and 16797799 stays.
    EXPECT_EQ(describe(*knob), "knob(x=1 16797799=ff )");
}

TEST(LayoutXml, ReadsTheTextAsLatin1UpToTheFirstZeroByte)
{
    const std::string text = std::string("<player 8=\"caf\xC3\xA9\"/>") + '\0' + "<junk";
    const auto parsed = layoutXml::parse(text);
    ASSERT_NE(parsed.document, nullptr) << parsed.error;
    // Each byte of the two-byte sequence becomes its own Latin-1 character, so re-encoding gives
    // four bytes; the zero byte ends the text before "<junk".
    EXPECT_EQ(parsed.document->getStringAttribute("8"),
              juce::String(juce::CharPointer_UTF8("caf\xC3\x83\xC2\xA9")));
}

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(LayoutXml, RefusesDeclarationsDeepNestingAndBrokenText)
{
    // maxElements children plus the player element itself make one element more than the limit.
    std::string manyElements = "<player>";
    for (int i = 0; i < layoutXml::maxElements; ++i)
        manyElements += "<b/>";
    manyElements += "</player>";
    // A DOCTYPE with a self-referencing entity and a bare ENTITY declaration are both refused.
    // Character references to 0, to values past 0x10FFFF and to a surrogate are illegal escapes,
    // and a leading zero byte counts as no input.
    const std::pair<std::string, const char*> cases[] = {
        {"<!DOCTYPE player [<!ENTITY a \"&a;&a;\">]><player 8=\"&a;\"/>", "document type"},
        {"<player><!ENTITY b \"x\"></player>", "document type"},
        {nested(10000), "nested too deeply"},
        {nested(layoutXml::maxDepth + 1), "nested too deeply"},
        {manyElements, "too many elements"},
        {"", "not enough input"},
        {std::string(1, '\0') + "<player/>", "not enough input"},
        {"<player 8=\"&#0;\"/>", "illegal escape"},
        {"<player 8=\"&#x110000;\"/>", "illegal escape"},
        {"<player 8=\"&#xD800;\"/>", "illegal escape"},
        {"<player>&#x", "illegal escape"},
        {"<player><a>", "unmatched tags"},
        {"<player 8=\"open", "unmatched quotes"},
        {"<player x/>", "expected '='"},
        {"<player x=1/>", "quoted value"},
        {"<player><!-- never closed", "unterminated comment"},
        {"<player><![CDATA[ never closed", "unterminated CDATA"},
        {"<>", "tag name missing"},
        {"just text", "no player element"},
    };
    for (const auto& [text, error] : cases)
    {
        const auto parsed = layoutXml::parse(text);
        EXPECT_EQ(parsed.document, nullptr) << text.substr(0, 80);
        EXPECT_TRUE(parsed.error.contains(error)) << text.substr(0, 80) << ": " << parsed.error;
    }
    // Depth of exactly maxDepth still parses, so the bound is inclusive.
    EXPECT_NE(layoutXml::parse(nested(layoutXml::maxDepth)).document, nullptr);
}

TEST(WebLink, OpensOnlyPlainWebAddresses)
{
    juce::StringArray launched;
    // The comma expression records the address and returns true, so the launched list shows
    // exactly which addresses got past the check.
    webLink::setLauncherForTesting([&](const juce::String& address) { return launched.add(address), true; });
    // Only http or https with a host and plain path characters pass; shell characters, quotes,
    // spaces, newlines, non-ASCII bytes, other schemes and bare hosts are refused.
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com", true},
        {"https://example.com/path/page.html?x=1#top", true},
        {"HTTPS://Example.com/~user/%26", true},
        {"https://example.com/a;rm -rf ~", false},
        {"http://example.com/$(reboot)", false},
        {"http://example.com/`id`", false},
        {"http://example.com/\"quoted\"", false},
        {"http://example.com/'quoted'", false},
        {"http://example.com/a|b", false},
        {"http://example.com/a&b", false},
        {"http://example.com/a b", false},
        {"http://example.com/a\nb", false},
        {"http://example.com/caf\xC3\xA9", false},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"-1", false},
        {"", false},
    };
    for (const auto& [address, safe] : cases)
    {
        const auto text = juce::String::fromUTF8(address);
        EXPECT_EQ(webLink::isSafe(text), safe) << address;
        EXPECT_EQ(webLink::open(text), safe) << address;
        EXPECT_EQ(launched.contains(text), safe) << address;
    }
    // A path of 3000 letters is refused for its length alone.
    EXPECT_FALSE(webLink::isSafe("http://example.com/" + juce::String::repeatedString("a", 3000)));
    // Clearing the launcher stops later calls from writing into the local array captured by
    // reference.
    webLink::setLauncherForTesting({});
}
} // namespace
