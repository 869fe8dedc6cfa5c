// The overlays yard ("yard_overlaysYard"): passes over the whole view that
// draw nothing are not drawn, and the frame stays the same to the pixel:
// faces faded out to alpha 0 (the HUD's death overlays, the loading screen,
// the yard's veil), and the project's sky under the yard's own.
#include "games/Tarnvale/yards/YardLevel.h"

#include "components/rendering/GradientRenderer.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EditMode.h"
#include "gameflow/SavegameManager.h"

#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class OverlaysYard : public YardLevel {
protected:
    // Play mode, as in the game (the project's sky goes off in play only).
    void SetUp() override
    {
        YardLevel::SetUp();
        EditMode::setQuery(+[] { return false; });
    }
    void TearDown() override
    {
        YardLevel::TearDown();
        EditMode::setQuery(+[] { return the<SavegameManager>()->user().empty(); });
    }
    // One frame drawn with the invisible faces left out or not, the screen
    // read into *pixels; the counters of all active cameras added up.
    Renderer::Counters drawWith(bool leaveOut, std::vector<unsigned char>* pixels)
    {
        for (Camera2D* camera : manager->activeCameras()) {
            camera->renderer()->setLeaveOutInvisible(leaveOut);
            camera->renderer()->resetCounters();
        }
        FrameDriver::frame(true);
        *pixels = wholeScreen();
        Renderer::Counters sum;
        for (Camera2D* camera : manager->activeCameras()) {
            sum.drawCalls += camera->renderer()->counters().drawCalls;
            sum.invisibleFaces += camera->renderer()->counters().invisibleFaces;
            camera->renderer()->setLeaveOutInvisible(true);
        }
        return sum;
    }
};

TEST_F(OverlaysYard, FadedOutOverlaysAreLeftOutAndThePictureStays)
{
    loadYard("overlaysYard");
    // The pictures compared are of one moment: frames of the loop with the
    // game clock stopped.
    the<GameClock>()->setPaused(true);
    std::vector<unsigned char> everything, leftOut;
    const Renderer::Counters all = drawWith(false, &everything);
    const Renderer::Counters shown = drawWith(true, &leftOut);
    EXPECT_EQ(all.invisibleFaces, 0u);
    // The loading screen, the death's veil, the final fade-out, the yard's
    // veil and the bird's respawn glow (faded out, and of no size yet).
    EXPECT_EQ(shown.invisibleFaces, 5u);
    EXPECT_EQ(all.drawCalls - shown.drawCalls, 5u);
    EXPECT_EQ(pixelsThatDiffer(everything, leftOut), 0u);

    // Faded in a little, the veil is drawn again, over the view (the HUD
    // stays in front of it).
    nodeNamed("overlaysVeil")->getComponent<SpriteRenderer>()->setAlpha(0.5f);
    const Renderer::Counters veiled = drawWith(true, &leftOut);
    EXPECT_EQ(veiled.invisibleFaces, 4u);
    EXPECT_GT(pixelsThatDiffer(everything, leftOut), everything.size() / 4 * 9 / 10);
    the<GameClock>()->setPaused(false);
}

TEST_F(OverlaysYard, TheSkyTheYardHidesIsNotDrawn)
{
    loadYard("overlaysYard");
    auto* projectSky = nodeNamed("sky")->getComponent<GradientRenderer>();
    EXPECT_FALSE(projectSky->active());
    the<GameClock>()->setPaused(true); // both pictures of one moment
    std::vector<unsigned char> without, with;
    const Renderer::Counters off = drawWith(true, &without);
    projectSky->setActive(true);
    const Renderer::Counters on = drawWith(true, &with);
    EXPECT_EQ(on.drawCalls, off.drawCalls + 1);
    EXPECT_EQ(pixelsThatDiffer(without, with), 0u);
    the<GameClock>()->setPaused(false);
}

} // namespace
