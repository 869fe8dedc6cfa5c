#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <vector>

namespace KRN {

// Marks the way points of its groups with its colour for their debug
// drawing: while visible every way point of one of the groups gets
// (group, colour) unless it has a colour for the group already; hidden, the
// groups' colours go. With "exclusiveGroup" way points of more than one
// group are left alone. Way points made later are marked at the next
// update (once a second).
class WayPointRenderer : public Component {
    KRN_COMPONENT(WayPointRenderer, Component, UpdateStage::TickLogic)
public:
    struct Def : Component::Def {
        bool visible = false;
        std::vector<Symbol> groups;
        Color4f color{1.0f, 1.0f, 1.0f, 1.0f};
        bool exclusiveGroup = false;
    };
    static void declareProperties(ComponentProperties<WayPointRenderer>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum stage);

    bool visible() const { return m_visible; }
    void setVisible(bool on);
    Color4f color() const { return m_color; }
    void setColor(Color4f c);

    std::vector<Symbol> groups;
    bool exclusiveGroup = false;
    u32 registeredCount = 0;

private:
    bool m_visible = false;
    Color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace KRN
