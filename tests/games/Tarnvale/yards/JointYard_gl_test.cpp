// The jointYard's case on its yard level ("yard_jointYard"), by the window's
// events: the editor on, a click on the hinged box, Ctrl+3 for the joint
// mode and its overlay, the upper limit dragged to a quarter turn, "Limits"
// clicked, the game let run, and Ctrl+Z twice. And the meadow's hinged sign,
// the same mode's demo, as the meadow has it.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "actions/UndoManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "ui/korred/modes/joint/JointEditor.h"
#include "ui/korred/modes/joint/JointEditorController.h"
#include "ui/korred/widget-extensions/Controls/CheckBoxWithLabel.h"
#include "widgets/Controls/CheckBox.h"

#include <cmath>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int JointWide = 256;
constexpr int JointHigh = 256;
constexpr float QuarterTurn = 1.5707963f;

// A point of the window, its rows from the bottom as the engine counts them.
struct JointScreen {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(size_t(JointWide) * JointHigh * 4);
    JointScreen() { glReadPixels(0, 0, JointWide, JointHigh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()); }
    bool magenta(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= JointWide || y >= JointHigh)
            return false;
        const unsigned char* p = &rgba[size_t(y * JointWide + x) * 4];
        return p[0] > 200 && p[1] < 80 && p[2] > 200;
    }
    // Magenta pixels at about r from c, left of c (where no line of the
    // hinge's runs while its arms point right).
    int ringLeftOf(V2i c, float r) const
    {
        int n = 0;
        for (int y = c.y - 6; y <= c.y + 6; ++y)
            for (int x = c.x - 6; x < c.x - 1; ++x) {
                const float d = std::hypot(float(x - c.x), float(y - c.y));
                n += std::fabs(d - r) <= 1.0f && magenta(x, y);
            }
        return n;
    }
};

class JointYard : public EditorYardLevel {
protected:
    JointYard() : EditorYardLevel(JointWide, JointHigh) {}

    static V2i pixelOf(V2f world)
    {
        const V2f s = Singleton<RenderManager>::instance()->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), int(std::lround(s.y)));
    }
    // Frames of the running game, the editor's update among their steps,
    // not drawn.
    static void editedFrames(int n) { FrameDriver::frames(n); }
};

} // namespace

TEST_F(JointYard, TheUpperLimitDraggedToAQuarterTurnAndSwitchedOnHoldsTheSwingingBox)
{
    loadYard("jointYard");
    GUIManager* gui = startInput();
    Node* box = NodeManager::getNode(Symbolize("jointPost.box"));
    ASSERT_NE(box, nullptr);
    auto* hinge = box->getComponent<Box2dRevoluteJoint>();
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(hinge->joint(), nullptr);
    JointEditor* ed = gui->jointEditor();
    ASSERT_NE(ed, nullptr);
    // The overlay in full magenta, the hinge's own joints unfaded.
    ed->jointColor = V4f(1.0f, 0.0f, 1.0f, 1.0f);
    ed->inactiveAlpha = 1.0f;

    key(Key::E, true);
    ASSERT_TRUE(gui->active());
    ASSERT_TRUE(the<Korrin>()->paused());
    // The Inspector and the notices out of the way; the toolbars and the
    // detail bar stay for the panel.
    if (Widgets::Controls::Base* inspector = the<WidgetManager>()->inspectorWindow())
        inspector->SetPos(10000, 0);
    // A tenth of a unit per pixel, the hinge in the middle of the window.
    Camera2D* director = manager->directorsCam();
    ASSERT_NE(director, nullptr);
    director->setTargetPosition(V2f(0.0f, 8.0f), true);
    director->setZoom(director->size().x / 25.6f, true);
    frame();

    click(windowPixel(V2f(-2.0f, 10.0f)));
    Node* selected = gui->objectSelection().firstObject();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected == box || selected == box->parent()) << selected->fullName().c_str();

    controlDigit(3);
    ASSERT_EQ(gui->mode(), Mode::Joint);
    ASSERT_EQ(gui->currentEditor(), ed);
    ASSERT_EQ(ed->joints(), std::vector<Box2dJoint*>{hinge});
    frame();
    frame();
    const V2f anchor = hinge->globalAnchorB();
    const JointScreen overlay;
    EXPECT_GE(overlay.ringLeftOf(pixelOf(anchor), 4.0f), 4) << "the anchors' circle";

    // The upper handle, 60 pixels from anchor A at θ + 0.5, to straight up.
    const V2f a = hinge->globalAnchorA();
    const V2i handle = pixelOf(a + 6.0f * V2f(std::cos(0.5f), std::sin(0.5f)));
    const V2i up = pixelOf(a + V2f(0.0f, 3.0f));
    moveTo(handle);
    button(handle, true);
    ASSERT_EQ(ed->selectedJoint(), hinge);
    ASSERT_EQ(ed->grabbedHandle(), JointEditor::UpperLimitHandle);
    moveTo(up);
    button(up, false);
    EXPECT_NEAR(hinge->upperLimit(), QuarterTurn, 1e-4f);
    auto* def = static_cast<Box2dRevoluteJoint::Def*>(hinge->def());
    EXPECT_NEAR(def->upperLimit, QuarterTurn, 1e-4f);
    EXPECT_FALSE(hinge->limitEnabled());

    frame();
    Widgets::Controls::CheckBox* limits = the<WidgetManager>()->jointPanel()->limits()->Checkbox();
    ASSERT_FALSE(limits->Hidden());
    const Widgets::Rect r = canvasRect(limits);
    ASSERT_GT(r.w, 0);
    click(rectCentre(r));
    EXPECT_TRUE(limits->IsChecked());
    EXPECT_TRUE(hinge->limitEnabled());
    EXPECT_TRUE(def->limitEnabled);

    // The box starts pointing left and swings down and on: held at a quarter turn.
    the<Korrin>()->setPaused(false);
    float highest = -10.0f;
    for (int f = 0; f < 150; ++f) {
        editedFrames(1);
        highest = std::max(highest, hinge->jointAngle());
    }
    EXPECT_GT(highest, 1.3f) << "it swung up to the limit";
    EXPECT_LT(highest, QuarterTurn + 0.08f) << "and no farther";

    the<Korrin>()->setPaused(true);
    key(Key::Z, true);
    EXPECT_FALSE(hinge->limitEnabled());
    EXPECT_FALSE(def->limitEnabled);
    EXPECT_NEAR(hinge->upperLimit(), QuarterTurn, 1e-3f);
    key(Key::Z, true);
    EXPECT_NEAR(hinge->upperLimit(), 0.5f, 1e-4f);
    EXPECT_NEAR(def->upperLimit, 0.5f, 1e-4f);
}

// In the meadow: a sign on a hinge under a static beam, its limits off,
// its upper limit a little above its rest.
TEST_F(JointYard, TheMeadowsSignHangsOnAHingeFromAStaticBeam)
{
    loadLevel("meadow");
    Node* beam = NodeManager::getNode(Symbolize("signBeam"));
    Node* sign = NodeManager::getNode(Symbolize("signBeam.sign"));
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(sign, nullptr);
    auto* beamBody = beam->getComponent<Box2dBody>();
    ASSERT_NE(beamBody, nullptr);
    EXPECT_EQ(beamBody->bodyType(), b2_staticBody);
    auto* hinge = sign->getComponent<Box2dRevoluteJoint>();
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(hinge->joint(), nullptr);
    EXPECT_EQ(hinge->joint()->GetBodyA(), beamBody->body());
    EXPECT_EQ(hinge->joint()->GetBodyB(), sign->getComponent<Box2dBody>()->body());
    EXPECT_FALSE(hinge->limitEnabled());
    EXPECT_LT(hinge->upperLimit(), QuarterTurn);
}
