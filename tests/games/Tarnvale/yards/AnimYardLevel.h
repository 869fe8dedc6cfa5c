#pragma once

// The animation yard ("yard_animYard") in a 640 x 480 window with the
// editor's GUI and the window's input: its rig, whose "upper" bone carries
// the sprite "lower" hangs from and whose "slider" rides a prismatic joint,
// and the animation mode's panel.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "core/NodeManager.h"
#include "ui/korred/modes/animation/AnimationEditor.h"
#include "ui/korred/modes/animation/AnimationEditorController.h"
#include "ui/korred/modes/animation/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/Properties.h"

#include <functional>
#include <string>
#include <vector>

namespace KRN::Test {

// The panel's parts, by the names its cases use.
using Widgets::Controllers::AnimationEditorController;
using Widgets::Controllers::TrackController;
using Widgets::ControlsInternal::Keyframe;

constexpr int AnimYardWide = 640;
constexpr int AnimYardHigh = 480;

class AnimYardLevel : public EditorYardLevel {
protected:
    AnimYardLevel() : EditorYardLevel(AnimYardWide, AnimYardHigh) {}

    // The yard (or another level) with the editor on and its GUI built;
    // nothing selected yet.
    void openEditor(const char* level = "yard_animYard")
    {
        loadLevel(level);
        gui = startInput();
        gui->setActive(true);
        mode = the<AnimationEditor>();
        panel = mode->controller();
        // The flag is a stored option: a case before may have left it on.
        mode->setShowEmptyTracks(false);
        if (std::string(level) != "yard_animYard")
            return;
        rig = NodeManager::getNode(Symbolize("animRig"));
        upper = NodeManager::getNode(Symbolize("animRig.upper"));
        lower = NodeManager::getNode(Symbolize("animRig.upper.joint.lower"));
        slider = NodeManager::getNode(Symbolize("animRig.slider"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(slider, nullptr);
    }
    // The node selected, then the animation mode.
    void enterWith(Node* node)
    {
        gui->objectSelection().selectObject(node);
        gui->setEditorMode(Mode::Animation);
    }
    // By the window's events, from the editor off: Ctrl+E, the rig in the
    // upper middle of the window clear of the editor's windows (the view
    // viewWidth units wide, or as the camera has it for 0), a click on the
    // rig, Ctrl+5 for the animation mode and a click on its "idle" row.
    void walkToIdle(float viewWidth = 0.0f)
    {
        gui->setActive(false);
        key(Key::E, true);
        ASSERT_TRUE(gui->active());
        viewEditor(rig->worldPosition(), viewWidth);
        pixelsPerUnit = float(windowPixel(V2f(1.0f, 0.0f)).x - windowPixel(V2f(0.0f, 0.0f)).x);
        ASSERT_GT(pixelsPerUnit, 4.0f);
        viewEditor(rig->worldPosition() + V2f(-1.0f, -110.0f / pixelsPerUnit));
        if (Widgets::Controls::Base* inspector = the<WidgetManager>()->inspectorWindow())
            inspector->SetPos(10000, 0);

        click(windowPixel(rig->worldPosition()));
        ASSERT_EQ(gui->objectSelection().firstObject(), rig);
        controlDigit(5);
        ASSERT_EQ(gui->mode(), Mode::Animation);
        ASSERT_EQ(mode->editedRoot(), rig);
        frame();
        Widgets::Controls::Layout::TableRow* idle = stateRow("idle");
        ASSERT_NE(idle, nullptr);
        clickOn(idle);
        frame();
    }

    // Frames of the game's loop (the mode's panel among the editor's
    // update), nothing drawn.
    void logicFrames(int n) { FrameDriver::frames(n); }
    Widgets::Controllers::TrackController* trackOf(Node* node) const
    {
        for (Widgets::Controllers::TrackController* track : panel->tracks())
            if (track->node() == node)
                return track;
        return nullptr;
    }
    Widgets::Controls::Layout::TableRow* stateRow(const char* state) const
    {
        return panel->stateList()->GetTable()->FindRow(state);
    }
    static std::vector<int> framesOf(const Widgets::Controllers::TrackController* track)
    {
        std::vector<int> frames;
        for (const Animation::Keyframe& k : track->animation()->keyframes())
            frames.push_back(k.index);
        return frames;
    }
    // The editor of the row labelled name in a pop-up window.
    static Widgets::Controls::Property::Base* rowEditor(Widgets::Controls::Base* window, const std::string& name)
    {
        std::function<Widgets::Controls::Property::Base*(Widgets::Controls::Base*)> walk =
            [&](Widgets::Controls::Base* c) -> Widgets::Controls::Property::Base* {
            for (Widgets::Controls::Base* child : c->GetChildren()) {
                auto* label = dynamic_cast<Widgets::Controls::Label*>(child);
                if (label && label->GetText() == name)
                    for (Widgets::Controls::Base* sibling : c->GetChildren())
                        if (auto* editor = dynamic_cast<Widgets::Controls::Property::Base*>(sibling))
                            return editor;
                if (auto* found = walk(child))
                    return found;
            }
            return nullptr;
        };
        return window ? walk(window) : nullptr;
    }

    GUIManager* gui = nullptr;
    AnimationEditor* mode = nullptr;
    Widgets::Controllers::AnimationEditorController* panel = nullptr;
    Node* rig = nullptr;
    Node* upper = nullptr;
    Node* lower = nullptr;
    Node* slider = nullptr;
    // Window pixels a world unit spans, once walkToIdle has placed the view.
    float pixelsPerUnit = 0.0f;
};

} // namespace KRN::Test
