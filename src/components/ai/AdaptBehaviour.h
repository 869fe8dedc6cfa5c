#pragma once

#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KRN {

// On its event (on the root of its node) moves the "target" of one
// component of its node ("behaviourClass" or derived, named
// "behaviourName", the first one when that is empty) on to the next name
// of "targets" (blank-separated), round and round. The current target is
// read once, after "targets" is written or at Created; a current target
// not in the list counts as the first entry.
class AdaptBehaviour : public Component {
    KRN_COMPONENT(AdaptBehaviour, Component, 0)
public:
    struct Def : Component::Def {
        Symbol behaviourName;
        Symbol behaviourClass = Symbolize("IntruderBehaviour");
        Symbol event = Symbolize("adaptBehaviour");
        Symbol targets = Symbolize("player");
    };

    static void declareProperties(ComponentProperties<AdaptBehaviour>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    Symbol event() const { return m_event; }
    void setEvent(Symbol name);
    Symbol targets() const { return m_targets; }
    void setTargets(Symbol text);
    void onEvent(void*);

    Symbol behaviourName;
    Symbol behaviourClass;

private:
    Component* adapted() const;

    Symbol m_event;
    Symbol m_targets;
    std::vector<Symbol> m_list;
    size_t m_position = 0;
    Symbol m_remembered;
    bool m_positionKnown = false;
};

} // namespace KRN
