// The animation yard's cases ("yard_animYard"): the editor's animation mode
// on a small rig with a physics-animated body, two sprite bones and a
// slider, its panel in the "Animations" window and its keyframe tracks.
#include "games/Tarnvale/yards/AnimYardLevel.h"

#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "core/NodeUtils.h"
#include "graphics/AnimationManager.h"
#include "platform/window/RenderContext.h"
#include "ui/korred/modes/animation/PoseRecorder.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Slider.h"
#include "widgets/InputHandler.h"

#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>

#include <cmath>

using namespace KRN;
using namespace KRN::Test;
using Widgets::Controllers::PoseRecorder;

namespace {

class AnimYard : public AnimYardLevel {
protected:
    // The GUI has the pointer, as when it hovers the panel.
    void hoverPanel() { Widgets::HoveredControl = panel->trackList(); }
    bool listed(const char* state) const { return stateRow(state) != nullptr; }
    Box2dBody* rigBody() const { return rig->getComponent<Box2dBody>(); }
};

} // namespace

// Entering with the rig selected edits it: Edit, only the keyed "idle"
// listed, the body pinned and the game running. SPACE plays and returns,
// alt+SPACE runs it live without the pin and SPACE pins it again; ctrl+T
// lists "empty" too. Leaving goes Live, selects the rig and empties the
// panel.
TEST_F(AnimYard, TheModesStatesPinTheRigAndLeavingSelectsIt)
{
    openEditor();
    enterWith(rig);
    EXPECT_EQ(mode->editedRoot(), rig);
    EXPECT_EQ(mode->state(), AnimationEditor::Edit);
    EXPECT_TRUE(listed("idle"));
    EXPECT_FALSE(listed("empty")) << "no keyframe in it";
    EXPECT_EQ(KorredEditorBase::pinnedBody(), rigBody());
    EXPECT_FALSE(the<Korrin>()->paused()) << "the rig is edited running";
    EXPECT_EQ(upper->getComponent<NodeAnimator>()->playbackState(), NodeAnimator::Edited);

    struct Step {
        Key::Code key;
        bool alt, ctrl;
        AnimationEditor::State state;
        bool pinned;
    };
    const Step steps[] = {
        {Key::SPACE, false, false, AnimationEditor::Play, true},
        {Key::SPACE, false, false, AnimationEditor::Edit, true},
        {Key::SPACE, true, false, AnimationEditor::Live, false},
        {Key::SPACE, false, false, AnimationEditor::Edit, true},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(mode->onKeyPressed(step.key, step.alt, step.ctrl, false));
        EXPECT_EQ(mode->state(), step.state);
        EXPECT_EQ(KorredEditorBase::pinnedBody() != nullptr, step.pinned) << "state " << step.state;
    }

    hoverPanel();
    EXPECT_TRUE(mode->onKeyPressed(Key::T, false, true, false));
    EXPECT_TRUE(mode->showEmptyTracks());
    EXPECT_TRUE(listed("empty"));
    EXPECT_TRUE(mode->onKeyPressed(Key::T, false, true, false));
    EXPECT_FALSE(listed("empty"));

    the<Korrin>()->setPaused(true);
    gui->setEditorMode(Mode::Select);
    EXPECT_EQ(mode->state(), AnimationEditor::Live);
    EXPECT_EQ(gui->objectSelection().firstObject(), rig);
    EXPECT_EQ(panel->animationTarget(), nullptr);
    EXPECT_TRUE(panel->tracks().empty());
    EXPECT_FALSE(listed("idle"));
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    EXPECT_FALSE(the<Korrin>()->paused());
}

// A node without both components is no edited root: presses are consumed
// and do nothing, states stay. A rig whose physics animator has no body is
// edited without a pin; ctrl+T without a target only flips the flag.
TEST_F(AnimYard, NodesThatAreNoRigAndABodilessRigPinNothing)
{
    openEditor();
    enterWith(upper);
    EXPECT_EQ(mode->editedRoot(), nullptr);
    EXPECT_EQ(panel->animationTarget(), nullptr);
    EXPECT_EQ(mode->state(), AnimationEditor::Live) << "no state change without a root";
    EXPECT_TRUE(mode->onMouseDown(320, 240, Mouse::Left));
    EXPECT_TRUE(mode->onMouseUp(320, 240, Mouse::Left));
    EXPECT_EQ(gui->objectSelection().firstObject(), upper);
    hoverPanel();
    EXPECT_TRUE(mode->onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_EQ(mode->state(), AnimationEditor::Live);
    gui->setEditorMode(Mode::Select);

    Node* bodiless = NodeManager::getNode(Symbolize("animRigBodiless"));
    ASSERT_NE(bodiless, nullptr);
    enterWith(bodiless);
    EXPECT_EQ(mode->editedRoot(), bodiless);
    EXPECT_EQ(mode->state(), AnimationEditor::Edit);
    EXPECT_EQ(KorredEditorBase::pinnedBody(), nullptr);
    EXPECT_EQ(KorredEditorBase::pinJoint(), nullptr) << "no pin made for it";
    mode->onKeyPressed(Key::SPACE, true, false, false);
    EXPECT_EQ(mode->state(), AnimationEditor::Live);
    gui->setEditorMode(Mode::Select);

    hoverPanel();
    EXPECT_FALSE(mode->onKeyPressed(Key::LEFT, false, false, false)) << "Live keys go on";

    // Editing, with the target let go: ctrl+T only flips the flag.
    enterWith(rig);
    mode->setEditedRoot(nullptr);
    ASSERT_EQ(mode->state(), AnimationEditor::Edit);
    mode->setShowEmptyTracks(false);
    EXPECT_TRUE(mode->onKeyPressed(Key::T, false, true, false));
    EXPECT_TRUE(mode->showEmptyTracks());
    EXPECT_EQ(panel->animationTarget(), nullptr);
    EXPECT_FALSE(listed("empty"));
    EXPECT_FALSE(listed("idle"));
    gui->setEditorMode(Mode::Select);
}

// The time bar poses the rig at frame / 30 s; moving it in Play edits
// again; in Live the panel follows the rig's running state machine.
TEST_F(AnimYard, TheTimeBarPosesTheRigAndLiveFollowsTheGame)
{
    openEditor();
    enterWith(rig);
    NodeAnimator* animator = upper->getComponent<NodeAnimator>();
    for (int frame : {6, 15}) {
        panel->setTimeBarValue(float(frame));
        EXPECT_EQ(panel->frameAtTimeBar(), frame);
        const V2f posed = upper->position();
        const float turned = upper->rotation();
        panel->setTimeBarValue(0.0f);
        animator->setElapsedTime(float(frame) / 30.0f);
        EXPECT_EQ(upper->position(), posed) << "frame " << frame;
        EXPECT_EQ(upper->rotation(), turned) << "frame " << frame;
    }
    EXPECT_GT(upper->rotation(), 0.29f) << "frame 15 is past the last keyframe's turn";

    mode->onKeyPressed(Key::SPACE, false, false, false);
    ASSERT_EQ(mode->state(), AnimationEditor::Play);
    EXPECT_EQ(animator->playbackState(), NodeAnimator::Playing);
    panel->setTimeBarValue(3.0f);
    EXPECT_EQ(mode->state(), AnimationEditor::Edit) << "moving the bar edits";

    mode->setShowEmptyTracks(true);
    ASSERT_TRUE(listed("empty"));
    mode->onKeyPressed(Key::SPACE, true, false, false);
    ASSERT_EQ(mode->state(), AnimationEditor::Live);
    auto* machine = rig->getComponent<AnimationStateMachine>();
    EXPECT_EQ(machine->currentStateName(), Symbolize("idle")) << "back in its default state";
    machine->changeState(Symbolize("empty"));
    logicFrames(1);
    EXPECT_EQ(panel->selectedState(), Symbolize("empty"));
    ASSERT_NE(panel->stateList()->GetSelectedRow(), nullptr);
    EXPECT_EQ(panel->stateList()->GetSelectedRow()->GetName(), "empty");
    EXPECT_EQ(mode->state(), AnimationEditor::Live) << "following the game is no edit";
}

// PLUS keys the selected track at the time bar: a copy of the keyframe
// before it, then the pose; on a keyed frame it changes nothing. alt+PLUS
// keys every track. A drag records into its frame on every move.
TEST_F(AnimYard, PlusAndDragsKeyTheFrameUnderTheTimeBar)
{
    openEditor();
    enterWith(rig);
    TrackController* upperTrack = trackOf(upper);
    ASSERT_NE(upperTrack, nullptr);
    panel->onTrackSelected(upperTrack);
    EXPECT_EQ(gui->objectSelection().firstObject(), upper);
    Animation* animation = upperTrack->animation();
    ASSERT_EQ(animation->keyframeCount(), 2u);
    const Animation::Keyframe first = animation->keyframe(0);

    EXPECT_FALSE(mode->onKeyPressed(Key::PLUS, false, false, false)) << "the panel's keys need the GUI's focus";
    EXPECT_EQ(animation->keyframeCount(), 2u);
    hoverPanel();
    EXPECT_FALSE(mode->onKeyPressed(Key::LEFT, false, false, false)) << "frame 0 leaves LEFT to others";
    EXPECT_TRUE(mode->onKeyPressed(Key::RIGHT, false, false, false));
    EXPECT_EQ(panel->frameAtTimeBar(), 1);
    panel->setTimeBarValue(5.0f);
    NodeUtils::setNodeRotation(upper, 1.0f, false, false);
    EXPECT_TRUE(mode->onKeyPressed(Key::PLUS, false, false, false));
    ASSERT_EQ(animation->keyframeCount(), 3u);
    const Animation::Keyframe& made = animation->keyframe(1);
    EXPECT_EQ(made.index, 5);
    EXPECT_FLOAT_EQ(made.rotation, 1.0f) << "the pose";
    EXPECT_EQ(made.shear, first.shear) << "the rest copied from keyframe 0";
    EXPECT_EQ(upperTrack->keyframes().size(), 3u);

    panel->setTimeBarValue(10.0f);
    const std::vector<Animation::Keyframe> before = animation->keyframes();
    EXPECT_TRUE(mode->onKeyPressed(Key::PLUS, false, false, false));
    EXPECT_EQ(animation->keyframes(), before) << "frame 10 is keyed already";

    panel->setTimeBarValue(7.0f);
    EXPECT_TRUE(mode->onKeyPressed(Key::PLUS, true, false, false));
    for (TrackController* track : panel->tracks())
        EXPECT_NE(track->keyframeAt(7), nullptr) << track->row()->GetText(0);

    panel->setTimeBarValue(20.0f);
    const unsigned count = animation->keyframeCount();
    for (float x : {1.3f, 1.6f}) {
        NodeUtils::setNodePosition(upper, V2f(x, 0.0f), false, false);
        panel->writeToKeyframe(panel->selectedTrack());
        ASSERT_EQ(animation->keyframeCount(), count + 1) << "one keyframe at 20";
        EXPECT_FLOAT_EQ(animation->keyframes().back().position.x, x);
        EXPECT_EQ(animation->keyframes().back().index, 20);
    }
}

// Physics tracks record the body's wrapped angle, or the prismatic joint's
// translation over the slider's world scale x; at scale 0 the target stays.
TEST_F(AnimYard, PhysicsTracksRecordAnglesAndSliderLengths)
{
    openEditor();
    enterWith(rig);
    auto* rigAnimator = static_cast<PhysicsAnimator*>(rig->getComponentByType(PhysicsAnimator::_info.type, false));
    ASSERT_NE(rigAnimator, nullptr);
    b2Body* body = rigBody()->body();
    ASSERT_NE(body, nullptr);
    body->SetTransform(body->GetPosition(), 3.5f);
    EXPECT_NEAR(PoseRecorder::physicsTarget(rigAnimator, 9.0f), -2.7832f, 1e-4f);

    auto* sliderAnimator = slider->getComponent<PhysicsAnimator>();
    auto* joint = slider->getComponent<Box2dPrismaticJoint>();
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->prismaticJoint(), nullptr);
    b2PrismaticJoint* live = joint->prismaticJoint();
    b2Body* sliding = live->GetBodyB();
    const b2Vec2 axis = live->GetBodyA()->GetWorldVector(live->GetLocalAxisA());
    sliding->SetTransform(sliding->GetPosition() + (2.0f - live->GetJointTranslation()) * axis, sliding->GetAngle());
    ASSERT_NEAR(live->GetJointTranslation(), 2.0f, 1e-4f);
    ASSERT_NEAR(slider->worldScale().x, 2.0f, 1e-5f);
    EXPECT_NEAR(PoseRecorder::physicsTarget(sliderAnimator, 9.0f), 1.0f, 1e-4f);

    slider->setScale(V2f(0.0f, 2.0f));
    slider->setDirty();
    EXPECT_EQ(PoseRecorder::physicsTarget(sliderAnimator, 9.0f), 9.0f);
    // Dragging the jointless body is limited to the configured torque; a
    // key nudge while it is held records its angle at the time bar.
    mode->setRootTorque(45.0f);
    EXPECT_EQ(gui->animationRootTorque(), 45.0f);
    TrackController* rigTrack = trackOf(rig);
    ASSERT_NE(rigTrack, nullptr);
    EXPECT_EQ(rigTrack->animationType(), Animation::Physics);
    panel->onTrackSelected(rigTrack);
    panel->setTimeBarValue(3.0f);
    mode->pickBody(rigBody());
    ASSERT_NE(mode->mouseJoint(), nullptr);
    EXPECT_EQ(mode->mouseJoint()->GetMaxForce(), 45.0f);
    EXPECT_TRUE(mode->onKeyPressed(Key::RIGHT, false, false, false));
    ASSERT_NE(rigTrack->keyframeAt(3), nullptr) << "the nudge is recorded";
    EXPECT_EQ(panel->frameAtTimeBar(), 3) << "without the GUI's focus RIGHT is no time bar key";
    mode->releasePickedBody();
    EXPECT_FALSE(mode->onKeyPressed(Key::RIGHT, false, false, false)) << "nothing held, nothing nudged";

    TrackController* sliderTrack = trackOf(slider);
    ASSERT_NE(sliderTrack, nullptr);
    panel->setTimeBarValue(10.0f);
    const float kept = sliderTrack->animation()->keyframe(1).target;
    panel->writeToKeyframe(sliderTrack);
    EXPECT_EQ(sliderTrack->animation()->keyframe(1).target, kept) << "saved finite";
}

// Track rows: labels indented by depth and cut at 255 characters; colours
// from the mode's settings, brighter and saturated when highlighted; drags
// move the whole selection by whole frames or not at all; Shift+click adds.
TEST_F(AnimYard, TracksLabelColourAndDragTheirMarkers)
{
    openEditor();
    EXPECT_EQ(TrackController::labelFor(lower, ""), std::string(32, ' ') + "lower") << "three below the rig";
    EXPECT_EQ(TrackController::labelFor(rig, "wing"), std::string(8, ' ') + "animRig(wing)");
    EXPECT_EQ(TrackController::labelFor(rig, std::string(300, 'x').c_str()).size(), 255u);

    enterWith(rig);
    TrackController* track = trackOf(upper);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->row()->GetText(0), std::string(16, ' ') + "upper");
    int upperTracks = 0;
    for (TrackController* each : panel->tracks())
        upperTracks += each->node() == upper;
    EXPECT_EQ(upperTracks, 1) << "the animation for entering from \"empty\" has no track";
    Widgets::Controls::Track* bar = track->track();
    EXPECT_EQ(bar->color, Widgets::Color(76, 76, 76, 76)) << "0.3 of every channel";
    struct Shade {
        Widgets::Color color;
        Widgets::Color highlighted;
    };
    const Shade shades[] = {{{76, 76, 76, 76}, {91, 91, 91, 91}}, {{230, 10, 0, 255}, {255, 12, 0, 255}}};
    for (const Shade& s : shades) {
        bar->color = s.color;
        bar->highlighted = false;
        EXPECT_EQ(bar->FillColor(), s.color);
        bar->highlighted = true;
        EXPECT_EQ(bar->FillColor(), s.highlighted);
    }

    // Markers at 0, 5, 10 (5 added); 5 and 10 selected, 0 not.
    panel->onTrackSelected(track);
    panel->setTimeBarValue(5.0f);
    panel->getKeyframeAtSelectedTrackAtTimebar();
    std::vector<Keyframe*> markers = track->keyframes();
    ASSERT_EQ(markers.size(), 3u);
    Animation* animation = track->animation();
    auto frames = [&] {
        std::vector<int> f;
        for (const Animation::Keyframe& k : animation->keyframes())
            f.push_back(k.index);
        return f;
    };
    panel->selectKeyframe(markers[1], false, true);
    panel->selectKeyframe(markers[2], false, false);
    struct Drag {
        int delta;
        std::vector<int> frames;
    };
    const Drag drags[] = {
        {-5, {0, 5, 10}}, // onto the unselected keyframe at 0
        {-4, {0, 1, 6}},
        {-1, {0, 1, 6}}, // again onto 0
        {3, {0, 4, 9}},
    };
    for (const Drag& d : drags) {
        panel->onSelectionMoved(d.delta);
        EXPECT_EQ(frames(), d.frames) << "by " << d.delta;
    }
    panel->clearKeyframeSelection();
    panel->selectKeyframe(markers[0], false, true);
    panel->onSelectionMoved(-1);
    EXPECT_EQ(frames(), (std::vector<int>{0, 4, 9})) << "never left of frame 0";

    // Clicks: a plain click selects one marker, Shift+click adds.
    panel->clearKeyframeSelection();
    track->OnKeyframeLeftMouseDown(markers[1]);
    EXPECT_EQ(panel->frameAtTimeBar(), 4) << "the time bar goes to the marker";
    EXPECT_EQ(panel->selectedKeyframes(), (std::vector<Keyframe*>{markers[1]}));
    input->setKeyDown(Key::LSHFT, true);
    track->OnKeyframeLeftMouseDown(markers[2]);
    input->setKeyDown(Key::LSHFT, false);
    EXPECT_EQ(panel->selectedKeyframes(), (std::vector<Keyframe*>{markers[1], markers[2]}));
    track->OnKeyframeLeftMouseDown(markers[1]);
    EXPECT_EQ(panel->selectedKeyframes().size(), 2u) << "a selected marker keeps the group for a drag";
}

// The rig and the bundle may go while the panel shows them: a renamed
// bundle rebuilds the controller's table under the tracks, a destroyed rig
// empties the panel and the mode. A mirrored running rig is taken unmirrored.
TEST_F(AnimYard, GoneRigsAndRebuiltTablesAreLetGoAndMirroredRigsTurnBack)
{
    openEditor();
    auto* controller =
        static_cast<AnimationController*>(rig->getComponentByType(AnimationController::_info.type, false));
    ASSERT_NE(controller, nullptr);
    controller->setFlip(true);
    ASSERT_TRUE(controller->isFlipped());
    enterWith(rig);
    EXPECT_FALSE(controller->isFlipped()) << "unmirrored before editing";

    ASSERT_FALSE(panel->tracks().empty());
    // The tracks keep their own pairs while the table is rebuilt under them.
    controller->setBundleName(Symbolize("animYardElsewhere"));
    logicFrames(2);
    panel->setTimeBarValue(4.0f);
    hoverPanel();
    mode->onKeyPressed(Key::PLUS, true, false, false);
    for (TrackController* track : panel->tracks())
        EXPECT_NE(track->keyframeAt(4), nullptr);
    panel->OnFromStateSelected(nullptr);
    controller->setBundleName(Symbolize("animYard"));
    panel->OnFromStateSelected(nullptr);
    EXPECT_FALSE(panel->tracks().empty());

    mode->onKeyPressed(Key::SPACE, true, false, false);
    ASSERT_EQ(mode->state(), AnimationEditor::Live);
    NodeManager::destroy(rig, false);
    logicFrames(3);
    EXPECT_EQ(mode->editedRoot(), nullptr);
    EXPECT_EQ(panel->animationTarget(), nullptr);
    EXPECT_TRUE(panel->tracks().empty());
    mode->onKeyPressed(Key::SPACE, false, false, false);
    EXPECT_EQ(mode->state(), AnimationEditor::Live) << "nothing left to edit";
    gui->setEditorMode(Mode::Select);
}

namespace {

// The blue bone's pixels in the window: their count and centre (y down).
struct BluePixels {
    int count = 0;
    float x = 0.0f, y = 0.0f;
};

BluePixels findBlue()
{
    std::vector<unsigned char> rgba(size_t(AnimYardWide * AnimYardHigh * 4));
    glReadPixels(0, 0, AnimYardWide, AnimYardHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    BluePixels b;
    for (int y = 0; y < AnimYardHigh; ++y)
        for (int x = 0; x < AnimYardWide; ++x) {
            const unsigned char* p = &rgba[size_t(y * AnimYardWide + x) * 4];
            if (p[2] > 200 && p[0] < 60 && p[1] < 60) {
                ++b.count;
                b.x += float(x);
                b.y += float(AnimYardHigh - 1 - y);
            }
        }
    if (b.count > 0) {
        b.x /= float(b.count);
        b.y /= float(b.count);
    }
    return b;
}

} // namespace

// By the window's events: Ctrl+E, a click on the rig, Ctrl+5, the "idle"
// row, a click on the lower bone's track at frame 5, the bone dragged 2
// units right. Frame 5 is keyed with the new pose, the bone's pixels sit
// there, its saved position is unchanged; SPACE plays.
TEST_F(AnimYard, AWalkThroughKeysADraggedBoneAtFrameFive)
{
    openEditor();
    ASSERT_NO_FATAL_FAILURE(walkToIdle());
    TrackController* track = trackOf(lower);
    ASSERT_NE(track, nullptr);
    const Widgets::Rect bar = canvasRect(track->track());
    click(bar.x + 5 * AnimationEditorController::FRAME_WIDTH + 6, bar.y + bar.h / 2);
    EXPECT_EQ(panel->frameAtTimeBar(), 5);
    EXPECT_EQ(panel->selectedTrack(), track);
    EXPECT_EQ(gui->objectSelection().firstObject(), lower);
    EXPECT_EQ(mode->state(), AnimationEditor::Edit);

    logicFrames(30);
    frame();
    const BluePixels before = findBlue();
    ASSERT_GT(before.count, 10) << "the lower bone is in view";
    const V2f held = lower->position();
    const int x0 = int(std::lround(before.x)), y0 = int(std::lround(before.y));
    const int x1 = x0 + int(std::lround(2.0f * pixelsPerUnit));
    drag(V2i(x0, y0), V2i(x1, y0));

    Animation* animation = track->animation();
    ASSERT_EQ(animation->keyframeCount(), 3u);
    EXPECT_EQ(animation->keyframe(1).index, 5);
    EXPECT_NEAR(animation->keyframe(1).position.x, lower->position().x, 1e-4f);
    EXPECT_NEAR(animation->keyframe(1).position.y, lower->position().y, 1e-4f);
    EXPECT_NEAR(glm::length(lower->position() - held), 2.0f, 0.2f);
    EXPECT_EQ(lower->savedDef()->position, V2f(3.0f, 0.0f)) << "only the live pose moved";
    frame();
    const BluePixels after = findBlue();
    EXPECT_NEAR(after.x, before.x + 2.0f * pixelsPerUnit, 3.0f);
    EXPECT_NEAR(after.y, before.y, 3.0f);

    key(Key::SPACE);
    EXPECT_EQ(mode->state(), AnimationEditor::Play);
    EXPECT_EQ(lower->getComponent<NodeAnimator>()->playbackState(), NodeAnimator::Playing);
}

// In the meadow: the player's hoopoe taken into the animation mode, its
// "fly" state picked, a wing double-clicked, lifted at frame 12 and played.
TEST_F(AnimYard, TheMeadowsHoopoeFliesWithALiftedWing)
{
    openEditor("meadow");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    ASSERT_NE(bird, nullptr);
    enterWith(bird);
    ASSERT_EQ(mode->editedRoot(), bird);
    Widgets::Controls::Layout::TableRow* fly = stateRow("fly");
    ASSERT_NE(fly, nullptr);
    fly->onRowSelected.Call(fly);
    EXPECT_EQ(panel->selectedState(), Symbolize("fly"));
    ASSERT_FALSE(panel->tracks().empty());

    // A double click on the front wing moves the editing to its track.
    Node* wing = NodeManager::getNode(Symbolize("thePlayer.wingFrontRagdoll"));
    ASSERT_NE(wing, nullptr);
    // Close enough that the pointer's pick radius covers the wing alone.
    viewEditor(wing->worldPosition() + V2f(0.0f, -1.0f), 6.0f);
    logicFrames(1);
    const V2f onWing = wing->localToGlobal(V2f(0.15f, 0.0f));
    const V2f screen = manager->directorsCam()->worldToScreen(onWing);
    const auto x = unsigned(std::lround(screen.x)), y = unsigned(std::lround(screen.y));
    gui->onMouseMoved(x, y);
    gui->onMouseDoubleDown(x, y, Mouse::Left);
    gui->onMouseUp(x, y, Mouse::Left);
    TrackController* track = panel->selectedTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->node(), nullptr);
    EXPECT_EQ(std::string(track->node()->name().c_str()).rfind("wing", 0), 0u) << track->node()->name().c_str();

    panel->setTimeBarValue(12.0f);
    Node* lifted = track->node();
    NodeUtils::setNodeRotation(lifted, lifted->rotation() + 0.5f, false, false);
    hoverPanel();
    EXPECT_TRUE(mode->onKeyPressed(Key::PLUS, false, false, false));
    EXPECT_NE(track->keyframeAt(12), nullptr) << "the lift is keyed at frame 12";
    Widgets::HoveredControl = nullptr;
    EXPECT_TRUE(mode->onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_EQ(mode->state(), AnimationEditor::Play);
    EXPECT_EQ(track->animator()->playbackState(), NodeAnimator::Playing);
}

// A single click in the scene never changes the selection in this mode; a
// double click on another animated bone moves the editing to its track.
TEST_F(AnimYard, ClicksKeepTheSelectionAndDoubleClicksMoveTheTrack)
{
    openEditor();
    enterWith(rig);
    panel->onTrackSelected(trackOf(upper));
    ASSERT_EQ(gui->objectSelection().firstObject(), upper);
    viewEditor(lower->worldPosition() + V2f(0.0f, -3.0f), 20.0f);
    logicFrames(1);
    const V2f screen = manager->directorsCam()->worldToScreen(lower->worldPosition());
    const auto x = unsigned(std::lround(screen.x)), y = unsigned(std::lround(screen.y));
    ASSERT_FALSE(the<WidgetManager>()->focussed());
    gui->onMouseMoved(x, y);
    gui->onMouseDown(x, y, Mouse::Left);
    gui->onMouseUp(x, y, Mouse::Left);
    EXPECT_EQ(gui->objectSelection().firstObject(), upper) << "a click selects nothing";
    EXPECT_EQ(panel->selectedTrack(), trackOf(upper));

    gui->onMouseDoubleDown(x, y, Mouse::Left);
    gui->onMouseUp(x, y, Mouse::Left);
    EXPECT_EQ(panel->selectedTrack(), trackOf(lower));
    EXPECT_EQ(gui->objectSelection().firstObject(), lower);
}

// A physics keyframe's value window edits the panel's factors like the
// settings window does, yet its rows go with the value window: opening or
// closing the settings window beside it leaves them working.
TEST_F(AnimYard, APhysicsValueWindowKeepsItsRowsBesideTheSettingsWindow)
{
    openEditor();
    enterWith(rig);
    TrackController* physics = trackOf(rig);
    ASSERT_NE(physics, nullptr);
    ASSERT_EQ(physics->animationType(), Animation::Physics);
    Keyframe* marker = physics->keyframes().empty() ? nullptr : physics->keyframes().front();
    ASSERT_NE(marker, nullptr);
    panel->onTrackSelected(physics);
    physics->OnKeyframeRightMouseUp(marker);
    Widgets::Controls::PopUpWindow* values = panel->keyframeWindow();
    ASSERT_NE(values, nullptr);
    Widgets::Controls::Property::Base* torque = rowEditor(values, "maxTorqueFactor");
    ASSERT_NE(torque, nullptr);

    panel->onStateRowRightMouseUp(stateRow("idle"));
    ASSERT_NE(panel->trackConfigWindow(), nullptr);
    panel->onTrackRightMouseUp(physics->track());
    ASSERT_NE(panel->trackConfigWindow(), nullptr) << "the settings window replaced";
    EXPECT_EQ(panel->keyframeWindow(), values);
    torque->SetPropertyValue("3", true);
    EXPECT_FLOAT_EQ(physics->animation()->keyframe(marker->index).maxTorqueFactor, 3.0f);
}
