#pragma once

namespace KRN::Test {

// Registrations run (once per start-up, as the application does), every
// component pool sized as a level load sizes it without statistics, and a
// node pool of `nodes` slots.
void startComponents(unsigned nodes);
// Destroys every node, then releases every component still allocated.
void releaseComponents();

} // namespace KRN::Test
