/*
 * Reads layout attribute text leniently. Integers come from a hand-written decimal scan that wraps
 * in 32 bits. Floating-point values come from the XML element, and non-finite results are replaced
 * by the fallback.
 */
#include "editor/LayoutValues.h"

#include <cmath>

namespace layoutValue
{
int integer(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    // Accumulating in uint32 wraps instead of overflowing a signed int. Negation is 0u - value:
    // text -5 gives 4294967291, which the cast turns back into -5.
    return static_cast<int>(negative ? 0u - value : value);
}

int integer(const juce::XmlElement& element, const char* name, int fallback)
{
    return element.hasAttribute(name) ? integer(element.getStringAttribute(name)) : fallback;
}

double number(const juce::XmlElement& element, const char* name, double fallback)
{
    const double value = element.getDoubleAttribute(name, fallback);
    return std::isfinite(value) ? value : fallback;
}
} // namespace layoutValue
