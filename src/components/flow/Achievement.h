#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

// Names one store achievement by its id and unlocks, queries or clears it
// through the store client (nothing towards the store while it is not
// running). The base of the game's own achievement components, which decide
// in their update or event handler when to unlock; here both do nothing.
class Achievement : public OnEvent {
    KRN_COMPONENT(Achievement, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        FixedSymbol id;
    };

    static void declareProperties(ComponentProperties<Achievement>& p);

    void onEvent(void* payload) override;
    virtual void update(UpdateStage::Enum stage);

    FixedSymbol id() const { return m_id; }
    void setId(FixedSymbol id) { m_id = id; }

    // Nothing with an empty id; unlocked at once when the store has the
    // player's statistics, else queued.
    void setAchieved();
    // False with an empty id.
    bool achieved() const;
    void clear();

protected:
    FixedSymbol m_id;
};

} // namespace KRN
