#pragma once

// The editor on a real processor in this process: instruments written by the test-side writer and
// loaded by the real job, the editor made as a host makes it, and menus and choosers that only record.
#include "editor/CPlayerGUI.h"
#include "editor/ControlProperties.h"
#include "engine/MVoice.h"
#include "shell/CTQRGUI.h"
#include "shell/EditorDialogs.h"
#include "tests/plugin/LibraryTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor_test
{
using library_test::pumpUntil;
using library_test::pumpUntilIdle;

// Menus and choosers that record what the editor asked for; the test answers through `done`.
class RecordingDialogs : public EditorDialogs
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        std::function<void(int)> done;
    };
    struct Chooser
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        bool folders = false;
        std::function<void(const juce::File&)> done;
    };

    void showMenu(juce::PopupMenu menu, std::function<void(int)> done) override
    {
        menus.push_back({std::move(menu), std::move(done)});
    }

    void choose(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                bool folders, std::function<void(const juce::File&)> done) override
    {
        choosers.push_back({title, startFolder, pattern, folders, std::move(done)});
    }

    std::vector<Menu> menus;
    std::vector<Chooser> choosers;
};

// One item of a menu, sub-menus flattened into their items.
struct MenuItem
{
    juce::String subMenu; // empty for an item of the menu itself
    int id = 0;
    juce::String text;
    bool ticked = false;

    bool operator==(const MenuItem& other) const
    {
        return subMenu == other.subMenu && id == other.id && text == other.text && ticked == other.ticked;
    }
};

inline void PrintTo(const MenuItem& item, std::ostream* stream)
{
    *stream << "[" << item.subMenu << "] " << item.id << " \"" << item.text << "\""
            << (item.ticked ? " ticked" : "");
}

inline std::vector<MenuItem> itemsOf(const juce::PopupMenu& menu, const juce::String& subMenu = {})
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            const auto inner = itemsOf(*item.subMenu, item.text);
            items.insert(items.end(), inner.begin(), inner.end());
        }
        else
        {
            items.push_back({subMenu, item.itemID, item.text, item.isTicked});
        }
    }
    return items;
}

// A player layout of the given size holding the given control elements.
inline std::string layoutOf(const std::string& controls, int width = 400, int height = 300)
{
    return "<Player width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">" +
           controls + "</Player>";
}

// An instrument whose groups each hold one looping zone of constant level 0.5 over every key, with
// a release of 10 ms. The first group plays every note; the others are switched by hand, so they play
// only once they are activated.
inline void writeTestInstrument(const std::filesystem::path& path, const std::string& layout,
                                const std::vector<std::string>& groupNames = {"A", "B", "C"},
                                const std::string& name = "Test Instrument",
                                std::uint32_t colour = 0xFF336699)
{
    std::filesystem::create_directories(path.parent_path());
    test_support::InstrumentFile file;
    file.instrumentName = name;
    file.params.themeColour = colour;
    file.layoutXml = layout;
    for (const auto& groupName : groupNames)
    {
        auto& group = file.addGroup(groupName);
        if (file.groups.size() > 1)
            group.record.switchType = 5;
        auto& zone =
            group.addZone(groupName, test_support::SampleRecord::mono(std::vector<float>(4096, 0.5f)));
        zone.record.loopMode = 2;
        zone.record.release = 10.0f;
    }
    file.writeTo(path);
}

class EditorTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 256;

    void SetUp() override
    {
        processor = library_test::makeProcessor();
        processor->setLibraryDialogs(libraryDialogs);
        processor->prepareToPlay(44100.0, blockSize);
        buffer.setSize(2, blockSize);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Writes a test instrument with this layout into the folder, rescans the folder and loads the
    // instrument. A load of a path that is already loaded does nothing, so each layout needs a file of
    // its own.
    void loadInstrument(const std::string& layout,
                        const std::vector<std::string>& groupNames = {"A", "B", "C"},
                        const std::string& fileName = "Test.zrk", const std::string& name = "Test Instrument")
    {
        writeTestInstrument(folder / fileName, layout, groupNames, name);
        processor->setInstrumentFolder(library_test::pathText(folder.path()));
        const auto path = library_test::pathText(folder / fileName);
        processor->loadInstrument(-1, path);
        ASSERT_TRUE(pumpUntilIdle(*processor));
        ASSERT_TRUE(processor->lastLoadSucceeded);
        ASSERT_EQ(processor->currentInstrumentPath.get(), path);
    }

    // Makes the editor as a host does and shows it.
    void openEditor()
    {
        editor.reset(dynamic_cast<CTQRGUI*>(processor->createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        auto recording = std::make_unique<RecordingDialogs>();
        dialogs = recording.get();
        editor->setDialogs(std::move(recording));
        editor->setVisible(true);
    }

    CPlayerGUI& player() { return *editor->getPlayerView(); }

    // The first control of a list with this code (and mask, when given).
    template <typename Control>
    Control& control(juce::OwnedArray<Control>& list, int code, const juce::String& mask = {})
    {
        for (auto* candidate : list)
        {
            const auto& properties = candidate->getProperties();
            if (properties[controlProperty::controlCode] == juce::var(code) &&
                (mask.isEmpty() || properties[controlProperty::groupMask].toString() == mask))
                return *candidate;
        }
        ADD_FAILURE() << "no control with code " << code << " and mask \"" << mask << "\"";
        return *list.getFirst();
    }

    // Lets the editor's notice timer run once: notices, rebuild requests, host MIDI.
    void takeNotices() { editor->timerCallback(CTQRGUI::noticeTimerId); }

    // Processes one block with the given host events; returns the magnitude of the left main channel.
    float render(const std::vector<juce::MidiMessage>& events = {})
    {
        midi.clear();
        for (const auto& event : events)
            midi.addEvent(event, 0);
        processor->processBlock(buffer, midi);
        return buffer.getMagnitude(0, 0, blockSize);
    }

    // The level after the engine's gain ramps have settled.
    float settledLevel(int channel = 0)
    {
        for (int block = 0; block < 40; ++block)
            render();
        return buffer.getMagnitude(channel, 0, blockSize);
    }

    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < processor->instrument.getNumVoices(); ++i)
            count += processor->instrument.getVoice(i)->isActive() ? 1 : 0;
        return count;
    }

    MInstrument& engine() { return processor->instrument; }

    test_support::TempFolder folder{"sampler-editor"};
    std::shared_ptr<library_test::FakeDialogs> libraryDialogs = std::make_shared<library_test::FakeDialogs>();
    std::unique_ptr<CTQR> processor;
    std::unique_ptr<CTQRGUI> editor;
    RecordingDialogs* dialogs = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace editor_test
