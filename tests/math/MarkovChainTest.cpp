/*
 * Checks a chain of states whose square table of transition weights lies row by row in one flat
 * vector, with a sum kept for each row. The tests build, resize or replace the table, then compare
 * weights, sums and indices with values worked out by hand. Where a test predicts a random step,
 * it reads rand() itself and seeds again with the same value, so the chain meets the numbers
 * already read.
 */
#include "math/MarkovChain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace KRN;

TEST(MarkovChain, NewChainIsEmpty)
{
    MarkovChain chain;
    EXPECT_EQ(chain.getNumElements(), 0u);
    EXPECT_EQ(chain.getIndex(), 0u);
    EXPECT_EQ(chain.getPreviousIndex(), 0u);
    // Asking an empty chain is a caller error; it must not read past the weights.
    EXPECT_EQ(chain.getNextIndex(), 0u);
    EXPECT_EQ(chain.getNextIndex(3), 0u);
}

TEST(MarkovChain, SetNumElementsOnEmptyGivesUniformWeights)
{
    MarkovChain chain;
    chain.setNumElements(3);
    EXPECT_EQ(chain.getWeights(), std::vector<float>(9, 1.0f));
    EXPECT_EQ(chain.getRowSums(), std::vector<float>(3, 3.0f));
    MarkovChain built(2);
    EXPECT_EQ(built.getWeights(), std::vector<float>(4, 1.0f));
}

TEST(MarkovChain, ResizingKeepsTransitionsOfRemainingStates)
{
    MarkovChain chain(std::vector<float>{0, 1, 1, 0});
    chain.setNumElements(3);
    // The new column puts a 1 at the end of each old row, so old row 1 starts at position 3
    // instead of 2. The new row is all ones, giving sums 2, 2 and 3.
    EXPECT_EQ(chain.getWeights(), (std::vector<float>{0, 1, 1, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(chain.getRowSums(), (std::vector<float>{2, 2, 3}));
    // Stands on the state the next resize removes; the index must then fall back to 0.
    chain.setIndex(2);
    chain.setNumElements(2);
    EXPECT_EQ(chain.getWeights(), (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(chain.getIndex(), 0u);
}

TEST(MarkovChain, FlatWeightsMakeSmallestSquare)
{
    // The state count is the smallest n with n * n >= count: 5 weights are too many for 2 * 2, so
    // they make 3 states and the last four cells are 0.
    struct Case {
        size_t count;
        unsigned states;
    } cases[] = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {16, 4}, {17, 5}};
    for (const Case& c : cases) {
        std::vector<float> w;
        for (size_t i = 0; i < c.count; ++i)
            w.push_back(float(i + 1));
        MarkovChain chain(w);
        ASSERT_EQ(chain.getNumElements(), c.states) << c.count;
        const std::vector<float>& got = chain.getWeights();
        ASSERT_EQ(got.size(), size_t(c.states) * c.states);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], i < c.count ? float(i + 1) : 0.0f);
    }
    MarkovChain five(std::vector<float>{1, 2, 3, 4, 5});
    EXPECT_EQ(five.getRowSums(), (std::vector<float>{6, 9, 0}));
}

TEST(MarkovChain, SetWeightsResetsStatesThatNoLongerExist)
{
    MarkovChain chain(3);
    chain.setIndex(2);
    chain.getNextIndex();
    // The step left state 2 as the previous one; this puts the current index there too, whatever
    // was drawn. Four weights make only states 0 and 1, so neither index may survive.
    chain.setIndex(2);
    chain.setWeights({1, 1, 1, 1});
    EXPECT_EQ(chain.getIndex(), 0u);
    EXPECT_EQ(chain.getPreviousIndex(), 0u);
    chain.setWeights({});
    EXPECT_EQ(chain.getNumElements(), 0u);
    EXPECT_TRUE(chain.getWeights().empty());
    EXPECT_TRUE(chain.getRowSums().empty());
}

TEST(MarkovChain, AlternatingChainSwitchesEveryStep)
{
    std::srand(2024);
    MarkovChain chain(std::vector<float>{0, 1, 1, 0});
    for (int i = 0; i < 200; ++i) {
        unsigned before = chain.getIndex();
        unsigned next = chain.getNextIndex();
        ASSERT_EQ(next, 1u - before);
        ASSERT_EQ(chain.getPreviousIndex(), before);
    }
}

// Each step is one rand() drawn against the current state's row.
TEST(MarkovChain, StepsFollowSeededDraws)
{
    // Only state 0 branches: row 1 leads to state 2, and row 2 to state 0.
    const std::vector<float> w = {1, 2, 1, 0, 0, 3, 4, 0, 0};
    for (unsigned seed : {3u, 77u, 4242u}) {
        std::srand(seed);
        std::vector<int> draws;
        for (int i = 0; i < 50; ++i)
            draws.push_back(std::rand());

        std::srand(seed);
        MarkovChain chain(w);
        unsigned state = 0;
        for (int draw : draws) {
            const float* row = &w[state * 3];
            float total = row[0] + row[1] + row[2];
            float r = float(draw) / 2147483647.0f * total;
            float sum = 0;
            // The last state is the fallback when no running sum exceeds r, as when r equals the
            // total.
            unsigned expected = 2;
            for (unsigned j = 0; j < 3; ++j) {
                sum += row[j];
                // Strictly greater, so zero weights are passed over even at r = 0. In row 0 the
                // sums are 1, 3, 4, so r = 2 picks state 1.
                if (sum > r) {
                    expected = j;
                    break;
                }
            }
            ASSERT_EQ(chain.getNextIndex(), expected);
            ASSERT_EQ(chain.getPreviousIndex(), state);
            state = expected;
        }
    }
}

TEST(MarkovChain, PeekingDoesNotMoveAndRandomIndexUsesModulo)
{
    MarkovChain chain(std::vector<float>{0, 0, 1, 0, 0, 1, 1, 0, 0});
    // Peeks at rows 0 and 2 while standing on 1, so an ignored argument would show in the second
    // peek.
    chain.setIndex(1);
    EXPECT_EQ(chain.getNextIndex(0), 2u);
    EXPECT_EQ(chain.getNextIndex(2), 0u);
    EXPECT_EQ(chain.getIndex(), 1u);

    std::srand(31);
    int draw = std::rand();
    std::srand(31);
    chain.setRandomIndex();
    EXPECT_EQ(chain.getIndex(), unsigned(draw % 3));

    chain.clear();
    chain.setRandomIndex();
    EXPECT_EQ(chain.getIndex(), 0u);
}
