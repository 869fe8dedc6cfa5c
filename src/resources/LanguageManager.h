#pragma once

#include "core/Singleton.h"

namespace KRN {

// The localisation string files by language. Not built yet: languages and
// the resource-manager base come with localisation; until then no language
// is loaded.
class LanguageManager {
public:
    // Unloads every resource.
    void shutdown();
};

} // namespace KRN
