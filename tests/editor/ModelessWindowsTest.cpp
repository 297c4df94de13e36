// The plug-in's own alert and chooser windows: answered once, afterwards, so that their owner may delete
// them in the answer; closed without an answer when deleted; never in the framework's modal state. The
// windows are shown on the screen where there is one (the test script runs these under xvfb-run).
#include "dialogs/ModelessAlert.h"
#include "dialogs/ModelessFileChooser.h"
#include "dialogs/OwnedChooser.h"
#include "tests/support/TempFolder.h"
#include "tools/host/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// The longest wait for an answer while the message loop is pumped.
constexpr double answerTimeoutMs = 10000.0;
// Long enough for any message already posted to be delivered.
constexpr double settleMs = 100.0;

// Without a primary display the windows cannot be shown on a screen.
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Depth-first search of the component tree for a TextButton with this text; nullptr when there is
// none, which the callers dereference without checking.
juce::TextButton* findButton(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = findButton(*child, text))
            return inner;
    }
    return nullptr;
}

// A key pressed while the component has the keyboard focus.
void pressKey(juce::Component& focused, int keyCode)
{
    // Calls keyPressed straight on the component, bypassing the focus system.
    focused.keyPressed(juce::KeyPress(keyCode));
}

TEST(ModelessAlert, IsDismissedByItsButtonItsKeysAndTheWindowsCloseThenAnswersOnce)
{
    // The framework lays an alert out on the screen it will show on.
    if (!hasDisplay())
        GTEST_SKIP() << "no display (the test script runs this under xvfb-run)";
    // Four ways to dismiss the same alert.
    const struct
    {
        const char* what;
        std::function<void(ModelessAlert&)> dismiss;
    } cases[] = {
        {"OK", [](ModelessAlert& a) { findButton(a, "OK")->triggerClick(); }},
        {"Return", [](ModelessAlert& a) { pressKey(a, juce::KeyPress::returnKey); }},
        {"Escape", [](ModelessAlert& a) { pressKey(a, juce::KeyPress::escapeKey); }},
        {"window close", [](ModelessAlert& a) { a.userTriedToCloseWindow(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        int answers = 0;
        // Declared before the callback so the answer can reset it, deleting the alert from inside
        // its own answer.
        std::unique_ptr<ModelessAlert> alert;
        alert = std::make_unique<ModelessAlert>("Title", "Message",
                                                [&]
                                                {
                                                    ++answers;
                                                    alert.reset();
                                                });
        alert->show();
        // Showing the alert must not enter the framework's modal state.
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        ASSERT_EQ(alert->getNumButtons(), 1);
        c.dismiss(*alert);
        // A second dismissal must not give a second answer.
        c.dismiss(*alert);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        // The answer arrives later from the message loop, not inside dismiss; the loop is pumped
        // up to 10 s for it, then 100 ms more to catch a duplicate.
        ASSERT_TRUE(runMessageLoopUntil([&] { return answers > 0; }, answerTimeoutMs));
        runMessageLoopFor(settleMs);
        EXPECT_EQ(answers, 1);
        // The answer deleted the alert.
        EXPECT_EQ(alert, nullptr);
    }
}

TEST(ModelessFileChooser, AnswersThePickedFolderOrNothingOnceAndNothingWhenDeleted)
{
    // The temporary folder is the chooser's start: Open on a folder chooser answers that folder,
    // while Cancel and closing answer an empty File.
    const test_support::TempFolder folder("sampler-chooser");
    // Turns the std::filesystem path into a juce::File through its UTF-8 bytes.
    const juce::File start(juce::String::fromUTF8(folder.path().string().c_str()));
    const struct
    {
        const char* what;
        std::function<void(ModelessFileChooser&)> answer;
        juce::File expected;
    } cases[] = {
        {"Open", [](ModelessFileChooser& c) { findButton(c, "Open")->triggerClick(); }, start},
        {"Cancel", [](ModelessFileChooser& c) { findButton(c, "Cancel")->triggerClick(); }, {}},
        {"window close", [](ModelessFileChooser& c) { c.closeButtonPressed(); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<juce::File> answers;
        std::unique_ptr<ModelessFileChooser> chooser;
        chooser = std::make_unique<ModelessFileChooser>("Pick", start, "*", ModelessFileChooser::Pick::folder,
                                                        [&](const juce::File& picked)
                                                        {
                                                            answers.push_back(picked);
                                                            chooser.reset();
                                                        });
        // Without a display the chooser is only made visible, which is enough for its buttons to
        // be clicked.
        if (hasDisplay())
            chooser->show();
        else
            chooser->setVisible(true);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        c.answer(*chooser);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        ASSERT_TRUE(runMessageLoopUntil([&] { return !answers.empty(); }, answerTimeoutMs));
        runMessageLoopFor(settleMs);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expected);
        EXPECT_EQ(chooser, nullptr);
    }

    // A chooser closed and then deleted before the message loop runs must deliver no answer.
    bool answered = false;
    auto deleted = std::make_unique<ModelessFileChooser>("Pick", start, "*", ModelessFileChooser::Pick::folder,
                                                         [&](const juce::File&) { answered = true; });
    deleted->closeButtonPressed();
    deleted.reset();
    runMessageLoopFor(settleMs);
    EXPECT_FALSE(answered);
}

// A load waits for its chooser's answer: a chooser that is replaced must answer too.
TEST(OwnedChooser, AChooserThatIsReplacedAnswersNothingPickedAndTheNewOneAnswersItself)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display (the test script runs this under xvfb-run)";
    const test_support::TempFolder folder("sampler-owned-chooser");
    const juce::File start(juce::String::fromUTF8(folder.path().string().c_str()));
    std::vector<std::pair<std::string, juce::File>> answers;
    // Each callback captures the list by reference and the name pointer by value; the names are
    // string literals, so they outlive the callbacks.
    const auto answerOf = [&](const char* chooser)
    { return [&answers, chooser](const juce::File& picked) { answers.emplace_back(chooser, picked); }; };
    OwnedChooser owner;
    owner.open("First", start, "*", ModelessFileChooser::Pick::folder, answerOf("first"));
    // Opening a second chooser replaces the first, which answers an empty File.
    owner.open("Second", start, "*", ModelessFileChooser::Pick::folder, answerOf("second"));
    ASSERT_TRUE(runMessageLoopUntil([&] { return !answers.empty(); }, answerTimeoutMs));
    runMessageLoopFor(settleMs);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "first");
    EXPECT_EQ(answers[0].second, juce::File());

    // Cancelling the owner makes the second chooser answer that nothing was picked.
    owner.cancel();
    ASSERT_TRUE(runMessageLoopUntil([&] { return answers.size() > 1; }, answerTimeoutMs));
    runMessageLoopFor(settleMs);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].first, "second");
    EXPECT_EQ(answers[1].second, juce::File());
}

} // namespace
