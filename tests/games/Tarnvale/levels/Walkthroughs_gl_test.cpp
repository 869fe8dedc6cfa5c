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

// East over the meadow, a little up now and then, into the exit to the pond.
TEST_F(Walkthrough, TheMeadowFromItsStartToThePond)
{
    const Recording east = {{40, {K::Right, K::Up}}, {60, {K::Right}}, {30, {K::Right, K::Up}}, {200, {K::Right}}};
    expectWalkthrough("meadow", east, "Singleplayer.pond");
}

// East along the pond high over the fish pond, the water yard and the fish
// tank, into the exit to the forest.
TEST_F(Walkthrough, ThePondFromItsStartToItsExit)
{
    const Recording east = {{60, {K::Right, K::Up}}, {60, {K::Right}}, {40, {K::Right, K::Up}}, {60, {K::Right}},
                            {40, {K::Right, K::Up}}, {60, {K::Right}}, {40, {K::Right, K::Up}}, {60, {K::Right}},
                            {40, {K::Right, K::Up}}, {300, {K::Right}}};
    expectWalkthrough("pond", east);
}
