// The ruins: its walkthrough over the vase's column, the statue and the
// shrine.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Ruins : public LevelPlay {};

} // namespace

// East above the column, the statue and the shrine's roof, into the exit
// to the ice.
TEST_F(Ruins, FromItsStartToTheIce)
{
    expectWalkthrough("ruins", flyEast(60, 5), "Singleplayer.ice");
}
