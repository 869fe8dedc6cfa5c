/*
 * Passes a pending quit request on to the Korrin instance while its loop is running.
 */
#include "platform/EventSource.h"

#include "Korrin/Korrin.h"
#include "platform/linux/QuitRequest.h"

namespace KRN::Internal {

void EventSource::update()
{
    // Returning before take() leaves a request untouched until _running is set.
    if (!Korrin::_running)
        return;
    if (QuitRequest::take())
        Singleton<Korrin>::instance()->quit();
}

} // namespace KRN::Internal
