// The hazards: its walkthrough over the storm, the fire, the ram's strip
// and the creatures' actions.
#include "games/Tarnvale/levels/Walkthrough.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Hazards : public LevelPlay {};

using K = sf::Keyboard;

} // namespace

// East high over the hazards, out of the kite's and the shrike's sight,
// into the exit to the credits.
TEST_F(Hazards, FromItsStartToTheCredits)
{
    // Just past the exit: the credits, once over, go back to the level
    // the progress names.
    Recording east = {{60, {K::Right, K::Up}}};
    for (int i = 0; i < 10; ++i) {
        east.push_back({100, {K::Right}});
        east.push_back({25, {K::Right, K::Up}});
    }
    east.push_back({60, {K::Right}});
    expectWalkthrough("hazards", east, "Credits.sp_credits");
}
