#pragma once

#include "math/Types.h"

class b2Body;
class b2Contact;
class b2Fixture;

namespace KorrinGames {

// The walls and ceilings that guide a bird, collected in one place for the
// flight's guide and a walker's take-off: faces of the level's fixtures,
// still or moved by the level (never water nor a loose thing), that its
// body's solid fixtures meet, with normals that rise no more than
// WallNormalMaxY (anything steeper up is ground to stand on).
namespace BirdFaces {

// A contact whose normal rises more than this is ground, not wall or ceiling.
constexpr float WallNormalMaxY = 0.6f;
// The faces of one tick that count.
constexpr int MaxFaces = 8;
// Taking off from the ground, a walker follows the walls this near (world
// units), as it will once it touches them: Up and the side by a wall rise
// as Up alone does.
constexpr float TakeOffReach = 1.5f;

struct Face {
    KRN::V2f normal{0.0f, 0.0f}; // from the face out
    b2Contact* contact = nullptr; // touching; null for a face only near
};

// A face of the fixture can guide the bird: the level's, still or moved
// by the level, never water or a loose thing.
bool guides(const b2Fixture* fixture);

// The faces the body touches (its enabled, touching contacts: one the
// physics let pass, as a water's, is none) and, with a reach above zero,
// the walls (not ceilings) its solid fixtures are no further than `reach`
// (world units) off; at most MaxFaces into `out`. Returns how many.
int collect(b2Body* body, float reach, Face* out);

} // namespace BirdFaces

} // namespace KorrinGames
