/*
 * Compile-time colour constants, written as red, green, blue and alpha, that any source file can
 * include while sharing one definition of each.
 */
#pragma once

#include "widgets/Structures.h"

// The predefined colours. The primaries are muted (188, not 255); the two
// last are translucent.
namespace Widgets::Colors {

inline constexpr Color Transparent(0, 0, 0, 0);
inline constexpr Color Black(0, 0, 0, 255);
inline constexpr Color Red(188, 0, 0, 255);
inline constexpr Color Yellow(188, 188, 0, 255);
inline constexpr Color White(255, 255, 255, 255);
inline constexpr Color Blue(0, 0, 188, 255);
inline constexpr Color Green(0, 188, 0, 255);
inline constexpr Color Grey(200, 200, 200, 255);
inline constexpr Color GreyLight(230, 230, 230, 255);
inline constexpr Color ToolkitPink(255, 65, 199, 255);
inline constexpr Color Orange(188, 99, 24, 255);
inline constexpr Color Pink(188, 55, 177, 255);
inline constexpr Color DarkRed(88, 49, 50, 255);
inline constexpr Color DarkBlue(82, 82, 108, 255);
inline constexpr Color DarkGreen(86, 82, 0, 255);
inline constexpr Color DarkOrange(171, 82, 0, 255);
inline constexpr Color DarkViolet(83, 26, 116, 255);
inline constexpr Color DarkPink(109, 30, 73, 255);
// The three channels differ, which gives a brownish tone; Grey and GreyLight have equal channels.
inline constexpr Color DarkGrey(108, 92, 75, 255);
// The RGB of DarkOrange with alpha 100 in place of 255; GreyA stands in the same relation to Grey.
inline constexpr Color DarkOrangeA(171, 82, 0, 100);
inline constexpr Color GreyA(200, 200, 200, 100);

} // namespace Widgets::Colors
