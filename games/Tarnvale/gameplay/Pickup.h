#pragma once

#include "componentsystem/ComponentClass.h"
#include "core/EventManager.h"
#include "memory/ObjectPool.h"

namespace KorrinGames {

// A collectible trigger area, taken once and back after "refreshTime"
// seconds of game time (0 or less: taken for the rest of the level). It
// works on the root of its node: the first intruder of the root's "onEnter"
// (an unnamed Trigger there) whose own name is "node" (empty: anyone)
// collects it, and "collected" goes out on the root; "refresh" goes out
// there when it is available again, the first time at Created. What it
// gives and how it looks is up to the components hearing those two. An
// inactive pick-up keeps listening but ignores intruders.
class Pickup : public KRN::Component {
    KRN_COMPONENT(Pickup, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float refreshTime = 0.0f;
        KRN::Symbol node;
    };

    static void declareProperties(KRN::ComponentProperties<Pickup>& p);
    // Created: the first refresh.
    void init(void* data, KRN::InitStage::Enum stage) override;
    // The refresh task goes with the component.
    void deInit() override;

    // The root's "onEnter" handler; intruder is the entering node.
    void collect(void* intruder);
    // Available again: listening, "refresh" sent.
    void refresh();
    bool collected() const { return m_collected; }
    KRN::PoolHandle refreshTask() const { return m_refreshTask; }

private:
    KRN::Symbol m_node;
    float m_refreshTime = 0.0f;
    bool m_collected = false;
    KRN::EventHandle m_enter;
    KRN::PoolHandle m_refreshTask;
};

} // namespace KorrinGames
