/*
 * Registers one read-only property per button and axis by expanding number sequences at compile
 * time. Each property has its own getter instantiation, which passes its number on to button() or
 * axis().
 */
#include "components/logic/ControllerInfo.h"

#include "input/InputManager.h"

#include <cstdio>
#include <utility>

namespace KRN {

namespace {

template <u32... N>
void declareControllerButtons(ComponentProperties<ControllerInfo>& p, std::integer_sequence<u32, N...>)
{
    // The fold over the comma runs left to right, so the shared buffer holds "button07" exactly
    // when getter 7 is registered.
    char name[16];
    ((std::snprintf(name, sizeof(name), "button%02u", N), p.ro(name, &ControllerInfo::buttonAt<N>)), ...);
}

template <u32... N>
void declareControllerAxes(ComponentProperties<ControllerInfo>& p, std::integer_sequence<u32, N...>)
{
    char name[16];
    ((std::snprintf(name, sizeof(name), "axis%02u", N), p.ro(name, &ControllerInfo::axisAt<N>)), ...);
}

} // namespace

void ControllerInfo::declareProperties(ComponentProperties<ControllerInfo>& p)
{
    p.field("id", &ControllerInfo::id, &Def::id);
    declareControllerButtons(p, std::make_integer_sequence<u32, ButtonCount>());
    declareControllerAxes(p, std::make_integer_sequence<u32, AxisCount>());
}

bool ControllerInfo::button(u32 n) const
{
    // Without an input manager each button reads as released, and each axis below as 0.
    if (!Singleton<InputManager>::exists())
        return false;
    return Singleton<InputManager>::instance()->isGamepadButtonDown(id, static_cast<Joy::Button>(n));
}

float ControllerInfo::axis(u32 n) const
{
    if (!Singleton<InputManager>::exists())
        return 0.0f;
    return Singleton<InputManager>::instance()->gamepadAxis(id, static_cast<Joy::Axis>(n));
}

KRN_REGISTER_COMPONENT(ControllerInfo)

} // namespace KRN
