/*
 * Builds an animation editing panel and ties it to one target node: a state list picks the tracks,
 * and a time bar sets the time the tracks' animators show. Choosing a target fills the state list;
 * selecting a state row discards the old tracks, builds new ones from the controller's animation
 * pairs and returns the bar to frame 0. The mode's state (Edit, Play or Live) decides whether
 * animators are posed by the bar, played, or left to the state machine, and update() reconciles
 * this each frame. init() has to run first to create the widgets, and m_tracks, m_selectedTrack
 * and m_selectedState are shared by nearly all operations.
 */
#include "ui/korred/modes/animation/AnimationEditorController.h"

#include "Korrin/Korrin.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/Node.h"
#include "ui/korred/modes/animation/AnimationEditor.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/widget-extensions/Controls/Track.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/ScrollControl.h"
#include "widgets/Controls/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace Widgets::Controllers {

using KRN::Animation;
using KRN::AnimationEditor;
using KRN::Node;
using ControlsInternal::Keyframe;

namespace {

AnimationEditor* animationMode()
{
    // Null while no AnimationEditor singleton exists, so callers test the result before using it.
    return Singleton<AnimationEditor>::exists() ? the<AnimationEditor>() : nullptr;
}

AnimationEditor::State animationModeState()
{
    AnimationEditor* mode = animationMode();
    // With no mode the answer is Live, which makes OnStateSelected leave the animators alone and
    // update() follow the state machine.
    return mode ? mode->state() : AnimationEditor::Live;
}

bool animationShowEmpty()
{
    AnimationEditor* mode = animationMode();
    return mode && mode->showEmptyTracks();
}

bool animationHasKeyframes(const KRN::AnimationController::NodeAnimationPair& pair)
{
    Animation* animation = pair.animation();
    // A pair without an animation counts as having no keyframes.
    return animation && !animation->keyframes().empty();
}

bool animationForAnyState(const KRN::AnimationController::NodeAnimationPair& pair)
{
    Animation* animation = pair.animation();
    // OnStateSelected uses this as a filter: a pair whose animation has another last state gets no
    // track and is not played.
    return animation && std::strcmp(animation->lastState().c_str(), "any") == 0;
}

} // namespace

AnimationEditorController::AnimationEditorController() = default;

AnimationEditorController::~AnimationEditorController()
{
    // The tracks are owned here through raw pointers; m_selectedTrack merely points at one of them
    // and is not deleted.
    for (TrackController* track : m_tracks)
        delete track;
    m_tracks.clear();
}

void AnimationEditorController::init(Controls::Base* window)
{
    if (!window && Singleton<KRN::WidgetManager>::exists())
        window = the<KRN::WidgetManager>()->animationsWindow();
    m_panel = window;
    m_target = m_selectedNode = KRN::PoolHandle();
    m_selectedTrack = nullptr;
    m_selectedState = KRN::Symbol();
    // Without a window the widget pointers stay as they were, null on a first call, which is why
    // other methods test them before use.
    if (!m_panel)
        return;

    auto* left = new Controls::Base(m_panel);
    left->SetWidth(100);
    left->Dock(Pos::Left);
    m_stateList = new Controls::ListBox(left);
    m_stateList->SetWidth(100);
    m_stateList->SetAllowMultiSelect(false);
    m_stateList->Dock(Pos::Fill);

    m_trackList = new Controls::ListBox(m_panel);
    m_trackList->SetMargin(Margin(0, 0, 0, 0));
    m_trackList->SetPadding(Padding(0, 0, 0, 0));
    m_trackList->SetTabable(false);
    // The time bar lives in a row of the track list itself, so it shares the list's scrolled area
    // with the tracks below it.
    Controls::Layout::TableRow* row = m_trackList->AddItem("", "");
    m_timeBar = new Controls::HorizontalSliderLabeled(row);
    // PANEL_WIDTH is 250 * 13 = 3250, which gives each frame 13 units of width along the bar.
    m_timeBar->SetSize(PANEL_WIDTH, 24);
    m_timeBar->SetNotchCount(MAX_FRAMES);
    // A range of 0 to 250 with 250 notches makes one notch step one frame, and clamping to notches
    // keeps the bar on whole frames.
    m_timeBar->SetRange(0.0f, float(MAX_FRAMES));
    m_timeBar->SetClampToNotches(true);
    m_timeBar->SetMargin(Margin(0, 0, 0, 0));
    m_timeBar->SetPadding(Padding(0, 0, 0, 0));
    m_timeBar->Dock(Pos::Top | Pos::KeepWidth);
    m_timeBar->SetTabable(false);
    m_timeBar->onValueChanged.Add(this, &AnimationEditorController::OnTimeBarMoved);
    row->SetCellContents(0, m_timeBar, true);
    row->SetWidth(m_timeBar->Width());
    row->Dock(Pos::Top | Pos::KeepWidth);
    row->SetTabable(false);

    m_trackList->SetWidth(PANEL_WIDTH);
    m_trackList->SetKeyboardInputEnabled(false);
    if (Controls::ScrollControl* scroll = m_trackList->GetScrollControl()) {
        // The scroll bars stay visible even when they are not needed.
        scroll->SetAutoHideBars(false);
        scroll->SetAutoHideInactiveBars(false);
        scroll->SetPhysical(false);
    }
    m_trackList->Dock(Pos::Fill);
}

// ---- Target

Node* AnimationEditorController::animationTarget() const { return Node::get(m_target); }

KRN::AnimationController* AnimationEditorController::animationController() const
{
    Node* target = animationTarget();
    // The static_cast relies on the lookup by AnimationController's own type id; a node without
    // that component gives null.
    return target ? static_cast<KRN::AnimationController*>(
                        target->getComponentByType(KRN::AnimationController::_info.type, false))
                  : nullptr;
}

KRN::AnimationStateMachine* AnimationEditorController::stateMachine() const
{
    Node* target = animationTarget();
    return target ? target->getComponent<KRN::AnimationStateMachine>() : nullptr;
}

Node* AnimationEditorController::selectedNode() const { return Node::get(m_selectedNode); }

void AnimationEditorController::forgetTarget()
{
    // The tracks go first, together with the value window and keyframe selection that refer to
    // them. m_selectedState is deliberately not touched here, so setAnimationTarget can select the
    // state of the same name on the next target.
    clearTracks();
    m_target = m_selectedNode = KRN::PoolHandle();
    if (m_stateList)
        m_stateList->Clear();
}

bool AnimationEditorController::setAnimationTarget(KRN::PoolHandle handle)
{
    // The old target is dropped before the new one is checked, so a false return leaves an empty
    // panel and not the previous rig.
    forgetTarget();
    Node* node = Node::get(handle);
    if (!node || !node->getComponent<KRN::AnimationStateMachine>() ||
        !node->getComponentByType(KRN::AnimationController::_info.type, false))
        return false;
    auto* controller =
        static_cast<KRN::AnimationController*>(node->getComponentByType(KRN::AnimationController::_info.type, false));
    auto* machine = node->getComponent<KRN::AnimationStateMachine>();

    // A mirrored running rig is edited unmirrored.
    if (!the<KRN::Korrin>()->paused()) {
        // The smooth flip is finished before isFlipped() is asked, so the answer is not taken in
        // the middle of one.
        controller->finishSmoothFlip();
        if (controller->isFlipped()) {
            controller->setFlip(false);
            // One short physics step of 1/180 s follows the unflip, before the node becomes the
            // target. A paused game skips this whole block.
            KRN::Box2dManager::update(1.0f / 180.0f);
        }
    }
    m_target = m_selectedNode = node->handle;

    const bool showEmpty = animationShowEmpty();
    Controls::Layout::TableRow* reselect = nullptr;
    for (KRN::Symbol state : machine->allStates()) {
        const KRN::AnimationController::Pairs* pairs = controller->stateAnimations(state.c_str());
        if (!pairs)
            continue;
        // With empty tracks hidden, a state is listed if at least one of its pairs has a keyframe.
        // none_of is also true for an empty list, so a state with no pairs is left out too.
        if (!showEmpty && std::none_of(pairs->begin(), pairs->end(), animationHasKeyframes))
            continue;
        if (!m_stateList)
            continue;
        // The state name is given as both arguments because it is the key later on:
        // OnStateSelected reads it back from the row and stateRow() finds the row by it.
        Controls::Layout::TableRow* row = m_stateList->AddItem(state.c_str(), state.c_str());
        row->onRowSelected.Add(this, &AnimationEditorController::OnStateSelected);
        row->onRightClick.Add(this, &AnimationEditorController::onStateRowRightMouseUp);
        // m_selectedState may come from the previous target; a state of the same name is
        // remembered here and selected after the loop.
        if (state == m_selectedState)
            reselect = row;
    }
    if (m_stateList)
        m_stateList->Sort();
    // Selecting waits until the list is filled and sorted, because it builds tracks, which may
    // rebuild the controller's table the loop reads from.
    if (reselect)
        selectStateRow(reselect);
    // True means the node was accepted; the state list may still be empty and no state need be
    // selected.
    return true;
}

void AnimationEditorController::onAnimationEditorToggled(bool on)
{
    if (!on) {
        // A null handle takes the failing path of setAnimationTarget, which empties the panel.
        setAnimationTarget(KRN::PoolHandle());
        // forgetTarget keeps the selected state, so it is reset here; otherwise the next target
        // would open on it.
        m_selectedState = KRN::Symbol();
        clearKeyframeSelection();
        clearInputBox();
        m_popUps.closeTrackConfigWindow();
        return;
    }
    KRN::ObjectSelection& selection = the<KRN::GUIManager>()->objectSelection();
    // The first selected object alone becomes the target; with nothing selected the panel stays as
    // it is.
    if (Node* first = selection.firstObject())
        setAnimationTarget(first->handle);
}

Controls::Layout::TableRow* AnimationEditorController::stateRow(KRN::Symbol state) const
{
    // The empty symbol means no state is selected and matches no row.
    if (!m_stateList || state.empty())
        return nullptr;
    return m_stateList->GetTable()->FindRow(state.c_str());
}

void AnimationEditorController::selectStateRow(Controls::Layout::TableRow* row)
{
    // A selection made by code does not signal by itself.
    m_stateList->SelectRow(row);
    // OnStateSelected is called directly, after the list has marked the row. The row must come
    // from m_stateList, which therefore has to exist.
    OnStateSelected(row);
}

// ---- States

void AnimationEditorController::OnFromStateSelected(Controls::Base*)
{
    // Fires the selected row's own event again, so the tracks are rebuilt from the current state;
    // the control passed in is ignored.
    if (Controls::Layout::TableRow* row = m_stateList ? m_stateList->GetSelectedRow() : nullptr)
        row->onRowSelected.Call(row);
}

void AnimationEditorController::OnStateSelected(Controls::Base* control)
{
    // Clearing comes before the checks, so a null row or a lost controller leaves no tracks, while
    // m_selectedState keeps its old value.
    clearTracks();
    KRN::AnimationController* controller = animationController();
    if (!control || !controller)
        return;
    const KRN::Symbol state = KRN::Symbolize(control->GetName().c_str());
    const KRN::AnimationController::Pairs* listed = controller->stateAnimations(state.c_str());
    if (!listed)
        return;
    // A copy: building tracks may run code that rebuilds the controller's table.
    const KRN::AnimationController::Pairs pairs = *listed;
    const bool showEmpty = animationShowEmpty();
    const AnimationEditor::State mode = animationModeState();
    for (const KRN::AnimationController::NodeAnimationPair& pair : pairs) {
        if (!animationForAnyState(pair))
            continue;
        // This condition governs the track alone. A pair without keyframes that gets no track
        // still has its animator set up below in Edit and Play.
        if ((animationHasKeyframes(pair) || showEmpty) && m_trackList) {
            auto* track = new TrackController(m_trackList, pair, this);
            track->onKeyframeRightMouseUp.Add(this, &AnimationEditorController::onKeyframeRightMouseUp);
            if (track->track())
                track->track()->onRightMouseUp.Add(this, &AnimationEditorController::onTrackRightMouseUp);
            // From here m_tracks owns the track, until clearTracks or the destructor deletes it.
            m_tracks.push_back(track);
        }
        // In Live the state machine drives the animators, so they are not touched.
        if (mode == AnimationEditor::Live)
            continue;
        KRN::NodeAnimator* animator = pair.animator();
        if (!animator)
            continue;
        // Edit makes the animation current so that the time bar can pose it; Play starts it
        // running.
        if (mode == AnimationEditor::Edit)
            animator->setCurrentAnimation(pair.animation());
        else
            animator->playAnimation(pair.animation());
    }
    m_selectedState = state;
    // The selected node outlives clearTracks while m_selectedTrack does not, so the node's track
    // in the new state is looked up here and the selection carries over from state to state.
    if (Node* node = selectedNode())
        onSubnodeSelected(node);
    // Back to frame 0 without leaving Play or Live: only moving the bar by
    // hand switches to Edit.
    m_resettingTimeBar = true;
    setTimeBarValue(0.0f);
    // In Edit this sets the new animators to 0 s. In Play and Live the flag makes the handler
    // return before it changes the mode or the animators.
    OnTimeBarMoved(m_timeBar);
    m_resettingTimeBar = false;
    if (m_trackList)
        m_trackList->SizeToContents();
}

std::vector<KRN::NodeAnimator*> AnimationEditorController::allAnimators() const
{
    std::vector<KRN::NodeAnimator*> animators;
    KRN::AnimationController* controller = animationController();
    KRN::AnimationStateMachine* machine = stateMachine();
    if (!controller || !machine)
        return animators;
    // An animator can be listed under several states, so each is searched for in the result before
    // being added. The order is that of first appearance.
    for (KRN::Symbol state : machine->allStates())
        if (const KRN::AnimationController::Pairs* pairs = controller->stateAnimations(state.c_str()))
            for (const KRN::AnimationController::NodeAnimationPair& pair : *pairs)
                if (KRN::NodeAnimator* animator = pair.animator())
                    if (std::find(animators.begin(), animators.end(), animator) == animators.end())
                        animators.push_back(animator);
    return animators;
}

void AnimationEditorController::configureNodeAnimators()
{
    KRN::AnimationStateMachine* machine = stateMachine();
    if (!animationTarget() || !machine)
        return;
    switch (animationModeState()) {
    case AnimationEditor::Edit: {
        // The running state has to be read before changeState() below replaces it with the
        // editor's own state.
        if (m_selectedState.empty())
            m_selectedState = machine->currentStateName();
        // All animators of the rig are marked, not just those with a track in the selected state.
        for (KRN::NodeAnimator* animator : allAnimators())
            animator->setEdited(true);
        machine->setActive(false);
        machine->changeState(KRN::Symbolize("AnimationEditor"));
        Controls::Layout::TableRow* row = stateRow(m_selectedState);
        auto* listRow = dynamic_cast<Controls::ListBoxRow*>(row);
        // A row already selected is not selected again, since that would rebuild its tracks and
        // send the time bar back to frame 0.
        if (row && !(listRow && listRow->IsSelected()))
            selectStateRow(row);
        break;
    }
    case AnimationEditor::Play:
        for (KRN::NodeAnimator* animator : allAnimators())
            animator->setEdited(false);
        // Only animators with a track are started; the others merely stop being edited. The state
        // machine is left as it was, so after Edit it stays inactive.
        for (TrackController* track : m_tracks)
            if (KRN::NodeAnimator* animator = track->animator())
                animator->playAnimation(track->animation());
        break;
    case AnimationEditor::Live:
        for (KRN::NodeAnimator* animator : allAnimators())
            animator->setEdited(false);
        // The machine resumes from its default state and not from the one that ran before editing;
        // update() then moves the list selection to the running state.
        machine->setActive(true);
        machine->changeState(machine->defaultState());
        break;
    }
}

// ---- Per frame

void AnimationEditorController::update()
{
    if (m_target.isNull())
        return;
    // The handle is set but no longer leads to a node with both components.
    if (!animationTarget() || !animationController() || !stateMachine()) {
        // The rig went (the game removed it, a level unloaded): let go of it.
        forgetTarget();
        if (AnimationEditor* mode = animationMode())
            mode->forgetEditedRoot();
        return;
    }
    const AnimationEditor::State mode = animationModeState();
    if (mode == AnimationEditor::Live) {
        const KRN::Symbol current = stateMachine()->currentStateName();
        // Selecting a row rebuilds the tracks, so it happens only on a change of state. A running
        // state without a row, such as one hidden for having no keyframes, leaves the present
        // tracks in place.
        if (current != m_selectedState)
            if (Controls::Layout::TableRow* row = stateRow(current))
                selectStateRow(row);
    } else if (keyframeWindow() && m_popUps.keyframeWindowStale()) {
        clearInputBox();
    } else if (keyframeWindow() && m_selectedTrack) {
        // While the value window is open outside Live, the selected track's animator is told each
        // frame that its keyframe data may have changed.
        if (KRN::NodeAnimator* animator = m_selectedTrack->animator())
            animator->updateOnKeyframeChangedData();
    }
    // The bar counts in the fixed Animation::FRAMERATE, not in the frame rate set on an individual
    // animation.
    const float elapsed = float(frameAtTimeBar()) / Animation::FRAMERATE;
    for (TrackController* track : m_tracks) {
        track->update();
        // Physics tracks in Edit get the bar's time again each frame; other types receive it when
        // the bar moves.
        if (mode == AnimationEditor::Edit && track->animationType() == Animation::Physics)
            if (KRN::NodeAnimator* animator = track->animator())
                animator->setElapsedTime(elapsed);
    }
}

// ---- Time bar

void AnimationEditorController::OnTimeBarMoved(Controls::Base*)
{
    AnimationEditor* mode = animationMode();
    // A move of the bar by hand in Play or Live switches to Edit first, and the animators are then
    // set to the bar's time. A reset by OnStateSelected stops here instead.
    if (mode && mode->state() != AnimationEditor::Edit) {
        if (m_resettingTimeBar)
            return;
        mode->setState(AnimationEditor::Edit);
    }
    const float elapsed = float(frameAtTimeBar()) / Animation::FRAMERATE;
    for (TrackController* track : m_tracks)
        if (KRN::NodeAnimator* animator = track->animator())
            animator->setElapsedTime(elapsed);
}

int AnimationEditorController::frameAtTimeBar() const
{
    // The bar stores a fraction: frame 5 reads back as 4.9999...
    return m_timeBar ? int(std::floor(m_timeBar->GetValue() + 0.001f)) : 0;
}

void AnimationEditorController::setTimeBarValue(float frame)
{
    if (m_timeBar)
        m_timeBar->SetValue(frame, true);
}

// ---- Tracks

void AnimationEditorController::clearTracks()
{
    // The value window and the selection refer to markers of the tracks, so both are emptied
    // before the tracks are deleted. m_selectedNode is kept for OnStateSelected.
    clearInputBox();
    clearKeyframeSelection();
    for (TrackController* track : m_tracks)
        delete track;
    m_tracks.clear();
    m_selectedTrack = nullptr;
    // Counts each call, even one that found no tracks to delete.
    ++m_trackGeneration;
}

void AnimationEditorController::onTrackSelected(TrackController* track)
{
    if (track == m_selectedTrack)
        return;
    if (m_selectedTrack)
        m_selectedTrack->setHighlighted(false);
    if (track)
        track->setHighlighted(true);
    // Set before the GUI's selection changes, so a further call for the same track returns at the
    // first test.
    m_selectedTrack = track;
    Node* node = track ? track->node() : nullptr;
    m_selectedNode = node ? node->handle : KRN::PoolHandle();
    KRN::GUIManager* gui = the<KRN::GUIManager>();
    // The GUI's object selection is replaced by the track's node alone, or left empty when there
    // is no track or node.
    gui->objectSelection().clear();
    if (node)
        gui->objectSelection().addObject(node);
    gui->browseSelection();
}

void AnimationEditorController::onSubnodeSelected(Node* node)
{
    if (!node) {
        m_selectedNode = KRN::PoolHandle();
        m_selectedTrack = nullptr;
        return;
    }
    // A node can have several tracks; the one with the lowest animation type wins, so of types 2
    // and 1 the track of type 1 is chosen. A node without a track leaves the selection unchanged.
    TrackController* best = nullptr;
    for (TrackController* track : m_tracks)
        if (track->node() == node && (!best || track->animationType() < best->animationType()))
            best = track;
    if (best)
        onTrackSelected(best);
}

void AnimationEditorController::selectNeighbourTrack(bool down)
{
    // With no track selected the search for null ends at end() and nothing happens. The first and
    // last tracks do not wrap around.
    auto it = std::find(m_tracks.begin(), m_tracks.end(), m_selectedTrack);
    if (it == m_tracks.end())
        return;
    if (down && it + 1 != m_tracks.end())
        onTrackSelected(*(it + 1));
    else if (!down && it != m_tracks.begin())
        onTrackSelected(*(it - 1));
}

void AnimationEditorController::onMouseOverTrack(TrackController* track)
{
    // A null track removes the highlight.
    if (AnimationEditor* mode = animationMode())
        mode->setHighlightedNode(track ? track->node() : nullptr);
}

Animation::Type AnimationEditorController::selectedAnimationType() const
{
    return m_selectedTrack ? m_selectedTrack->animationType() : Animation::Any;
}

TrackController* AnimationEditorController::trackController(const Node* node, Animation::Type type) const
{
    for (TrackController* track : m_tracks)
        if (track->node() == node && track->animationType() == type)
            return track;
    return nullptr;
}

// ---- Keyframes under the time bar

Keyframe* AnimationEditorController::createKeyframe(TrackController* track, unsigned frame, bool write)
{
    Animation* animation = track ? track->animation() : nullptr;
    if (!animation)
        return nullptr;
    Keyframe* after = track->keyframeAfter(frame);
    // The new keyframe takes the index of the next later one and pushes it back. With keyframes at
    // frames 0, 10 and 20, frame 12 goes in at index 2 and the one at 20 moves to index 3; frame
    // 30 has none after it and is appended at index 3.
    const unsigned index = after ? after->index : animation->keyframeCount();
    animation->addKeyframeAt(index, frame);
    // The index test guards against an append that added nothing, where the index would still
    // equal the count.
    if (write && index < animation->keyframeCount())
        writeToKeyframe(track->pair(), &animation->keyframe(index));
    // The markers are reloaded from the changed animation and the new one is found by its index;
    // `after` is not used past this point.
    track->loadKeyframes();
    for (Keyframe* marker : track->keyframes())
        if (marker->index == index)
            return marker;
    return nullptr;
}

Keyframe* AnimationEditorController::getKeyframeAtTimebar(TrackController* track)
{
    if (!track)
        return nullptr;
    // A negative frame is raised to 0 first, as the conversion to unsigned would turn it into a
    // huge number.
    const unsigned frame = unsigned(std::max(0, frameAtTimeBar()));
    if (Keyframe* marker = track->keyframeAt(frame))
        return marker;
    // Asking for a keyframe can therefore change the animation: a missing one is inserted and the
    // current pose recorded into it.
    return createKeyframe(track, frame, true);
}

Keyframe* AnimationEditorController::getKeyframeAtSelectedTrackAtTimebar()
{
    return m_selectedTrack ? getKeyframeAtTimebar(m_selectedTrack) : nullptr;
}

void AnimationEditorController::fillupKeyframesAtTimebar()
{
    // Called for its side effect: tracks lacking a keyframe at the bar's frame get one with the
    // current pose, and existing keyframes are not rewritten.
    for (TrackController* track : m_tracks)
        getKeyframeAtTimebar(track);
}

Keyframe* AnimationEditorController::keyframeAtSelectedTrack()
{
    // Looks without creating, unlike getKeyframeAtSelectedTrackAtTimebar; null when the frame has
    // no keyframe.
    return m_selectedTrack ? m_selectedTrack->keyframeAt(unsigned(std::max(0, frameAtTimeBar()))) : nullptr;
}

// ---- Keyframe editing

void AnimationEditorController::deleteSelection()
{
    if (keyframeWindow())
        return;
    m_selection.removeKeyframes();
}

void AnimationEditorController::onKeyframeRightMouseUp(Controls::Base* control)
{
    auto* marker = dynamic_cast<Keyframe*>(control);
    // The marker's track supplies the animation type that the value window is built for.
    if (!marker || !marker->trackController)
        return;
    // A marker that is already selected keeps the whole selection, so a right click on one of
    // several leaves them all selected.
    if (!marker->selected)
        selectKeyframe(marker, false, true);
    clearInputBox();
    configureInputBox(marker->trackController->animationType(), marker);
}

// ---- Properties

void AnimationEditorController::registerProperties()
{
    // Finding one property of the set is taken as proof that all were registered, so a repeated
    // call adds nothing.
    if (the<KRN::PropertyManager>()->get("AnimationEditorController", "framerate"))
        return;
    using C = AnimationEditorController;
    KRN::PropertyRegistrar<C> p("AnimationEditorController", false);
    p.rw("allFramerates", &C::allFramerates, &C::setAllFramerates, 0.0f);
    p.rw("framerate", &C::framerate, &C::setFramerate, 0.0f);
    p.rw("allLoopAts", &C::allLoopAts, &C::setAllLoopAts, 0);
    p.rw("loopAt", &C::loopAt, &C::setLoopAt, 0);
    p.rw("maxTorqueFactor", &C::maxTorqueFactor, &C::setMaxTorqueFactor, 0.0f);
    p.rw("maxVelocityFactor", &C::maxVelocityFactor, &C::setMaxVelocityFactor, 0.0f);
}

namespace {

// The value shared by every item, or `differ` when two differ or there is none.
template <class T, class Items, class Read>
T animationSharedValue(const Items& items, T differ, Read read)
{
    // A flag marks the first value, because that value may itself equal `differ`. Readings of 24,
    // none and 24 give 24; 24 and 30 give `differ`.
    bool first = true;
    T shared = differ;
    for (const auto& item : items) {
        std::optional<T> value = read(item);
        // Items without a value, such as a track with no animation, are passed over and do not
        // count as different.
        if (!value)
            continue;
        if (first) {
            shared = *value;
            first = false;
        } else if (*value != shared) {
            return differ;
        }
    }
    return shared;
}

bool animationLoopFits(const Animation* animation, int loopAt)
{
    // With 5 keyframes -1 to 4 fit, with none only -1 does. The count is cast to int so that -1 is
    // compared as a signed number.
    return loopAt >= -1 && loopAt < int(animation->keyframeCount());
}

} // namespace

float AnimationEditorController::allFramerates() const
{
    return animationSharedValue<float>(m_tracks, -1.0f, [](TrackController* track) -> std::optional<float> {
        Animation* animation = track->animation();
        return animation ? std::optional<float>(animation->frameRate()) : std::nullopt;
    });
}

void AnimationEditorController::setAllFramerates(float rate)
{
    // Written as a negation so that NaN is refused along with 0 and negative rates.
    if (!(rate > 0.0f))
        return;
    for (TrackController* track : m_tracks)
        if (Animation* animation = track->animation())
            animation->setFrameRate(rate);
}

float AnimationEditorController::framerate() const
{
    // Without a selected track or its animation the rate reads 0, where allFramerates uses -1.
    Animation* animation = m_selectedTrack ? m_selectedTrack->animation() : nullptr;
    return animation ? animation->frameRate() : 0.0f;
}

void AnimationEditorController::setFramerate(float rate)
{
    Animation* animation = m_selectedTrack ? m_selectedTrack->animation() : nullptr;
    if (animation && rate > 0.0f)
        animation->setFrameRate(rate);
}

int AnimationEditorController::allLoopAts() const
{
    // The mark for differing values is -2 because -1 is itself a valid loop point.
    return animationSharedValue<int>(m_tracks, -2, [](TrackController* track) -> std::optional<int> {
        Animation* animation = track->animation();
        return animation ? std::optional<int>(animation->loopAt()) : std::nullopt;
    });
}

void AnimationEditorController::setAllLoopAts(int loopAt)
{
    // All tracks are checked before any is changed, so a refusal leaves every loop point as it
    // was. With tracks of 5 and 3 keyframes, loop point 3 is refused for both because the second
    // ends at index 2.
    for (TrackController* track : m_tracks)
        if (Animation* animation = track->animation(); animation && !animationLoopFits(animation, loopAt))
            return;
    for (TrackController* track : m_tracks)
        if (Animation* animation = track->animation())
            animation->setLoopAt(loopAt);
}

int AnimationEditorController::loopAt() const
{
    Animation* animation = m_selectedTrack ? m_selectedTrack->animation() : nullptr;
    return animation ? animation->loopAt() : 0;
}

void AnimationEditorController::setLoopAt(int loopAt)
{
    Animation* animation = m_selectedTrack ? m_selectedTrack->animation() : nullptr;
    if (animation && animationLoopFits(animation, loopAt))
        animation->setLoopAt(loopAt);
}

namespace {

Animation::Keyframe* animationRecordOf(Keyframe* marker)
{
    TrackController* track = marker->trackController;
    Animation* animation = track ? track->animation() : nullptr;
    // A marker only holds an index into its track's animation, so the index is checked against the
    // present count. The result points into the animation itself, which lets the setters below
    // write straight through it.
    return animation && marker->index < animation->keyframeCount() ? &animation->keyframe(marker->index) : nullptr;
}

} // namespace

float AnimationEditorController::maxTorqueFactor() const
{
    // Compares the selected keyframes even when they belong to different tracks; markers without a
    // record are skipped.
    return animationSharedValue<float>(selectedKeyframes(), -1.0f, [](Keyframe* marker) -> std::optional<float> {
        Animation::Keyframe* record = animationRecordOf(marker);
        return record ? std::optional<float>(record->maxTorqueFactor) : std::nullopt;
    });
}

void AnimationEditorController::setMaxTorqueFactor(float factor)
{
    // Writes the one factor into each selected keyframe that still has a record, across all tracks
    // in the selection.
    for (Keyframe* marker : selectedKeyframes())
        if (Animation::Keyframe* record = animationRecordOf(marker))
            record->maxTorqueFactor = factor;
}

float AnimationEditorController::maxVelocityFactor() const
{
    return animationSharedValue<float>(selectedKeyframes(), -1.0f, [](Keyframe* marker) -> std::optional<float> {
        Animation::Keyframe* record = animationRecordOf(marker);
        return record ? std::optional<float>(record->maxVelocityFactor) : std::nullopt;
    });
}

void AnimationEditorController::setMaxVelocityFactor(float factor)
{
    // Changes the keyframe records alone; the animators are not notified from here.
    for (Keyframe* marker : selectedKeyframes())
        if (Animation::Keyframe* record = animationRecordOf(marker))
            record->maxVelocityFactor = factor;
}

} // namespace Widgets::Controllers
