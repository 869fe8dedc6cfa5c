/*
 * Walks randomly between states using a square table of weights stored row by row. Resizing or
 * replacing the table ends in updateSums, which refreshes the row totals that scale each draw and
 * brings the remembered states back into range.
 */
#include "math/MarkovChain.h"

#include "math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KRN {

MarkovChain::MarkovChain(unsigned int numElements) { setNumElements(numElements); }

MarkovChain::MarkovChain(const std::vector<float>& weights) { setWeights(weights); }

void MarkovChain::setNumElements(unsigned int n)
{
    if (n == m_numElements)
        return;
    // Rebuild row by row: resizing the flat vector in place would shift every
    // old row after the first into the wrong states.
    std::vector<float> weights(size_t(n) * n, 1.0f);
    u32 keep = n < m_numElements ? n : m_numElements;
    // The two tables have different strides: growing from 2 to 3 states moves the weight at row 1,
    // column 0 from index 2 to index 3.
    for (u32 i = 0; i < keep; ++i)
        for (u32 j = 0; j < keep; ++j)
            weights[size_t(i) * n + j] = m_weights[size_t(i) * m_numElements + j];
    m_weights.swap(weights);
    m_numElements = n;
    updateSums();
}

void MarkovChain::setWeights(const std::vector<float>& weights)
{
    if (weights.empty()) {
        clear();
        return;
    }
    u32 n = static_cast<u32>(std::ceil(std::sqrt(static_cast<double>(weights.size()))));
    while (size_t(n) * n < weights.size()) // guard against rounding of the root
        ++n;
    // Undoes a root rounded up too far. Five weights give n = 3, since 2 * 2 is too small, and the
    // last four of the nine slots stay 0.
    while (n > 1 && size_t(n - 1) * (n - 1) >= weights.size())
        --n;
    m_numElements = n;
    m_weights.assign(size_t(n) * n, 0.0f);
    std::copy(weights.begin(), weights.end(), m_weights.begin());
    updateSums();
}

void MarkovChain::clear()
{
    m_numElements = 0;
    m_weights.clear();
    m_rowSums.clear();
    m_current = 0;
    m_previous = 0;
}

void MarkovChain::updateSums()
{
    // Needs the new m_numElements already set; a state cut off by shrinking becomes state 0.
    if (m_current >= m_numElements)
        m_current = 0;
    if (m_previous >= m_numElements)
        m_previous = 0;
    m_rowSums.assign(m_numElements, 0.0f);
    for (u32 i = 0; i < m_numElements; ++i)
        for (u32 j = 0; j < m_numElements; ++j)
            m_rowSums[i] += m_weights[size_t(i) * m_numElements + j];
}

void MarkovChain::setRandomIndex()
{
    if (m_numElements > 0)
        m_current = static_cast<u32>(std::rand()) % m_numElements;
}

unsigned int MarkovChain::getNextIndex()
{
    m_previous = m_current;
    m_current = getNextIndex(m_current);
    return m_current;
}

unsigned int MarkovChain::getNextIndex(unsigned int i) const
{
    // No states, or a row that does not exist: nothing to draw from.
    if (i >= m_numElements)
        return 0;
    // With weights 1 and 3 the sum is 4, so a draw of 0.5 gives state 0 and 2.5 gives state 1. A
    // row of zeros never exceeds its draw of 0 and yields the last state.
    return Math<float>::WeightedRandom(&m_weights[size_t(i) * m_numElements], m_numElements, m_rowSums[i]);
}

} // namespace KRN
