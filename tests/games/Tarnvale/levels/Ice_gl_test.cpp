// The ice: its walkthrough high over the petrifier's patrol.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Ice : public LevelPlay {};

} // namespace

// East above the frozen pond, out of the petrifier's reach, into the exit
// to the chase.
TEST_F(Ice, FromItsStartToTheChase)
{
    expectWalkthrough("ice", flyEast(60, 4), "Chase.chase");
}
