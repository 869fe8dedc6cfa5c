#pragma once

#include "math/Types.h"

#include <vector>

namespace KRN {

// A weighted random walk over n states. The weight of going from state i to
// state j sits at i * n + j; each row's sum is kept for the draws.
class MarkovChain {
public:
    MarkovChain() = default;
    explicit MarkovChain(unsigned int numElements);
    explicit MarkovChain(const std::vector<float>& weights);

    // Keeps the weight of every transition between states that remain;
    // transitions to or from new states weigh 1.
    void setNumElements(unsigned int n);
    // A flat list of k weights makes the smallest chain whose n * n holds
    // them, row by row; the remaining transitions weigh 0.
    void setWeights(const std::vector<float>& weights);
    const std::vector<float>& getWeights() const { return m_weights; }
    const std::vector<float>& getRowSums() const { return m_rowSums; }
    unsigned int getNumElements() const { return m_numElements; }
    void clear();

    void setIndex(unsigned int index) { m_current = index; }
    unsigned int getIndex() const { return m_current; }
    unsigned int getPreviousIndex() const { return m_previous; }
    void setRandomIndex();

    // Moves to a state drawn from the current state's row and returns it.
    unsigned int getNextIndex();
    // A state drawn from row i; the chain does not move.
    unsigned int getNextIndex(unsigned int i) const;

private:
    void updateSums();

    std::vector<float> m_weights;
    std::vector<float> m_rowSums;
    u32 m_numElements = 0;
    u32 m_previous = 0;
    u32 m_current = 0;
};

} // namespace KRN
