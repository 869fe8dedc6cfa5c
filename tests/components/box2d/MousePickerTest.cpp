// The mouse picker: what a press picks, the joint that drags it, release,
// and a picked body that goes away first.
#include "components/box2d/CollisionFixture.h"

#include "components/box2d/MousePicker.h"
#include "components/logic/Prioritizer.h"
#include "core/Enum.h"
#include "core/NodeManager.h"
#include "graphics/RenderManager.h"
#include "platform/window/InputEvents.h"

#include <box2d/b2_mouse_joint.h>

#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {


// Loads one node with a picker and drives it through the global input events and component
// updates. Subclasses change the XML through the two virtual functions, not by building a picker
// of their own.
class MousePickerTest : public CollisionTest {
protected:
    // GoogleTest calls SetUp after construction, so the virtual calls below reach a subclass's
    // overrides. A failed assertion here also keeps the test body from running with a null picker.
    void SetUp() override
    {
        CollisionTest::SetUp();
        Node* hand = load(("<node name=\"hand\"><MousePicker " + pickerAttributes() + "/>" + pickerExtra() + "</node>").c_str());
        picker = hand->getComponent<MousePicker>();
        ASSERT_NE(picker, nullptr);
    }

    virtual std::string pickerAttributes() const { return ""; }
    virtual std::string pickerExtra() const { return ""; }

    // A 2 x 2 box about p.
    static Node* boxAt(const char* name, V2f p, const char* bodyType = "dynamic", const char* fixture = "")
    {
        // The fixture text goes into the tag unchanged, so it must be whole attributes, such as
        // sensor="true".
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) + "\"><Box2dBody bodyType=\"" + bodyType +
                                "\" allowSleep=\"false\"/><Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/><Box2dFixture " +
                                "collisionCategory=\"dynamic\" collisionMask=\"environment\" " + fixture + "/></node>";
        return load(xml.c_str());
    }

    // The cursor is set first because the pick happens there; the event's own 0, 0 plays no part.
    // One logic update then gives the pick its chance, without stepping the world.
    void press(V2f at)
    {
        picker->setCursor(at);
        InputEvents::OnMouseDown.emit(0, 0, Mouse::Left);
        ComponentManager::updateComponents(UpdateStage::TickLogic);
    }

    // Runs whole ticks in order: logic, then the physics step, then the post-physics stage.
    static void step(int n)
    {
        for (int i = 0; i < n; ++i) {
            ComponentManager::updateComponents(UpdateStage::TickLogic);
            Box2dManager::update(float(Korrin::TICK_DURATION));
            ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        }
    }

    MousePicker* picker = nullptr;
};

TEST_F(MousePickerTest, APressOnADynamicBodyDragsItToTheCursor)
{
    Node* crate = boxAt("crate", V2f(0.0f, 0.0f));
    press(V2f(0.5f, 0.5f));
    ASSERT_EQ(picker->pickedBody(), bodyOf(crate));
    EXPECT_FALSE(picker->pickPending());
    b2MouseJoint* joint = picker->mouseJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetBodyA(), Box2dManager::worldBody());
    EXPECT_EQ(joint->GetBodyB(), bodyOf(crate)->body());
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), 30.0f);
    float stiffness = 0.0f, damping = 0.0f;
    // Stiffness and damping depend on the bodies' masses, so the expected values are computed from
    // 50 Hz and a damping ratio of 0.7 instead of being written out.
    b2LinearStiffness(stiffness, damping, 50.0f, 0.7f, joint->GetBodyA(), joint->GetBodyB());
    EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(joint->GetDamping(), damping);
    EXPECT_FALSE(joint->GetCollideConnected());

    picker->setCursor(V2f(6.5f, 0.5f));
    // The target is in Box2D's scaled units and follows setCursor at once, before any tick.
    EXPECT_NEAR(joint->GetTarget().x, 6.5f * Box2dManager::PHYSICS_SCALE, 1e-5f);
    step(360);
    const b2Vec2 grabbed = joint->GetAnchorB();
    EXPECT_NEAR(grabbed.x * Box2dManager::INV_PHYSICS_SCALE, 6.5f, 0.05f) << "the grabbed point follows the cursor";
    EXPECT_NEAR(grabbed.y * Box2dManager::INV_PHYSICS_SCALE, 0.5f, 0.05f);
    // The box was grabbed 0.71 from its centre and may swing, so the centre is only known to end
    // within that distance of 6.5; hence the loose bound.
    EXPECT_GT(bodyOf(crate)->position().x, 5.0f);

    InputEvents::OnMouseUp.emit(0, 0, Mouse::Left);
    // Release destroys the joint right away, with no tick between, so the local joint pointer must
    // not be used from here on.
    EXPECT_EQ(picker->mouseJoint(), nullptr);
    EXPECT_EQ(picker->pickedBody(), nullptr);
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
    picker->setCursor(V2f(0.0f, 0.0f)); // moving without holding only moves the cursor
    EXPECT_EQ(picker->cursor(), V2f(0.0f, 0.0f));
}

TEST_F(MousePickerTest, StaticBodiesSensorsAndNearMissesAreNotPicked)
{
    boxAt("wall", V2f(-10.0f, 0.0f), "static");
    boxAt("mist", V2f(10.0f, 0.0f), "dynamic", "sensor=\"true\"");
    Node* behind = boxAt("behind", V2f(10.0f, 0.0f));
    boxAt("lone", V2f(0.0f, 10.0f));
    struct Case {
        const char* name;
        V2f at;
        Node* picked;
    };
    // The sensor and "behind" share one spot, so the search has to go on past the sensor. "lone"
    // reaches up to y = 11, and 11.3 misses it narrowly: a hit on an enlarged bounding box must
    // not count as a pick.
    for (const Case c : {Case{"static", V2f(-10.0f, 0.0f), nullptr}, Case{"behind a sensor", V2f(10.0f, 0.0f), behind},
                         Case{"just outside", V2f(0.0f, 11.3f), nullptr}}) {
        SCOPED_TRACE(c.name);
        press(c.at);
        EXPECT_EQ(picker->pickedBody(), c.picked ? bodyOf(c.picked) : nullptr);
        EXPECT_EQ(picker->pickPending(), c.picked == nullptr) << "a miss keeps trying";
        // Releasing also cancels a pick still pending, which would otherwise run on into the next
        // case.
        InputEvents::OnMouseUp.emit(0, 0, Mouse::Left);
        EXPECT_FALSE(picker->pickPending());
    }
}

TEST_F(MousePickerTest, AHeldBodyThatGoesAwayLeavesNothingToRelease)
{
    Node* crate = boxAt("crate", V2f(0.0f, 0.0f));
    press(V2f(0.0f, 0.0f));
    ASSERT_NE(picker->mouseJoint(), nullptr);
    // Box2D destroys a body's joints along with the body. The picker has to forget its pointer at
    // that moment, or the release below would destroy the joint a second time.
    NodeManager::destroy(crate, true);
    EXPECT_EQ(picker->mouseJoint(), nullptr) << "Box2D took the joint with the body";
    EXPECT_EQ(picker->pickedBody(), nullptr);
    InputEvents::OnMouseUp.emit(0, 0, Mouse::Left);
    step(2);
    EXPECT_EQ(Box2dManager::world()->GetJointCount(), 0);
}

class FilteredPickerTest : public MousePickerTest {
protected:
    static constexpr u64 Small = 8;
    void SetUp() override
    {
        // The tag must exist before the base SetUp, which loads the XML that refers to "small" by
        // name.
        Enum::getOrCreate("Tags", 77)->add("small", Small);
        MousePickerTest::SetUp();
    }
    std::string pickerAttributes() const override { return "name=\"grab\""; }
    // The filter leaves "third" out; of the rest, small ones come first.
    std::string pickerExtra() const override
    {
        return R"(<NodeFilter name="grab" nodes="third"/><Prioritizer name="grab" priorityTags="small"/>)";
    }
};

TEST_F(FilteredPickerTest, TheFilterAndPrioritizerOfItsNameDecide)
{
    Node* first = boxAt("first", V2f(0.0f, 0.0f));
    Node* second = boxAt("second", V2f(0.5f, 0.0f));
    boxAt("third", V2f(10.0f, 0.0f));
    // Both boxes cover x = 0.2: "first" spans -1 to 1 and "second" -0.5 to 1.5. Moving the tag
    // from one to the other shows that the priority decides, not the order in which they were
    // created or found.
    for (Node* small : {second, first}) {
        SCOPED_TRACE(small->name().c_str());
        first->removeTags(Small, false);
        second->removeTags(Small, false);
        small->addTags(Small, false);
        press(V2f(0.2f, 0.0f));
        EXPECT_EQ(picker->pickedBody(), bodyOf(small));
        InputEvents::OnMouseUp.emit(0, 0, Mouse::Left);
    }
    // Only "third" lies here, so the filter leaves no candidate at all.
    press(V2f(10.0f, 0.0f));
    EXPECT_EQ(picker->pickedBody(), nullptr) << "rejected by the filter";
}

} // namespace

// A mouse move arrives in window coordinates, and without a camera these cannot be turned into a
// world position. The cursor then keeps its last value instead of taking 10, 20 or falling back to
// zero.
TEST_F(MousePickerTest, WithoutACameraAMouseMoveLeavesTheCursor)
{
    RenderManager* render = Singleton<RenderManager>::instance();
    render->unloadCameras();
    ASSERT_EQ(render->firstActiveCam(), nullptr);
    picker->setCursor(V2f(3.0f, 4.0f));
    InputEvents::OnMouseMoved.emit(10, 20);
    EXPECT_EQ(picker->cursor(), V2f(3.0f, 4.0f));
}
