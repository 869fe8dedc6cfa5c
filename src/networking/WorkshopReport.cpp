/*
 * Formats a printf-style message once, then gives the same text to the log and to the notices.
 */
#include "networking/WorkshopReport.h"

#include "core/Notices.h"
#include "platform/os/Logger.h"

#include <cstdarg>
#include <cstdio>

namespace KRN {

void reportWorkshopProblem(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument because a percent sign inside it would otherwise
    // be read as a format.
    KRN_LOG("%s", text);
    Notices::notify(WarnLevel::Error, text);
}

} // namespace KRN
