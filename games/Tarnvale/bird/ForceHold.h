#pragma once

namespace KRN {
class Component;
class Node;
} // namespace KRN

namespace KorrinGames {

// A force that takes hold of a body (a twister's whirl) tells its node when
// it takes it and when it lets it go: "heldByForce" and "letGoByForce" on
// the node, with the holder as payload. The bird's ground movement goes by
// them and knows no holder by name: a held bird neither stands nor walks.
// A holder that goes away while holding counts as letting go.
namespace ForceHold {

void take(KRN::Node* node, KRN::Component* holder);
void letGo(KRN::Node* node, KRN::Component* holder);

} // namespace ForceHold

} // namespace KorrinGames
