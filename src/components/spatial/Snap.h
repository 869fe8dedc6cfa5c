#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Geometry.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

namespace Stretch {
// The enum "StretchMode": how a scale or a size is fitted to the reference area.
enum Mode : int32_t {
    Fixed = 0,    // scale = design resolution / viewport
    Flex = 1,     // nothing
    Half = 2,     // half the viewport / half the reference extent
    Max = 3,      // the whole viewport / the whole reference extent
    Relative = 4, // sizes keep their aspect with the other axis
    None = 5,
};
constexpr int32_t EnumId = 64;
} // namespace Stretch

// Lays out a screen-anchored node when the level starts: places it at the
// reference size times `direction` plus `offset` (measured from its parent
// space's origin), on the side of that anchor `alignment` names, and can
// stretch its scale and the sizes of its spatial components to the
// reference area. The reference is the parent's box for a node under a
// parent, else the viewport of the camera drawing its layer on the
// pixel-exact layers, else the design resolution.
//
// At level start every Snap of the tree stretches once and then every one
// snaps; Snaps that start later (a spawned subtree) stretch only themselves.
// The "snap" callback snaps this component again. When the cameras take a
// new window size every laid-out tree is laid out again, each Snap
// starting from the place, scale and sizes it had before its first
// stretch. A zero size, scale or viewport leaves the affected axis alone.
class Snap : public Component {
    KRN_COMPONENT(Snap, Component, 0)
public:
    struct Def : Component::Def {
        V2f direction{0.0f, 0.0f}; // share of the reference size
        V2f offset{0.0f, 0.0f};
        V2f padding{0.0f, 0.0f};   // taken off every stretched size
        Stretch::Mode stretch = Stretch::Relative;
        Stretch::Mode stretchX = Stretch::Relative;
        Stretch::Mode stretchY = Stretch::Relative;
        Geometry::Alignment alignment = Geometry::Center;
    };

    static void declareProperties(ComponentProperties<Snap>& p);
    void init(void* data, InitStage::Enum stage) override;

    void doStretch();
    void doSnap();
    // Every Snap of the node, then of its children in order.
    static void stretch(Node* node);
    static void snap(Node* node);

    V2f referenceSize() const { return m_reference; }

    // Every laid-out tree again, for the viewports the cameras have now.
    static void layOutAgain();

private:
    // The level-start walk: Snaps already stretched by one are left out.
    static void stretchOnce(Node* node);
    // The laid-out Snaps of the tree take back their first state, then
    // stretch again.
    static void restoreUnstretched(Node* node);
    static void stretchAgain(Node* node);
    // What the layout changes (place, scale, sizes), as it was before the
    // first stretch.
    void keepUnstretched();
    void restoreUnstretched();
    bool stretchesScale() const { return m_stretch != Stretch::Relative; }
    bool stretchesSizes() const
    {
        return !(m_stretchX == m_stretchY && (m_stretchX == Stretch::Relative || m_stretchX == Stretch::None));
    }

    V2f m_direction{0.0f, 0.0f};
    V2f m_offset{0.0f, 0.0f};
    V2f m_padding{0.0f, 0.0f};
    Stretch::Mode m_stretch = Stretch::Relative;
    Stretch::Mode m_stretchX = Stretch::Relative;
    Stretch::Mode m_stretchY = Stretch::Relative;
    Geometry::Alignment m_alignment = Geometry::Center;

    V2f m_reference{0.0f, 0.0f};
    V2f m_design{0.0f, 0.0f};
    bool m_laidOut = false;
    V2f m_unstretchedPosition{0.0f, 0.0f};
    V2f m_unstretchedScale{1.0f, 1.0f};
    std::vector<V2f> m_unstretchedSizes;
};

} // namespace KRN
