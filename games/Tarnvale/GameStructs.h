#pragma once

namespace KorrinGames::Enums {

// Registers the game's enums with the engine. So far "CollisionCategory"
// (property type 71), the categories fixtures belong to and collide with,
// one bit each; the physics world reads them by that id.
void init();

} // namespace KorrinGames::Enums
