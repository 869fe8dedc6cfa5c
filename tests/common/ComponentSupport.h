#pragma once

namespace KRN::Test {

// The registrations run (once per start-up, as the application runs them),
// every component pool rebuilt at its smallest size as a level load without
// statistics sizes it, and a node pool of `nodes` slots.
void startComponents(unsigned int nodes);
// Every node destroyed and every component that is still allocated freed.
void freeAllComponents();

} // namespace KRN::Test
