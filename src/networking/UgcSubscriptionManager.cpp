/*
 * Brings the player's subscribed and published workshop items into the per-user packages folder.
 * checkSubscriptions asks for both lists, and addItems makes one DownloadHandler per id in
 * m_handlers. Each handler asks for the item's details, decides whether a download is needed, and
 * unpacks the archive in a staging folder before swapping it into place. A handler ends by calling
 * settle, whose event reaches onSynced through SteamClient and deletes the handler; when the map
 * becomes empty, PackageManager is told. Successful installs are announced by a second event after
 * that.
 */
#include "networking/UgcSubscriptionManager.h"

#include "gameflow/PackageManager.h"
#include "networking/SteamClient.h"
#include "networking/WorkshopReport.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <cstdio>
#include <vector>

namespace KRN {

namespace {

constexpr const char* ArchiveSuffix = ".zip";

using ull = unsigned long long;

// Cuts the four characters of ".zip", so "castle.zip" gives "castle". The name must have passed
// isPackageArchiveName: for one shorter than four characters the unsigned subtraction wraps and
// the whole text comes back.
std::string packageNameOf(const std::string& fileName) { return fileName.substr(0, fileName.size() - 4); }

std::string packagesFolder() { return System::packagePath().c_str(); }

// Why a downloaded item must not go into the folder of that name, or null.
// Loads an unknown folder's package first, so its owner rule applies.
const char* refusedTarget(const std::string& name, uint64_t id)
{
    PackageManager* packages = the<PackageManager>();
    Package* existing = packages->package(FindFixedSymbol(name.c_str()));
    if (!existing && File::directoryExists((packagesFolder() + name).c_str()))
        existing = packages->load(FixedSymbolize(name.c_str()));
    if (!existing)
        return nullptr;
    // The order of the tests only chooses which reason is reported; any one of them refuses the
    // item.
    if (existing->core)
        return "a package shipped with the game bears that name";
    if (existing->editable)
        return "an editable package bears that name";
    // The same id means an update of the installed item. With id 7 installed, item 7 may replace
    // it and item 9 may not; a package without an id does not block either.
    if (existing->workshopId != 0 && existing->workshopId != id)
        return "the package of another workshop item bears that name";
    return nullptr;
}

// Moves the unpacked folder into place; the old folder goes only once the
// new one is there, and comes back when the move fails.
bool swapIn(const std::string& unpacked, const std::string& target, const std::string& aside)
{
    const bool hadOld = File::exists(target.c_str());
    // When the old folder cannot be moved aside, nothing has changed yet and the installed copy
    // stays where it is.
    if (hadOld && std::rename(target.c_str(), aside.c_str()) != 0)
        return false;
    if (std::rename(unpacked.c_str(), target.c_str()) != 0) {
        if (hadOld)
            std::rename(aside.c_str(), target.c_str());
        return false;
    }
    return true;
}

} // namespace

bool UgcSubscriptionManager::isPackageArchiveName(const std::string& fileName)
{
    const size_t suffix = std::string(ArchiveSuffix).size();
    // The length test comes first because it keeps the subtraction from wrapping. It also refuses
    // an empty name and a bare ".zip", which would leave no package name. The comparison is
    // case-sensitive, so "castle.ZIP" is refused.
    if (fileName.size() <= suffix || fileName.compare(fileName.size() - suffix, suffix, ArchiveSuffix) != 0)
        return false;
    const std::string stem = packageNameOf(fileName);
    // The stem comes with the workshop item and becomes part of local paths, so it must be a plain
    // name that plainName returns unchanged.
    return PathUtils::isPlainName(stem.c_str()) && PathUtils::plainName(stem.c_str()) == stem;
}

void UgcSubscriptionManager::checkSubscriptions()
{
    store::Backend& backend = store::backend();
    // The two requests are independent and may be answered in either order; each answer goes
    // through addItems.
    m_subscribedResult.set(backend.enumerateUserSubscribedFiles(0), this,
                           &UgcSubscriptionManager::onEnumUserSubscribedFiles);
    m_publishedResult.set(backend.enumerateUserPublishedFiles(0), this,
                          &UgcSubscriptionManager::onEnumUserPublishedFiles);
}

void UgcSubscriptionManager::onEnumUserSubscribedFiles(const store::CallResult& result, bool ioFailure)
{
    addItems(result, ioFailure, "subscribed");
}

void UgcSubscriptionManager::onEnumUserPublishedFiles(const store::CallResult& result, bool ioFailure)
{
    addItems(result, ioFailure, "published");
}

void UgcSubscriptionManager::addItems(const store::CallResult& result, bool ioFailure, const char* list)
{
    if (ioFailure || result.result != store::ResultOK) {
        KRN_LOG("Workshop: the list of %s items could not be read (%d)", list, int(result.result));
        return;
    }
    // Made first, synced after: a result cannot arrive before the next update.
    std::vector<DownloadHandler*> added;
    for (uint64_t id : result.publishedFileIds) {
        // An id that still has a handler is skipped, so an item that is both subscribed and
        // published, or a second check during a running one, does not start a parallel download
        // into the same folder.
        if (m_handlers.count(id))
            continue;
        auto handler = std::make_unique<DownloadHandler>(id);
        // The map owns the handler; the raw pointer stays valid while the map grows, because only
        // the unique_ptr is moved.
        added.push_back(handler.get());
        m_handlers.emplace(id, std::move(handler));
    }
    for (DownloadHandler* handler : added)
        handler->sync();
}

void UgcSubscriptionManager::onSynced(unsigned long long publishedFileId)
{
    // An id without a handler removes nothing and returns here, so a repeated event cannot report
    // the end of the synchronisation again.
    if (m_handlers.erase(publishedFileId) == 0)
        return;
    // The map can become empty once for each list, when the items of the first are settled before
    // the second arrives, so onUserPackagesSynced may run more than once.
    if (m_handlers.empty())
        the<PackageManager>()->onUserPackagesSynced();
}

void UgcSubscriptionManager::DownloadHandler::sync()
{
    m_detailsResult.set(store::backend().getPublishedFileDetails(m_id, 0), this, &DownloadHandler::onGetFileDetails);
}

void UgcSubscriptionManager::DownloadHandler::settle()
{
    // The listener deletes this handler: nothing of it is touched afterwards.
    the<SteamClient>()->packageDownloadedEvent.emit(m_id);
}

void UgcSubscriptionManager::DownloadHandler::onGetFileDetails(const store::CallResult& result, bool)
{
    // An empty file name is refused here as well, since it is too short to hold the suffix.
    if (!isPackageArchiveName(result.fileName)) {
        reportWorkshopProblem("Workshop item %llu: its file name '%s' is refused (a plain name ending \".zip\" is "
                              "needed)",
                              ull(m_id), result.fileName.c_str());
        settle();
        return;
    }
    const std::string name = packageNameOf(result.fileName);
    PackageManager* packages = the<PackageManager>();
    SteamClient* steam = the<SteamClient>();
    // The player's own package is never overwritten by its workshop copy; only the item's title is
    // taken over. steamId holds the low 32 bits of the user id, hence the cast: a user id of
    // 4294967301 (2^32 + 5) compares as 5.
    if (Package* own = packages->package(FindFixedSymbol(name.c_str()));
        own && own->steamId == uint32_t(steam->userId())) {
        own->friendlyName = FixedSymbolize(result.title.c_str());
        packages->save(own);
        settle();
        return;
    }
    // Asked before the download to spare a useless transfer, and again in onFileDownloaded just
    // before the swap, because packages may have changed in between.
    if (const char* reason = refusedTarget(name, m_id)) {
        reportWorkshopProblem("Workshop item %llu ('%s') is not installed: %s", ull(m_id), result.fileName.c_str(),
                              reason);
        settle();
        return;
    }
    // Kept in members because onFileDownloaded needs them and runs later with a different result.
    m_title = result.title;
    m_fileName = result.fileName;
    const std::string folder = packagesFolder() + name;
    // The folder's modification time stands for the installed version: a folder from time 1000 is
    // current for an item updated at 900 or 1000 and is downloaded again for one updated at 1100.
    if (File::directoryExists(folder.c_str()) && File::lastModified(folder.c_str()) >= result.timeUpdated) {
        settle();
        return;
    }
    // Not issued: the item stays pending.
    m_downloadResult.set(store::backend().ugcDownload(result.file, 0), this, &DownloadHandler::onFileDownloaded);
}

void UgcSubscriptionManager::DownloadHandler::onFileDownloaded(const store::CallResult& result, bool ioFailure)
{
    if (ioFailure || result.result != store::ResultOK) {
        reportWorkshopProblem("Workshop item %llu ('%s'): the download failed (%d); the installed copy is kept",
                              ull(m_id), m_fileName.c_str(), int(result.result));
        settle();
        return;
    }
    const std::string name = packageNameOf(m_fileName);
    // A size of zero or less gives an empty buffer instead of a huge one from the conversion to
    // size_t, and the test below treats it as a failed download.
    std::vector<char> content(result.size > 0 ? size_t(result.size) : 0);
    const int32_t read =
        content.empty() ? 0
                        : store::backend().ugcRead(result.file, content.data(), result.size, 0,
                                                   store::ReadAction::ContinueReadingUntilFinished);
    const std::string folder = packagesFolder();
    const std::string archive = folder + m_fileName;
    // A short read counts as a failure. The conditions run in order, so the archive is written
    // only when the content is complete and the packages folder is there.
    if (content.empty() || read != result.size || !File::createDir(folder.c_str()) ||
        !File::save(archive.c_str(), content.data(), read)) {
        reportWorkshopProblem("Workshop item %llu ('%s'): the download could not be read or stored; the installed "
                              "copy is kept",
                              ull(m_id), m_fileName.c_str());
        File::remove(archive.c_str());
        settle();
        return;
    }

    // Unpacked apart, checked, then swapped in.
    const std::string staging = folder + "." + name + ".download";
    // Remains of an interrupted run are cleared first, so that old files do not mix with the newly
    // unpacked ones.
    File::removeDir(staging.c_str(), true);
    const bool unpacked = File::createDir(staging.c_str()) && File::unZip(archive.c_str(), staging.c_str());
    File::remove(archive.c_str());
    // The archive has to contain a top folder with the package's own name; anything else is
    // reported as not unpacked.
    const std::string unpackedFolder = staging + "/" + name;
    // Set only by the result of swapIn in the last condition below, so each refusal before it
    // leaves this false.
    bool installed = false;
    if (!unpacked || !File::directoryExists(unpackedFolder.c_str())) {
        reportWorkshopProblem("Workshop item %llu ('%s') could not be unpacked; the installed copy is kept", ull(m_id),
                              m_fileName.c_str());
    } else {
        TiXmlDocument info;
        const std::string infoPath = unpackedFolder + "/info.xml";
        const bool present = File::exists(infoPath.c_str());
        // A document counts as readable only when it also has a root element, which the next step
        // writes to. A missing info.xml is accepted; one that is there but cannot be read stops
        // the install.
        const bool readable = XmlUtils::loadDocumentFromSaveData(info, infoPath.c_str(), true) && info.FirstChildElement();
        if (readable) {
            // The title in the workshop replaces the name the package was packed with, and is
            // written before the swap so that the folder arrives complete.
            info.FirstChildElement()->SetAttribute("friendlyName", m_title.c_str());
            XmlUtils::saveDocument(info);
        }
        if (present && !readable) {
            reportWorkshopProblem("Workshop item %llu ('%s'): its info.xml is malformed; the package is skipped",
                                  ull(m_id), m_fileName.c_str());
        } else if (const char* reason = refusedTarget(name, m_id)) {
            reportWorkshopProblem("Workshop item %llu ('%s') is not installed: %s", ull(m_id), m_fileName.c_str(),
                                  reason);
        } else if (!(installed = swapIn(unpackedFolder, folder + name, staging + "/.old"))) {
            reportWorkshopProblem("Workshop item %llu ('%s') could not be moved into place; the installed copy is "
                                  "kept",
                                  ull(m_id), m_fileName.c_str());
        }
    }
    // After a successful swap this also deletes the previous version, which swapIn moved to ".old"
    // inside the staging folder.
    File::removeDir(staging.c_str(), true);
    // This deletes the handler, so the lines after it may use only locals such as installed and
    // name, not members. For the last item, onUserPackagesSynced therefore runs before the update
    // event below.
    settle();
    if (installed)
        the<SteamClient>()->packageUpdatedEvent.emit(FixedSymbolize(name.c_str()));
}

} // namespace KRN
