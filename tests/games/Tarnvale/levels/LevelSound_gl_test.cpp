// Every level of the game's package is heard: the level state starts a
// gameplay level silent, and the level's data brings the master group up.
#include "games/Tarnvale/ShippedPackages.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <cmath>
#include <functional>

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

namespace {

class PlacedSound : public LevelPlay {
protected:
    // The loudest sample of the next tenth of a second of the mix, after a
    // second of it for whatever the level started to fade.
    static float loudestAfter(const std::function<void()>& start)
    {
        Mixer::System* mixer = Singleton<SoundManager>::instance()->system();
        std::vector<float> out(size_t(Mixer::System::SampleRate / 10) * 2);
        start();
        FrameDriver::frame(); // the positioners place their sounds
        mixer->mix(out.data(), Mixer::System::SampleRate / 10);
        float loudest = 0.0f;
        for (float sample : out)
            loudest = std::max(loudest, std::fabs(sample));
        return loudest;
    }
    static SoundEvent* flapOf(Node* node)
    {
        return static_cast<SoundEvent*>(
            node->getComponentByType(SoundEvent::_info.type, true, FindSymbol("flap"), false, false));
    }
};

} // namespace

// In the cliffs, a level of flocks: the listener is where camera1 looks,
// the bird's own flap there sounds at its full level (the tick's half scale
// at the flap's volume of one half), and the flap of a bird beyond the
// sound's reach is not heard.
TEST_F(PlacedSound, TheBirdsFlapIsHeardWhereTheCameraIsAndAFarBirdsIsNot)
{
    startInLevel("cliffs");
    frames(120);
    SoundManager* sounds = Singleton<SoundManager>::instance();
    const V3f listener = sounds->getListenerPosition(0);
    EXPECT_LT(glm::length(V2f(listener.x, listener.y) - camera()->position()), 0.01f);
    ASSERT_NE(bird(), nullptr);
    ASSERT_LT(glm::length(bird()->worldPosition() - camera()->position()), 10.0f) << "the camera follows the bird";

    // Everything else quiet: only the flap sounds.
    Singleton<SoundManager>::instance()->getChannelGroup(Symbolize("master"))->stop();
    Mixer::System* mixer = sounds->system();
    std::vector<float> settle(size_t(Mixer::System::SampleRate) * 2);
    mixer->mix(settle.data(), Mixer::System::SampleRate);
    SoundEvent* own = flapOf(bird());
    ASSERT_NE(own, nullptr);
    EXPECT_NEAR(loudestAfter([&] { own->play(1.0f); }), 0.25f, 0.03f);

    Node* far = nullptr;
    std::vector<Component*> flaps;
    ComponentManager::getComponents(flaps, SoundEvent::_info.type);
    for (Component* c : flaps)
        if (c->owner() != bird() && c->name() == FindSymbol("flap") &&
            glm::length(c->owner()->worldPosition() - camera()->position()) > 60.0f)
            far = c->owner();
    ASSERT_NE(far, nullptr) << "no bird far off";
    sounds->getChannelGroup(Symbolize("master"))->stop();
    // Unplaced, it would sound at 0.15; what is left are the flaps of the flock nearby.
    EXPECT_LT(loudestAfter([&] { flapOf(far)->play(1.0f); }), 0.0125f) << far->fullName().c_str();
}
