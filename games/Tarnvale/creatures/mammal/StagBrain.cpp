/*
 * Passes each init stage to the generic brain, then tags the node as mammal, creature and stag at
 * DefApplied.
 */
#include "Tarnvale/creatures/mammal/StagBrain.h"

#include "Tarnvale/GameStructs.h"
#include "core/Node.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(StagBrain)

void StagBrain::init(void* data, KRN::InitStage::Enum stage)
{
    GameBrain::init(data, stage);
    if (stage == KRN::InitStage::DefApplied && owner())
        owner()->addTags(GameTags::mammal | GameTags::creature | GameTags::stag, false);
}

} // namespace KorrinGames
