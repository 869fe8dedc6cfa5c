#pragma once

#include "platform/store/Store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace KRN {

// Brings the player's subscribed and own published workshop items into the
// per-user "packages/" folder: the first page of each list is enumerated,
// and each item not yet being handled gets a DownloadHandler, which looks at
// the item's details and settles it (own package: title only; local copy
// current: nothing; else downloaded and unpacked). When the last pending
// item settles, the package folders are loaded again; as the two lists
// finish on their own, that can happen once per list.
//
// Downloaded items are outside input. Their file name must be a plain base
// name ending ".zip"; they never replace a shipped or editable package, nor
// a package of another workshop item; the archive is unpacked into a folder
// of its own and swapped in only when it unpacked whole with a readable
// "info.xml". A refused or failed item is logged, notified and settled; the
// installed copy stays.
class UgcSubscriptionManager {
public:
    class DownloadHandler {
    public:
        explicit DownloadHandler(uint64_t publishedFileId) : m_id(publishedFileId) {}
        DownloadHandler(const DownloadHandler&) = delete;
        DownloadHandler& operator=(const DownloadHandler&) = delete;

        void sync();
        uint64_t id() const { return m_id; }
        const std::string& title() const { return m_title; }

    private:
        void onGetFileDetails(const store::CallResult& result, bool ioFailure);
        void onFileDownloaded(const store::CallResult& result, bool ioFailure);
        // Sends the item's "settled" event; the handler may be gone afterwards.
        void settle();

        store::CallResultSlot<DownloadHandler> m_detailsResult;
        store::CallResultSlot<DownloadHandler> m_downloadResult;
        uint64_t m_id = 0;
        std::string m_title;
        std::string m_fileName;
    };

    void checkSubscriptions();
    // One item is settled: its handler goes; the last one reloads the packages.
    void onSynced(unsigned long long publishedFileId);

    size_t numPending() const { return m_handlers.size(); }
    bool isPending(uint64_t publishedFileId) const { return m_handlers.count(publishedFileId) != 0; }

    // A workshop file name that may become a package folder: a plain base
    // name ending ".zip" whose stem stays as it is as a plain name.
    static bool isPackageArchiveName(const std::string& fileName);

private:
    void onEnumUserSubscribedFiles(const store::CallResult& result, bool ioFailure);
    void onEnumUserPublishedFiles(const store::CallResult& result, bool ioFailure);
    void addItems(const store::CallResult& result, bool ioFailure, const char* list);

    store::CallResultSlot<UgcSubscriptionManager> m_subscribedResult;
    store::CallResultSlot<UgcSubscriptionManager> m_publishedResult;
    std::map<uint64_t, std::unique_ptr<DownloadHandler>> m_handlers;
};

} // namespace KRN
