#pragma once

#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

namespace KRN {

// Fades every renderer of its node and its subtree in when switched on
// (from alpha 0) and out when switched off, through timed actions in game
// time. Every switch fades, whatever the state before, the switch the
// component's making applies from its Def included; a new fade replaces the
// running one. The actions belong to the action manager and outlive the
// component; they hold the renderers by handle.
//
// The renderers are collected as the action is made: one made from a level
// file sees the renderers of the node's children and of the components
// listed before it.
class FadeInOut : public Component {
    KRN_COMPONENT(FadeInOut, Component, 0)
public:
    struct Def : Component::Def {
        float duration = 1.0f; // seconds of a fade in or out
    };

    static void declareProperties(ComponentProperties<FadeInOut>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}
    void setActive(bool active) override;

    void fadeIn();
    void fadeOut();

    // The component base switches, and so fades, before the Def's duration
    // is copied: the fade it just started is made again with that duration.
    void applyDef(const Def& def);

    float duration() const { return m_duration; }
    // The running fade's action, or the null handle.
    PoolHandle action() const { return m_action; }

private:
    float m_duration = 1.0f;
    PoolHandle m_action;
};

} // namespace KRN
