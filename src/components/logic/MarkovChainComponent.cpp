#include "components/logic/MarkovChainComponent.h"

namespace KRN {

void MarkovChainComponent::declareProperties(ComponentProperties<MarkovChainComponent>& p)
{
    p.accessor("weights", &MarkovChainComponent::weights, &MarkovChainComponent::setWeights, &Def::weights);
    p.ro("currentIndex", &MarkovChainComponent::currentIndex);
    p.callback("nextIndex", &MarkovChainComponent::nextIndex).unsaved();
}

void MarkovChainComponent::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    // A reused slot starts empty, as a new chain does, until its Def is applied.
    if (stage == InitStage::Allocated)
        m_chain.clear();
}

KRN_REGISTER_COMPONENT(MarkovChainComponent)

} // namespace KRN
