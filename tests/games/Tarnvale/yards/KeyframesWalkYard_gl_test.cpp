// Keyframe editing on the animation yard's rig ("yard_animYard") driven by
// the window's events alone: copying and pasting keyframes and typing a
// value into the keyframe value window, checked by the red bone's pixels.
#include "games/Tarnvale/yards/AnimYardLevel.h"

#include "core/NodeUtils.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "widgets/Controls/PopUpWindow.h"

#include <algorithm>
#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Which window pixels are the red bone's, row by row from the top.
std::vector<bool> redMask()
{
    std::vector<unsigned char> rgba(size_t(AnimYardWide * AnimYardHigh * 4));
    glReadPixels(0, 0, AnimYardWide, AnimYardHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> mask(size_t(AnimYardWide * AnimYardHigh), false);
    for (int y = 0; y < AnimYardHigh; ++y)
        for (int x = 0; x < AnimYardWide; ++x) {
            const unsigned char* p = &rgba[size_t(y * AnimYardWide + x) * 4];
            mask[size_t((AnimYardHigh - 1 - y) * AnimYardWide + x)] = p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    return mask;
}

// A mask read with the rig's window pixel and world angle. The game runs
// under the mode, and the rig's body turns to its own physics track at the
// time bar's frame: the bone's pose is read in the rig's frame.
struct Shot {
    std::vector<bool> mask;
    V2i rig;
    float rigAngle;
    float pixelsPerUnit;
};

// Pixels red in one shot and not the other, matched relative to the rig:
// its place and its turn.
int differing(const Shot& a, const Shot& b)
{
    // Rows count from the top: a turn of the world is the other way round.
    const float turn = b.rigAngle - a.rigAngle, c = std::cos(turn), s = std::sin(turn);
    int n = 0;
    // Within 2.5 units of the rig: the panel's own red marks stay out.
    const int reach = int(2.5f * a.pixelsPerUnit);
    for (int y = std::max(0, a.rig.y - reach); y < std::min(AnimYardHigh, a.rig.y + reach); ++y)
        for (int x = std::max(0, a.rig.x - reach); x < std::min(AnimYardWide, a.rig.x + reach); ++x) {
            const float ox = float(x - a.rig.x), oy = float(y - a.rig.y);
            const int bx = b.rig.x + int(std::lround(ox * c + oy * s));
            const int by = b.rig.y + int(std::lround(-ox * s + oy * c));
            const bool inB = bx >= 0 && by >= 0 && bx < AnimYardWide && by < AnimYardHigh &&
                             b.mask[size_t(by * AnimYardWide + bx)];
            n += a.mask[size_t(y * AnimYardWide + x)] != inB;
        }
    return n;
}

// The red pixels near the rig: the bone's.
int countOf(const Shot& s)
{
    return differing(s, Shot{std::vector<bool>(s.mask.size(), false), s.rig, s.rigAngle, s.pixelsPerUnit});
}

class KeysWalkYard : public AnimYardLevel {
protected:
    void clickFrame(TrackController* track, int frame)
    {
        const Widgets::Rect bar = canvasRect(track->track());
        click(bar.x + frame * AnimationEditorController::FRAME_WIDTH + 6, bar.y + bar.h / 2);
    }
    // Two drawn frames: the first may still blend in the pose before.
    void settle()
    {
        frame();
        frame();
    }
    Shot shot(Node* node) const
    {
        const float perUnit = float(windowPixel(V2f(1.0f, 0.0f)).x - windowPixel(V2f(0.0f, 0.0f)).x);
        return Shot{redMask(), windowPixel(node->worldPosition()), node->worldRotation(), perUnit};
    }
};

} // namespace

// Ctrl+E, the rig clicked, Ctrl+5; the red bone keyed at 2 and 5 in two
// poses; Shift+click on both markers, ctrl+C, a click on the track at 12,
// ctrl+V: keys at 12 and 15, and at 15 the bone is posed as at 5 on the rig
// (whose body its own track turns further at 15).
// A rotation typed into the value window of the marker at 15 turns it.
// (The frames stay left of the window's edge, where the track is shown.)
TEST_F(KeysWalkYard, CopiedKeysPoseTheBoneAgainAndATypedRotationMovesIt)
{
    openEditor();
    // Close enough that a pixel's worth of jitter is small beside the bone.
    ASSERT_NO_FATAL_FAILURE(walkToIdle(16.0f));
    ASSERT_GT(pixelsPerUnit, 30.0f);
    TrackController* track = trackOf(upper);
    ASSERT_NE(track, nullptr);

    // Two poses keyed with PLUS at frames 2 and 5.
    struct Pose {
        int frame;
        V2f position;
        float rotation;
    };
    const Pose poses[] = {{2, V2f(1.0f, 0.5f), 0.6f}, {5, V2f(1.6f, -0.4f), -0.3f}};
    for (const Pose& pose : poses) {
        clickFrame(track, pose.frame);
        ASSERT_EQ(panel->frameAtTimeBar(), pose.frame);
        ASSERT_EQ(panel->selectedTrack(), track);
        NodeUtils::setNodePosition(upper, pose.position, false, false);
        NodeUtils::setNodeRotation(upper, pose.rotation, false, false);
        key(Key::PLUS);
        ASSERT_NE(track->keyframeAt(pose.frame), nullptr) << "frame " << pose.frame;
    }
    clickFrame(track, 2);
    settle();
    const Shot at2 = shot(rig);
    ASSERT_GT(countOf(at2), 500) << "the red bone is in view";

    keyDown(Key::LSHFT, false, true);
    clickOn(track->keyframeAt(2));
    clickOn(track->keyframeAt(5));
    keyUp(Key::LSHFT);
    ASSERT_EQ(panel->selectedKeyframes(), (std::vector<Keyframe*>{track->keyframeAt(2), track->keyframeAt(5)}));
    ASSERT_EQ(panel->frameAtTimeBar(), 5);
    settle();
    const Shot at5 = shot(rig);
    ASSERT_GT(differing(at2, at5), countOf(at5) / 3) << "the two poses look apart";
    key(Key::C, true);
    clickFrame(track, 12);
    ASSERT_EQ(panel->frameAtTimeBar(), 12);
    key(Key::V, true);
    EXPECT_EQ(framesOf(track), (std::vector<int>{0, 2, 5, 10, 12, 15}));
    ASSERT_NE(track->keyframeAt(15), nullptr);

    frame();
    clickOn(track->keyframeAt(15));
    ASSERT_EQ(panel->frameAtTimeBar(), 15);
    settle();
    const Shot at15 = shot(rig);
    EXPECT_LE(differing(at15, at5), countOf(at5) / 10)
        << "the pasted key poses the bone as at 5; " << countOf(at5) << " red pixels";

    clickOn(track->keyframeAt(15), Mouse::Right);
    ASSERT_NE(panel->keyframeWindow(), nullptr);
    Widgets::Controls::Property::Base* rotation = rowEditor(panel->keyframeWindow(), "rotation");
    ASSERT_NE(rotation, nullptr);
    clickOn(rotation);
    rotation->SetPropertyValue("0.5", true);
    EXPECT_FLOAT_EQ(track->animation()->keyframe(5).rotation, 0.5f);
    // A click in the scene leaves the entry: the rig is posed from the edited keyframe.
    click(5, 5);
    ASSERT_EQ(panel->frameAtTimeBar(), 15);
    settle();
    const Shot typed = shot(rig);
    EXPECT_GT(countOf(typed), 20);
    EXPECT_GT(differing(typed, at15), countOf(at15) / 3) << "the typed rotation turned the bone";
}
