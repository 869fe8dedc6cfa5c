#pragma once

#include "components/logic/SpawnerBase.h"
#include "core/EventManager.h"

namespace KRN {

// Spawns "amount" nodes at its node whenever "event" (resolved on its node)
// fires; with "once" only for the first event, which sets "done" even when
// nothing could be spawned.
class SpawnOnEvent : public SpawnerBase {
    KRN_COMPONENT(SpawnOnEvent, SpawnerBase, 0)
public:
    struct Def : SpawnerBase::Def {
        Symbol event;
        bool once = false;
        bool done = false;
    };

    static void declareProperties(ComponentProperties<SpawnOnEvent>& p);

    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event; }
    // Moves the subscription; connected from SceneLoaded on.
    void setEvent(Symbol name);
    void onEvent(void* payload);

    bool done() const { return m_done; }

private:
    Symbol m_event;
    bool m_once = false;
    bool m_done = false;
    EventHandle m_bound; // the event while subscribed
};

} // namespace KRN
