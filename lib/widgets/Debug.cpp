/*
 * Formats a debug message into a local buffer, cut at 1023 characters, and drops it; checks do
 * nothing.
 */
#include "widgets/Debug.h"

#include <cstdarg>
#include <cstdio>

namespace Widgets::Debug {

void Msg(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
}

void AssertCheck(bool, const char*) {}

} // namespace Widgets::Debug
