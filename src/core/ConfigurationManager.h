#pragma once

#include "core/Singleton.h"

namespace KRN {

// The configuration store: entries by group and key, read from the
// configuration scene files and the user's "Options.xml" and bound to
// properties. Not built yet beyond start-up: groups, entries, the options
// file and bindings come with the store itself.
class ConfigurationManager {
public:
    // Seeds the C library's random generator with the whole seconds of the
    // clock; reading "Options.xml" comes with the store.
    void init();
    // Deletes every entry and group.
    void shutdown();
};

} // namespace KRN
