// The cliffs: its walkthrough over the AI birds' meadows and crags.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Cliffs : public LevelPlay {};

} // namespace

// East above the crags, past the crow, the roaming and fleeing birds, the
// nest, the daws, the magpies and the riders, rising now and then, into
// the exit to the hazards.
TEST_F(Cliffs, FromItsStartToTheHazards)
{
    expectWalkthrough("cliffs", flyEast(30, 20), "Singleplayer.hazards");
}
