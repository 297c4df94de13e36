/*
 * Maps the fader's value to the thumb's position and back, and turns mouse input into value
 * changes. The thumb moves over a travel equal to the fader's length minus the thumb's, so value 1
 * puts it at the top, or at the right end when horizontal. A press on the thumb starts a drag that
 * moves the thumb by the mouse's distance from the press. A press elsewhere does nothing until
 * release, when the value jumps to the release position. Every user change passes through
 * setValue, which clamps the value and notifies the delegate.
 */
#include "editor/RFader.h"

#include "editor/ControlProperties.h"

RFader::RFader() = default;

RFader::~RFader() = default;

void RFader::setValue(float newValue, bool final, bool notify)
{
    if (newValue == value || std::isnan(newValue))
        return;
    value = juce::jlimit(0.0f, 1.0f, newValue);
    repaint();
    if (notify && delegate != nullptr)
        delegate->faderValueChanged(this, final);
}

void RFader::setImage(const juce::Image& image)
{
    twoX = isDoubleResolution(image);
    thumbImage = image;
    repaint();
}

void RFader::setVertical(bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    repaint();
}

int RFader::getThumbWidth() const
{
    // For a 2x image 40 by 80 pixels, the thumb measures 20 by 40.
    return thumbImage.isValid() ? thumbImage.getWidth() / (twoX ? 2 : 1) : 0;
}

int RFader::getThumbHeight() const
{
    return thumbImage.isValid() ? thumbImage.getHeight() / (twoX ? 2 : 1) : 0;
}

int RFader::horizontalTravel() const
{
    return getWidth() - getThumbWidth();
}

int RFader::verticalTravel() const
{
    return getHeight() - getThumbHeight();
}

int RFader::getThumbX() const
{
    return static_cast<int>(static_cast<float>(horizontalTravel()) * value);
}

int RFader::getThumbY() const
{
    // Inverted because value 1 sits at the top: with height 100 and thumb height 20 the travel is
    // 80, and value 0.25 gives y = 80 × 0.75 = 60.
    return static_cast<int>(static_cast<float>(verticalTravel()) * (1.0f - value));
}

std::optional<float> RFader::positionToValue(int position) const
{
    const int travel = vertical ? verticalTravel() : horizontalTravel();
    if (travel <= 0)
        return std::nullopt;
    // Not clamped here; setValue does that. Vertical example: position 60 on travel 80 gives 1 -
    // 0.75 = 0.25, the inverse of getThumbY.
    const float fraction = static_cast<float>(position) / static_cast<float>(travel);
    return vertical ? 1.0f - fraction : fraction;
}

void RFader::mouseDown(const juce::MouseEvent& event)
{
    const auto press = event.getMouseDownPosition();
    const int position = vertical ? press.y : press.x;
    const int thumbStart = vertical ? getThumbY() : getThumbX();
    const int thumbLength = vertical ? getThumbHeight() : getThumbWidth();
    if (position >= thumbStart && position <= thumbStart + thumbLength)
    {
        // The drag is measured from the thumb's start at press time, not from the press point, so
        // the thumb keeps its offset under the pointer.
        dragOffset = thumbStart;
        dragging = true;
    }
}

void RFader::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    const int moved = vertical ? event.getDistanceFromDragStartY() : event.getDistanceFromDragStartX();
    if (const auto result = positionToValue(dragOffset + moved))
        setValue(*result, false, true);
}

void RFader::mouseUp(const juce::MouseEvent& event)
{
    // Only a release that ended no thumb drag jumps, taking the release position as the thumb's
    // leading edge.
    if (!dragging)
    {
        const auto release = event.getPosition();
        if (const auto result = positionToValue(vertical ? release.y : release.x))
            setValue(*result, true, true);
    }
    dragging = false;
}

void RFader::mouseDoubleClick(const juce::MouseEvent&)
{
    setValue(defaultValue, true, true);
}

void RFader::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A horizontal fader prefers a sideways wheel motion when there is one.
    float delta = wheel.deltaY;
    if (!vertical && std::abs(wheel.deltaX) > 0.001f)
        delta = wheel.deltaX;
    // A step beyond an end keeps the value at the end and notifies again.
    setValue(value + delta, true, true);
}

void RFader::paint(juce::Graphics& g)
{
    // A disabled fader draws nothing, thumb included.
    if (!thumbImage.isValid() || !isEnabled())
        return;
    const juce::Rectangle<float> thumb(
        static_cast<float>(vertical ? 0 : getThumbX()), static_cast<float>(vertical ? getThumbY() : 0),
        static_cast<float>(getThumbWidth()), static_cast<float>(getThumbHeight()));
    g.drawImage(thumbImage, thumb, juce::RectanglePlacement::stretchToFit);
}
