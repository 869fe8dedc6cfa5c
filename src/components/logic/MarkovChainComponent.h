#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/MarkovChain.h"

#include <vector>

namespace KRN {

// Holds one Markov chain built from "weights" (row by row; k weights make
// the smallest n x n table that holds them, padded with zeros). Level logic
// steps it with the callback "nextIndex" and reads "currentIndex"; other
// components of the node find it by type and name and draw from its chain
// (music chunks choose their loops so). An empty chain stays at 0.
class MarkovChainComponent : public Component {
    KRN_COMPONENT(MarkovChainComponent, Component, 0)
public:
    struct Def : Component::Def {
        std::vector<float> weights{1.0f};
    };

    static void declareProperties(ComponentProperties<MarkovChainComponent>& p);
    void init(void* data, InitStage::Enum stage) override;

    // The full square table, row by row.
    std::vector<float> weights() const { return m_chain.getWeights(); }
    void setWeights(std::vector<float> weights) { m_chain.setWeights(weights); }
    u32 currentIndex() const { return m_chain.getIndex(); }
    // Moves to the next state; read it through currentIndex.
    void nextIndex() { m_chain.getNextIndex(); }

    MarkovChain& chain() { return m_chain; }
    const MarkovChain& chain() const { return m_chain; }

private:
    MarkovChain m_chain;
};

} // namespace KRN
