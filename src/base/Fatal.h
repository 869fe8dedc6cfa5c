#pragma once

#include "platform/os/Logger.h"

namespace KRN {
// Writes the fatal header and the message to the log (and to stderr), then
// ends the process after the lines are on disk.
[[noreturn]] void fatalReport(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A refused operation: the fatal header ending in " - returning from
// function", then the message; the program goes on.
void refusalReport(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
}

// A fatal condition: the source path, line and function, then the message.
// The failed operation does not go on.
#define KRN_FATAL(...) ::KRN::fatalReport(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

#define KRN_FATAL_IF(cond, ...)                                                               \
    do {                                                                                      \
        if (cond)                                                                             \
            KRN_FATAL(__VA_ARGS__);                                                           \
    } while (0)

// The operation refuses its arguments and returns; the log says where and why.
#define KRN_REFUSE(...) ::KRN::refusalReport(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
