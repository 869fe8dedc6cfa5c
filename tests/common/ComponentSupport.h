#pragma once

#include "componentsystem/UpdateStage.h"

namespace KRN {
class Component;
class Node;
}

namespace KRN::Test {

// Registrations run (once per start-up, as the application does), every
// component pool sized as a level load sizes it without statistics, and a
// node pool of `nodes` slots.
void startComponents(unsigned nodes);
// Destroys every node, then releases every component still allocated.
void releaseComponents();
// Ends the engine as the application ends it: every singleton goes (the property registry with
// them), then the component classes are unregistered. The next start-up registers everything
// again, as a fresh process does. Emptying one registry by hand instead leaves the node's and the
// classes' registrations gone for every later test, and caches pointing into it.
void shutDownEngine();
// Whether a component kept by pointer was released and its slot not taken
// again, learnt without reading the slot where free slots are poisoned
// (sanitizer builds: the slot is still poisoned; any read or write of it
// by the code under test would have been reported already).
bool isReleased(const Component* component);
// A node of the scope "level" made from one node element, with its
// components, brought from SceneLoaded up to `upTo` (null for bad XML).
Node* loadNode(const char* xml, InitStage::Enum upTo = InitStage::SceneLoaded);
// A node of the scope "level" made from one node element, brought up by
// Node::callInit as far as the scene's state allows (null for bad XML).
Node* createNode(const char* xml);

} // namespace KRN::Test
