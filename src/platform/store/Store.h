#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Our own layer in place of the store client library (achievements,
// statistics, remote storage and the workshop). It offers exactly the calls
// the engine makes; the backend behind it is chosen at run time. The default
// backend has no store: start-up fails and every call answers as without a
// store (false, 0, empty, calls not issued).
//
// Asynchronous calls return a call handle (0: not issued). Their results,
// and the store's own notifications, arrive only inside runCallbacks(),
// which the engine calls once per frame: a result goes to the slot bound to
// its handle at that moment, a notification to every registered listener.
namespace KRN::store {

using CallHandle = uint64_t;   // 0: the call was not issued
using StreamHandle = uint64_t; // InvalidStream: no stream
using UpdateHandle = uint64_t; // InvalidUpdate: no request
using ContentHandle = uint64_t;

inline constexpr StreamHandle InvalidStream = ~0ull;
inline constexpr UpdateHandle InvalidUpdate = ~0ull;

// Result codes of calls and notifications.
enum Result : int32_t {
    ResultOK = 1,
    ResultFail = 2,
    ResultFileNotFound = 9,
    ResultAccessDenied = 15,
    ResultTimeout = 16,
};

enum class ReadAction : int32_t { ContinueReadingUntilFinished = 0, ContinueReading = 1, Close = 2 };

// The result of one asynchronous call. Each call fills the fields it has:
//   fileShare               result, file
//   publishWorkshopFile     result, publishedFileId
//   commitPublishedFileUpdate  result, publishedFileId
//   enumerate...Files       result, publishedFileIds (one page), totalResults
//   getPublishedFileDetails result, publishedFileId, file, previewFile, owner,
//                           fileName, title, timeUpdated, size
//   ugcDownload             result, file, fileName, size
struct CallResult {
    int32_t result = ResultOK;
    uint64_t publishedFileId = 0;
    ContentHandle file = 0;
    ContentHandle previewFile = 0;
    uint64_t owner = 0;
    std::vector<uint64_t> publishedFileIds;
    int32_t totalResults = 0;
    std::string fileName;
    std::string title;
    uint32_t timeUpdated = 0;
    int32_t size = 0;
};

// The store's notifications about the player's statistics.
struct StatsReceived {
    uint64_t gameId = 0;
    int32_t result = ResultOK;
};
struct StatsStored {
    uint64_t gameId = 0;
    int32_t result = ResultOK;
};
struct AchievementStored {
    uint64_t gameId = 0;
    std::string name;
    uint32_t currentProgress = 0;
    uint32_t maxProgress = 0;
};

// Where a backend hands what arrived, inside runCallbacks.
class Delivery {
public:
    virtual void callResult(CallHandle handle, const CallResult& result, bool ioFailure) = 0;
    virtual void statsReceived(const StatsReceived& note) = 0;
    virtual void statsStored(const StatsStored& note) = 0;
    virtual void achievementStored(const AchievementStored& note) = 0;

protected:
    ~Delivery() = default;
};

using WarningHook = void (*)(const char* text);

// What a store backend does. Names are the store's achievement and
// statistic ids; remote names are file names in the player's remote storage.
class Backend {
public:
    virtual ~Backend() = default;

    // Start and stop.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Hands everything that arrived since the last call to the delivery.
    virtual void runCallbacks(Delivery& delivery) = 0;
    virtual void setWarningHook(WarningHook hook) = 0;

    // Names and ids.
    virtual std::string personaName() = 0;
    virtual uint64_t userId() = 0;
    virtual bool loggedOn() = 0;
    virtual uint32_t appId() = 0;

    // The overlay's web page.
    virtual void openOverlayWebPage(const char* url) = 0;

    // Statistics and achievements.
    virtual bool requestCurrentStats() = 0;
    virtual bool setAchievement(const char* name) = 0;
    virtual bool getAchievement(const char* name, bool* achieved) = 0;
    virtual bool clearAchievement(const char* name) = 0;
    virtual bool storeStats() = 0;
    virtual bool resetAllStats(bool achievementsToo) = 0;
    virtual bool setStat(const char* name, int32_t value) = 0;
    virtual bool setStat(const char* name, float value) = 0;

    // Remote storage: a file written as a stream of chunks.
    virtual StreamHandle fileWriteStreamOpen(const char* remoteName) = 0;
    virtual bool fileWriteStreamWriteChunk(StreamHandle stream, const void* data, int32_t length) = 0;
    virtual bool fileWriteStreamClose(StreamHandle stream) = 0;
    virtual bool fileWriteStreamCancel(StreamHandle stream) = 0;
    virtual CallHandle fileShare(const char* remoteName) = 0;

    // The workshop.
    virtual CallHandle publishWorkshopFile(const char* remoteName, const char* previewName, uint32_t consumerAppId,
                                           const char* title, const char* description, int32_t visibility,
                                           const std::vector<std::string>* tags, int32_t fileType) = 0;
    virtual UpdateHandle createPublishedFileUpdateRequest(uint64_t publishedFileId) = 0;
    virtual bool updatePublishedFileFile(UpdateHandle request, const char* remoteName) = 0;
    virtual CallHandle commitPublishedFileUpdate(UpdateHandle request) = 0;
    virtual CallHandle enumerateUserSubscribedFiles(uint32_t startIndex) = 0;
    virtual CallHandle enumerateUserPublishedFiles(uint32_t startIndex) = 0;
    virtual CallHandle getPublishedFileDetails(uint64_t publishedFileId, uint32_t maxSecondsOld) = 0;
    virtual CallHandle ugcDownload(ContentHandle file, uint32_t priority) = 0;
    // Copies up to `length` bytes of downloaded content from `offset`;
    // returns how many were copied.
    virtual int32_t ugcRead(ContentHandle file, void* buffer, int32_t length, uint32_t offset, ReadAction action) = 0;
};

// The backend in use (the one without a store unless another was installed).
Backend& backend();
// Replaces the backend; null brings back the one without a store. Pending
// call-result bindings are dropped.
void installBackend(std::unique_ptr<Backend> backend);

// Delivers what arrived: results to their bound slots, notifications to the
// listeners. Nothing arrives outside this call.
void runCallbacks();

// Receives the store's notifications while registered.
class Listener {
public:
    virtual void onStatsReceived(const StatsReceived&) {}
    virtual void onStatsStored(const StatsStored&) {}
    virtual void onAchievementStored(const AchievementStored&) {}

protected:
    ~Listener() = default;
};
void registerListener(Listener* listener);
void unregisterListener(Listener* listener);

// One pending asynchronous call of an object.
class CallResultTarget {
public:
    virtual void deliver(const CallResult& result, bool ioFailure) = 0;

protected:
    ~CallResultTarget() = default;
};
void bindCallResult(CallHandle handle, CallResultTarget* target);
void unbindCallResult(CallResultTarget* target);

// A slot for one asynchronous call whose result goes to a method of T.
// Binding it again drops the call it still waited for; destroying it drops
// its call. The slot is free again before the method runs, so the method may
// bind it anew or destroy its object.
template <class T>
class CallResultSlot final : public CallResultTarget {
public:
    using Method = void (T::*)(const CallResult& result, bool ioFailure);

    CallResultSlot() = default;
    CallResultSlot(const CallResultSlot&) = delete;
    CallResultSlot& operator=(const CallResultSlot&) = delete;
    ~CallResultSlot() { cancel(); }

    // Binds the call; a handle 0 (not issued) leaves the slot free.
    void set(CallHandle handle, T* object, Method method)
    {
        cancel();
        if (handle == 0)
            return;
        m_handle = handle;
        m_object = object;
        m_method = method;
        bindCallResult(handle, this);
    }
    void cancel()
    {
        if (m_handle != 0)
            unbindCallResult(this);
        m_handle = 0;
    }
    bool active() const { return m_handle != 0; }
    CallHandle handle() const { return m_handle; }

    void deliver(const CallResult& result, bool ioFailure) override
    {
        m_handle = 0;
        (m_object->*m_method)(result, ioFailure);
    }

private:
    CallHandle m_handle = 0;
    T* m_object = nullptr;
    Method m_method = nullptr;
};

} // namespace KRN::store
