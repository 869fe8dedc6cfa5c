// The chase: its walkthrough behind the flail the camera follows.
#include "games/Tarnvale/levels/Walkthrough.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Chase : public LevelPlay {};

using K = sf::Keyboard;

} // namespace

// East with the flail, keeping in its view, over the two hills and into
// the exit to the credits once the flail has stopped.
TEST_F(Chase, FromItsStartBehindTheFlailToTheCredits)
{
    Recording east = {{30, {K::Right, K::Up}}};
    for (int i = 0; i < 9; ++i) {
        east.push_back({80, {K::Right}});
        east.push_back({20, {K::Right, K::Up}});
    }
    east.push_back({120, {K::Right}});
    expectWalkthrough("chase", east, "Credits.sp_credits");
}
