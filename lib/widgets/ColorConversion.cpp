/*
 * Converts colours between red, green, blue and hue, saturation, value by splitting the hue circle
 * into sectors of 60 degrees. In each sector one component is at the top, one at the bottom and
 * the third moves linearly between them.
 */
#include "widgets/ColorConversion.h"

#include <algorithm>

namespace Widgets {

namespace {

unsigned char ColorConversionByte(double value) { return static_cast<unsigned char>(static_cast<int>(value)); }

} // namespace

Color HSVToColor(float h, float s, float v)
{
    if (h < 0.0f)
        h += 360.0f;
    if (h > 360.0f)
        h -= 360.0f;
    const float V = v * 255.0f;
    const float S = s * 255.0f;
    // C is the spread between the largest and smallest component and m the smallest, both on the
    // 0..255 scale. Hue 30 with s and v at 1 gives C 255, m 0 and sector 0.5, so the result is
    // (255, 127, 0).
    const double C = double(S) * double(V) / 255.0;
    const double m = double(V) - C;
    const double sector = double(h) / 60.0;
    const unsigned char top = ColorConversionByte(V);
    if (h <= 60.0f)
        return Color(top, ColorConversionByte(m + C * sector), ColorConversionByte(m));
    if (h < 120.0f)
        return Color(ColorConversionByte(m - C * (sector - 2.0)), top, ColorConversionByte(m));
    if (h < 180.0f)
        return Color(ColorConversionByte(m), top, ColorConversionByte(m + C * (sector - 2.0)));
    if (h < 240.0f)
        return Color(ColorConversionByte(m), ColorConversionByte(m - C * (sector - 4.0)), top);
    if (h <= 300.0f)
        return Color(ColorConversionByte(m + C * (sector - 4.0)), ColorConversionByte(m), top);
    return Color(top, ColorConversionByte(m), ColorConversionByte(m - C * (double(h) - 360.0) / 60.0));
}

HSV RGBtoHSV(int r, int g, int b)
{
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const double delta = double(max) - double(min);
    HSV out;
    out.v = float(max) / 255.0f;
    // Greys leave with hue and saturation 0; this also keeps black from dividing by a zero max.
    if (delta == 0.0)
        return out;
    out.s = float(int(delta / double(max) * 255.0)) / 255.0f;
    double hue;
    if (max == r)
        hue = double(g - b) / delta;
    else if (max == g)
        hue = double(b - r) / delta + 2.0;
    else
        hue = double(r - g) / delta + 4.0;
    hue *= 60.0;
    // Red as maximum with more blue than green gives a negative angle: (255, 0, 255) yields −60,
    // which becomes 300.
    if (hue < 0.0)
        hue += 360.0;
    out.h = hue == 360.0 ? 0.0f : float(int(hue));
    return out;
}

HSV ColorToHSV(Color color) { return RGBtoHSV(color.r, color.g, color.b); }

} // namespace Widgets
