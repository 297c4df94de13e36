/*
 * Tests where the processor keeps its settings file, when it writes that file, which stored
 * instrument folder it accepts, and how it handles a file it will not parse. Each test makes its
 * own temporary home, writes the file directly or through the same PropertiesFile options the
 * processor uses, and then builds a new processor. The processor reads its settings when it is
 * constructed, so every case checks a processor made after the file was written. Destroying the
 * processor saves any pending change, which lets a test read the file back right away.
 */
#include "plugin/SettingsFile.h"
#include "plugin/CTQR.h"

#include "tests/plugin/ProcessorTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The key instrumentFoldersKey builds from its two parts, as the first test checks; the folder
// cases store their value under it.
const juce::String folderKey = "Farrowdene:QUILTON Zezuduv v1.instruments";

juce::MemoryBlock utf8(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// createPluginFilter returns the base processor type, so it is cast to reach the settings and
// instrumentFolders members the tests inspect.
std::unique_ptr<CTQR> makeProcessor()
{
    return std::unique_ptr<CTQR>(static_cast<CTQR*>(createPluginFilter()));
}

// The fallback folder expected whenever the stored one is rejected: the executable's sibling named
// after it, so ".../SettingsFileTest" gives ".../SettingsFileTest.instruments".
juce::String moduleDefaultFolder()
{
    const auto executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    return executable.getSiblingFile(executable.getFileNameWithoutExtension() + ".instruments")
        .getFullPathName();
}

// Uses the processor's own options so the value goes to the file the processor reads. The ASSERT
// leaves only this helper, not the calling test.
void storeSetting(const juce::String& key, const juce::String& value)
{
    juce::PropertiesFile file(settingsFileOptions());
    file.setValue(key, value);
    ASSERT_TRUE(file.save());
}

TEST(SettingsFile, LivesInTheUsersConfigFolder)
{
    // Nested inside the home that main sets up, so HOME, and the settings path under .config,
    // point at a folder that is new to this test.
    const ScopedTemporaryHome home;
    const auto options = settingsFileOptions();
    EXPECT_EQ(options.getDefaultFile(), home.settingsFile());
    EXPECT_EQ(settingsFileLocation(), home.settingsFile());
    EXPECT_TRUE(options.ignoreCaseOfKeyNames);
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE(options.commonToAllUsers);
    EXPECT_EQ(instrumentFoldersKey("Farrowdene", "QUILTON Zezuduv v1"), folderKey);

    auto processor = makeProcessor();
    EXPECT_EQ(processor->settings->getFile(), home.settingsFile());
}

TEST(SettingsFile, IsWrittenOnlyWhenSomethingChanged)
{
    const ScopedTemporaryHome home;
    // A processor that changes nothing must leave behind neither the settings file nor the folder
    // checked for below.
    makeProcessor().reset();
    EXPECT_FALSE(home.settingsFile().exists());
    EXPECT_FALSE(home.path().getChildFile("Vorna Sampler Player").exists());

    auto processor = makeProcessor();
    processor->settings->setValue("load instrument", "/somewhere");
    processor.reset(); // saves the pending change at once, without waiting for the timer
    ASSERT_TRUE(home.settingsFile().existsAsFile());
    juce::PropertiesFile reread(settingsFileOptions());
    // Looked up in upper case; this works only because the options ignore the case of key names.
    EXPECT_EQ(reread.getValue("LOAD INSTRUMENT"), "/somewhere");
}

TEST(SettingsFile, StoredInstrumentFolderIsUsedOnlyWhenItIsOneExistingDirectory)
{
    const ScopedTemporaryHome home;
    const auto first = home.path().getChildFile("first instruments");
    const auto second = home.path().getChildFile("second");
    ASSERT_TRUE(first.createDirectory());
    ASSERT_TRUE(second.createDirectory());

    const struct
    {
        const char* what;
        juce::String key;
        juce::String value;
        juce::String expected;
    } cases[] = {
        {"existing folder", folderKey, first.getFullPathName(), first.getFullPathName()},
        {"key in another case", folderKey.toUpperCase(), first.getFullPathName(), first.getFullPathName()},
        {"deleted folder", folderKey, home.path().getChildFile("gone").getFullPathName(),
         moduleDefaultFolder()},
        {"two folders", folderKey, first.getFullPathName() + ";" + second.getFullPathName(),
         moduleDefaultFolder()},
        {"relative folder", folderKey, "first instruments", moduleDefaultFolder()},
        {"empty value", folderKey, "", moduleDefaultFolder()},
        {"other key only", "Farrowdene:Other.instruments", first.getFullPathName(), moduleDefaultFolder()},
    };
    for (const auto& c : cases)
    {
        // Removed before each case so that only the value this case stores is in the file.
        home.settingsFile().deleteFile();
        storeSetting(c.key, c.value);
        auto processor = makeProcessor();
        EXPECT_EQ(processor->instrumentFolders, c.expected) << c.what;
        // The stored value is kept as it was until a scan finds instruments.
        processor.reset();
        juce::PropertiesFile reread(settingsFileOptions());
        // Checks that even a rejected value is still stored unchanged after the processor has been
        // destroyed.
        EXPECT_EQ(reread.getValue(c.key), c.value) << c.what;
    }
}

TEST(SettingsFile, AFileThatCannotBeOursIsSetAsideUnread)
{
    const ScopedTemporaryHome home;
    const auto folder = home.path().getChildFile("instruments");
    ASSERT_TRUE(folder.createDirectory());
    const juce::String entry = "<VALUE name=\"" + folderKey + "\" val=\"" + folder.getFullPathName() + "\"/>";

    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    juce::MemoryBlock compressed;
    // Eleven bytes, four zero bytes followed by the text, whose first four bytes are then
    // overwritten by the four-character value.
    compressed.append("\x00\x00\x00\x00garbage", 11);
    const juce::uint32 compressedMagic = ('C' << 24) + ('P' << 16) + ('R' << 8) + 'O';
    compressed.copyFrom(&compressedMagic, 0, 4);

    const struct
    {
        const char* what;
        juce::MemoryBlock content;
    } cases[] = {
        {"entity expansion", utf8("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"&a;&a;\">]>"
                                  "<PROPERTIES>&a;</PROPERTIES>")},
        {"lower-case doctype", utf8("<!doctype x><PROPERTIES/>")},
        {"deep nesting", utf8(deep)},
        {"compressed binary form", compressed},
        {"oversized", juce::MemoryBlock(static_cast<size_t>(maxSettingsFileBytes) + 1, true)},
    };
    for (const auto& c : cases)
    {
        // The first case needs the config folder created inside the fresh home; in later cases it
        // already exists, because the previous file was renamed, not its folder.
        ASSERT_TRUE(home.settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(home.settingsFile().replaceWithData(c.content.getData(), c.content.getSize()));
        auto processor = makeProcessor();
        EXPECT_EQ(processor->instrumentFolders, moduleDefaultFolder()) << c.what;
        // A rejected file is moved aside to the .damaged name instead of being read or
        // overwritten.
        EXPECT_FALSE(home.settingsFile().exists()) << c.what;
        EXPECT_TRUE(home.settingsFile().getSiblingFile("pluginsettings.xml.damaged").existsAsFile())
            << c.what;
    }

    // A file as JUCE writes it, comments and all, is read.
    const juce::String valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n<PROPERTIES>\n  " +
                               entry + "\n</PROPERTIES>\n";
    ASSERT_TRUE(home.settingsFile().replaceWithText(valid));
    auto processor = makeProcessor();
    EXPECT_EQ(processor->instrumentFolders, folder.getFullPathName());
    EXPECT_TRUE(home.settingsFile().existsAsFile());
}

TEST(SettingsFile, ReadableTextRules)
{
    const auto block = [](const char* text) { return utf8(juce::String::fromUTF8(text)); };
    EXPECT_TRUE(isReadableSettingsText(block("")));
    EXPECT_TRUE(isReadableSettingsText(
        block("\xEF\xBB\xBF  <PROPERTIES><VALUE name=\"a\" val=\"b\"/></PROPERTIES>")));
    EXPECT_TRUE(isReadableSettingsText(block("<PROPERTIES><![CDATA[x]]></PROPERTIES>")));
    EXPECT_FALSE(isReadableSettingsText(block("<!ENTITY x \"y\">")));
    EXPECT_FALSE(isReadableSettingsText(block("binary")));

    juce::String nested;
    // Exactly maxSettingsNesting unclosed elements are accepted; the next opening tag crosses the
    // limit and is rejected.
    for (int i = 0; i < maxSettingsNesting; ++i)
        nested << "<a>";
    EXPECT_TRUE(isReadableSettingsText(block(nested.toRawUTF8())));
    nested << "<a>";
    EXPECT_FALSE(isReadableSettingsText(block(nested.toRawUTF8())));
    // Closed siblings do not add up.
    juce::String siblings = "<PROPERTIES>";
    // Each closed pair returns to the same depth, so a thousand siblings never nest deeper than
    // two levels.
    for (int i = 0; i < 1000; ++i)
        siblings << "<VALUE name=\"k" << i << "\" val=\"v\"/><x></x>";
    siblings << "</PROPERTIES>";
    EXPECT_TRUE(isReadableSettingsText(block(siblings.toRawUTF8())));
}

} // namespace
