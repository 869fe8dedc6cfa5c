#pragma once

#include "platform/Logger.h"

#include <cstdlib>

namespace KRN {
// Ends the process after the log lines are on disk.
[[noreturn]] void fatalStop();
}

// A fatal condition: the source path, line and function, then the message.
// The failed operation does not go on.
#define KRN_FATAL(...)                                                                        \
    do {                                                                                      \
        KRN_LOG("\nFATAL ERROR: %s %i\n%s", __FILE__, __LINE__, __PRETTY_FUNCTION__);         \
        KRN_LOG(__VA_ARGS__);                                                                 \
        ::KRN::fatalStop();                                                                   \
    } while (0)

#define KRN_FATAL_IF(cond, ...)                                                               \
    do {                                                                                      \
        if (cond)                                                                             \
            KRN_FATAL(__VA_ARGS__);                                                           \
    } while (0)
