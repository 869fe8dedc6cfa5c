#include "components/logic/MarkovChainComponent.h"

namespace KRN {

void MarkovChainComponent::declareProperties(ComponentProperties<MarkovChainComponent>& p)
{
    p.accessor("weights", &MarkovChainComponent::weights, &MarkovChainComponent::setWeights, &Def::weights);
}

KRN_REGISTER_COMPONENT(MarkovChainComponent)

} // namespace KRN
