#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <cstdint>

namespace KRN {
class Node;
}

namespace KorrinGames {

// A level exit on a trigger area: the player flying in ends the level,
// records what it carries into the next level (the session's transition
// record), saves progress and switches to the target level after the
// loading screen's fade. One switch per level load.
class LoadLevel : public KRN::Component {
    KRN_COMPONENT(LoadLevel, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::FixedSymbol levelKind; // empty: the running level's kind
        KRN::FixedSymbol levelName;
        KRN::Symbol targetTriggerName;
    };
    static void declareProperties(KRN::ComponentProperties<LoadLevel>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    // The own node's "onEnter"; the payload is the entering node.
    void onEnter(void* intruder);
    // The "loadLevel" callback: a switch with no entering node.
    void loadLevel() { prepareLevelLoad(nullptr); }
    void prepareLevelLoad(KRN::Node* node);
    // The deferred save: the transition record (with a node), then the progress.
    void triggerProgressSaving(KRN::Node* node);

    bool loading() const { return m_loading; }
    // The held node's path below the carried root: its full name after the
    // first point; empty when the root itself is held.
    static KRN::FixedSymbol heldPartPath(const KRN::Node* held, const KRN::Node* root);
    // A health value as the transition record keeps it: truncated, 0 to 255.
    static uint8_t healthByte(float health);
    // The delay from entry to the save: the loading screen's fade plus 0.1 s, else 0.5 s.
    static float saveDelay();

private:
    void saveWithNode(KRN::PoolHandle node);

    KRN::FixedSymbol m_levelKind;
    KRN::FixedSymbol m_levelName;
    KRN::Symbol m_targetTriggerName;
    bool m_loading = false;
    bool m_connected = false;
};

} // namespace KorrinGames
