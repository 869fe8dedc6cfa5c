#include "Tarnvale/combat/Stunnable.h"

namespace KorrinGames {

void Stunnable::declareProperties(KRN::ComponentProperties<Stunnable>& p) { p.ro("stunned", &Stunnable::stunned); }

void Stunnable::init(void* data, KRN::InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == KRN::InitStage::Allocated)
        m_stunned = false;
}

KRN_REGISTER_COMPONENT(Stunnable)

} // namespace KorrinGames
