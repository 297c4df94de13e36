#pragma once

#include "editor/CKnob.h"
#include "editor/CPlayerKeyboard.h"
#include "editor/PlayerViewListener.h"
#include "editor/RFader.h"
#include "editor/RLevelMeter.h"
#include "editor/RVUMeter.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

class MInstrument;

// The player view: the child of the editor that draws the instrument's skin and owns every control of
// it. It builds itself from the engine's background bytes, layout text and theme colour; each control
// keeps the layout's attributes as component properties (see ControlProperties.h), which the editor
// reads to bind it. Message thread.
class CPlayerGUI : public juce::Component
{
public:
    // Tries to take the engine-structure guard for the length of a build (CTQR::tryHoldEngineStructure):
    // returns a token that keeps it held while the token lives, or null when a load holds it.
    using EngineStructureGuard = std::function<std::shared_ptr<void>()>;
    // Raises the alert a build ends with (a layout that does not parse or has no player element).
    using AlertHandler = std::function<void(const juce::String& title, const juce::String& message)>;

    // Controls and skin images a build makes at most; layout elements past them are skipped.
    static constexpr int maxControls = 2000;
    static constexpr int maxSkinImages = 256;
    // The view's size from a layout is held to 1..maxViewSide in each direction.
    static constexpr int maxViewSide = 8192;

    // Neither pointer is owned; both may be null. With an editor, the editor listens to the keyboard
    // state and every control of later builds; without one nothing is attached. Without a guard the
    // build reads the engine unguarded (tests that own the engine).
    CPlayerGUI(MInstrument* instrument, PlayerViewListener* editor,
               EngineStructureGuard holdEngineStructure = {});
    ~CPlayerGUI() override;

    // Rebuilds the whole skin from the engine's current background bytes, layout text and theme colour.
    // Returns false, changing nothing, when a load holds the engine structure: the editor then asks
    // again once that load has ended. A layout that does not parse, or whose root is not a player,
    // ends the build with an alert (the controls are gone and the new background shows, the size stays).
    bool buildFromLayout();

    // The first skin image whose id is `id`; a null image when there is none.
    juce::Image findImage(int id) const;

    void paint(juce::Graphics& g) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    // By default the alert is handed to the view's own timer, which shows it in the framework's alert
    // window once the view is on screen (see PendingAlerts); an alert of a view deleted before that is
    // dropped. Tests put in their own.
    AlertHandler alertHandler;
    // Message thread. The titles of the alerts the default handler holds until the view is on screen.
    juce::StringArray pendingAlertTitles() const;

    // Shared by every on-screen keyboard; the editor is its listener. The audio thread feeds it too.
    juce::MidiKeyboardState keyboardState;
    // The controls of the last build, by kind, in creation order.
    juce::OwnedArray<CPlayerKeyboard> keyboards;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::Slider> knobs; // a CKnob, or a plain rotary slider when no image is named
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<juce::Button> buttons; // an image button named "button", or a text button
    juce::OwnedArray<RFader> faders;
    juce::OwnedArray<RLevelMeter> meters; // level meters and VU meters
    // The skin images some control names (property "1"), each with the image properties "path" and "2x".
    juce::Array<juce::Image> skinImages;
    // Every control in creation order (not owning).
    juce::Array<juce::Component*> allControls;
    // The background picture; null when there is none.
    juce::Image background;
    // The layout's "website" attribute, for the editor's web button (open it with webLink::open).
    juce::String website;
    MInstrument* const instrument;
    PlayerViewListener* const editor;

private:
    class LayoutBuild;
    class PendingAlerts;

    void clearControls();
    void releaseUnusedImages();
    void applyTheme(juce::uint32 themeColour);

    EngineStructureGuard holdEngineStructure;
    std::unique_ptr<PendingAlerts> pendingAlerts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPlayerGUI)
};
