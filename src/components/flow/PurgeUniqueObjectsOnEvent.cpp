/*
 * Reads the hard mode setting anew at each event, so a change between two events counts from the
 * next one on.
 */
#include "components/flow/PurgeUniqueObjectsOnEvent.h"

#include "core/ConfigurationManager.h"
#include "gameflow/UniqueObjectManager.h"

namespace KRN {

void PurgeUniqueObjectsOnEvent::onEvent(void*)
{
    ConfigurationManager* config = the<ConfigurationManager>();
    if (config->getValue<bool>(config->getEntry("hardMode", "progress")))
        the<UniqueObjectManager>()->purgeConsumedObjects();
}

KRN_REGISTER_COMPONENT(PurgeUniqueObjectsOnEvent)

} // namespace KRN
