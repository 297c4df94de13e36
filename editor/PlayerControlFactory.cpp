/*
 * Builds one player control from a layout element. The tag, compared ignoring case, picks a widget
 * kind, and the new widget is added to the matching list on the view. When the view has an editor,
 * the editor's shared listener or delegate is attached. Image-based kinds take the skin image with
 * the element's image id, and buttons, faders and meters fall back to a built-in picture. An
 * unknown tag gives null.
 */
#include "editor/PlayerControlFactory.h"

#include "controls/ControlTable.h"
#include "editor/BuiltInSkinImages.h"
#include "editor/CPlayerGUI.h"
#include "editor/ControlProperties.h"
#include "editor/LayoutValues.h"
#include "editor/PlayerControlAttributes.h"

namespace
{
using Picture = BuiltInSkinImages::Picture;

class Factory
{
public:
    Factory(CPlayerGUI& playerView, BuiltInSkinImages& pictures) : view(playerView), builtIns(pictures) {}

    juce::Component* create(const juce::XmlElement& element)
    {
        const auto& tag = element.getTagName();
        // -1 when the attribute is absent; for knobs and buttons that value selects the plain
        // widgets with no image.
        const int imageId = layoutValue::integer(element, controlProperty::imageId, -1);
        if (tag.equalsIgnoreCase("Label"))
            return label();
        if (tag.equalsIgnoreCase("keyboard"))
            return view.keyboards.add(new CPlayerKeyboard(view.keyboardState));
        if (tag.equalsIgnoreCase("knob"))
            return knob(imageId);
        if (tag.equalsIgnoreCase("Combo"))
            return comboBox(element);
        if (tag.equalsIgnoreCase("Button"))
            return button(imageId);
        if (tag.equalsIgnoreCase("fader"))
            return fader(imageId);
        if (tag.equalsIgnoreCase("meter"))
            return withImageId(view.meters.add(new RLevelMeter(skinOrBuiltIn(imageId, Picture::meter))),
                               imageId);
        if (tag.equalsIgnoreCase("vu"))
            return withImageId(view.meters.add(new RVUMeter(skinOrBuiltIn(imageId, Picture::vu))), imageId);
        return nullptr;
    }

private:
    // Records the image id as a property, -1 included: meters and faders call this even when they
    // have no image.
    static juce::Component* withImageId(juce::Component* control, int imageId)
    {
        control->getProperties().set(controlProperty::imageId, imageId);
        return control;
    }

    juce::Image skinOrBuiltIn(int imageId, Picture picture) const
    {
        const auto skin = view.findImage(imageId);
        // Any skin image that isn't valid is replaced by the built-in picture.
        return skin.isValid() ? skin : builtIns.get(picture);
    }

    juce::Component* label()
    {
        auto* label = view.labels.add(new juce::Label());
        if (view.editor != nullptr)
            label->addMouseListener(&view.editor->labelMouseListener(), false);
        return label;
    }

    juce::Component* knob(int imageId)
    {
        juce::Slider* slider = nullptr;
        // Without an image: a plain rotary slider over 0..1 with no text box and interval 0, so it
        // moves continuously.
        if (imageId == -1)
        {
            slider = new juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
            slider->setRange(0.0, 1.0, 0.0);
        }
        else
        {
            auto* knob = new CKnob();
            // A skin knob gets whatever findImage returns, with no built-in fallback.
            knob->setImage(view.findImage(imageId));
            withImageId(knob, imageId);
            slider = knob;
        }
        if (view.editor != nullptr)
            slider->addListener(&view.editor->knobListener());
        return view.knobs.add(slider);
    }

    juce::Component* comboBox(const juce::XmlElement& element)
    {
        auto* box = view.comboBoxes.add(new juce::ComboBox());
        // The code must be on the box before its items, because the items come from that code's
        // choice row; a text code or no code gives no items.
        applyControlCodeAttributes(*box, element);
        const auto& code = box->getProperties()[controlProperty::controlCode];
        if (const auto* row = code.isInt() ? controlTable::choiceRow(static_cast<int>(code)) : nullptr)
            for (std::size_t i = 0; i < row->items.size(); ++i)
                box->addItem(row->items[i], static_cast<int>(i) + 1);
        if (view.editor != nullptr)
            box->addListener(&view.editor->comboBoxListener());
        return box;
    }

    juce::Component* button(int imageId)
    {
        juce::Button* button = nullptr;
        if (imageId == -1)
            button = new juce::TextButton();
        else
        {
            auto* imageButton = new juce::ImageButton("button");
            auto picture = view.findImage(imageId);
            if (!picture.isValid())
                picture = builtIns.get(Picture::button);
            // The picture holds two frames side by side, normal on the left and pressed on the
            // right. An odd width drops the last column: width 81 gives two 40-pixel frames at x =
            // 0 and x = 40.
            const int halfWidth = picture.getWidth() / 2;
            const int height = picture.getHeight();
            const auto normal = picture.getClippedImage({0, 0, halfWidth, height});
            const auto pressed = picture.getClippedImage({halfWidth, 0, halfWidth, height});
            // Images scale with the button and keep their proportions. The button has no hover
            // image, the right half is the pressed image, and every overlay colour is transparent.
            imageButton->setImages(false, true, true, normal, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                                   juce::Colours::transparentBlack, pressed, 1.0f,
                                   juce::Colours::transparentBlack, 0.0f);
            withImageId(imageButton, imageId);
            button = imageButton;
        }
        if (view.editor != nullptr)
            button->addListener(&view.editor->buttonListener());
        return view.buttons.add(button);
    }

    juce::Component* fader(int imageId)
    {
        auto* fader = view.faders.add(new RFader());
        fader->setImage(skinOrBuiltIn(imageId, Picture::fader));
        // Faders get a delegate pointer rather than a listener; it is null when the view has no
        // editor.
        fader->delegate = view.editor != nullptr ? &view.editor->faderDelegate() : nullptr;
        return withImageId(fader, imageId);
    }

    CPlayerGUI& view;
    BuiltInSkinImages& builtIns;
};
} // namespace

juce::Component* createPlayerControl(CPlayerGUI& view, const juce::XmlElement& element,
                                     BuiltInSkinImages& builtIns)
{
    // A Factory lives for one call and holds references to the view and the built-in pictures only
    // for that call.
    return Factory(view, builtIns).create(element);
}
