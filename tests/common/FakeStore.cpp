/*
 * Answers the game's store calls from values a test sets, and keeps the calls on stats, files and
 * the Workshop as lines of text in calls. Synchronous calls return their answer at once, while
 * asynchronous ones go through issue, which picks a scripted answer, puts it in m_queue and
 * returns a handle. The send methods put notifications in the same queue, and runCallbacks works
 * through it one round at a time. A test installs the fake, scripts the answers ahead of the calls
 * that use them, runs the callbacks and reads the records before uninstall.
 */
#include "common/FakeStore.h"

#include <cstring>
#include <memory>

namespace KRN::Test {

FakeStore* FakeStore::install()
{
    auto fake = std::make_unique<FakeStore>();
    // Taken before the move empties the unique_ptr. It owns nothing and is good only until another
    // backend is installed.
    FakeStore* raw = fake.get();
    store::installBackend(std::move(fake));
    return raw;
}

// The fake is destroyed with its records, so copy what a check still needs before calling this.
void FakeStore::uninstall() { store::installBackend(nullptr); }

// Answers queue up per call name and are used first in, first out. The name has to match the text
// passed to issue, such as "UGCDownload" without arguments; an answer under another name is never
// taken and the call gets the default OK.
void FakeStore::script(const std::string& call, Scripted result) { m_scripts[call].push_back(std::move(result)); }

void FakeStore::sendStatsReceived(int32_t result, uint64_t gameId)
{
    Waiting w;
    w.kind = Waiting::Received;
    // app is read now, not at delivery, so changing it afterwards does not alter a notification
    // already queued.
    w.received = {gameId ? gameId : app, result};
    m_queue.push_back(w);
}

// storeStats does not cause this by itself; a test that expects the notification has to send it.
void FakeStore::sendStatsStored(int32_t result, uint64_t gameId)
{
    Waiting w;
    w.kind = Waiting::Stored;
    w.stored = {gameId ? gameId : app, result};
    m_queue.push_back(w);
}

void FakeStore::sendAchievementStored(const std::string& name, uint32_t current, uint32_t max, uint64_t gameId)
{
    Waiting w;
    w.kind = Waiting::Achievement;
    w.achievement = {gameId ? gameId : app, name, current, max};
    m_queue.push_back(w);
}

// rfind from position 0 can match only at the start. A longer name with the same beginning matches
// too, so end the prefix with a space to pick one call, as in "SetStat ".
std::vector<std::string> FakeStore::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    return found;
}

bool FakeStore::start()
{
    calls.push_back("Init");
    return startResult;
}

void FakeStore::stop() { calls.push_back("Shutdown"); }

void FakeStore::runCallbacks(store::Delivery& delivery)
{
    // What a delivery causes waits for the next round.
    std::deque<Waiting> now;
    // Receivers may issue new calls while being served. Those land in the emptied m_queue, so this
    // loop neither walks a growing container nor delivers them in the same round.
    now.swap(m_queue);
    for (Waiting& w : now) {
        if (w.laterRounds > 0) {
            // With laterRounds 2 the first two rounds only count down and the third delivers. A
            // result put back stands behind whatever earlier deliveries of this round have queued.
            --w.laterRounds;
            m_queue.push_back(w);
            continue;
        }
        switch (w.kind) {
        case Waiting::Result:
            delivery.callResult(w.handle, w.result, w.ioFailure);
            break;
        case Waiting::Received:
            delivery.statsReceived(w.received);
            break;
        case Waiting::Stored:
            delivery.statsStored(w.stored);
            break;
        case Waiting::Achievement:
            delivery.achievementStored(w.achievement);
            break;
        }
    }
}

// Only kept, so that a test can call the hook itself through warningHook.
void FakeStore::setWarningHook(store::WarningHook hook) { warningHook = hook; }

void FakeStore::openOverlayWebPage(const char* url)
{
    calls.push_back(std::string("ActivateGameOverlayToWebPage ") + url);
    pages.push_back(url);
}

bool FakeStore::requestCurrentStats()
{
    calls.push_back("RequestCurrentStats");
    return true;
}

// Leaves storeAchievements alone, so getAchievement goes on answering what the test put there,
// whatever was set or cleared.
bool FakeStore::setAchievement(const char* name)
{
    calls.push_back(std::string("SetAchievement ") + name);
    return setAchievementResult;
}

bool FakeStore::getAchievement(const char* name, bool* achieved)
{
    calls.push_back(std::string("GetAchievement ") + name);
    auto it = storeAchievements.find(name);
    // An unknown name fails and leaves *achieved untouched.
    if (it == storeAchievements.end())
        return false;
    *achieved = it->second;
    return true;
}

bool FakeStore::clearAchievement(const char* name)
{
    calls.push_back(std::string("ClearAchievement ") + name);
    return true;
}

bool FakeStore::storeStats()
{
    calls.push_back("StoreStats");
    return true;
}

bool FakeStore::resetAllStats(bool achievementsToo)
{
    calls.push_back(std::string("ResetAllStats ") + (achievementsToo ? "true" : "false"));
    return true;
}

bool FakeStore::setStat(const char* name, int32_t value)
{
    calls.push_back(std::string("SetStat ") + name + " " + std::to_string(value));
    return setStatResult;
}

bool FakeStore::setStat(const char* name, float value)
{
    // The trailing f tells this overload from the integer one, and to_string writes six decimals:
    // 1.5 is recorded as "1.500000f".
    calls.push_back(std::string("SetStat ") + name + " " + std::to_string(value) + "f");
    return setStatResult;
}

store::StreamHandle FakeStore::fileWriteStreamOpen(const char* remoteName)
{
    calls.push_back(std::string("FileWriteStreamOpen ") + remoteName);
    // A refused open is still recorded but uses up no handle.
    if (!streamOpens)
        return store::InvalidStream;
    const store::StreamHandle stream = m_nextStream++;
    // The remote name and the bytes so far. Nothing shows in remoteFiles until the stream is
    // closed.
    m_streams[stream] = {remoteName, std::string()};
    return stream;
}

bool FakeStore::fileWriteStreamWriteChunk(store::StreamHandle stream, const void* data, int32_t length)
{
    auto it = m_streams.find(stream);
    // Counted before this call is recorded, which makes it 0-based: with failChunk 1 the first
    // write succeeds and the second fails. Writes to every stream count, and clearing calls starts
    // the count again.
    const int index = int(callsStartingWith("FileWriteStreamWriteChunk").size());
    calls.push_back("FileWriteStreamWriteChunk " + std::to_string(length));
    // A failed chunk adds no bytes and leaves the stream open, so the caller still has to close or
    // cancel it.
    if (it == m_streams.end() || index == failChunk)
        return false;
    it->second.second.append(static_cast<const char*>(data), size_t(length));
    return true;
}

bool FakeStore::fileWriteStreamClose(store::StreamHandle stream)
{
    calls.push_back("FileWriteStreamClose");
    auto it = m_streams.find(stream);
    if (it == m_streams.end())
        return false;
    // Replaces an earlier file of that name. It has to come before the erase, which invalidates
    // the iterator.
    remoteFiles[it->second.first] = it->second.second;
    m_streams.erase(it);
    return true;
}

bool FakeStore::fileWriteStreamCancel(store::StreamHandle stream)
{
    calls.push_back("FileWriteStreamCancel");
    // The bytes are dropped without reaching remoteFiles; false means the handle was not open.
    return m_streams.erase(stream) != 0;
}

// An answer passed in wins over the script and leaves the script's queue as it was. Otherwise the
// oldest scripted answer is used up, and with none left the default Scripted applies: issued, OK,
// empty payload.
store::CallHandle FakeStore::issue(const std::string& call, const Scripted* given)
{
    Scripted answer;
    if (given) {
        answer = *given;
    } else if (auto it = m_scripts.find(call); it != m_scripts.end() && !it->second.empty()) {
        answer = it->second.front();
        it->second.pop_front();
    }
    // Handle 0 stands for a call that was not issued. Nothing is queued for it, though its
    // scripted answer is spent. Real handles count up from 100.
    if (!answer.issued)
        return 0;
    Waiting w;
    w.handle = m_nextHandle++;
    w.result = answer.payload;
    // The code overrides any result set inside the payload, so a test sets only code.
    w.result.result = answer.code;
    w.ioFailure = answer.ioFailure;
    w.laterRounds = answer.laterRounds;
    m_queue.push_back(w);
    return w.handle;
}

store::CallHandle FakeStore::fileShare(const char* remoteName)
{
    calls.push_back(std::string("FileShare ") + remoteName);
    return issue("FileShare");
}

store::CallHandle FakeStore::publishWorkshopFile(const char* remoteName, const char* previewName,
                                                 uint32_t consumerAppId, const char* title, const char* description,
                                                 int32_t visibility, const std::vector<std::string>* tags,
                                                 int32_t fileType)
{
    // Of the tags only their presence is recorded, not their text. The strings must not be null,
    // since they are appended as C strings.
    calls.push_back(std::string("PublishWorkshopFile ") + remoteName + " " + previewName + " " +
                    std::to_string(consumerAppId) + " '" + title + "' '" + description + "' " +
                    std::to_string(visibility) + " " + (tags ? "tags" : "null") + " " + std::to_string(fileType));
    return issue("PublishWorkshopFile");
}

store::UpdateHandle FakeStore::createPublishedFileUpdateRequest(uint64_t publishedFileId)
{
    calls.push_back("CreatePublishedFileUpdateRequest " + std::to_string(publishedFileId));
    // Requests stay in the map after a commit, so its size keeps growing and the first two get
    // 9000 and 9001.
    const store::UpdateHandle request = 9000 + m_requests.size();
    m_requests[request] = publishedFileId;
    return request;
}

bool FakeStore::updatePublishedFileFile(store::UpdateHandle request, const char* remoteName)
{
    calls.push_back(std::string("UpdatePublishedFileFile ") + remoteName);
    return updateFileResult && m_requests.count(request);
}

store::CallHandle FakeStore::commitPublishedFileUpdate(store::UpdateHandle request)
{
    // Records the id of the published file behind the request, not the request handle.
    calls.push_back("CommitPublishedFileUpdate " + std::to_string(m_requests[request]));
    return issue("CommitPublishedFileUpdate");
}

store::CallHandle FakeStore::enumerateUserSubscribedFiles(uint32_t startIndex)
{
    calls.push_back("EnumerateUserSubscribedFiles " + std::to_string(startIndex));
    return issue("EnumerateUserSubscribedFiles");
}

store::CallHandle FakeStore::enumerateUserPublishedFiles(uint32_t startIndex)
{
    calls.push_back("EnumerateUserPublishedFiles " + std::to_string(startIndex));
    return issue("EnumerateUserPublishedFiles");
}

store::CallHandle FakeStore::getPublishedFileDetails(uint64_t publishedFileId, uint32_t maxSecondsOld)
{
    calls.push_back("GetPublishedFileDetails " + std::to_string(publishedFileId) + " " + std::to_string(maxSecondsOld));
    auto it = details.find(publishedFileId);
    // An entry in details serves every query for its id; other ids fall back to the script and
    // then to the default.
    return issue("GetPublishedFileDetails", it == details.end() ? nullptr : &it->second);
}

store::CallHandle FakeStore::ugcDownload(store::ContentHandle file, uint32_t priority)
{
    calls.push_back("UGCDownload " + std::to_string(file) + " " + std::to_string(priority));
    return issue("UGCDownload");
}

int32_t FakeStore::ugcRead(store::ContentHandle file, void* buffer, int32_t length, uint32_t offset,
                           store::ReadAction)
{
    calls.push_back("UGCRead " + std::to_string(file) + " " + std::to_string(length) + " " + std::to_string(offset));
    auto it = content.find(file);
    // Unknown content and an offset past the end both read as 0 bytes. The check also keeps the
    // unsigned subtraction below from wrapping.
    if (it == content.end() || offset > it->second.size())
        return 0;
    // The last read may be short: of 2500 bytes, 1024 asked for at offset 2048 give 452.
    const size_t n = std::min(size_t(length), it->second.size() - offset);
    std::memcpy(buffer, it->second.data() + offset, n);
    return int32_t(n);
}

} // namespace KRN::Test
