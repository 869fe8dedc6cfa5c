/*
 * Registers the fixture's LampRenderer as a component that nodes can add by name.
 */
#include "actions/ActionFixture.h"

namespace KRN::Test {

KRN_REGISTER_COMPONENT(LampRenderer)

} // namespace KRN::Test
