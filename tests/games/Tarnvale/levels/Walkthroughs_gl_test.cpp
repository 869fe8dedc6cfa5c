// Each themed level played through from its start to its exit by keys
// alone: the next level loads, camera1 keeps the bird in view all the way,
// and nothing raises a notice.
#include "games/Tarnvale/levels/Walkthrough.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Walkthrough : public LevelPlay {};

using K = sf::Keyboard;

} // namespace

// East along the pond, rising now and then, into the exit to the credits.
TEST_F(Walkthrough, ThePondFromItsStartToTheCredits)
{
    const Recording east = {{60, {K::Right, K::Up}}, {60, {K::Right}}, {30, {K::Right, K::Up}}, {240, {K::Right}}};
    expectWalkthrough("pond", east, "Credits.sp_credits");
}
