/*
 * Draws a ring of twelve faint rounded bars around one pivot and, on each timer tick while
 * visible, adds a brighter copy of the next bar as a child that is deleted at once and faded out
 * by the desktop animator. paint computes the bar geometry from the current size and stores it in
 * members that flash and the rotation read, so a flash before the first paint copies an empty path
 * and draws nothing.
 */
#include "editor/CSpinner.h"

namespace
{
constexpr juce::uint32 petalColour = 0xFF555555;
constexpr juce::uint8 restingAlpha = 0x4C;
constexpr juce::uint8 flashingAlpha = 0xCC;
constexpr float twoPi = 6.2831855f;
constexpr int fadeMilliseconds = 500;
} // namespace

// One flashing petal: a short-lived child whose destructor hands it to the desktop's animator, which
// fades a picture of it out.
class CSpinner::ProgressPetal : public juce::Component
{
public:
    ProgressPetal(juce::AffineTransform petalRotation, juce::Path petalPath)
        : rotation(petalRotation), path(std::move(petalPath))
    {
    }

    ~ProgressPetal() override
    {
        if (isShowing())
            juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeMilliseconds);
        setVisible(false);
    }

    void paint(juce::Graphics& g) override
    {
        if (g.getClipBounds().isEmpty() || path.isEmpty())
            return;
        g.setColour(juce::Colour(petalColour).withAlpha(flashingAlpha));
        g.fillPath(path, rotation);
    }

private:
    juce::AffineTransform rotation;
    juce::Path path;
};

CSpinner::CSpinner()
{
    setBufferedToImage(true);
}

CSpinner::~CSpinner() = default;

const std::array<float, CSpinner::numPetals + 1>& CSpinner::angles()
{
    static const auto table = []
    {
        std::array<float, numPetals + 1> turns{};
        // Each entry adds 0.0833 turns, so entry 12 is 0.9996 turns and falls almost on entry 0's
        // position.
        for (std::size_t i = 1; i < turns.size(); ++i)
            turns[i] = turns[i - 1] + 0.0833f;
        return turns;
    }();
    return table;
}

juce::AffineTransform CSpinner::petalRotation(int index) const
{
    const float pivotX = petalWidth * 0.5f + petalX;
    // Example: a 110 by 76 spinner gives 10 by 20 bars at x 50, y 56, turning about (55, 37.8).
    const float pivotY = petalY - petalHeight / 1.1f;
    return juce::AffineTransform::rotation(angles()[static_cast<std::size_t>(index)] * twoPi, pivotX, pivotY);
}

void CSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer(tickMilliseconds);
    else
        stopTimer();
}

void CSpinner::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    petalWidth = w / 11.0f;
    petalHeight = h / 3.8f;
    petalX = w * 0.5f - petalWidth * 0.5f;
    petalY = h - petalHeight;
    const float corner = h / 40.0f;
    petalPath.clear();
    petalPath.addRoundedRectangle(petalX, petalY, petalWidth, petalHeight, corner, corner, true, true, true,
                                  true);

    g.setColour(juce::Colour(petalColour).withAlpha(restingAlpha));
    for (int i = 0; i < numPetals; ++i)
        g.fillPath(petalPath, petalRotation(i));
}

void CSpinner::flash()
{
    // The step runs 1 to 12 and wraps back to 1, so position 0 never flashes itself.
    step = step < numPetals ? step + 1 : 1;
    auto petal = std::make_unique<ProgressPetal>(petalRotation(step), petalPath);
    addAndMakeVisible(*petal);
    petal->setBounds(getLocalBounds());
}
