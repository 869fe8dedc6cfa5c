#pragma once

#include "core/Singleton.h"

namespace KRN {

// The project's packages ("master" and user and workshop packages) and the
// active one. Not built yet: package descriptions, folders and activation
// come with game flow.
class PackageManager {
public:
    // Reads the package descriptions below the project's "packages/" folder.
    void loadAll();
    // Activates the package named "master".
    void activateMaster(bool load);
};

} // namespace KRN
