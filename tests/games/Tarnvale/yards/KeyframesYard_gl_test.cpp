// Keyframe editing in the animation panel, on the animation yard's rig
// ("yard_animYard"): selecting, moving, deleting, copying and pasting
// keyframes, the keyframe value window and the track settings window.
#include "games/Tarnvale/yards/AnimYardLevel.h"

#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/NodeAnimator.h"
#include "core/PropertyManager.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/Slider.h"

#include <cmath>
#include <map>

using namespace KRN;
using namespace KRN::Test;

namespace {

class KeysYard : public AnimYardLevel {
protected:
    // The yard with the editor on and the rig in the animation mode, "idle"
    // shown.
    void openRig(const char* level = "yard_animYard")
    {
        openEditor(level);
        if (std::string(level) != "yard_animYard")
            return;
        enterWith(rig);
        ASSERT_EQ(panel->selectedState(), Symbolize("idle"));
    }
    void showState(const char* state)
    {
        Widgets::Controls::Layout::TableRow* row = stateRow(state);
        ASSERT_NE(row, nullptr) << state;
        row->onRowSelected.Call(row);
    }
    // Only "upper" (A: 0, 10, 20) and "lower" (B: 10, 30) keep keyframes in
    // "idle"; the tracks are rebuilt so the panel lists those two alone.
    void twoTracks()
    {
        std::map<Node*, std::vector<int>> keys{{upper, {0, 10, 20}}, {lower, {10, 30}}};
        for (TrackController* track : panel->tracks()) {
            std::vector<Animation::Keyframe>& list = track->animation()->keyframes();
            const Animation::Keyframe first = list.front();
            list.clear();
            for (int frame : keys[track->node()]) {
                list.push_back(first);
                list.back().index = frame;
            }
        }
        showState("idle");
        ASSERT_EQ(panel->tracks().size(), 2u);
        a = panel->tracks()[0];
        b = panel->tracks()[1];
        ASSERT_EQ(a->node(), upper);
        ASSERT_EQ(b->node(), lower);
    }
    // The selection as "A10", "B30" ..., in selection order; every listed
    // marker carries the flag and no other does.
    std::vector<std::string> picked()
    {
        std::vector<std::string> names;
        for (Keyframe* marker : panel->selectedKeyframes()) {
            const char* track = marker->trackController == a ? "A" : marker->trackController == b ? "B" : "?";
            names.push_back(track + std::to_string(marker->trackController->animation()->keyframe(marker->index).index));
        }
        size_t flagged = 0;
        for (TrackController* track : panel->tracks())
            for (Keyframe* marker : track->keyframes())
                flagged += marker->selected;
        EXPECT_EQ(flagged, names.size()) << "flags and list agree";
        return names;
    }
    // The label texts of a pop-up window's rows, top to bottom.
    static std::vector<std::string> rowNames(Widgets::Controls::Base* window)
    {
        std::vector<std::string> names;
        std::function<void(Widgets::Controls::Base*)> walk = [&](Widgets::Controls::Base* c) {
            for (Widgets::Controls::Base* child : c->GetChildren()) {
                // An editor's own text box is no row label.
                if (dynamic_cast<Widgets::Controls::Property::Base*>(child))
                    continue;
                if (auto* label = dynamic_cast<Widgets::Controls::Label*>(child))
                    names.push_back(label->GetText());
                walk(child);
            }
        };
        if (window)
            walk(window);
        return names;
    }
    static void typeInto(Widgets::Controls::Property::Base* editor, const char* text)
    {
        ASSERT_NE(editor, nullptr);
        editor->SetPropertyValue(text, true);
    }

    TrackController* a = nullptr;
    TrackController* b = nullptr;
};

} // namespace

// The time-bar selections at frame 10 with A keyed at 0, 10, 20 and B at
// 10, 30: upwards and downwards from the selected track, before and after
// the bar on one or all tracks, alt flipping instead of adding.
TEST_F(KeysYard, SelectionsFollowTheTimeBarAndTheSelectedTrack)
{
    openRig();
    twoTracks();
    using Pick = std::vector<std::string>;
    struct Case {
        const char* what;
        char track; // selected track, 'A' or 'B'
        Pick before;
        std::function<void(AnimationEditorController*)> act;
        Pick expected;
    };
    const Case cases[] = {
        {"at the bar downwards from A", 'A', {}, [](auto* p) { p->selectKeyframesAtTimebar(false, true); },
         {"A10", "B10"}},
        {"at the bar upwards from B", 'B', {}, [](auto* p) { p->selectKeyframesAtTimebar(false, false); },
         {"A10", "B10"}},
        {"at the bar upwards from A", 'A', {}, [](auto* p) { p->selectKeyframesAtTimebar(false, false); },
         {"A10"}},
        {"after the bar on A", 'A', {}, [](auto* p) { p->selectKeyframesAfterTimebar(false, false); },
         {"A10", "A20"}},
        {"after the bar on all", 'B', {}, [](auto* p) { p->selectKeyframesAfterTimebar(false, true); },
         {"A10", "A20", "B10", "B30"}},
        {"before the bar on all", 'A', {}, [](auto* p) { p->selectKeyframesBeforeTimebar(false, true); },
         {"A0", "A10", "B10"}},
        {"before the bar adds to a selection", 'B', {"A20"},
         [](auto* p) { p->selectKeyframesBeforeTimebar(false, false); }, {"A20", "B10"}},
        {"alt flips at the bar", 'A', {"A10"}, [](auto* p) { p->selectKeyframesAtTimebar(true, true); },
         {"B10"}},
        {"alt flips after the bar", 'A', {"A20", "B30"},
         [](auto* p) { p->selectKeyframesAfterTimebar(true, false); }, {"B30", "A10"}},
        {"select all: tracks in order, frames ascending", 'B', {"B30"},
         [](auto* p) { p->selectAllKeyframes(); }, {"A0", "A10", "A20", "B10", "B30"}},
    };
    for (const Case& c : cases) {
        panel->onTrackSelected(c.track == 'A' ? a : b);
        panel->clearKeyframeSelection();
        for (const std::string& name : c.before) {
            TrackController* track = name[0] == 'A' ? a : b;
            panel->selectKeyframe(track->keyframeAt(unsigned(std::stoi(name.substr(1)))), false, false);
        }
        panel->setTimeBarValue(10.0f);
        ASSERT_EQ(panel->frameAtTimeBar(), 10);
        c.act(panel);
        EXPECT_EQ(picked(), c.expected) << c.what;
    }
}

// Without a selected track the bar's selection takes every track downwards
// and the first alone upwards, and the one-track selections take nothing;
// a track without a marker on the bar's side adds nothing.
TEST_F(KeysYard, SelectionsWithoutASelectedTrackOrAMarkerPastTheBar)
{
    openRig();
    twoTracks();
    struct Case {
        const char* what;
        float bar;
        std::function<void(AnimationEditorController*)> act;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"at the bar downwards", 10.0f, [](auto* p) { p->selectKeyframesAtTimebar(false, true); }, {"A10", "B10"}},
        {"at the bar upwards", 10.0f, [](auto* p) { p->selectKeyframesAtTimebar(false, false); }, {"A10"}},
        {"after the bar on no track", 10.0f, [](auto* p) { p->selectKeyframesAfterTimebar(false, false); }, {}},
        {"before the bar on no track", 10.0f, [](auto* p) { p->selectKeyframesBeforeTimebar(false, false); }, {}},
        {"after every marker of A", 25.0f, [](auto* p) { p->selectKeyframesAfterTimebar(false, true); }, {"B30"}},
        {"before every marker of B", 5.0f, [](auto* p) { p->selectKeyframesBeforeTimebar(false, true); }, {"A0"}},
    };
    for (const Case& c : cases) {
        panel->onSubnodeSelected(nullptr);
        ASSERT_EQ(panel->selectedTrack(), nullptr);
        panel->clearKeyframeSelection();
        panel->setTimeBarValue(c.bar);
        ASSERT_EQ(panel->frameAtTimeBar(), int(c.bar));
        c.act(panel);
        EXPECT_EQ(picked(), c.expected) << c.what;
    }
}

// A drag moves every selected keyframe or none; the lists stay in frame
// order.
TEST_F(KeysYard, MovesTakeTheWholeSelectionOrNothing)
{
    openRig();
    twoTracks();
    panel->selectKeyframe(a->keyframeAt(10), false, true);
    panel->selectKeyframe(a->keyframeAt(20), false, false);
    struct Drag {
        int delta;
        std::vector<int> frames;
    };
    const Drag drags[] = {
        {-11, {0, 10, 20}}, // 10 would pass the unselected 0
        {5, {0, 15, 25}},
        {-15, {0, 15, 25}}, // onto 0
        {-14, {0, 1, 11}},
    };
    for (const Drag& d : drags) {
        panel->onSelectionMoved(d.delta);
        EXPECT_EQ(framesOf(a), d.frames) << "by " << d.delta;
    }
    panel->selectKeyframe(a->keyframeAt(0), false, false);
    panel->onSelectionMoved(-1);
    EXPECT_EQ(framesOf(a), (std::vector<int>{0, 1, 11})) << "not left of frame 0";
    panel->onSelectionMoved(4);
    EXPECT_EQ(framesOf(a), (std::vector<int>{4, 5, 15}));
    EXPECT_EQ(framesOf(b), (std::vector<int>{10, 30})) << "the other track stays";
}

// Deleting keyframes of two tracks in one go, in an order that would hit
// the wrong keyframe if the later indices were not lowered.
TEST_F(KeysYard, DeletingRemovesExactlyTheSelectedKeyframes)
{
    openRig();
    twoTracks();
    const float rotationAt20 = a->animation()->keyframe(2).rotation = 0.75f;
    panel->selectKeyframe(a->keyframeAt(0), false, true);
    panel->selectKeyframe(a->keyframeAt(10), false, false);
    panel->selectKeyframe(b->keyframeAt(30), false, false);
    panel->deleteSelection();
    EXPECT_EQ(framesOf(a), (std::vector<int>{20}));
    EXPECT_FLOAT_EQ(a->animation()->keyframe(0).rotation, rotationAt20) << "the record itself stayed";
    EXPECT_EQ(framesOf(b), (std::vector<int>{10}));
    EXPECT_TRUE(picked().empty()) << "the reload empties the selection";
    EXPECT_EQ(a->keyframes().size(), 1u);

    // BACKSPACE with the pointer on the panel deletes too.
    Widgets::HoveredControl = panel->trackList();
    panel->selectKeyframe(b->keyframeAt(10), false, true);
    EXPECT_TRUE(mode->onKeyPressed(Key::BACKSPACE, false, false, false));
    EXPECT_TRUE(framesOf(b).empty());
}

// Copy and paste: the earliest copied keyframe lands on the time bar, the
// spacing stays, nothing is overwritten; a single-track copy goes into the
// selected track of another node; a copy of two tracks returns into the
// same nodes' tracks of another state.
TEST_F(KeysYard, PastesLandOnTheTimeBarAndFindTheirTracks)
{
    openRig();
    TrackController* upperTrack = trackOf(upper);
    TrackController* lowerTrack = trackOf(lower);
    ASSERT_NE(upperTrack, nullptr);
    ASSERT_NE(lowerTrack, nullptr);
    panel->onTrackSelected(upperTrack);
    Keyframe* at14 = panel->createKeyframe(upperTrack, 14, false);
    ASSERT_NE(at14, nullptr);
    upperTrack->animation()->keyframe(at14->index).rotation = 1.25f;
    panel->selectKeyframe(upperTrack->keyframeAt(10), false, true);
    panel->selectKeyframe(upperTrack->keyframeAt(14), false, false);
    Widgets::HoveredControl = panel->trackList();
    EXPECT_TRUE(mode->onKeyPressed(Key::C, false, true, false));
    ASSERT_EQ(panel->clipboard().size(), 2u);
    EXPECT_FALSE(panel->clipboardFromSeveralTracks());

    panel->setTimeBarValue(30.0f);
    EXPECT_TRUE(mode->onKeyPressed(Key::V, false, true, false));
    EXPECT_EQ(framesOf(upperTrack), (std::vector<int>{0, 10, 14, 30, 34}));
    Animation::Keyframe copied = upperTrack->animation()->keyframe(2);
    Animation::Keyframe pasted = upperTrack->animation()->keyframe(4);
    copied.index = pasted.index = 0;
    EXPECT_EQ(pasted, copied) << "the whole record, frame aside";
    EXPECT_TRUE(panel->selectedKeyframes().empty());
    pasted.rotation = 0.0f;
    upperTrack->animation()->keyframe(4).rotation = 2.0f;
    panel->pasteSelection();
    EXPECT_EQ(framesOf(upperTrack), (std::vector<int>{0, 10, 14, 30, 34})) << "again: every frame is taken";
    EXPECT_FLOAT_EQ(upperTrack->animation()->keyframe(4).rotation, 2.0f) << "nothing overwritten";

    // One track's copy into the selected track of another node.
    panel->onTrackSelected(lowerTrack);
    panel->setTimeBarValue(40.0f);
    panel->pasteSelection();
    EXPECT_EQ(framesOf(lowerTrack), (std::vector<int>{0, 10, 40, 44}));
    EXPECT_FLOAT_EQ(lowerTrack->animation()->keyframe(3).rotation, 1.25f);

    // Two tracks of "idle" into "empty", listed once empty tracks show.
    const Animation* idleUpper = upperTrack->animation();
    panel->selectKeyframe(upperTrack->keyframeAt(10), false, true);
    panel->selectKeyframe(lowerTrack->keyframeAt(10), false, false);
    panel->copySelection();
    EXPECT_TRUE(panel->clipboardFromSeveralTracks());
    EXPECT_TRUE(mode->onKeyPressed(Key::T, false, true, false));
    showState("empty");
    ASSERT_EQ(panel->selectedState(), Symbolize("empty"));
    TrackController* emptyUpper = trackOf(upper);
    TrackController* emptyLower = trackOf(lower);
    ASSERT_NE(emptyUpper, nullptr);
    ASSERT_NE(emptyLower, nullptr);
    EXPECT_NE(emptyUpper->animation(), idleUpper) << "another state's animation";
    panel->onTrackSelected(emptyUpper);
    panel->setTimeBarValue(5.0f);
    panel->pasteSelection();
    for (TrackController* track : panel->tracks()) {
        const bool copiedNode = track->node() == upper || track->node() == lower;
        EXPECT_EQ(framesOf(track), copiedNode ? std::vector<int>{5} : std::vector<int>{})
            << track->row()->GetText(0) << ": only the copied nodes' tracks, not the selected track twice";
    }
}

// A copied keyframe whose node went before the paste is skipped, even when
// a new node took the freed node's place in the pool.
TEST_F(KeysYard, APasteSkipsKeyframesOfGoneNodes)
{
    openRig();
    TrackController* upperTrack = trackOf(upper);
    panel->selectKeyframe(upperTrack->keyframeAt(10), false, true);
    panel->selectKeyframe(trackOf(lower)->keyframeAt(10), false, false);
    panel->copySelection();
    ASSERT_EQ(panel->clipboard().size(), 2u);
    ASSERT_TRUE(panel->clipboardFromSeveralTracks());

    const PoolHandle gone = lower->handle;
    Node* const slot = lower;
    NodeManager::destroy(lower, false);
    lower = nullptr;
    logicFrames(2);
    Node* fresh = NodeManager::create("keysNewcomer", FixedSymbolize("level"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Node::get(gone), nullptr);
    if (fresh == slot) {
        EXPECT_NE(fresh->handle, gone) << "the slot is reused under a new handle";
    }

    upperTrack = trackOf(upper);
    ASSERT_NE(upperTrack, nullptr);
    panel->onTrackSelected(upperTrack);
    panel->setTimeBarValue(50.0f);
    panel->pasteSelection();
    EXPECT_EQ(framesOf(upperTrack), (std::vector<int>{0, 10, 50}));
    for (TrackController* track : panel->tracks()) {
        if (track != upperTrack) {
            EXPECT_EQ(track->keyframeAt(50), nullptr) << track->row()->GetText(0);
        }
    }
}

// The value window: a right-click selects the marker alone and opens its
// entries by the track's type; another right-click replaces it; while it is
// open BACKSPACE deletes nothing and the mode ignores keys; its edits go
// straight into the keyframe.
TEST_F(KeysYard, TheValueWindowEditsTheRightClickedKeyframe)
{
    openRig();
    TrackController* upperTrack = trackOf(upper);
    panel->onTrackSelected(upperTrack);
    panel->selectKeyframe(upperTrack->keyframeAt(0), false, true);
    Keyframe* at10 = upperTrack->keyframeAt(10);
    upperTrack->OnKeyframeRightMouseUp(at10);
    EXPECT_EQ(panel->selectedKeyframes(), (std::vector<Keyframe*>{at10})) << "selected alone";
    Widgets::Controls::PopUpWindow* first = panel->keyframeWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 230);
    EXPECT_EQ(rowNames(first), (std::vector<std::string>{"position", "rotation", "scale", "shear"}));
    EXPECT_FALSE(panel->trackPanelIsFocused());

    typeInto(rowEditor(first, "rotation"), "0.9");
    EXPECT_FLOAT_EQ(upperTrack->animation()->keyframe(1).rotation, 0.9f);

    Widgets::HoveredControl = panel->trackList();
    const AnimationEditor::State state = mode->state();
    EXPECT_TRUE(mode->onKeyPressed(Key::BACKSPACE, false, false, false));
    EXPECT_EQ(framesOf(upperTrack), (std::vector<int>{0, 10})) << "BACKSPACE deletes nothing";
    EXPECT_TRUE(mode->onKeyPressed(Key::SPACE, false, false, false));
    EXPECT_EQ(mode->state(), state) << "the mode ignores keys";
    panel->deleteSelection();
    EXPECT_EQ(framesOf(upperTrack), (std::vector<int>{0, 10}));
    Widgets::HoveredControl = nullptr;

    // A physics marker: the panel's factors, written to all selected.
    TrackController* physics = trackOf(rig);
    ASSERT_NE(physics, nullptr);
    ASSERT_EQ(physics->animationType(), Animation::Physics);
    panel->selectKeyframe(physics->keyframeAt(0), false, true);
    panel->selectKeyframe(physics->keyframeAt(10), false, false);
    physics->OnKeyframeRightMouseUp(physics->keyframeAt(10));
    EXPECT_NE(panel->keyframeWindow(), first) << "replaced";
    EXPECT_EQ(panel->selectedKeyframes().size(), 2u) << "a selected marker keeps the selection";
    EXPECT_EQ(rowNames(panel->keyframeWindow()), (std::vector<std::string>{"maxTorqueFactor", "maxVelocityFactor"}));
    typeInto(rowEditor(panel->keyframeWindow(), "maxTorqueFactor"), "3");
    EXPECT_FLOAT_EQ(physics->animation()->keyframe(0).maxTorqueFactor, 3.0f);
    EXPECT_FLOAT_EQ(physics->animation()->keyframe(1).maxTorqueFactor, 3.0f);
    EXPECT_FLOAT_EQ(panel->maxTorqueFactor(), 3.0f);
    physics->animation()->keyframe(0).maxVelocityFactor = 2.0f;
    EXPECT_FLOAT_EQ(panel->maxVelocityFactor(), -1.0f) << "they differ";
    panel->clearKeyframeSelection();
    EXPECT_FLOAT_EQ(panel->maxTorqueFactor(), -1.0f) << "none selected";

    // A track click closes it.
    physics->OnTrackClicked(physics->track());
    EXPECT_EQ(panel->keyframeWindow(), nullptr);
    EXPECT_TRUE(panel->trackPanelIsFocused());
}

// The value window's rows point into the animation's keyframe list: any
// change of that list closes the window, whether through the panel (a
// scene drag keys a new frame) or behind its back.
TEST_F(KeysYard, TheValueWindowClosesWhenItsKeyframeListChanges)
{
    openRig();
    TrackController* upperTrack = trackOf(upper);
    panel->onTrackSelected(upperTrack);
    upperTrack->OnKeyframeRightMouseUp(upperTrack->keyframeAt(10));
    ASSERT_NE(panel->keyframeWindow(), nullptr);
    Widgets::Controls::Property::Base* rotation = rowEditor(panel->keyframeWindow(), "rotation");
    ASSERT_NE(rotation, nullptr);
    panel->setTimeBarValue(5.0f);
    ASSERT_NE(panel->getKeyframeAtSelectedTrackAtTimebar(), nullptr) << "what a drag in the scene does";
    EXPECT_EQ(panel->keyframeWindow(), nullptr);
    logicFrames(2);

    upperTrack->OnKeyframeRightMouseUp(upperTrack->keyframeAt(10));
    ASSERT_NE(panel->keyframeWindow(), nullptr);
    upperTrack->animation()->addKeyframeAt(3, 12);
    upperTrack->animation()->keyframes().shrink_to_fit();
    logicFrames(1);
    EXPECT_EQ(panel->keyframeWindow(), nullptr) << "the list moved under the window";
    logicFrames(2);
}

// The settings: the panel's properties read -1 / -2 where the tracks
// differ, write every track or the selected one, and refuse rates of 0 or
// below and loop points past the keyframes; the windows list their rows.
TEST_F(KeysYard, SettingsReadDifferencesAndRefuseImpossibleValues)
{
    openRig();
    twoTracks();
    // Four keyframes on A, three on B.
    panel->createKeyframe(a, 25, false);
    panel->createKeyframe(b, 40, false);
    PropertyManager* properties = the<PropertyManager>();
    auto read = [&](const char* name) {
        std::string text;
        properties->get("AnimationEditorController", name)->getString(panel, text);
        return text;
    };
    auto write = [&](const char* name, const char* text) {
        properties->get("AnimationEditorController", name)->setString(panel, text);
    };
    a->animation()->setLoopAt(2);
    b->animation()->setLoopAt(1);
    EXPECT_EQ(panel->allLoopAts(), -2);
    write("allLoopAts", "2");
    EXPECT_EQ(a->animation()->loopAt(), 2);
    EXPECT_EQ(b->animation()->loopAt(), 2);
    EXPECT_EQ(read("allLoopAts"), "2");

    a->animation()->setFrameRate(30.0f);
    b->animation()->setFrameRate(24.0f);
    EXPECT_FLOAT_EQ(panel->allFramerates(), -1.0f);
    write("allFramerates", "12");
    EXPECT_FLOAT_EQ(a->animation()->frameRate(), 12.0f);
    EXPECT_FLOAT_EQ(b->animation()->frameRate(), 12.0f);

    panel->onTrackSelected(b);
    struct Refused {
        const char* property;
        const char* text;
    };
    const Refused refused[] = {
        {"framerate", "0"},      {"framerate", "-1"},     {"allFramerates", "0"}, {"allFramerates", "-1"},
        {"loopAt", "3"},         {"loopAt", "7"},         {"loopAt", "-2"},       {"allLoopAts", "-2"},
        {"allLoopAts", "3"}, // past B's three keyframes
    };
    for (const Refused& r : refused) {
        write(r.property, r.text);
        EXPECT_FLOAT_EQ(a->animation()->frameRate(), 12.0f) << r.property << " " << r.text;
        EXPECT_FLOAT_EQ(b->animation()->frameRate(), 12.0f) << r.property << " " << r.text;
        EXPECT_EQ(a->animation()->loopAt(), 2) << r.property << " " << r.text;
        EXPECT_EQ(b->animation()->loopAt(), 2) << r.property << " " << r.text;
    }
    write("loopAt", "-1");
    write("framerate", "60");
    EXPECT_EQ(b->animation()->loopAt(), -1);
    EXPECT_FLOAT_EQ(b->animation()->frameRate(), 60.0f);
    EXPECT_EQ(a->animation()->loopAt(), 2) << "the selected track only";
    EXPECT_EQ(panel->allLoopAts(), -2);

    // The windows: all tracks from the state row; the selected track's
    // settings from any track, acting on the selected one.
    panel->onStateRowRightMouseUp(stateRow("idle"));
    Widgets::Controls::PopUpWindow* all = panel->trackConfigWindow();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Width(), 180);
    EXPECT_EQ(rowNames(all), (std::vector<std::string>{"allLoopAts", "allFramerates"}));
    EXPECT_FALSE(panel->trackPanelIsFocused());
    typeInto(rowEditor(all, "allFramerates"), "20");
    EXPECT_FLOAT_EQ(a->animation()->frameRate(), 20.0f);
    EXPECT_FLOAT_EQ(b->animation()->frameRate(), 20.0f);

    panel->onTrackRightMouseUp(a->track());
    ASSERT_NE(panel->trackConfigWindow(), nullptr);
    EXPECT_NE(panel->trackConfigWindow(), all) << "one window at a time";
    EXPECT_EQ(rowNames(panel->trackConfigWindow()), (std::vector<std::string>{"loopAt", "framerate"}));
    typeInto(rowEditor(panel->trackConfigWindow(), "framerate"), "15");
    EXPECT_FLOAT_EQ(b->animation()->frameRate(), 15.0f) << "the selected track, not the right-clicked one";
    EXPECT_FLOAT_EQ(a->animation()->frameRate(), 20.0f);

    panel->onTrackSelected(nullptr);
    panel->onTrackRightMouseUp(a->track());
    EXPECT_EQ(panel->trackConfigWindow(), nullptr) << "no single-track window without a selected track";
    logicFrames(1);
}

// In the meadow: the player hoopoe's front wing keyed at 10 and 14 of
// "fly", both copied and pasted at 30; a keyframe's rotation typed in its
// value window; every track's frame rate set from the state row.
TEST_F(KeysYard, TheMeadowsHoopoeWingIsCopiedAndRetimed)
{
    openRig("meadow");
    Node* bird = NodeManager::getNode(Symbolize("thePlayer"));
    Node* wing = NodeManager::getNode(Symbolize("thePlayer.wingFront"));
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(wing, nullptr);
    gui->objectSelection().selectObject(bird);
    gui->setEditorMode(Mode::Animation);
    showState("fly");
    TrackController* track = nullptr;
    for (TrackController* each : panel->tracks())
        if (each->node() == wing && each->animationType() == Animation::Transformation)
            track = each;
    ASSERT_NE(track, nullptr);
    panel->onTrackSelected(track);
    for (float frame : {10.0f, 14.0f}) {
        panel->setTimeBarValue(frame);
        panel->getKeyframeAtSelectedTrackAtTimebar();
    }
    panel->selectKeyframe(track->keyframeAt(10), false, true);
    panel->selectKeyframe(track->keyframeAt(14), false, false);
    panel->copySelection();
    panel->setTimeBarValue(30.0f);
    panel->pasteSelection();
    EXPECT_EQ(framesOf(track), (std::vector<int>{1, 10, 13, 14, 30, 34}));

    track->OnKeyframeRightMouseUp(track->keyframeAt(30));
    typeInto(rowEditor(panel->keyframeWindow(), "rotation"), "0.5");
    EXPECT_FLOAT_EQ(track->animation()->keyframe(4).rotation, 0.5f);

    panel->onStateRowRightMouseUp(stateRow("fly"));
    typeInto(rowEditor(panel->trackConfigWindow(), "allFramerates"), "24");
    for (TrackController* each : panel->tracks())
        EXPECT_FLOAT_EQ(each->animation()->frameRate(), 24.0f) << each->row()->GetText(0);
}
