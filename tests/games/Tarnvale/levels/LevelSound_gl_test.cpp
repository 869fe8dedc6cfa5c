// Every level of the game's package is heard: the level state starts a
// gameplay level silent, and the level's data brings the master group up.
#include "games/Tarnvale/ShippedPackages.h"
#include "games/Tarnvale/levels/Walkthrough.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// The kind a level's description names.
std::string describedKind(const std::string& level)
{
    const std::string desc = readFile(sourceDir() + "/data/Tarnvale/levels/" + level + ".desc.xml");
    const std::string start = "<kind value=\"";
    const std::size_t at = desc.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size();
    return desc.substr(from, desc.find('"', from) - from);
}

class LevelSound : public LevelPlay, public ::testing::WithParamInterface<std::string> {};

} // namespace

// Three seconds in, the master group plays at the user's full volume.
TEST_P(LevelSound, TheMasterGroupIsUpThreeSecondsIn)
{
    const std::string level = GetParam();
    const std::string kind = describedKind(level);
    ASSERT_FALSE(kind.empty()) << level;
    startGame(kind.c_str(), level.c_str());
    ASSERT_NE(stateName().find("." + level), std::string::npos) << stateName();
    frames(3 * 60);
    ASSERT_NE(stateName().find("." + level), std::string::npos) << "the level ended: " << stateName();
    EXPECT_NEAR(Singleton<SoundManager>::instance()->getVolume(Symbolize("master")), 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSound, ::testing::ValuesIn(shippedPackageLevels("master")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
