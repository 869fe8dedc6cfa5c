/*
 * Checks what callers may rely on from the store layer, first with no backend installed and then
 * with a scripted fake one. In the delivery tests a scripted answer is queued, the call returns a
 * handle, and a slot binds that handle to a receiver's method. Nothing reaches the receiver until
 * store::runCallbacks runs a round. The tests then cover slots that are bound again, destroyed or
 * reused around that round.
 */
#include "common/FakeStore.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

TEST(StoreLayer, TheDefaultBackendHasNoStore)
{
    store::installBackend(nullptr);
    store::Backend& b = store::backend();
    EXPECT_FALSE(b.start());
    EXPECT_FALSE(b.loggedOn());
    EXPECT_EQ(b.userId(), 0u);
    EXPECT_EQ(b.personaName(), "");
    // Starts as true, so the check below proves that a failed query still writes false to its
    // output.
    bool achieved = true;
    EXPECT_FALSE(b.getAchievement("A", &achieved));
    EXPECT_FALSE(achieved);
    EXPECT_FALSE(b.setAchievement("A"));
    EXPECT_FALSE(b.setStat("s", 1));
    EXPECT_EQ(b.fileWriteStreamOpen("f"), store::InvalidStream);
    EXPECT_EQ(b.createPublishedFileUpdateRequest(1), store::InvalidUpdate);
    // Calls that would answer later return the handle 0, which means that no result will follow.
    const std::vector<store::CallHandle> handles = {
        b.fileShare("f"), b.publishWorkshopFile("f", "p", 1, "t", "d", 0, nullptr, 0), b.commitPublishedFileUpdate(1),
        b.enumerateUserSubscribedFiles(0), b.enumerateUserPublishedFiles(0), b.getPublishedFileDetails(1, 0),
        b.ugcDownload(1, 0)};
    for (store::CallHandle h : handles)
        EXPECT_EQ(h, 0u);
}

// Receives results in slots, as the workshop classes do.
struct Receiver {
    store::CallResultSlot<Receiver> slot;
    std::vector<uint64_t> got;
    std::function<void()> then;
    void onResult(const store::CallResult& r, bool)
    {
        // Recorded before the hook runs, so a hook can tell from the size of got which delivery it
        // is in.
        got.push_back(r.publishedFileId);
        if (then)
            then();
    }
};

class StoreLayerDelivery : public ::testing::Test {
protected:
    // The fixture keeps just a plain pointer to the fake. Installing and uninstalling around each
    // test keeps scripts from leaking into the next one.
    void SetUp() override { fake = FakeStore::install(); }
    void TearDown() override { FakeStore::uninstall(); }

    store::CallHandle share(uint64_t id)
    {
        // The answer has to be scripted before the call is made. The id comes back as
        // publishedFileId and so tells the results apart.
        FakeStore::Scripted s;
        s.payload.publishedFileId = id;
        fake->script("FileShare", s);
        return store::backend().fileShare("f");
    }

    FakeStore* fake = nullptr;
};

TEST_F(StoreLayerDelivery, ResultsArriveOnlyInsideRunCallbacksAtTheSlotBoundThen)
{
    Receiver r;
    r.slot.set(share(1), &r, &Receiver::onResult);
    EXPECT_TRUE(r.slot.active());
    EXPECT_TRUE(r.got.empty());
    // Binding again drops the call the slot waited for.
    r.slot.set(share(2), &r, &Receiver::onResult);
    store::runCallbacks();
    EXPECT_EQ(r.got, std::vector<uint64_t>{2});
    EXPECT_FALSE(r.slot.active());
    store::runCallbacks();
    EXPECT_EQ(r.got.size(), 1u);

    // A call not issued leaves the slot free.
    FakeStore::Scripted notIssued;
    // An unissued call hands the slot a handle with nothing to wait for, so set must not mark the
    // slot active.
    notIssued.issued = false;
    fake->script("FileShare", notIssued);
    r.slot.set(store::backend().fileShare("f"), &r, &Receiver::onResult);
    EXPECT_FALSE(r.slot.active());
}

TEST_F(StoreLayerDelivery, SlotsGoneBeforeTheirResultGetNothingEvenWithinOneRound)
{
    auto gone = std::make_unique<Receiver>();
    gone->slot.set(share(1), gone.get(), &Receiver::onResult);
    gone.reset();

    auto first = std::make_unique<Receiver>();
    auto second = std::make_unique<Receiver>();
    first->slot.set(share(2), first.get(), &Receiver::onResult);
    second->slot.set(share(3), second.get(), &Receiver::onResult);
    // The first result's receiver deletes the second one.
    first->then = [&] { second.reset(); };
    // Result 3 is already due in this round when its receiver is deleted by result 2. It must be
    // dropped without touching the freed object, yet still be used up, as the waiting count of 0
    // shows.
    store::runCallbacks();
    EXPECT_EQ(first->got, std::vector<uint64_t>{2});
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(fake->numWaiting(), 0u);
}

TEST_F(StoreLayerDelivery, ASlotBoundAgainInsideItsDeliveryGetsTheNextResultNextRound)
{
    Receiver r;
    // The slot has to be released before the handler runs. If it were cleared afterwards, the
    // binding to 8 made here would be lost. The size check stops the second delivery from starting
    // a third call.
    r.then = [&] {
        if (r.got.size() == 1)
            r.slot.set(share(8), &r, &Receiver::onResult);
    };
    r.slot.set(share(7), &r, &Receiver::onResult);
    store::runCallbacks();
    EXPECT_EQ(r.got, std::vector<uint64_t>{7});
    store::runCallbacks();
    EXPECT_EQ(r.got, (std::vector<uint64_t>{7, 8}));
}

} // namespace
