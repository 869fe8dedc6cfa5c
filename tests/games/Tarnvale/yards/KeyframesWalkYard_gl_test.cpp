// Keyframe editing on the animation yard's rig ("yard_animYard") driven by
// the window's events alone: copying and pasting keyframes and typing a
// value into the keyframe value window, checked by the red bone's pixels.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "input/InputManager.h"
#include "platform/RenderContext.h"
#include "ui/korred/AnimationEditor.h"
#include "ui/korred/AnimationEditorController.h"
#include "ui/korred/PropertyEditors.h"
#include "ui/korred/TrackController.h"
#include "ui/korred/widget-extensions/Controls/Track.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/InputHandler.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace KRN;
using namespace KRN::Test;
using Widgets::Controllers::AnimationEditorController;
using Widgets::Controllers::TrackController;
using Widgets::ControlsInternal::Keyframe;

namespace {

constexpr int WalkWidth = 640;
constexpr int WalkHeight = 480;

// Which window pixels are the red bone's, row by row from the top.
std::vector<bool> redMask()
{
    std::vector<unsigned char> rgba(size_t(WalkWidth * WalkHeight * 4));
    glReadPixels(0, 0, WalkWidth, WalkHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> mask(size_t(WalkWidth * WalkHeight), false);
    for (int y = 0; y < WalkHeight; ++y)
        for (int x = 0; x < WalkWidth; ++x) {
            const unsigned char* p = &rgba[size_t(y * WalkWidth + x) * 4];
            mask[size_t((WalkHeight - 1 - y) * WalkWidth + x)] = p[0] > 200 && p[1] < 60 && p[2] < 60;
        }
    return mask;
}

// A mask read with the rig's window pixel, so that the held rig's sway
// between two reads is no difference of pose.
struct Shot {
    std::vector<bool> mask;
    V2i rig;
    float pixelsPerUnit;
};

// Pixels red in one shot and not the other, matched relative to the rig.
int differing(const Shot& a, const Shot& b)
{
    const V2i d = b.rig - a.rig;
    int n = 0;
    // Within 2.5 units of the rig: the panel's own red marks stay out.
    const int reach = int(2.5f * a.pixelsPerUnit);
    for (int y = std::max(0, a.rig.y - reach); y < std::min(WalkHeight, a.rig.y + reach); ++y)
        for (int x = std::max(0, a.rig.x - reach); x < std::min(WalkWidth, a.rig.x + reach); ++x) {
            const int bx = x + d.x, by = y + d.y;
            const bool inB = bx >= 0 && by >= 0 && bx < WalkWidth && by < WalkHeight &&
                             b.mask[size_t(by * WalkWidth + bx)];
            n += a.mask[size_t(y * WalkWidth + x)] != inB;
        }
    return n;
}

// The red pixels near the rig: the bone's.
int countOf(const Shot& s)
{
    return differing(s, Shot{std::vector<bool>(s.mask.size(), false), s.rig, s.pixelsPerUnit});
}

class KeysWalkYard : public ToolkitYardLevel {
protected:
    KeysWalkYard() : ToolkitYardLevel(WalkWidth, WalkHeight) {}

    void TearDown() override
    {
        Widgets::HoveredControl = nullptr;
        ToolkitYardLevel::TearDown();
    }

    void send(const sf::Event& event)
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(event, WalkHeight);
        input->eventSource()->endOfEvents();
    }
    void click(int x, int y, sf::Mouse::Button button = sf::Mouse::Left)
    {
        send(mouseMoveEvent(x, y));
        send(mouseButtonEvent(button, x, y, true));
        send(mouseButtonEvent(button, x, y, false));
    }
    void clickAt(Widgets::Controls::Base* control, sf::Mouse::Button button = sf::Mouse::Left)
    {
        const Widgets::Rect r = canvasRect(control);
        click(r.x + r.w / 2, r.y + r.h / 2, button);
    }
    void clickFrame(TrackController* track, int frame)
    {
        const Widgets::Rect bar = canvasRect(track->track());
        click(bar.x + frame * AnimationEditorController::FRAME_WIDTH + 6, bar.y + bar.h / 2);
    }
    void keyWith(sf::Keyboard::Key key, bool control)
    {
        send(keyEvent(key, true, false, control, false));
        send(keyEvent(key, false, false, control, false));
    }
    void controlDigit(sf::Keyboard::Key key, char digit)
    {
        send(keyEvent(sf::Keyboard::LControl, true, false, true, false));
        send(keyEvent(key, true, false, true, false));
        sf::Event text;
        text.type = sf::Event::TextEntered;
        text.text.unicode = sf::Uint32(digit);
        send(text);
        send(keyEvent(key, false, false, true, false));
        send(keyEvent(sf::Keyboard::LControl, false, false, false, false));
    }
    V2i windowPixel(V2f world) const
    {
        const V2f s = manager->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), WalkHeight - int(std::lround(s.y)));
    }
    // Two drawn frames: the first may still blend in the pose before.
    void settle()
    {
        frame();
        frame();
    }
    Shot shot(Node* rig) const
    {
        const float perUnit = float(windowPixel(V2f(1.0f, 0.0f)).x - windowPixel(V2f(0.0f, 0.0f)).x);
        return Shot{redMask(), windowPixel(rig->worldPosition()), perUnit};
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
    InputManager* input = nullptr;
};

} // namespace

// Ctrl+E, the rig clicked, Ctrl+5; the red bone keyed at 2 and 5 in two
// poses; Shift+click on both markers, ctrl+C, a click on the track at 12,
// ctrl+V: keys at 12 and 15, and at 15 the bone's pixels are those of 5.
// A rotation typed into the value window of the marker at 15 moves them.
// (The frames stay left of the window's edge, where the track is shown.)
TEST_F(KeysWalkYard, CopiedKeysPoseTheBoneAgainAndATypedRotationMovesIt)
{
    loadLevel("yard_animYard");
    gui = the<GUIManager>();
    gui->init();
    input = the<InputManager>();
    input->init();
    AnimationEditor* mode = the<AnimationEditor>();
    AnimationEditorController* panel = mode->controller();
    ASSERT_NE(panel, nullptr);
    mode->setShowEmptyTracks(false);
    Node* rig = NodeManager::getNode(Symbolize("animRig"));
    Node* upper = NodeManager::getNode(Symbolize("animRig.upper"));
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(upper, nullptr);

    keyWith(sf::Keyboard::E, true);
    ASSERT_TRUE(gui->active());
    // The rig in the upper middle of the window, clear of the editor's windows.
    // Close enough that a pixel's worth of jitter is small beside the bone.
    CameraController& camera = gui->cameraController();
    camera.setViewWidth(16.0f);
    camera.setPosition(rig->worldPosition());
    const float pixelsPerUnit = float(windowPixel(V2f(1.0f, 0.0f)).x - windowPixel(V2f(0.0f, 0.0f)).x);
    ASSERT_GT(pixelsPerUnit, 30.0f);
    camera.setPosition(rig->worldPosition() + V2f(-1.0f, -110.0f / pixelsPerUnit));
    if (Widgets::Controls::Base* inspector = the<WidgetManager>()->inspectorWindow())
        inspector->SetPos(10000, 0);

    const V2i rigPixel = windowPixel(rig->worldPosition());
    click(rigPixel.x, rigPixel.y);
    ASSERT_EQ(gui->objectSelection().firstObject(), rig);
    controlDigit(sf::Keyboard::Num5, '5');
    ASSERT_EQ(mode->editedRoot(), rig);
    frame();
    Widgets::Controls::Layout::TableRow* idle = panel->stateList()->GetTable()->FindRow("idle");
    ASSERT_NE(idle, nullptr);
    clickAt(idle);
    frame();
    TrackController* track = nullptr;
    for (TrackController* each : panel->tracks())
        if (each->node() == upper)
            track = each;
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
        keyWith(sf::Keyboard::Add, false);
        ASSERT_NE(track->keyframeAt(pose.frame), nullptr) << "frame " << pose.frame;
    }
    clickFrame(track, 2);
    settle();
    const Shot at2 = shot(rig);
    ASSERT_GT(countOf(at2), 500) << "the red bone is in view";

    send(keyEvent(sf::Keyboard::LShift, true, false, false, true));
    clickAt(track->keyframeAt(2));
    clickAt(track->keyframeAt(5));
    send(keyEvent(sf::Keyboard::LShift, false, false, false, false));
    ASSERT_EQ(panel->selectedKeyframes(), (std::vector<Keyframe*>{track->keyframeAt(2), track->keyframeAt(5)}));
    ASSERT_EQ(panel->frameAtTimeBar(), 5);
    settle();
    const Shot at5 = shot(rig);
    ASSERT_GT(differing(at2, at5), countOf(at5) / 3) << "the two poses look apart";
    keyWith(sf::Keyboard::C, true);
    clickFrame(track, 12);
    ASSERT_EQ(panel->frameAtTimeBar(), 12);
    keyWith(sf::Keyboard::V, true);
    std::vector<int> frames;
    for (const Animation::Keyframe& k : track->animation()->keyframes())
        frames.push_back(k.index);
    EXPECT_EQ(frames, (std::vector<int>{0, 2, 5, 10, 12, 15}));
    ASSERT_NE(track->keyframeAt(15), nullptr);

    frame();
    clickAt(track->keyframeAt(15));
    ASSERT_EQ(panel->frameAtTimeBar(), 15);
    settle();
    const Shot at15 = shot(rig);
    EXPECT_LE(differing(at15, at5), countOf(at5) / 10)
        << "the pasted key poses the bone as at 5; " << countOf(at5) << " red pixels";

    clickAt(track->keyframeAt(15), sf::Mouse::Right);
    ASSERT_NE(panel->keyframeWindow, nullptr);
    Widgets::Controls::Property::Base* rotation = rowEditor(panel->keyframeWindow, "rotation");
    ASSERT_NE(rotation, nullptr);
    clickAt(rotation);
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
