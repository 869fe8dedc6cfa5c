#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Tries actions out in a level: its callback "trigger" moves the node by
// "moveBy" (eased in), fades its renderers to "fadeToColor" at the same
// time, hides the node for a moment and shows it again, the whole eased
// out. The move and the colour stay where they ended. Each trigger starts a
// new action and forgets the last one's handle; "stop" removes the last
// one started.
class ActionsTest : public Component {
    KRN_COMPONENT(ActionsTest, Component, 0)
public:
    struct Def : Component::Def {
        float easeOutFactor = 1.0f;
        float easeInFactor = 1.0f;
        V2f moveBy{10.0f, 0.0f};
        float moveDuration = 2.0f;
        float fadeDuration = 1.0f;
        Color4f fadeToColor{1.0f, 1.0f, 1.0f, 0.0f};
    };

    static void declareProperties(ComponentProperties<ActionsTest>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    void triggerAction();
    void stopAction();
    PoolHandle actionHandle() const { return m_handle; }

private:
    float m_easeOutFactor = 1.0f;
    float m_easeInFactor = 1.0f;
    V2f m_moveBy{10.0f, 0.0f};
    float m_moveDuration = 2.0f;
    float m_fadeDuration = 1.0f;
    Color4f m_fadeToColor{1.0f, 1.0f, 1.0f, 0.0f};
    PoolHandle m_handle;
};

} // namespace KRN
