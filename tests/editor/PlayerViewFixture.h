#pragma once

// A player view on an engine of its own, whose skin fields the tests set directly (no load runs).

#include "editor/CPlayerGUI.h"
#include "engine/MInstrument.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PlayerViewTest : public testing::Test
{
public:
    struct Alert
    {
        juce::String title;
        juce::String message;
    };

    PlayerViewTest()
    {
        view.alertHandler = [this](const juce::String& title, const juce::String& message) {
            alerts.push_back({title, message});
        };
    }

    // Builds from the layout text with the given background bytes (none: the built-in background).
    void build(const std::string& layout, const skin_test::Bytes& background = {})
    {
        engine.layoutXml = layout;
        engine.backgroundImage = background;
        ASSERT_TRUE(view.buildFromLayout());
    }

    // A 300 x 200 player holding the given elements.
    static std::string player(const std::string& elements)
    {
        return "<player width=\"300\" height=\"200\">" + elements + "</player>";
    }

    // An images element holding one picture under the id.
    static std::string images(const std::string& id, const skin_test::Bytes& file, bool twoX = false)
    {
        return "<images><" + id + (twoX ? " 2x=\"1\">" : ">") + skin_test::memoryBlockText(file) + "</" + id +
               "></images>";
    }

    const juce::var& property(const juce::Component& control, const char* name)
    {
        return control.getProperties()[name];
    }

    MInstrument engine;
    CPlayerGUI view{&engine, nullptr};
    std::vector<Alert> alerts;
};
