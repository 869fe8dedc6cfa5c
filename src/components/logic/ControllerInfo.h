#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// The pad in slot "id" as read-only properties: "button00" to "button19"
// and "axis00" to "axis27". Every read asks the input manager at that
// moment; values are the input layer's raw ones, without dead zone.
class ControllerInfo : public Component {
    KRN_COMPONENT(ControllerInfo, Component, 0)
public:
    static constexpr u32 ButtonCount = 20;
    static constexpr u32 AxisCount = 28;

    struct Def : Component::Def {
        u32 id = 0;
    };

    static void declareProperties(ComponentProperties<ControllerInfo>& p);

    // Logical button or axis n of the pad in slot "id".
    bool button(u32 n) const;
    float axis(u32 n) const;
    // The getters of the numbered properties.
    template <u32 N>
    bool buttonAt() const
    {
        return button(N);
    }
    template <u32 N>
    float axisAt() const
    {
        return axis(N);
    }

    u32 id = 0;
};

} // namespace KRN
