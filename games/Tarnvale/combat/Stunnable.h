#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// The stun component. So far only its flag, set by a stun and cleared by
// recovery, which brains and node queries read.
class Stunnable : public KRN::Component {
    KRN_COMPONENT(Stunnable, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<Stunnable>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    bool stunned() const { return m_stunned; }
    void setStunned(bool stunned) { m_stunned = stunned; }

private:
    bool m_stunned = false;
};

} // namespace KorrinGames
