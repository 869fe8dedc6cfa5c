#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

namespace KRN {

// With an unnamed Trigger on its node: while something is inside ("onEnter"
// until "onExit"), no game camera moves its view past the vertical line
// through the node's pivot, on the side "alignment" ("left": the view stays
// left of it; "right": right of it) chooses; any other alignment lifts every
// limit. The first intruder to leave releases the cameras still holding the
// box it set, even while another one is inside.
class SnapCamera : public Component {
    KRN_COMPONENT(SnapCamera, Component, 0)
public:
    static constexpr int32_t GeometryEnum = 69;
    enum Alignment : u32 { Center = 0, Left = 1, Right = 3 };

    struct Def : Component::Def {
        u32 alignment = Left;
    };

    static void declareProperties(ComponentProperties<SnapCamera>& p);

    void init(void* data, InitStage::Enum stage) override;

    void onEnter(void*);
    void onLeave(void*);
    // Every camera but the director's gets the box.
    static void setConstraints(const AxisAlignedBox2<float>& box);
    static AxisAlignedBox2<float> noLimit();

    u32 alignment() const { return m_alignment; }
    const AxisAlignedBox2<float>& appliedBox() const { return m_applied; }

private:
    u32 m_alignment = Left;
    AxisAlignedBox2<float> m_applied = noLimit();
};

} // namespace KRN
