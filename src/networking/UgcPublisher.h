#pragma once

#include "base/Symbol.h"
#include "platform/store/Store.h"

#include <string>

namespace KRN {

struct Package;

// Publishes a package to the workshop: the package folder is packed into
// "<per-user packages/><name>.zip", uploaded to the player's remote storage
// with the project's preview picture, shared, and then published as a new
// item or, when the package has a workshop id, as an update of that item.
// The new id goes into the package's "info.xml".
//
// One publish at a time: a later publishPackage drops the results the
// earlier one still waited for. Every result is checked: a failed share,
// publish or update is logged and notified and sends no "SteamPublished".
class UgcPublisher {
public:
    // True when the share call was issued.
    bool publishPackage(Package* package);
    // Uploads one file in chunks of at most 1024 bytes; a failed chunk
    // cancels the stream.
    bool uploadData(const char* remoteName, const char* localPath);

    const std::string& remoteFileName() const { return m_remoteName; }
    FixedSymbol packageName() const { return m_package; }

private:
    void onFileShared(const store::CallResult& result, bool ioFailure);
    void onFilePublished(const store::CallResult& result, bool ioFailure);
    void onFileUpdated(const store::CallResult& result, bool ioFailure);
    // The package being published, looked up by name: it may be gone.
    Package* package() const;
    void published();

    store::CallResultSlot<UgcPublisher> m_shareResult;
    store::CallResultSlot<UgcPublisher> m_publishResult;
    store::CallResultSlot<UgcPublisher> m_updateResult;
    std::string m_remoteName;
    FixedSymbol m_package;
};

} // namespace KRN
