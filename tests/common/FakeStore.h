#pragma once
// A store backend whose answers a test scripts: whether it starts, the
// player's ids, the answer of every synchronous call and, per asynchronous
// call, its results in order (code, whether it is issued at all, payload).
// Results and notifications are delivered only by the next runCallbacks
// (SteamClient::update), never inside the call. Every call is recorded as
// one line of text ("SetStat kills 5", "FileWriteStreamWriteChunk 1024").
#include "platform/store/Store.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace KRN::Test {

class FakeStore final : public store::Backend {
public:
    struct Scripted {
        int32_t code = store::ResultOK;
        bool issued = true;
        store::CallResult payload;
        bool ioFailure = false;
        // Further runCallbacks rounds the result waits.
        int laterRounds = 0;
    };

    // Installs a new fake as the store backend and returns it; the layer
    // owns it until another backend is installed (uninstall()).
    static FakeStore* install();
    static void uninstall();

    // Answers.
    bool startResult = true;
    std::string persona = "Ada";
    uint64_t id = 0x0110000100000007ull; // account id 7
    uint32_t app = 480;
    bool logged = true;
    bool setAchievementResult = true;
    bool setStatResult = true;
    // What GetAchievement answers; a name missing here fails the call.
    std::map<std::string, bool> storeAchievements;
    // The 0-based chunk that fails; -1: none.
    int failChunk = -1;
    bool streamOpens = true;
    bool updateFileResult = true;
    // Content of downloaded files by handle, for ugcRead.
    std::map<store::ContentHandle, std::string> content;

    // The next result of an asynchronous call ("FileShare",
    // "PublishWorkshopFile", "CommitPublishedFileUpdate",
    // "EnumerateUserSubscribedFiles", "EnumerateUserPublishedFiles",
    // "GetPublishedFileDetails", "UGCDownload"); without one it is issued
    // and answers OK with an empty payload.
    void script(const std::string& call, Scripted result);
    // Per published-file id, the details GetPublishedFileDetails answers
    // (before anything scripted by name).
    std::map<uint64_t, Scripted> details;

    // Notifications for the next runCallbacks; game id 0 means the app's.
    void sendStatsReceived(int32_t result = store::ResultOK, uint64_t gameId = 0);
    void sendStatsStored(int32_t result, uint64_t gameId = 0);
    void sendAchievementStored(const std::string& name, uint32_t current = 0, uint32_t max = 0, uint64_t gameId = 0);

    // Recorded.
    std::vector<std::string> calls;
    // The calls whose text starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    // Files whose stream was closed, and the overlay pages opened.
    std::map<std::string, std::string> remoteFiles;
    std::vector<std::string> pages;
    store::WarningHook warningHook = nullptr;
    size_t numWaiting() const { return m_queue.size(); }

    // store::Backend
    bool start() override;
    void stop() override;
    void runCallbacks(store::Delivery& delivery) override;
    void setWarningHook(store::WarningHook hook) override;
    std::string personaName() override { return persona; }
    uint64_t userId() override { return id; }
    bool loggedOn() override { return logged; }
    uint32_t appId() override { return app; }
    void openOverlayWebPage(const char* url) override;
    bool requestCurrentStats() override;
    bool setAchievement(const char* name) override;
    bool getAchievement(const char* name, bool* achieved) override;
    bool clearAchievement(const char* name) override;
    bool storeStats() override;
    bool resetAllStats(bool achievementsToo) override;
    bool setStat(const char* name, int32_t value) override;
    bool setStat(const char* name, float value) override;
    store::StreamHandle fileWriteStreamOpen(const char* remoteName) override;
    bool fileWriteStreamWriteChunk(store::StreamHandle stream, const void* data, int32_t length) override;
    bool fileWriteStreamClose(store::StreamHandle stream) override;
    bool fileWriteStreamCancel(store::StreamHandle stream) override;
    store::CallHandle fileShare(const char* remoteName) override;
    store::CallHandle publishWorkshopFile(const char* remoteName, const char* previewName, uint32_t consumerAppId,
                                          const char* title, const char* description, int32_t visibility,
                                          const std::vector<std::string>* tags, int32_t fileType) override;
    store::UpdateHandle createPublishedFileUpdateRequest(uint64_t publishedFileId) override;
    bool updatePublishedFileFile(store::UpdateHandle request, const char* remoteName) override;
    store::CallHandle commitPublishedFileUpdate(store::UpdateHandle request) override;
    store::CallHandle enumerateUserSubscribedFiles(uint32_t startIndex) override;
    store::CallHandle enumerateUserPublishedFiles(uint32_t startIndex) override;
    store::CallHandle getPublishedFileDetails(uint64_t publishedFileId, uint32_t maxSecondsOld) override;
    store::CallHandle ugcDownload(store::ContentHandle file, uint32_t priority) override;
    int32_t ugcRead(store::ContentHandle file, void* buffer, int32_t length, uint32_t offset,
                    store::ReadAction action) override;

private:
    struct Waiting {
        enum Kind { Result, Received, Stored, Achievement } kind = Result;
        store::CallHandle handle = 0;
        store::CallResult result;
        bool ioFailure = false;
        int laterRounds = 0;
        store::StatsReceived received;
        store::StatsStored stored;
        store::AchievementStored achievement;
    };
    store::CallHandle issue(const std::string& call, const Scripted* given = nullptr);

    std::map<std::string, std::deque<Scripted>> m_scripts;
    std::deque<Waiting> m_queue;
    store::CallHandle m_nextHandle = 100;
    store::StreamHandle m_nextStream = 1;
    std::map<store::StreamHandle, std::pair<std::string, std::string>> m_streams;
    std::map<store::UpdateHandle, uint64_t> m_requests;
};

} // namespace KRN::Test
