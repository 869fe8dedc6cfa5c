#include "gamepad/GamePadRemap.h"

namespace KRN {

using namespace GamePadRemap;

namespace {

constexpr uint32_t N = NoButton;

// Physical number per logical button, in Joy::Button order: Select, L3, R3,
// Start, DpadUp, DpadRight, DpadDown, DpadLeft, L2, R2, L1, R1, Triangle,
// Circle, Cross, Square, PS, None.
constexpr ButtonTable buttons(std::array<uint32_t, NumButtons> entries) { return entries; }

constexpr AxisTable identityAxes()
{
    AxisTable table{};
    for (uint32_t i = 0; i < NumAxes; ++i)
        table[i] = i;
    return table;
}

constexpr AxisTable rumblepadAxes()
{
    // Only the two sticks: Lx, Ly, Rx, Ry.
    AxisTable table{};
    for (uint32_t i = 0; i < NumAxes; ++i)
        table[i] = i < 4 ? i : NoAxis;
    return table;
}

constexpr AxisTable xbox360Axes()
{
    // The analogue triggers are physical axes 4 and 5.
    AxisTable table = identityAxes();
    table[14] = 4; // L2
    table[15] = 5; // R2
    return table;
}

} // namespace

const ButtonTable KRN_MAP_LOGI_RUMBLEPAD2_BUTTONS = buttons({8, 10, 11, 9, N, N, N, N, 6, 7, 4, 5, 3, 2, 1, 0, 12, N});
const ButtonTable KRN_MAP_HAMA_BUTTONS = buttons({8, 10, 11, 9, N, N, N, N, 6, 7, 4, 5, 0, 1, 2, 3, N, N});
const ButtonTable KRN_MAP_MSFT_XBOX360_BUTTONS =
    buttons({10, 11, 12, 9, 5, 8, 6, 7, N, N, 13, 14, 19, 17, 16, 18, 15, N});
const ButtonTable KRN_MAP_SONY_SIXAXIS_BUTTONS =
    buttons({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, N});
const ButtonTable KRN_MAP_SAITEK_JESS_BUTTONS = buttons({8, 1, 2, 9, 4, 5, 6, 7, 5, 7, 4, 6, 1, 3, 2, 0, 16, N});

const AxisTable KRN_MAP_LOGI_RUMBLEPAD2_AXIS = rumblepadAxes();
const AxisTable KRN_MAP_HAMA_AXIS = identityAxes();
const AxisTable KRN_MAP_MSFT_XBOX360_AXIS = xbox360Axes();
const AxisTable KRN_MAP_SONY_SIXAXIS_AXIS = identityAxes();
const AxisTable KRN_MAP_SAITEK_JESS_AXIS = identityAxes();

namespace GamePadRemap {

namespace {

// The family index of a product id: Hama, Saitek Jess, Sixaxis, Logitech
// Rumblepad 2, and Xbox 360 for every other id.
unsigned familyOf(uint32_t productID)
{
    switch (productID) {
    case 6:
        return 0;
    case 274:
        return 1;
    case 616:
        return 2;
    case 1476:
    case 49688:
    case 49690:
        return 3;
    default:
        return 4;
    }
}

} // namespace

const ButtonTable& buttonsFor(uint32_t productID)
{
    static const ButtonTable* const tables[] = {&KRN_MAP_HAMA_BUTTONS, &KRN_MAP_SAITEK_JESS_BUTTONS,
                                                &KRN_MAP_SONY_SIXAXIS_BUTTONS, &KRN_MAP_LOGI_RUMBLEPAD2_BUTTONS,
                                                &KRN_MAP_MSFT_XBOX360_BUTTONS};
    return *tables[familyOf(productID)];
}

const AxisTable& axesFor(uint32_t productID)
{
    static const AxisTable* const tables[] = {&KRN_MAP_HAMA_AXIS, &KRN_MAP_SAITEK_JESS_AXIS, &KRN_MAP_SONY_SIXAXIS_AXIS,
                                              &KRN_MAP_LOGI_RUMBLEPAD2_AXIS, &KRN_MAP_MSFT_XBOX360_AXIS};
    return *tables[familyOf(productID)];
}

} // namespace GamePadRemap

} // namespace KRN
