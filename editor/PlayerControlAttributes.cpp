/*
 * Copies a layout element's attributes onto a newly made control. Each apply step reads one
 * attribute with the layoutValue parsers and uses dynamic_cast to configure only the widget kinds
 * it recognises. It then records the parsed value as a component property for the editor to read
 * back. applyControlAttributes runs every step in a fixed order. applyControlCodeAttributes can
 * also run alone. Coordinates are clamped to ±65536, shown text is cut to 1024 characters and
 * keyboard ranges are clamped to 0..127.
 */
#include "editor/PlayerControlAttributes.h"

#include "controls/ControlTable.h"
#include "editor/CKnob.h"
#include "editor/CPlayerKeyboard.h"
#include "editor/ControlProperties.h"
#include "editor/LayoutValues.h"
#include "editor/RFader.h"
#include "editor/RVUMeter.h"
#include "editor/SkinColourIds.h"

namespace
{
namespace property = controlProperty;

// Control bounds are held to this many pixels either way, well inside the framework's integer maths.
constexpr int maxCoordinate = 65536;

constexpr float defaultFontHeight = 12.0f;

// Labels and buttons lay out their whole text at every paint: a layout's text beyond this many
// characters (no name an instrument file holds is longer) would only make drawing take seconds.
constexpr int maxShownTextLength = 1024;

void applyBounds(juce::Component& control, const juce::XmlElement& element)
{
    // An absent x or y gives 0 and an absent size gives 50. Positions clamp from -65536 and sizes
    // from 0, so a width of -10 becomes 0 and 100000 becomes 65536.
    const auto coordinate = [&](const char* name, int fallback, int lowest)
    { return juce::jlimit(lowest, maxCoordinate, layoutValue::integer(element, name, fallback)); };
    control.setBounds(coordinate("x", 0, -maxCoordinate), coordinate("y", 0, -maxCoordinate),
                      coordinate("width", 50, 0), coordinate("height", 50, 0));
}

void applyJustification(juce::Component& control, const juce::XmlElement& element)
{
    if (auto* label = dynamic_cast<juce::Label*>(&control))
    {
        // Flags default to 0 when the attribute is absent. Only labels store the property, so
        // other controls never get one.
        const int flags = layoutValue::integer(element, property::justificationFlags, 0);
        label->setJustificationType(juce::Justification(flags));
        control.getProperties().set(property::justificationFlags, flags);
    }
}

void applyFont(juce::Component& control, const juce::XmlElement& element)
{
    const auto name = element.getStringAttribute(property::fontName);
    // The height falls back to 12 when absent or not finite. The name and height are stored on
    // every control, but only labels get the font.
    const double height = layoutValue::number(element, property::fontHeight, defaultFontHeight);
    if (auto* label = dynamic_cast<juce::Label*>(&control))
        label->setFont(juce::Font(name, static_cast<float>(height), juce::Font::plain));
    control.getProperties().set(property::fontName, name);
    control.getProperties().set(property::fontHeight, height);
}

void applyRange(juce::Component& control, const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute(property::rangeText);
    if (text.isEmpty())
        return;
    // Reads low,high. Without a comma the whole text is low and high is 0: 36,96 gives 36 and 96,
    // and 48 gives 48 and 0.
    const int comma = text.indexOfChar(',');
    const int low = layoutValue::integer(comma < 0 ? text : text.substring(0, comma));
    const int high = comma < 0 ? 0 : layoutValue::integer(text.substring(comma + 1));
    if (auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*>(&control))
    {
        // Keyboard bounds are clamped to note numbers 0..127, and the range is set only when it
        // differs from the current one.
        const int lowest = juce::jlimit(0, 127, low);
        const int highest = juce::jlimit(0, 127, high);
        if (lowest != keyboard->getRangeStart() || highest != keyboard->getRangeEnd())
            keyboard->setAvailableRange(lowest, highest);
    }
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
    {
        // Level meters take the unclamped values.
        meter->setMinimum(static_cast<float>(low));
        meter->setMaximum(static_cast<float>(high));
    }
    // Stored as the raw text on every control whose attribute isn't empty, including controls that
    // use neither bound.
    control.getProperties().set(property::rangeText, text);
}

void applyNoteNumber(juce::Component& control, const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute(property::noteNumber);
    // Only buttons whose attribute isn't empty get a note property.
    if (text.isEmpty() || dynamic_cast<juce::Button*>(&control) == nullptr)
        return;
    const int note = layoutValue::integer(text);
    // A reading of 0, which also comes from unreadable text, is stored as 60.
    control.getProperties().set(property::noteNumber, note == 0 ? 60 : note);
}

void applyColours(juce::Component& control, const juce::XmlElement& element)
{
    for (const int id : skinColourIds)
    {
        // The attribute name is the colour id plus skinColourAttributeOffset, written in decimal.
        const juce::String attribute(id + skinColourAttributeOffset);
        const auto text = element.getStringAttribute(attribute);
        if (text.isEmpty())
            continue;
        // The text is read as hex ARGB. The property stores the parsed value re-encoded as hex,
        // not the original text.
        const auto argb = static_cast<juce::uint32>(text.getHexValue32());
        control.setColour(id, juce::Colour(argb));
        control.getProperties().set(juce::Identifier(attribute),
                                    juce::String::toHexString(static_cast<int>(argb)));
    }
}

void applyText(juce::Component& control, const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute(property::controlText);
    // Only the displayed copy is cut to 1024 characters; the property keeps the full text.
    const auto shown = text.substring(0, maxShownTextLength);
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setButtonText(shown);
    else if (auto* label = dynamic_cast<juce::Label*>(&control))
        label->setText(shown, juce::dontSendNotification);
    control.getProperties().set(property::controlText, text);
}

void applyFlag(juce::Component& control, const juce::XmlElement& element)
{
    // One boolean means something different per widget: click-to-toggle for buttons, note names
    // for the player keyboard, fade mode for level meters, and horizontal layout for faders (a
    // true flag turns vertical off). The first matching cast wins.
    const bool flag = element.getBoolAttribute(property::optionFlag, false);
    if (auto* button = dynamic_cast<juce::Button*>(&control))
        button->setClickingTogglesState(flag);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*>(&control))
        keyboard->setShowNoteNames(flag);
    else if (auto* meter = dynamic_cast<RLevelMeter*>(&control))
        meter->setFadeMode(flag);
    else if (auto* fader = dynamic_cast<RFader*>(&control))
        fader->setVertical(!flag);
    control.getProperties().set(property::optionFlag, flag);
}

void applyFrameCount(juce::Component& control, const juce::XmlElement& element)
{
    // Absent reads 0, and a count of 0 applies and stores nothing.
    const int count = layoutValue::integer(element, property::frameCount, 0);
    if (count == 0)
        return;
    // VU meters need at least 2 frames and knobs at least 1. A smaller non-zero count isn't
    // applied but is still stored below.
    if (auto* vu = dynamic_cast<RVUMeter*>(&control); vu != nullptr && count >= 2)
        vu->setFrameCount(count);
    else if (auto* knob = dynamic_cast<CKnob*>(&control); knob != nullptr && count >= 1)
        knob->setFrameCount(count);
    control.getProperties().set(property::frameCount, count);
}
} // namespace

void applyControlCodeAttributes(juce::Component& control, const juce::XmlElement& element)
{
    // An absent mask or a mask of -1 stores nothing, so such controls have no group mask property.
    const auto mask = element.getStringAttribute(property::groupMask, "-1");
    if (mask != "-1")
        control.getProperties().set(property::groupMask, mask);

    if (!element.hasAttribute(property::controlCode))
        return;
    const auto text = element.getStringAttribute(property::controlCode);
    // An empty or unreadable text reads 0 and counts as code 0. A non-negative code is stored as
    // an int, and a keyboard also takes it as its MIDI channel, clamped to the keyboard channel
    // range. A negative reading keeps its text, so -5 is stored as the string -5.
    const int code = layoutValue::integer(text);
    if (code >= 0)
    {
        if (auto* keyboard = dynamic_cast<juce::MidiKeyboardComponent*>(&control))
            keyboard->setMidiChannel(
                juce::jlimit(keyboardCode::firstChannel, keyboardCode::lastChannel, code));
        control.getProperties().set(property::controlCode, code);
    }
    else if (text.isNotEmpty())
        control.getProperties().set(property::controlCode, text);
}

// No step reads a property that another step set, so each result depends only on the element and
// the widget kind.
void applyControlAttributes(juce::Component& control, const juce::XmlElement& element)
{
    applyBounds(control, element);
    applyJustification(control, element);
    applyFont(control, element);
    applyRange(control, element);
    applyNoteNumber(control, element);
    applyColours(control, element);
    applyText(control, element);
    applyFlag(control, element);
    applyControlCodeAttributes(control, element);
    applyFrameCount(control, element);
}
