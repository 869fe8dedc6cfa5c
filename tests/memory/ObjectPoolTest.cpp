#include "memory/ObjectPool.h"

#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;

namespace {

std::vector<u32> usedIds(const IdPool& pool)
{
    return std::vector<u32>(pool.usedIds(), pool.usedIds() + pool.count());
}

std::vector<u32> fetch(IdPool& pool, int n)
{
    std::vector<u32> out;
    for (int i = 0; i < n; ++i)
        out.push_back(pool.fetchId());
    return out;
}

struct Thing : PooledObject {
    int value = 7;
};

// A small owner in the style of the node pool: destroying clears the stored
// generation, so the handle is stale at once.
class ThingOwner {
public:
    explicit ThingOwner(unsigned size, u16 typeId = 0) : m_typeId(typeId) { m_pool.setSize(size); }

    PoolHandle create(int value)
    {
        Thing* t = m_pool.allocate(m_generations, m_typeId);
        t->value = value;
        return t->handle;
    }
    void destroy(PoolHandle h)
    {
        Thing* t = m_pool.resolve(h);
        ASSERT_NE(t, nullptr);
        t->handle.setGeneration(0);
        m_pool.freeId(h.index());
    }
    // Component style: the stored handle stays until the slot is reused.
    void release(PoolHandle h) { m_pool.freeId(h.index()); }
    Thing* get(PoolHandle h) const { return m_pool.resolve(h); }

    ObjectPool<Thing> m_pool;
    GenerationCounter m_generations;
    u16 m_typeId;
};

// The slots and values of the next n elements allocate hands out: free
// elements may be poisoned, so what they hold is read by taking them.
std::vector<std::pair<u32, int>> handedOut(ThingOwner& owner, unsigned n)
{
    std::vector<std::pair<u32, int>> out;
    for (unsigned i = 0; i < n; ++i) {
        const Thing* t = owner.m_pool.allocate(owner.m_generations);
        out.emplace_back(t->handle.index(), t->value);
    }
    return out;
}

std::vector<std::pair<u32, int>> freshSlots(unsigned n)
{
    std::vector<std::pair<u32, int>> out;
    for (unsigned i = 0; i < n; ++i)
        out.emplace_back(i, 7);
    return out;
}

} // namespace

TEST(PoolHandle, PacksIndexTypeAndGeneration)
{
    PoolHandle h = PoolHandle::make(0x89abcdefu, 0x1234, 0x5678);
    EXPECT_EQ(h.value(), 0x89abcdef12345678ull);
    EXPECT_EQ(h.index(), 0x5678);
    EXPECT_EQ(h.typeId(), 0x1234);
    EXPECT_EQ(h.generation(), 0x89abcdefu);
    h.setGeneration(0);
    EXPECT_EQ(h.value(), 0x12345678ull);
    EXPECT_FALSE(PoolHandle());
    EXPECT_TRUE(PoolHandle().isNull());
    EXPECT_NE(PoolHandle::make(1, 0, 0), PoolHandle::make(1, 1, 0));
}

TEST(IdPool, LastReleasedIsFirstReusedAndTakesTheEnd)
{
    IdPool pool;
    pool.setSize(3);
    EXPECT_EQ(fetch(pool, 3), (std::vector<u32>{0, 1, 2}));
    pool.freeId(0);
    EXPECT_EQ(usedIds(pool), (std::vector<u32>{2, 1}));
    EXPECT_EQ(pool.fetchId(), 0u);
    EXPECT_EQ(usedIds(pool), (std::vector<u32>{2, 1, 0}));
}

TEST(IdPool, ReleasingMostRecentKeepsOrderOfOthers)
{
    IdPool pool;
    pool.setSize(5);
    fetch(pool, 4);
    pool.freeId(3);
    EXPECT_EQ(usedIds(pool), (std::vector<u32>{0, 1, 2}));
    pool.freeId(1);
    pool.freeId(2);
    // Released 1 then 2: 2 comes back first, then 1, then the untouched 3, 4.
    EXPECT_EQ(fetch(pool, 4), (std::vector<u32>{2, 1, 3, 4}));
}

TEST(IdPool, AnIdReleasedDuringAPassIsReusedOnlyAfterIt)
{
    IdPool pool;
    pool.setSize(4);
    fetch(pool, 2);
    pool.beginPass();
    pool.freeId(1);
    pool.beginPass(); // a nested pass ends inside the outer one
    pool.endPass();
    EXPECT_EQ(pool.fetchId(), 2u) << "not the id released in the running pass";
    pool.freeId(0);
    EXPECT_EQ(pool.fetchId(), 3u);
    EXPECT_EQ(usedIds(pool), (std::vector<u32>{2, 3}));
    pool.endPass();
    // The held ids come back last released, first reused.
    EXPECT_EQ(fetch(pool, 2), (std::vector<u32>{0, 1}));
}

TEST(IdPool, RoomLeavesOutIdsReleasedInTheRunningPass)
{
    IdPool pool;
    pool.setSize(4);
    fetch(pool, 3);
    EXPECT_EQ(pool.room(), 1u);
    pool.beginPass();
    pool.freeId(0);
    EXPECT_EQ(pool.room(), 1u);
    pool.fetchId();
    EXPECT_EQ(pool.room(), 0u);
    EXPECT_FALSE(pool.canFetch());
    pool.endPass();
    EXPECT_EQ(pool.room(), 1u);
}

// Random fetches and releases against a plain model of the swap rule.
TEST(IdPool, MatchesSwapModelUnderRandomUse)
{
    const u32 size = 50;
    IdPool pool;
    pool.setSize(size);
    std::vector<u32> used;
    std::deque<u32> freeIds;
    for (u32 i = 0; i < size; ++i)
        freeIds.push_back(i);
    std::mt19937 rng(1234);
    for (int step = 0; step < 5000; ++step) {
        bool doFetch = used.empty() || (used.size() < size && rng() % 2 == 0);
        if (doFetch) {
            u32 expected = freeIds.front();
            freeIds.pop_front();
            used.push_back(expected);
            ASSERT_EQ(pool.fetchId(), expected);
        } else {
            size_t p = rng() % used.size();
            u32 id = used[p];
            used[p] = used.back();
            used.pop_back();
            freeIds.push_front(id);
            pool.freeId(id);
        }
        ASSERT_EQ(usedIds(pool), used);
        for (u32 id = 0; id < size; ++id)
            ASSERT_EQ(pool.isUsed(id), std::find(used.begin(), used.end(), id) != used.end());
    }
}

// A reset puts back only the places ids were handed out from; the pool must
// come out as new whatever the use before (passes included).
TEST(IdPool, ResetAfterAnyUseHandsOutEveryIdInOrder)
{
    const u32 size = 12;
    std::mt19937 rng(142);
    for (int round = 0; round < 20; ++round) {
        IdPool pool;
        pool.setSize(size);
        std::vector<u32> used;
        for (int step = 0; step < 60; ++step) {
            if (step % 7 == 0)
                pool.beginPass();
            if (!used.empty() && (rng() % 2 == 0 || !pool.canFetch())) {
                const size_t p = rng() % used.size();
                pool.freeId(used[p]);
                used.erase(used.begin() + long(p));
            } else if (pool.canFetch() && rng() % 3 != 0) {
                used.push_back(pool.fetchId());
            }
            if (step % 7 == 6)
                pool.endPass();
        }
        while (pool.count() > 0)
            pool.freeId(pool.usedIds()[pool.count() - 1]);
        pool.endPass();
        pool.reset();
        std::vector<u32> all(size);
        for (u32 i = 0; i < size; ++i)
            all[i] = i;
        ASSERT_EQ(fetch(pool, int(size)), all) << "round " << round;
    }
}

TEST(IdPool, DoubleReleaseDoesNotHandOutOneIdTwice)
{
    IdPool pool;
    pool.setSize(3);
    fetch(pool, 2);
    pool.freeId(0);
    pool.freeId(0);
    pool.freeId(2); // never handed out
    pool.freeId(99);
    EXPECT_EQ(pool.count(), 1u);
    EXPECT_EQ(fetch(pool, 2), (std::vector<u32>{0, 2}));
}

TEST(IdPool, HighWaterMarkSurvivesResizeAndReset)
{
    IdPool pool;
    EXPECT_EQ(pool.maxAllocations(), 0u);
    EXPECT_EQ(pool.savedMaxAllocations(), 0u);
    pool.setSize(5);
    fetch(pool, 3);
    pool.freeId(1);
    EXPECT_EQ(pool.maxAllocations(), 3u);
    pool.setSavedMaxAllocations(42);

    pool.reset();
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(pool.size(), 5u);
    EXPECT_EQ(pool.maxAllocations(), 3u);
    EXPECT_EQ(fetch(pool, 2), (std::vector<u32>{0, 1}));

    // Resized only with nothing in use.
    pool.reset();
    pool.setSize(10);
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(pool.maxAllocations(), 3u);
    fetch(pool, 4);
    EXPECT_EQ(pool.maxAllocations(), 4u);

    pool.reset();
    pool.setSize(0);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.maxAllocations(), 4u);
    EXPECT_EQ(pool.savedMaxAllocations(), 42u);
}

TEST(IdPool, SizeIsCappedAtSixteenBitIndex)
{
    IdPool pool;
    pool.setSize(70000);
    EXPECT_EQ(pool.size(), 65536u);
}

TEST(GenerationCounter, CountsUpAndSkipsZeroOnWrap)
{
    GenerationCounter g;
    EXPECT_EQ(g.next(), 1u);
    EXPECT_EQ(g.next(), 2u);
    g.set(0xfffffffeu);
    EXPECT_EQ(g.next(), 0xffffffffu);
    EXPECT_EQ(g.next(), 1u);
}

TEST(ObjectPool, ConsecutiveAllocationsGetConsecutiveGenerations)
{
    ThingOwner owner(4, 9);
    PoolHandle a = owner.create(1);
    PoolHandle b = owner.create(2);
    EXPECT_EQ(b.generation(), a.generation() + 1);
    EXPECT_EQ(a.typeId(), 9);
    EXPECT_EQ(a.index(), 0);
    EXPECT_EQ(b.index(), 1);
    EXPECT_EQ(owner.get(b)->value, 2);
}

TEST(ObjectPool, StaleHandleNeverResolvesToNewObject)
{
    ThingOwner owner(2);
    PoolHandle a = owner.create(1);
    owner.destroy(a);
    EXPECT_EQ(owner.get(a), nullptr);
    PoolHandle b = owner.create(2);
    ASSERT_EQ(b.index(), a.index());
    EXPECT_EQ(owner.get(a), nullptr);
    ASSERT_NE(owner.get(b), nullptr);
    EXPECT_EQ(owner.get(b)->value, 2);
}

// A released slot's element may be poisoned: its handle stops resolving at
// once, even where the owner leaves the stored generation as it was.
TEST(ObjectPool, AReleasedSlotsHandleStopsResolvingAtOnce)
{
    ThingOwner owner(2);
    PoolHandle a = owner.create(1);
    owner.release(a);
    EXPECT_EQ(owner.get(a), nullptr);
    PoolHandle b = owner.create(2);
    EXPECT_EQ(b.index(), a.index());
    EXPECT_EQ(owner.get(a), nullptr);
    EXPECT_EQ(owner.get(b)->value, 2);
}

TEST(ObjectPool, GenerationWrapStillResolvesAndSkipsZero)
{
    ThingOwner owner(2);
    owner.m_generations.set(0xffffffffu);
    PoolHandle a = owner.create(1);
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_NE(owner.get(a), nullptr);
}

TEST(ObjectPool, NullOutOfRangeAndZeroGenerationNeverResolve)
{
    ThingOwner owner(2);
    PoolHandle a = owner.create(1);
    EXPECT_EQ(owner.get(PoolHandle()), nullptr);
    EXPECT_EQ(owner.get(PoolHandle::make(a.generation(), 0, 5)), nullptr);
    PoolHandle zero = a;
    zero.setGeneration(0);
    EXPECT_EQ(owner.get(zero), nullptr);
    // An unused slot still holds the all-zero handle of a fresh element.
    EXPECT_EQ(owner.get(PoolHandle::make(0, 0, 1)), nullptr);
}

TEST(ObjectPool, ReusedSlotIsHandedOutFresh)
{
    ThingOwner owner(1);
    PoolHandle a = owner.create(5);
    owner.get(a)->value = 99;
    owner.release(a);
    Thing* t = owner.m_pool.allocate(owner.m_generations);
    EXPECT_EQ(t->value, 7);
}

// A slot is handed out as a freshly built element whether it was used and
// released, used before the pool was emptied at its size, or never used:
// allocate builds again exactly the slots that need it.
TEST(ObjectPool, EverySlotIsHandedOutFreshWhateverItHeldBefore)
{
    ThingOwner owner(4);
    PoolHandle a = owner.create(1);
    PoolHandle b = owner.create(2);
    owner.get(a)->value = 91;
    owner.get(b)->value = 92;
    owner.release(a);
    Thing* reused = owner.m_pool.allocate(owner.m_generations);
    EXPECT_EQ(reused, &owner.m_pool[0]);
    EXPECT_EQ(reused->value, 7) << "a released slot";
    reused->value = 93;
    Thing* never = owner.m_pool.allocate(owner.m_generations);
    EXPECT_EQ(never, &owner.m_pool[2]);
    EXPECT_EQ(never->value, 7) << "a slot never handed out";
    never->value = 94;
    for (unsigned i = 0; i < 3; ++i)
        owner.m_pool.freeId(i);
    ASSERT_EQ(owner.m_pool.recreate(4), 3u);
    for (unsigned i = 0; i < 4; ++i) {
        Thing* t = owner.m_pool.allocate(owner.m_generations);
        EXPECT_EQ(t->value, 7) << "slot " << i << " after the pool was emptied";
        EXPECT_EQ(owner.get(t->handle), t);
        t->value = 95;
    }
    for (unsigned i = 0; i < 4; ++i)
        owner.m_pool.freeId(i);
    owner.m_pool.setSize(4);
    EXPECT_EQ(owner.m_pool.allocate(owner.m_generations)->value, 7) << "after a resize";
}

TEST(ObjectPool, ActiveElementArraysFollowIterationOrder)
{
    ThingOwner owner(4);
    unsigned n = 123;
    EXPECT_EQ(owner.m_pool.getActiveElementArray(&n), nullptr);
    EXPECT_EQ(n, 0u);

    PoolHandle h[3] = {owner.create(10), owner.create(11), owner.create(12)};
    owner.destroy(h[0]); // order is now 2, 1
    auto array = owner.m_pool.getActiveElementArray(&n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(array[0]->value, 12);
    EXPECT_EQ(array[1]->value, 11);

    Thing sentinel;
    std::vector<Thing*> v{&sentinel};
    owner.m_pool.getActiveElementArray(v);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], &sentinel);
    EXPECT_EQ(v[1], array[0]);
    EXPECT_EQ(v[2], array[1]);
}

TEST(ObjectPool, SetSizeRebuildsElements)
{
    ThingOwner owner(2);
    const PoolHandle h = owner.create(3);
    owner.get(h)->value = 50; // left behind in the released slot
    owner.release(h);
    owner.m_pool.setSize(3);
    EXPECT_EQ(owner.m_pool.size(), 3u);
    EXPECT_EQ(owner.m_pool.count(), 0u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(owner.m_pool.getObjectBase(i), &owner.m_pool[i]);
    EXPECT_EQ(owner.m_pool.getObjectBase(3), nullptr);
    EXPECT_EQ(owner.m_pool.maxAllocations(), 1u);
    EXPECT_EQ(handedOut(owner, 3), freshSlots(3));
}

// A level load empties every pool at its size: whatever the last level did
// (released slots held in a pass included), the pool comes back as new.
TEST(ObjectPool, RecreateAtTheSameSizeComesBackAsNew)
{
    ThingOwner owner(8);
    std::mt19937 random(142);
    std::vector<PoolHandle> live, all;
    std::vector<u32> fetched;
    for (int step = 0; step < 40; ++step) {
        if (step % 10 == 0)
            owner.m_pool.beginPass();
        const bool canCreate = owner.m_pool.canFetch() && owner.m_pool.count() < 6;
        if (!live.empty() && (random() % 2 == 0 || !canCreate)) {
            const size_t k = random() % live.size();
            owner.release(live[k]);
            live.erase(live.begin() + long(k));
        } else if (canCreate) {
            live.push_back(owner.create(100 + step));
            all.push_back(live.back());
            fetched.push_back(live.back().index());
        }
        if (step % 10 == 9)
            owner.m_pool.endPass();
    }
    for (PoolHandle h : live)
        owner.release(h);

    const u32 built = owner.m_pool.recreate(8);
    for (u32 id : fetched)
        EXPECT_LT(id, built);
    EXPECT_EQ(owner.m_pool.size(), 8u);
    EXPECT_EQ(owner.m_pool.count(), 0u);
    for (PoolHandle h : all)
        EXPECT_EQ(owner.get(h), nullptr);
    EXPECT_EQ(handedOut(owner, 8), freshSlots(8));
}

TEST(ObjectPool, RecreateRebuildsASlotTakenInAPassPastAReleasedOne)
{
    ThingOwner owner(3);
    PoolHandle a = owner.create(1);
    owner.m_pool.beginPass();
    owner.release(a);
    PoolHandle b = owner.create(2);
    owner.m_pool.endPass();
    ASSERT_EQ(b.index(), 1u);
    owner.release(b);
    EXPECT_EQ(owner.m_pool.recreate(3), 2u);
    EXPECT_EQ(handedOut(owner, 3), freshSlots(3));
}

// Emptying a pool under a live object would destroy it behind its owner's
// back: the owner releases its objects first (components and nodes do).
TEST(ObjectPoolDeathTest, RecreatingWhileAnObjectLivesIsFatalAndNamesThePool)
{
    ThingOwner owner(2);
    owner.m_pool.setName("Thing");
    owner.create(3);
    EXPECT_DEATH(owner.m_pool.recreate(2), "Thing pool resized while 1 of its objects are in use");
}

TEST(ObjectPool, RecreateAtAnotherSizeBuildsEveryElement)
{
    ThingOwner owner(2);
    owner.release(owner.create(3));
    EXPECT_EQ(owner.m_pool.recreate(3), 3u);
    EXPECT_EQ(owner.m_pool.size(), 3u);
    EXPECT_EQ(owner.m_pool.recreate(3), 0u) << "nothing was handed out";
}

// A level load empties the pools at the sizes the next level's statistics
// ask for: the elements built for the last level serve again when they are
// enough and not more than four times too many.
TEST(ObjectPool, RecreateKeepsTheBuiltElementsWhenTheyFit)
{
    struct Case {
        u32 from, to;
        bool kept;
    };
    for (const Case& c : {Case{8, 8, true}, Case{8, 5, true}, Case{8, 2, true}, Case{8, 1, false},
                          Case{8, 9, false}, Case{8, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        ThingOwner owner(c.from);
        std::vector<PoolHandle> made;
        for (int i = 0; i < 3; ++i)
            made.push_back(owner.create(40 + i));
        owner.m_pool[0].value = 1; // a leftover that must not survive
        for (PoolHandle h : made)
            owner.release(h);
        const u32 rebuilt = owner.m_pool.recreate(c.to);
        EXPECT_EQ(owner.m_pool.size(), c.to);
        EXPECT_EQ(owner.m_pool.count(), 0u);
        EXPECT_EQ(owner.m_pool.built(), c.kept ? c.from : c.to);
        EXPECT_EQ(rebuilt, c.kept ? 3u : c.to) << "only the slots handed out are built again";
        for (PoolHandle h : made)
            EXPECT_EQ(owner.get(h), nullptr);
        if (c.to == 0)
            continue;
        // Every slot of the new size is handed out, from 0 on, as new.
        std::vector<u32> expected(c.to);
        for (u32 i = 0; i < c.to; ++i) {
            expected[i] = i;
            const PoolHandle h = owner.create(0);
            EXPECT_EQ(h.index(), i);
            EXPECT_EQ(owner.get(h), &owner.m_pool[i]);
        }
        EXPECT_FALSE(owner.m_pool.canFetch());
        for (u32 i = 0; i < c.to; ++i)
            owner.release(owner.m_pool[i].handle);
        EXPECT_EQ(owner.m_pool.recreate(c.to), c.to);
        for (u32 i = 0; i < c.to; ++i)
            EXPECT_EQ(owner.m_pool.allocate(owner.m_generations)->value, 7) << "slot " << i;
    }
}

TEST(ObjectPool, PointerPoolResolvesThroughSlotPointer)
{
    ObjectPool<Thing*> pool(2);
    GenerationCounter generations;
    EXPECT_EQ(pool.getObjectBase(0), nullptr);

    u32 id = pool.fetchId();
    Thing task;
    task.handle = PoolHandle::make(generations.next(), 0, u16(id));
    pool[id] = &task;
    EXPECT_EQ(pool.getObjectBase(id), &task);
    EXPECT_EQ(pool.resolve(task.handle), &task);

    PoolHandle old = task.handle;
    pool[id] = nullptr; // the task was deleted
    pool.freeId(id);
    EXPECT_EQ(pool.resolve(old), nullptr);
    EXPECT_EQ(pool.resolve(PoolHandle::make(old.generation(), 0, 7)), nullptr);
}

TEST(ObjectPoolDeathTest, FullPoolIsFatalWithItsSize)
{
    // The death test's child runs this body again in a fresh process with a
    // temporary folder of its own: hand it the parent's folder for the log.
    const char* shared = std::getenv("KRN_TEST_FATAL_LOG_DIR");
    std::string dir = shared ? shared : KRN::Test::makeTempDir("fatal-pool");
    setenv("KRN_TEST_FATAL_LOG_DIR", dir.c_str(), 1);
    EXPECT_DEATH(
        {
            setenv("XDG_DATA_HOME", dir.c_str(), 1);
            logger.start(true);
            IdPool pool;
            pool.setSize(2);
            pool.fetchId();
            pool.fetchId();
            pool.fetchId();
        },
        "");
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename() == "Korrin.log")
            log = KRN::Test::readFile(entry.path().string());
    EXPECT_NE(log.find("\nFATAL ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("ObjectPool.cpp"), std::string::npos) << log;
    EXPECT_NE(log.find("\nu32 KRN::IdPool::fetchId()\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pool is full (size: 2)!!! Make it bigger!!!\n"), std::string::npos) << log;
}

TEST(ObjectPoolDeathTest, APoolWhoseFreeIdsWereAllReleasedInTheRunningPassIsFull)
{
    IdPool pool;
    pool.setSize(1);
    pool.fetchId();
    pool.beginPass();
    pool.freeId(0);
    EXPECT_DEATH(pool.fetchId(), "");
}

TEST(ObjectPoolDeathTest, EmptyPoolIsFatal)
{
    IdPool pool;
    EXPECT_DEATH(pool.fetchId(), "");
}

// Emptying a pool of objects through its id pool: with an object in use it
// stops and names the pool (the slot would be handed out again as fresh);
// empty, the elements handed out come back as new.
TEST(ObjectPoolDeathTest, EmptyingThroughTheIdPoolWhileAnObjectLivesIsFatalAndNamesThePool)
{
    ThingOwner owner(4);
    owner.m_pool.setName("Thing");
    const PoolHandle h = owner.create(3);
    IdPool& ids = owner.m_pool;
    EXPECT_DEATH(ids.reset(), "Thing pool emptied while 1 of its objects are in use");

    owner.get(h)->value = 9; // a leftover the reset must not hand out
    owner.release(h);
    ids.reset();
    EXPECT_EQ(ids.count(), 0u);
    EXPECT_EQ(owner.m_pool.allocate(owner.m_generations)->value, 7);
}

// Re-initialising or resizing a pool with an object in use, also through
// its id pool (a component pool hands that out), stops and names the pool:
// the live slot would be handed out as fresh, or the object destroyed behind
// its owner's back. Empty, both work.
TEST(ObjectPoolDeathTest, ReInitialisingOrResizingWhileAnObjectLivesIsFatalAndNamesThePool)
{
    ThingOwner owner(4);
    owner.m_pool.setName("Thing");
    const PoolHandle h = owner.create(3);
    IdPool& ids = owner.m_pool;
    EXPECT_DEATH(ids.init(8), "Thing pool re-initialised while 1 of its objects are in use");
    EXPECT_DEATH(ids.setSize(8), "Thing pool resized while 1 of its objects are in use");
    EXPECT_DEATH(owner.m_pool.setSize(2), "Thing pool resized while 1 of its objects are in use");

    owner.release(h);
    ids.setSize(8);
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.count(), 0u);
    EXPECT_EQ(owner.m_pool.allocate(owner.m_generations)->value, 7);
}

#if KRN_POISONS_POOLS
// In sanitizer builds a free slot is poisoned: reading an object through a
// pointer kept past its release is reported, while the object lives it is not.
TEST(ObjectPoolDeathTest, AStalePointerIntoAFreedSlotIsReportedAsUseAfterPoison)
{
    ThingOwner owner(4);
    const PoolHandle h = owner.create(5);
    Thing* kept = owner.get(h);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, 5);
    EXPECT_FALSE(Poison::isPoisoned(kept));

    owner.release(h);
    EXPECT_TRUE(Poison::isPoisoned(kept));
    EXPECT_DEATH(
        {
            volatile int read = kept->value;
            (void)read;
        },
        "use-after-poison");

    // Taken again, the slot is live and readable.
    const PoolHandle again = owner.create(6);
    ASSERT_EQ(owner.get(again), kept);
    EXPECT_EQ(kept->value, 6);
    // Emptying the pool poisons every slot it had handed out.
    owner.release(again);
    owner.m_pool.recreate(4);
    EXPECT_TRUE(Poison::isPoisoned(kept));
    EXPECT_DEATH(
        {
            volatile int read = kept->value;
            (void)read;
        },
        "use-after-poison");
}
#endif
