#include "platform/store/Store.h"

#include <algorithm>
#include <map>

namespace KRN::store {

namespace {

// No store on this machine: nothing starts, nothing is issued.
class NoStore final : public Backend {
public:
    bool start() override { return false; }
    void stop() override {}
    void runCallbacks(Delivery&) override {}
    void setWarningHook(WarningHook) override {}

    std::string personaName() override { return {}; }
    uint64_t userId() override { return 0; }
    bool loggedOn() override { return false; }
    uint32_t appId() override { return 0; }

    void openOverlayWebPage(const char*) override {}

    bool requestCurrentStats() override { return false; }
    bool setAchievement(const char*) override { return false; }
    bool getAchievement(const char*, bool* achieved) override
    {
        if (achieved)
            *achieved = false;
        return false;
    }
    bool clearAchievement(const char*) override { return false; }
    bool storeStats() override { return false; }
    bool resetAllStats(bool) override { return false; }
    bool setStat(const char*, int32_t) override { return false; }
    bool setStat(const char*, float) override { return false; }

    StreamHandle fileWriteStreamOpen(const char*) override { return InvalidStream; }
    bool fileWriteStreamWriteChunk(StreamHandle, const void*, int32_t) override { return false; }
    bool fileWriteStreamClose(StreamHandle) override { return false; }
    bool fileWriteStreamCancel(StreamHandle) override { return false; }
    CallHandle fileShare(const char*) override { return 0; }

    CallHandle publishWorkshopFile(const char*, const char*, uint32_t, const char*, const char*, int32_t,
                                   const std::vector<std::string>*, int32_t) override
    {
        return 0;
    }
    UpdateHandle createPublishedFileUpdateRequest(uint64_t) override { return InvalidUpdate; }
    bool updatePublishedFileFile(UpdateHandle, const char*) override { return false; }
    CallHandle commitPublishedFileUpdate(UpdateHandle) override { return 0; }
    CallHandle enumerateUserSubscribedFiles(uint32_t) override { return 0; }
    CallHandle enumerateUserPublishedFiles(uint32_t) override { return 0; }
    CallHandle getPublishedFileDetails(uint64_t, uint32_t) override { return 0; }
    CallHandle ugcDownload(ContentHandle, uint32_t) override { return 0; }
    int32_t ugcRead(ContentHandle, void*, int32_t, uint32_t, ReadAction) override { return 0; }
};

// Hands results to the slot bound to their handle at delivery time, so a
// slot dropped by an earlier delivery of the same round gets nothing.
class Dispatcher final : public Delivery {
public:
    void callResult(CallHandle handle, const CallResult& result, bool ioFailure) override
    {
        auto it = bound.find(handle);
        if (it == bound.end())
            return;
        CallResultTarget* target = it->second;
        bound.erase(it);
        target->deliver(result, ioFailure);
    }
    void statsReceived(const StatsReceived& note) override
    {
        for (Listener* l : snapshot())
            if (registered(l))
                l->onStatsReceived(note);
    }
    void statsStored(const StatsStored& note) override
    {
        for (Listener* l : snapshot())
            if (registered(l))
                l->onStatsStored(note);
    }
    void achievementStored(const AchievementStored& note) override
    {
        for (Listener* l : snapshot())
            if (registered(l))
                l->onAchievementStored(note);
    }

    std::vector<Listener*> snapshot() const { return listeners; }
    bool registered(Listener* l) const { return std::find(listeners.begin(), listeners.end(), l) != listeners.end(); }

    std::map<CallHandle, CallResultTarget*> bound;
    std::vector<Listener*> listeners;
};

struct State {
    std::unique_ptr<Backend> backend = std::make_unique<NoStore>();
    Dispatcher dispatcher;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

Backend& backend() { return *state().backend; }

void installBackend(std::unique_ptr<Backend> backend)
{
    State& s = state();
    s.backend = backend ? std::move(backend) : std::make_unique<NoStore>();
    s.dispatcher.bound.clear();
}

void runCallbacks()
{
    State& s = state();
    s.backend->runCallbacks(s.dispatcher);
}

void registerListener(Listener* listener)
{
    if (listener && !state().dispatcher.registered(listener))
        state().dispatcher.listeners.push_back(listener);
}

void unregisterListener(Listener* listener)
{
    auto& listeners = state().dispatcher.listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void bindCallResult(CallHandle handle, CallResultTarget* target)
{
    if (handle != 0 && target)
        state().dispatcher.bound[handle] = target;
}

void unbindCallResult(CallResultTarget* target)
{
    auto& bound = state().dispatcher.bound;
    for (auto it = bound.begin(); it != bound.end();)
        it = it->second == target ? bound.erase(it) : std::next(it);
}

} // namespace KRN::store
