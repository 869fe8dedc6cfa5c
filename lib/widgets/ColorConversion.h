#pragma once

#include "widgets/Structures.h"

namespace Widgets {

// Hue in degrees (whole degrees when it comes from RGBtoHSV), saturation and
// value in 0..1.
struct HSV {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};

// Alpha 255. A hue below 0 gets 360 added, one above 360 loses 360 (once
// each); 360 itself is red. Components are truncated, not rounded.
Color HSVToColor(float h, float s, float v);
// Saturation in steps of 1/255, hue truncated to whole degrees.
HSV RGBtoHSV(int r, int g, int b);
HSV ColorToHSV(Color color);

} // namespace Widgets
