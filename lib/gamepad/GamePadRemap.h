#pragma once

#include <array>
#include <cstdint>

namespace KRN {

// Per device family: the physical button and axis number of each logical
// button (Joy::Button 0 to 17) and axis (Joy::Axis 0 to 42).
namespace GamePadRemap {

inline constexpr unsigned NumButtons = 18;
inline constexpr unsigned NumAxes = 43;
// Table entries meaning "no physical counterpart".
inline constexpr unsigned NoButton = 22;
inline constexpr unsigned NoAxis = 64;

using ButtonTable = std::array<uint32_t, NumButtons>;
using AxisTable = std::array<uint32_t, NumAxes>;

// The tables chosen for a USB product id (the Xbox 360 ones for any id not known).
const ButtonTable& buttonsFor(uint32_t productID);
const AxisTable& axesFor(uint32_t productID);

} // namespace GamePadRemap

extern const GamePadRemap::ButtonTable KRN_MAP_LOGI_RUMBLEPAD2_BUTTONS;
extern const GamePadRemap::ButtonTable KRN_MAP_HAMA_BUTTONS;
extern const GamePadRemap::ButtonTable KRN_MAP_MSFT_XBOX360_BUTTONS;
extern const GamePadRemap::ButtonTable KRN_MAP_SONY_SIXAXIS_BUTTONS;
extern const GamePadRemap::ButtonTable KRN_MAP_SAITEK_JESS_BUTTONS;
extern const GamePadRemap::AxisTable KRN_MAP_LOGI_RUMBLEPAD2_AXIS;
extern const GamePadRemap::AxisTable KRN_MAP_HAMA_AXIS;
extern const GamePadRemap::AxisTable KRN_MAP_MSFT_XBOX360_AXIS;
extern const GamePadRemap::AxisTable KRN_MAP_SONY_SIXAXIS_AXIS;
extern const GamePadRemap::AxisTable KRN_MAP_SAITEK_JESS_AXIS;

} // namespace KRN
