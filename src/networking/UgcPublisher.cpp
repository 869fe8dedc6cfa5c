/*
 * Sends a package to the workshop in a chain of steps, each started by the result of the one
 * before. publishPackage zips and uploads the package within the call and then issues the share.
 * onFileShared continues with a new item or an update, and onFilePublished or onFileUpdated
 * finishes by opening the item's page and sending "SteamPublished". Between the steps only
 * m_remoteName and m_package are kept, and the package is looked up again by name each time.
 */
#include "networking/UgcPublisher.h"

#include "core/EventManager.h"
#include "gameflow/PackageManager.h"
#include "networking/SteamClient.h"
#include "networking/WorkshopReport.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <algorithm>

namespace KRN {

namespace {

constexpr int ChunkSize = 1024;
constexpr const char* PreviewName = "workshopPreview.jpg";
constexpr const char* Description = "description needed here!";

// An I/O failure counts as failed whatever the result code says.
bool failed(const store::CallResult& result, bool ioFailure) { return ioFailure || result.result != store::ResultOK; }

} // namespace

bool UgcPublisher::publishPackage(Package* package)
{
    if (!package)
        return false;
    // The path is joined without a separator, so packagePath has to end in a slash: "packages/"
    // and the name "castle" give "packages/castle.zip", and the remote name below becomes
    // "castle.zip".
    const std::string folder = System::packagePath().c_str();
    const std::string archive = folder + package->name.c_str() + ".zip";
    File::createDir(folder.c_str());
    if (!File::createZip(archive.c_str(), package->dataFolder.c_str())) {
        reportWorkshopProblem("Workshop: package %s could not be packed into '%s'", package->name.c_str(),
                              archive.c_str());
        return false;
    }
    const std::string remoteName = System::lastPathComponent(archive);
    if (!uploadData(remoteName.c_str(), archive.c_str())) {
        reportWorkshopProblem("Workshop: package %s could not be uploaded", package->name.c_str());
        return false;
    }
    const std::string preview = std::string(System::projectResourcePath().c_str()) + "textures/interface/" + PreviewName;
    // The result is not tested: a missing or refused preview picture does not stop the package
    // from being published.
    uploadData(PreviewName, preview.c_str());

    // Set before the share is issued, because onFileShared and the handlers after it read both. A
    // publish that fails earlier leaves the previous values in place.
    m_remoteName = remoteName;
    m_package = package->name;
    m_shareResult.set(store::backend().fileShare(m_remoteName.c_str()), this, &UgcPublisher::onFileShared);
    // uploadData has already written the whole zip to the store, so the local copy can go whether
    // or not the share was issued.
    File::remove(archive.c_str());
    if (!m_shareResult.active())
        reportWorkshopProblem("Workshop: package %s could not be shared", package->name.c_str());
    return m_shareResult.active();
}

bool UgcPublisher::uploadData(const char* remoteName, const char* localPath)
{
    // File::load hands over a buffer that this method has to free with delete[] on each way out
    // after a successful load.
    char* data = nullptr;
    int size = 0;
    if (!File::load(localPath, data, size))
        return false;
    store::Backend& backend = store::backend();
    const store::StreamHandle stream = backend.fileWriteStreamOpen(remoteName);
    bool ok = stream != store::InvalidStream;
    // A file of 2500 bytes goes out as 1024, 1024 and 452 bytes, at offsets 0, 1024 and 2048. An
    // empty file writes no chunk and is still opened and closed. When the stream did not open, ok
    // is false and the loop is skipped.
    for (int offset = 0; ok && offset < size; offset += ChunkSize) {
        if (!backend.fileWriteStreamWriteChunk(stream, data + offset, std::min(ChunkSize, size - offset))) {
            // The half-written file must not stay open at the store.
            backend.fileWriteStreamCancel(stream);
            KRN_LOG("Workshop: writing '%s' failed at byte %d; the upload is cancelled", remoteName, offset);
            delete[] data;
            return false;
        }
    }
    delete[] data;
    // Close is called only for a stream that opened; its answer decides whether the upload counts.
    return ok && backend.fileWriteStreamClose(stream);
}

Package* UgcPublisher::package() const { return the<PackageManager>()->package(m_package); }

void UgcPublisher::onFileShared(const store::CallResult& result, bool ioFailure)
{
    if (failed(result, ioFailure)) {
        reportWorkshopProblem("Workshop: sharing '%s' failed (%d); nothing was published", m_remoteName.c_str(),
                              int(result.result));
        return;
    }
    // The result comes in during a later update, when the package may have been unloaded, so no
    // pointer from publishPackage is kept.
    Package* p = package();
    if (!p) {
        reportWorkshopProblem("Workshop: package %s is gone; nothing was published", m_package.c_str());
        return;
    }
    store::Backend& backend = store::backend();
    // An id of 0 means the package has no workshop item yet. Any other id takes the update route,
    // which puts only the new file on the request; the friendly name and the preview are passed
    // only when an item is created.
    if (p->workshopId != 0) {
        const store::UpdateHandle request = backend.createPublishedFileUpdateRequest(p->workshopId);
        if (!backend.updatePublishedFileFile(request, m_remoteName.c_str())) {
            reportWorkshopProblem("Workshop: item %llu of package %s cannot be updated",
                                  static_cast<unsigned long long>(p->workshopId), p->name.c_str());
            return;
        }
        // A result slot that is not active after set means the call was never issued. No handler
        // would run then, so the problem has to be reported here.
        m_updateResult.set(backend.commitPublishedFileUpdate(request), this, &UgcPublisher::onFileUpdated);
        if (!m_updateResult.active())
            reportWorkshopProblem("Workshop: the update of package %s could not be sent", p->name.c_str());
        return;
    }
    // PreviewName refers to the picture publishPackage uploaded under that same remote name.
    m_publishResult.set(backend.publishWorkshopFile(m_remoteName.c_str(), PreviewName, backend.appId(),
                                                    p->friendlyName.c_str(), Description, 0, nullptr, 0),
                        this, &UgcPublisher::onFilePublished);
    if (!m_publishResult.active())
        reportWorkshopProblem("Workshop: package %s could not be published", p->name.c_str());
}

void UgcPublisher::onFilePublished(const store::CallResult& result, bool ioFailure)
{
    if (failed(result, ioFailure)) {
        reportWorkshopProblem("Workshop: publishing package %s failed (%d)", m_package.c_str(), int(result.result));
        return;
    }
    if (Package* p = package()) {
        // Saving the id is what makes the next publish of this package update the item instead of
        // creating a second one.
        p->workshopId = result.publishedFileId;
        the<PackageManager>()->save(p);
    } else {
        KRN_LOG("Workshop: package %s is gone; its new item %llu is not recorded", m_package.c_str(),
                static_cast<unsigned long long>(result.publishedFileId));
    }
    // Reached also when the package is gone: the item exists at the store, so its page is opened
    // and the event is sent all the same.
    the<SteamClient>()->openItemPage(result.publishedFileId);
    published();
}

void UgcPublisher::onFileUpdated(const store::CallResult& result, bool ioFailure)
{
    if (failed(result, ioFailure)) {
        reportWorkshopProblem("Workshop: updating the item of package %s failed (%d)", m_package.c_str(),
                              int(result.result));
        return;
    }
    the<SteamClient>()->openItemPage(result.publishedFileId);
    published();
}

void UgcPublisher::published()
{
    // Listeners get the publisher itself and can read packageName and remoteFileName from it.
    if (Event* event = the<EventManager>()->getEvent(Symbolize("SteamPublished")))
        event->emit(this);
}

} // namespace KRN
