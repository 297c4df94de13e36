#include "editor/CPlayerGUI.h"

#include "editor/BuiltInSkinImages.h"
#include "editor/ControlProperties.h"
#include "editor/LayoutValues.h"
#include "dialogs/OwnedAlerts.h"
#include "editor/PlayerControlAttributes.h"
#include "editor/PlayerControlFactory.h"
#include "editor/PlayerDefaults.h"
#include "editor/skindata/LayoutXml.h"
#include "editor/skindata/MemoryBlockText.h"
#include "editor/skindata/SkinImageDecoder.h"
#include "engine/MInstrument.h"
#include "engine/RelaxedAccess.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Decoded pixels of one build's background and skin images together (4 bytes each).
constexpr std::int64_t maxPixelsPerBuild = std::int64_t{1} << 25;

int imageIdOf(const juce::Image& image)
{
    return layoutValue::integer(
        image.getProperties()->getWithDefault(skinImageProperty::path, {}).toString());
}

bool namesImage(const juce::Component& control, int id)
{
    const auto* named = control.getProperties().getVarPointer(controlProperty::imageId);
    return named != nullptr && named->isInt() && static_cast<int>(*named) == id;
}
} // namespace

// The state of one build: the built-in pictures it decoded and the pixels it may still decode.
class CPlayerGUI::LayoutBuild
{
public:
    explicit LayoutBuild(CPlayerGUI& playerView) : view(playerView) {}

    juce::Image decode(const void* data, std::size_t size)
    {
        auto image = skinImage::decode(data, size, std::min(skinImage::maxPixels, pixelBudget));
        if (image.isValid())
            pixelBudget -= static_cast<std::int64_t>(image.getWidth()) * image.getHeight();
        return image;
    }

    juce::Image readBackground(const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty())
            return builtIns.get(BuiltInSkinImages::Picture::background);
        return decode(bytes.data(), bytes.size());
    }

    void addSkinImages(const juce::XmlElement& images)
    {
        for (const auto* child : images.getChildIterator())
        {
            if (child->isTextElement())
                continue;
            if (view.skinImages.size() >= maxSkinImages)
                return;
            const auto text = child->getAllSubText();
            const auto bytes = memoryBlockText::decode({text.toRawUTF8(), text.getNumBytesAsUTF8()});
            if (!bytes)
                continue;
            auto image = decode(bytes->data(), bytes->size());
            if (!image.isValid())
                continue;
            image.getProperties()->set(skinImageProperty::path, child->getTagName());
            image.getProperties()->set(skinImageProperty::twoX,
                                       child->getBoolAttribute(skinImageProperty::twoX));
            view.skinImages.add(image);
        }
    }

    void addControl(const juce::XmlElement& element)
    {
        if (view.allControls.size() >= maxControls)
            return;
        if (auto* control = createPlayerControl(view, element, builtIns))
        {
            applyControlAttributes(*control, element);
            view.addAndMakeVisible(control);
            view.allControls.add(control);
        }
    }

private:
    CPlayerGUI& view;
    BuiltInSkinImages builtIns;
    std::int64_t pixelBudget = maxPixelsPerBuild;
};

// The alerts of the view's builds, shown on the message thread once the view is on screen, and closed
// with the view.
//
// A build can run inside a call from the host while the host's thread, not the message thread, holds
// the message manager's lock: the VST3 editor is created that way on Linux. Nothing may wait for the
// message thread there, and the framework's own alert does. And the VST2 wrapper makes an editor when
// the host asks for its size, then makes it anew when the host opens it: an alert shown before the
// editor is on screen would be lost. So the alert waits until the view is on screen, and the view's
// timer shows it, on the message thread and outside any call from the host. The alerts stay out of the
// modal state (see ModelessAlert), so that closing the editor closes them too.
class CPlayerGUI::PendingAlerts final : private juce::Timer
{
public:
    explicit PendingAlerts(const juce::Component& shownView) : view(shownView) {}
    ~PendingAlerts() override { stopTimer(); }

    // On the message thread, or with the message manager locked.
    void add(const juce::String& title, const juce::String& message)
    {
        pending.emplace_back(title, message);
        startTimer(pollMilliseconds);
    }

    juce::StringArray titles() const
    {
        juce::StringArray result;
        for (const auto& alert : pending)
            result.add(alert.first);
        return result;
    }

private:
    static constexpr int pollMilliseconds = 50;

    void timerCallback() override
    {
        if (!view.isShowing())
            return;
        stopTimer();
        for (const auto& [title, message] : std::exchange(pending, {}))
            shown.show(title, message);
    }

    const juce::Component& view;
    std::vector<std::pair<juce::String, juce::String>> pending;
    OwnedAlerts shown;
};

CPlayerGUI::CPlayerGUI(MInstrument* engine, PlayerViewListener* owner, EngineStructureGuard guard)
    : alertHandler([this](const juce::String& title, const juce::String& message)
                   { pendingAlerts->add(title, message); }),
      instrument(engine), editor(owner), holdEngineStructure(std::move(guard)),
      pendingAlerts(std::make_unique<PendingAlerts>(*this))
{
    if (editor != nullptr)
        keyboardState.addListener(&editor->keyboardListener());
    setColour(juce::Slider::backgroundColourId, juce::Colour(playerDefaults::neutralGrey));
    setOpaque(true);
}

juce::StringArray CPlayerGUI::pendingAlertTitles() const
{
    return pendingAlerts->titles();
}

CPlayerGUI::~CPlayerGUI()
{
    removeAllChildren();
    clearControls();
    if (editor != nullptr)
        keyboardState.removeListener(&editor->keyboardListener());
}

bool CPlayerGUI::buildFromLayout()
{
    std::shared_ptr<void> structure;
    if (holdEngineStructure)
    {
        structure = holdEngineStructure();
        if (structure == nullptr)
            return false;
    }

    removeAllChildren();
    clearControls();
    if (instrument == nullptr)
        return true;

    const juce::uint32 themeColour = relaxedLoad(instrument->params.themeColour);
    // A transparent theme lets the editor show through.
    setOpaque(juce::Colour(themeColour).isOpaque());

    LayoutBuild build(*this);
    background = build.readBackground(instrument->backgroundImage);
    repaint();

    const auto parsed = layoutXml::parse(instrument->layoutXml);
    if (parsed.document == nullptr)
    {
        alertHandler("Layout XML Format Error", parsed.error);
        return true;
    }
    const auto& root = *parsed.document;
    if (!root.getTagName().equalsIgnoreCase("Player"))
    {
        alertHandler("Vorna Sampler Player", "No Player Node found");
        return true;
    }

    setSize(juce::jlimit(1, maxViewSide, layoutValue::integer(root, "width", playerDefaults::width)),
            juce::jlimit(1, maxViewSide, layoutValue::integer(root, "height", playerDefaults::height)));
    website = root.getStringAttribute("website");
    if (background.isValid())
        background.getProperties()->set(skinImageProperty::twoX,
                                        root.getBoolAttribute(skinImageProperty::twoX));

    for (const auto* element : root.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->getTagName().equalsIgnoreCase("Images"))
            build.addSkinImages(*element);
        else
            build.addControl(*element);
    }

    applyTheme(themeColour);
    releaseUnusedImages();
    repaint();
    return true;
}

void CPlayerGUI::applyTheme(juce::uint32 themeColour)
{
    const juce::Colour colour(themeColour);
    setColour(juce::Slider::backgroundColourId, colour);
    if (colour.getAlpha() == 0)
        return;
    // The menu colours stay with the process-wide look-and-feel for every later menu.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    lookAndFeel.setColour(juce::PopupMenu::highlightedBackgroundColourId, colour);
    lookAndFeel.setColour(juce::PopupMenu::highlightedTextColourId, colour.contrasting(1.0f));
}

juce::Image CPlayerGUI::findImage(int id) const
{
    for (const auto& image : skinImages)
        if (imageIdOf(image) == id)
            return image;
    return {};
}

void CPlayerGUI::releaseUnusedImages()
{
    const auto isUsed = [this](int id)
    {
        const auto anyNames = [id](const auto& controls) {
            return std::any_of(controls.begin(), controls.end(),
                               [id](auto* c) { return namesImage(*c, id); });
        };
        return anyNames(knobs) || anyNames(buttons) || anyNames(meters) || anyNames(faders);
    };
    juce::Array<juce::Image> used;
    for (const auto& image : skinImages)
        if (isUsed(imageIdOf(image)))
            used.add(image);
    skinImages.swapWith(used);
}

void CPlayerGUI::clearControls()
{
    allControls.clear();
    knobs.clear();
    comboBoxes.clear();
    buttons.clear();
    skinImages.clear();
    labels.clear();
    keyboards.clear();
    faders.clear();
    meters.clear();
}

void CPlayerGUI::paint(juce::Graphics& g)
{
    g.fillAll(instrument != nullptr ? juce::Colour(relaxedLoad(instrument->params.themeColour))
                                    : juce::Colour(playerDefaults::neutralGrey));
    if (background.isValid())
        g.drawImageWithin(background, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit);
}

void CPlayerGUI::mouseDoubleClick(const juce::MouseEvent&) {}
