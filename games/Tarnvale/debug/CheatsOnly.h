#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// Keeps the children of its node (debug keys and readouts) switched off
// unless the configuration's "game" "cheatsEnabled" is on, read as the
// Cheats read it. It decides at SceneLoaded and again whenever its node is
// switched on, which switches the children on before their owner's
// components: the gated things belong on the children, not beside it.
class CheatsOnly : public KRN::Component {
    KRN_COMPONENT(CheatsOnly, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {};
    static void declareProperties(KRN::ComponentProperties<CheatsOnly>&) {}

    void init(void* data, KRN::InitStage::Enum stage) override;
    void setActive(bool active) override;
    bool enabled() const { return m_enabled; }

private:
    bool m_enabled = false;
    bool m_decided = false;
};

} // namespace KorrinGames
