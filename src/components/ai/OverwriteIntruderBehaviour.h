#pragma once

#include "components/ai/IntruderBehaviour.h"

namespace KRN {

// While its state lasts it owns the world view's intruder, so the observer
// cannot change it: with "useCurrent" it keeps the one the creature had on
// entry (none when it had none), else it imposes the node named by
// "intruder" (none when the name resolves to nothing). Leaving the state
// gives up the ownership but not the intruder.
class OverwriteIntruderBehaviour : public IntruderBehaviour {
    KRN_COMPONENT(OverwriteIntruderBehaviour, IntruderBehaviour, 0)
public:
    struct Def : IntruderBehaviour::Def {
        bool useCurrent = true;
        Symbol intruder;
    };

    static void declareProperties(ComponentProperties<OverwriteIntruderBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;

    Symbol intruderName() const { return m_intruderName; }
    // From SceneLoaded on, looks the node up by full name at once.
    void setIntruderName(Symbol name);
    // The node it keeps or imposes, or null.
    Node* intruderNode() const;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;

    bool useCurrent = true;

private:
    Symbol m_intruderName;
    PoolHandle m_intruderNode;
};

} // namespace KRN
