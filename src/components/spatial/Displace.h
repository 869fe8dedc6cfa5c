#pragma once

#include "components/logic/OnEvent.h"
#include "math/Types.h"

namespace KRN {

// Shifts its node by `offset` (or, with `random`, by a random share of it
// within half the offset each way) each time its event comes or
// "displace" is called; each shift adds to where the node is.
class Displace : public OnEvent {
    KRN_COMPONENT(Displace, OnEvent, 0)
public:
    struct Def : OnEvent::Def {
        V2f offset{0.0f, 0.0f};
        bool random = false;
    };

    static void declareProperties(ComponentProperties<Displace>& p);
    void onEvent(void* payload) override;
    void displace();

private:
    V2f m_offset{0.0f, 0.0f};
    bool m_random = false;
};

} // namespace KRN
