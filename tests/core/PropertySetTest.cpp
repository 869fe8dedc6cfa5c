#include "core/PropertySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

using namespace KRN;

namespace {

// Addresses only: the set never looks at a property.
std::vector<PropertyBase*> addresses(size_t n)
{
    static char storage[64];
    std::vector<PropertyBase*> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(reinterpret_cast<PropertyBase*>(storage + i));
    return out;
}

// The same members in the same order as the reference set.
bool same(const PropertySet& set, const std::set<PropertyBase*>& expected)
{
    return std::equal(set.begin(), set.end(), expected.begin(), expected.end());
}

} // namespace

// Inserts and erases in a shuffled order, past the few kept in the set
// itself and back, against std::set: the same members in the same order
// after every step, and the same answers from insert, erase and count.
TEST(PropertySetTest, InsertsAndErasesAsAnOrderedSetAcrossItsInlineRoom)
{
    const std::vector<PropertyBase*> all = addresses(20);
    std::mt19937 random(7);
    PropertySet set;
    std::set<PropertyBase*> expected;
    for (int round = 0; round < 6; ++round) {
        std::vector<PropertyBase*> order = all;
        std::shuffle(order.begin(), order.end(), random);
        const bool inserting = round % 2 == 0;
        for (PropertyBase* p : order) {
            if (inserting)
                EXPECT_EQ(set.insert(p), expected.insert(p).second);
            else
                EXPECT_EQ(set.erase(p), expected.erase(p));
            ASSERT_TRUE(same(set, expected)) << "round " << round;
            EXPECT_EQ(set.size(), expected.size());
            EXPECT_EQ(set.count(p), expected.count(p));
        }
        // A second pass of the same kind changes nothing.
        for (PropertyBase* p : order)
            EXPECT_EQ(inserting ? size_t(set.insert(p)) : set.erase(p), 0u);
        EXPECT_EQ(set.empty(), !inserting);
    }
}

// Copies and moves keep the members whether they are kept inline or on the
// heap, and leave the source usable.
TEST(PropertySetTest, CopiesAndMovesKeepTheMembers)
{
    for (size_t n : {0u, 3u, 5u, 6u, 17u}) {
        const std::vector<PropertyBase*> all = addresses(n);
        PropertySet source;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            source.insert(*it);
        const std::set<PropertyBase*> expected(all.begin(), all.end());

        PropertySet copy(source);
        EXPECT_TRUE(same(copy, expected)) << n;
        PropertySet assigned{addresses(9)[8]};
        assigned = source;
        EXPECT_TRUE(same(assigned, expected)) << n;
        copy.insert(addresses(30)[29]);
        EXPECT_TRUE(same(source, expected)) << n; // the copy is its own

        PropertySet moved(std::move(copy));
        EXPECT_EQ(moved.size(), n + 1);
        EXPECT_TRUE(copy.empty());
        copy.insert(all.empty() ? addresses(1)[0] : all[0]);
        EXPECT_EQ(copy.size(), 1u);
        PropertySet moveAssigned;
        moveAssigned = std::move(assigned);
        EXPECT_TRUE(same(moveAssigned, expected)) << n;
        EXPECT_TRUE(std::is_sorted(moveAssigned.begin(), moveAssigned.end(), std::less<PropertyBase*>()));
    }
}
