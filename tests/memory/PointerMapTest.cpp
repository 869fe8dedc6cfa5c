#include "memory/PointerMap.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KRN;

namespace {

// Keys from one array: neighbouring addresses, the usual case for pooled
// nodes and components.
struct Keys {
    std::vector<int> storage;
    explicit Keys(size_t n) : storage(n) {}
    const int* operator[](size_t i) const { return &storage[i]; }
};

} // namespace

TEST(PointerMap, InsertKeepsTheFirstValueAndRefusesNull)
{
    Keys keys(2);
    PointerMap<const int*, int> map;
    EXPECT_EQ(map.find(keys[0]), nullptr);
    EXPECT_TRUE(map.insert(keys[0], 1));
    EXPECT_FALSE(map.insert(keys[0], 2));
    EXPECT_FALSE(map.insert(nullptr, 3));
    ASSERT_NE(map.find(keys[0]), nullptr);
    EXPECT_EQ(*map.find(keys[0]), 1);
    EXPECT_FALSE(map.contains(keys[1]));
    EXPECT_FALSE(map.contains(nullptr));
    EXPECT_EQ(map.size(), 1u);
}

// Erasing from the middle of runs of neighbouring slots moves later keys
// back; every key left must still be found, every erased one gone, also
// after the array grew past many such runs.
TEST(PointerMap, ErasedKeysGoAndTheRestStayFoundThroughGrowth)
{
    constexpr size_t Count = 3000;
    Keys keys(Count);
    PointerMap<const int*, size_t> map;
    for (size_t i = 0; i < Count; ++i)
        ASSERT_TRUE(map.insert(keys[i], i));
    for (size_t i = 0; i < Count; i += 3)
        EXPECT_TRUE(map.erase(keys[i]));
    EXPECT_FALSE(map.erase(keys[0]));
    EXPECT_EQ(map.size(), Count - Count / 3);
    for (size_t i = 0; i < Count; ++i) {
        const size_t* value = map.find(keys[i]);
        if (i % 3 == 0) {
            EXPECT_EQ(value, nullptr) << i;
        } else {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, i);
        }
    }
    // A key erased can come back with another value.
    EXPECT_TRUE(map.insert(keys[3], 33));
    EXPECT_EQ(*map.find(keys[3]), 33u);

    size_t visited = 0;
    map.forEach([&](const int* key, size_t value) {
        EXPECT_EQ(key, keys[value == 33 ? 3 : value]);
        ++visited;
    });
    EXPECT_EQ(visited, map.size());

    map.clear();
    EXPECT_TRUE(map.empty());
    for (size_t i = 0; i < Count; ++i)
        EXPECT_FALSE(map.contains(keys[i])) << i;
    EXPECT_TRUE(map.insert(keys[1], 1));
    EXPECT_EQ(*map.find(keys[1]), 1u);
}

TEST(PointerMap, ReserveKeepsWhatIsThere)
{
    Keys keys(100);
    PointerMap<const int*, size_t> map;
    for (size_t i = 0; i < 10; ++i)
        map.insert(keys[i], i);
    map.reserve(5000);
    for (size_t i = 0; i < 10; ++i)
        ASSERT_NE(map.find(keys[i]), nullptr);
    for (size_t i = 10; i < 100; ++i)
        EXPECT_FALSE(map.contains(keys[i]));
}

// Keys that land near each other: from one byte apart, which piles whole
// blocks onto one first slot, to pool-slot strides. Every layout must keep
// finding what is there through growth and erasures from inside long runs.
TEST(PointerMap, NearbyKeysOfEveryDensityStayFoundThroughEraseAndGrowth)
{
    for (const size_t stride : {size_t(1), size_t(8), size_t(16), size_t(24), size_t(96)}) {
        SCOPED_TRACE(stride);
        constexpr size_t Count = 2000;
        std::vector<char> storage(Count * stride);
        const auto key = [&](size_t i) -> const char* { return storage.data() + i * stride; };
        PointerMap<const char*, size_t, PointerHash::Nearby> map;
        map.prefetch(key(0)); // empty: must not touch the missing array
        for (size_t i = 0; i < Count; ++i)
            ASSERT_TRUE(map.insert(key(i), i));
        for (size_t i = 0; i < Count; ++i)
            map.prefetch(key(i));
        for (size_t i = 1; i < Count; i += 2)
            ASSERT_TRUE(map.erase(key(i)));
        EXPECT_EQ(map.size(), Count / 2);
        for (size_t i = 0; i < Count; ++i) {
            const size_t* value = map.find(key(i));
            if (i % 2) {
                EXPECT_EQ(value, nullptr) << i;
            } else {
                ASSERT_NE(value, nullptr) << i;
                EXPECT_EQ(*value, i);
            }
        }
        // Erased keys come back between the ones that stayed.
        for (size_t i = 1; i < Count; i += 2)
            ASSERT_TRUE(map.insert(key(i), i + Count));
        for (size_t i = 0; i < Count; ++i) {
            ASSERT_NE(map.find(key(i)), nullptr) << i;
            EXPECT_EQ(*map.find(key(i)), i % 2 ? i + Count : i);
        }
    }
}
