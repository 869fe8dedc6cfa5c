// The eventYard's cases, each on its yard level ("yard_eventYard").
#include "games/Tarnvale/yards/YardLevel.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

class EventYard : public YardLevel {};

} // namespace

// The event yard: a repeated sender lights one of three lamps at random about
// every two seconds, each lamp's delayed sender puts it out a second later, and
// the flag's pennant turns green when the rolling ball comes near.
TEST_F(EventYard, ItsLampsLightAtRandomAndGoOutAndTheFlagSeesTheBallArrive)
{
    loadYard("eventYard");
    auto sprite = [](const char* name) {
        Node* n = NodeManager::getNode(Symbolize(name));
        return n ? n->getComponent<SpriteRenderer>() : nullptr;
    };
    SpriteRenderer* lamps[] = {sprite("eventYard.lamps.lamp1"), sprite("eventYard.lamps.lamp2"),
                               sprite("eventYard.lamps.lamp3")};
    SpriteRenderer* pennant = sprite("eventYard.flag.pennant");
    for (SpriteRenderer* lamp : lamps) {
        ASSERT_NE(lamp, nullptr);
        EXPECT_FALSE(lamp->visible());
    }
    ASSERT_NE(pennant, nullptr);
    EXPECT_GT(pennant->blendColor().r, 0.9f);

    // Frames of 1/60 s for ten seconds.
    std::vector<double> litAt, outAfter;
    bool lit[3] = {};
    for (int frame = 0; frame < 600; ++frame) {
        FrameDriver::frame();
        const double t = the<GameClock>()->gameTime();
        int on = 0;
        for (int i = 0; i < 3; ++i) {
            if (lamps[i]->visible() && !lit[i])
                litAt.push_back(t);
            if (!lamps[i]->visible() && lit[i])
                outAfter.push_back(t - litAt.back());
            lit[i] = lamps[i]->visible();
            on += lit[i] ? 1 : 0;
        }
        EXPECT_LE(on, 1) << "at frame " << frame;
    }
    // Ticks 1.5 to 2.5 s apart: four or more in ten seconds.
    EXPECT_GE(litAt.size(), 4u);
    EXPECT_LE(litAt.size(), 7u);
    for (size_t i = 1; i < litAt.size(); ++i) {
        EXPECT_GE(litAt[i] - litAt[i - 1], 1.5 - 0.02);
        EXPECT_LE(litAt[i] - litAt[i - 1], 2.5 + 0.02);
    }
    ASSERT_GE(outAfter.size(), litAt.size() - 1);
    for (double d : outAfter)
        EXPECT_NEAR(d, 1.0, 0.02);
    // The ball rolled 6.6 units at one unit a second and stopped beside the flag.
    EXPECT_NEAR(pennant->blendColor().r, 0.3f, 1e-4f);
    EXPECT_NEAR(pennant->blendColor().g, 1.0f, 1e-4f);
}
