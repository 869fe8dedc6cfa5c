// The cliffs: its walkthrough over the AI birds' meadows and crags.
#include "games/Tarnvale/levels/Walkthrough.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Cliffs : public LevelPlay {};

using K = sf::Keyboard;

} // namespace

// East above the crags, past the crow, the roaming and fleeing birds, the
// nest, the daws, the magpies and the riders, rising now and then, into
// the exit to the hazards.
TEST_F(Cliffs, FromItsStartToTheHazards)
{
    Recording east = {{30, {K::Right, K::Up}}};
    for (int i = 0; i < 20; ++i) {
        east.push_back({100, {K::Right}});
        east.push_back({25, {K::Right, K::Up}});
    }
    expectWalkthrough("cliffs", east, "Singleplayer.hazards");
}
