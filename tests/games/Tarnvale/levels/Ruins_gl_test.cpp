// The ruins: its walkthrough over the vase's column, the statue and the
// shrine.
#include "games/Tarnvale/levels/FlyEast.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class Ruins : public LevelPlay {};

} // namespace

// East above the column, the statue and the shrine's roof, into the exit
// to the credits.
TEST_F(Ruins, FromItsStartToTheCredits)
{
    // Just past the exit: the credits, once over, go back to the level
    // the progress names.
    expectWalkthrough("ruins", flyEast(60, 5), "Credits.sp_credits");
}
