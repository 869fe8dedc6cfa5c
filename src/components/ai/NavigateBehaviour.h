#pragma once

#include "components/ai/Behaviour.h"
#include "math/Types.h"

namespace KRN {

class Navigate;

// The base of behaviours that steer by navigation targets. While its state
// lasts the navigator's live "useRouter" is this behaviour's; leaving the
// state restores the navigator's saved value (not the one from before), so
// nested or overlapping states do not stack.
class NavigateBehaviour : public Behaviour {
    KRN_ABSTRACT_COMPONENT(NavigateBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        bool useRouter = false;
    };

    static void declareProperties(ComponentProperties<NavigateBehaviour>& p);
    // Created: the navigator as well.
    void init(void* data, InitStage::Enum stage) override;

    void onEnterState(void* payload) override;
    void onExitState(void* payload) override;
    virtual void setTarget(V2f p);

    // The node's navigator (a derived one too), or null.
    Navigate* navigate() const;
    bool useRouter() const { return m_useRouter; }

protected:
    bool m_useRouter = false;

private:
    PoolHandle m_navigate;
};

} // namespace KRN
