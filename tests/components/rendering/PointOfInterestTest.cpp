// The point of interest: the weight of its node on "camera1" from an
// intruder's distance to its trigger's centre, the other targets under full
// control, the effect's scale, and staying inert without camera or trigger.
// The trigger is found through the node services the Trigger installs.
#include "EffectsTest.h"

#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"
#include "components/rendering/PointOfInterest.h"
#include "core/NodeServices.h"

#include <cmath>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Each test loads a node carrying a square fixture, a Trigger and a PointOfInterest, then sends
// the trigger's enter and exit events by hand, so no physics step decides when an intruder is
// inside. Distances take effect only in the frame that follows a move. Results are read from the
// camera's record of the node. The trigger services are shared between tests, so the fixture
// copies them at the start and puts them back at the end.
class Interest : public EffectsTest {
protected:
    // The services are copied before the camera is checked: a failed assertion here skips the test
    // body but still runs TearDown, which then has a real copy to put back.
    void SetUp() override
    {
        EffectsTest::SetUp();
        installed = NodeServices::trigger();
        camera = loadCameras();
        ASSERT_NE(camera, nullptr);
    }

    // Restores the services before the base class tears down, whatever a test has set in them.
    void TearDown() override
    {
        NodeServices::trigger() = installed;
        EffectsTest::TearDown();
    }

    // A square trigger area of radius 10 about the origin.
    // The point of interest names the trigger "area"; the Trigger is named `triggerName`.
    PointOfInterest* interest(const char* attributes, const char* triggerName = "area")
    {
        // The attributes land inside the PointOfInterest tag, so a case can set any of them
        // without repeating the rest. The square's centre is the node's origin, so an intruder at
        // (d, 0) is exactly d away from the trigger's centre.
        const std::string xml =
            std::string(R"(<node name="poi"><Path points="-10 -10, 10 -10, 10 10, -10 10"/><Box2dFixture sensor="true"/>)"
                        R"(<Trigger name=")") +
            triggerName + R"("/><PointOfInterest trigger="area" )" + attributes + "/></node>";
        Node* n = load(xml.c_str());
        return n ? n->getComponent<PointOfInterest>() : nullptr;
    }

    // Gives -1 for a node without a record, which keeps "not tracked" apart from "tracked with
    // weight 0"; both occur in these tests.
    float weightOf(Node* n) const
    {
        const Camera2D::TrackedNode* record = camera->findTrackedNode(n);
        return record ? record->weight : -1.0f;
    }

    // The intruder at (d, 0), one frame.
    void at(Node* intruder, float d)
    {
        // The move comes first, since the weight is worked out from the intruder's position during
        // the frame.
        intruder->setPosition(V2f(d, 0.0f));
        frame(0.02, UpdateStage::FrameInterpolate);
    }

    // Set in SetUp. A test that unloads the cameras has to load them again and store the new
    // pointer here before it uses weightOf.
    Camera2D* camera = nullptr;
    NodeServices::TriggerAccess installed;
};

TEST_F(Interest, TheWeightRisesFromTheTriggersEdgeToFullInsideTheFullWeightCircle)
{
    struct Case {
        const char* attributes;
        float distance;
        float weight;
    };
    // Outside the radius the weight stays 0 instead of going negative. A fallOff of 2 squares the
    // ramp, 0.5 * 0.5 * 2 = 0.5. An initialScale of 0.5 halves the full weight to 1. With a
    // fullWeightFactor of 1 the full circle reaches the edge, so 9.9 already gives 2.
    const Case cases[] = {
        {"", 12.0f, 0.0f},
        {"", 10.0f, 0.0f},
        {"", 5.75f, 1.0f},
        {"", 1.5f, 2.0f},
        {"", 0.0f, 2.0f},
        {R"(fallOff="2")", 5.75f, 0.5f},
        {R"(initialScale="0.5")", 1.0f, 1.0f},
        {R"(fullWeightFactor="1")", 9.9f, 2.0f},
    };
    Node* bird = load(R"(<node name="bird"/>)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " at " + std::to_string(c.distance));
        PointOfInterest* poi = interest((std::string(R"(weight="2" zoomRange="3 1" )") + c.attributes).c_str());
        ASSERT_NE(poi, nullptr);
        EXPECT_FLOAT_EQ(poi->triggerRadius(), 10.0f);
        EXPECT_EQ(poi->getTriggerCenter(), V2f(0.0f, 0.0f));
        EXPECT_EQ(camera->findTrackedNode(poi->owner()), nullptr) << "tracked from the first entry";
        EXPECT_FALSE(poi->isInteresting());

        // The event's name is the trigger's name followed by "_onEnter". The first entry creates
        // the record with weight 0; the distance counts only from the next frame on.
        emitOn(poi->owner(), "area_onEnter", bird);
        const Camera2D::TrackedNode* record = camera->findTrackedNode(poi->owner());
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->weight, 0.0f);
        EXPECT_EQ(record->zoomRange, V2f(3.0f, 1.0f));
        EXPECT_FLOAT_EQ(record->lookAhead, 0.0f);
        EXPECT_TRUE(poi->isInteresting());
        bool readOnly = false;
        ASSERT_TRUE(poi->owner()->getPropertyValue("PointOfInterest", "isInteresting", &readOnly));
        EXPECT_TRUE(readOnly);

        at(bird, c.distance);
        EXPECT_NEAR(weightOf(poi->owner()), c.weight, 1e-4f);

        emitOn(poi->owner(), "area_onExit", bird);
        EXPECT_FALSE(poi->isInteresting());
        EXPECT_FLOAT_EQ(weightOf(poi->owner()), 0.0f) << "the record stays with weight 0";
        // After the exit the bird goes to the very centre, where it would give full weight if it
        // were still followed.
        at(bird, 0.0f);
        EXPECT_FLOAT_EQ(weightOf(poi->owner()), 0.0f);
        // The node goes at the end of each round, so the next one starts with a new node that has
        // no record yet.
        NodeManager::destroy(poi->owner(), true);
    }
}

// The circle has radius 3 and the square a half side of 4, so the square decides. Its radius is
// that half side, not the distance to a corner, which would be about 5.66.
TEST_F(Interest, TheLargestFixtureGivesTheRadiusAndItsPathNodeThePivot)
{
    struct Case {
        const char* bigChild; // position and path of the second, larger fixture's node
        V2f centre;
    };
    // The centre is the middle of the path carried into world space: 20 + 2 = 22 for the shifted
    // node, and 20 + 4 = 24 where the path itself runs from 0 to 8.
    const Case cases[] = {
        {R"(position="2 1"><Path points="-4 -4, 4 -4, 4 4, -4 4"/>)", V2f(22.0f, 1.0f)},
        {R"(position="0 0"><Path points="-4 -4, 4 -4, 4 4, -4 4"/>)", V2f(20.0f, 0.0f)},
        {R"(position="0 0"><Path points="0 0, 8 0, 8 8, 0 8"/>)", V2f(24.0f, 4.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bigChild);
        // The row's text closes the opening tag of "big" itself. The fixture whose path node does
        // not exist must not disturb the search, and neither the Trigger nor the PointOfInterest
        // is given a name to match.
        const std::string xml =
            std::string(R"(<node name="poi" position="20 0">)"
                        R"(<node name="small"><Path points="3 0, 0 3, -3 0, 0 -3"/></node>)"
                        R"(<node name="big" )") +
            c.bigChild +
            R"(</node><Box2dFixture pathNode="small" shapeType="circle"/><Box2dFixture pathNode="big"/>)"
            R"(<Box2dFixture pathNode="missing"/><Trigger/><PointOfInterest/></node>)";
        Node* n = load(xml.c_str());
        ASSERT_NE(n, nullptr);
        auto* poi = n->getComponent<PointOfInterest>();
        EXPECT_FLOAT_EQ(poi->triggerRadius(), 4.0f);
        EXPECT_EQ(poi->getTriggerCenter(), c.centre);
        NodeManager::destroy(n, true);
    }
}

// The scale starts at 1 and moves by frame time / scaleDuration: 0.5 / 2 = 0.25 down per frame,
// later 0.6 / 2 = 0.3 up. The last frame of each run shows that it stops at 0 and at 1.
TEST_F(Interest, MinimizeAndMaximizeRunTheScaleOverScaleDurationWithinZeroAndOne)
{
    PointOfInterest* poi = interest(R"(scaleDuration="2")");
    emitOn(poi->owner(), "minimize", nullptr);
    for (float expected : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}) {
        frame(0.5, UpdateStage::FrameInterpolate);
        EXPECT_NEAR(poi->scale(), expected, 1e-5f);
    }
    for (int i = 0; i < 4; ++i)
        frame(0.5, UpdateStage::FrameInterpolate, true);
    EXPECT_FLOAT_EQ(poi->scale(), 0.0f) << "game time";
    emitOn(poi->owner(), "maximize", nullptr);
    for (float expected : {0.3f, 0.6f, 0.9f, 1.0f, 1.0f}) {
        frame(0.6, UpdateStage::FrameInterpolate);
        EXPECT_NEAR(poi->scale(), expected, 1e-5f);
    }

    // The player's death shrinks the effect over 1.5 s, which stays.
    emitGlobal("playerDied", nullptr);
    // The new duration replaces the configured 2 s: 0.75 / 1.5 = 0.5 per frame. The maximize that
    // follows reaches 1 in one such frame; with 2 s it would get only to 0.875.
    EXPECT_FLOAT_EQ(poi->scaleDuration(), 1.5f);
    frame(0.75, UpdateStage::FrameInterpolate);
    EXPECT_NEAR(poi->scale(), 0.5f, 1e-5f);
    emitOn(poi->owner(), "maximize", nullptr);
    frame(0.75, UpdateStage::FrameInterpolate);
    EXPECT_NEAR(poi->scale(), 1.0f, 1e-5f);
}

// The other target keeps its weight times the part of the ramp still left: at 5.75 half is left,
// 0.8 * 0.5 = 0.4, and from 1.5 inwards nothing.
TEST_F(Interest, FullControlTurnsTheOtherTargetsDownAsTheIntruderNearsAndGivesTheirWeightsBack)
{
    Node* kite = load(R"(<node name="kite" position="50 50"/>)");
    // The 0.8 is the kite's weight, the value that the exit has to give back.
    camera->trackNode(kite, 0.0f, 0.8f, 0.0f, V2f(0.0f, 0.0f), 0.0f, false, V2f(10.0f, 50.0f), false);
    Node* bird = load(R"(<node name="bird"/>)");
    PointOfInterest* poi = interest(R"(fullControl="true")");
    emitOn(poi->owner(), "area_onEnter", bird);
    at(bird, 10.0f);
    EXPECT_NEAR(weightOf(kite), 0.8f, 1e-5f);
    at(bird, 5.75f);
    EXPECT_NEAR(weightOf(kite), 0.4f, 1e-5f);
    at(bird, 1.5f);
    EXPECT_NEAR(weightOf(kite), 0.0f, 1e-5f);
    EXPECT_NEAR(weightOf(poi->owner()), 1.0f, 1e-5f);
    emitOn(poi->owner(), "area_onExit", bird);
    EXPECT_NEAR(weightOf(kite), 0.8f, 1e-5f);

    // A target destroyed meanwhile is skipped.
    emitOn(poi->owner(), "area_onEnter", bird);
    // The kite goes while the intruder is inside, so both the next frame and the exit meet a
    // target that no longer exists.
    NodeManager::destroy(kite, true);
    at(bird, 1.0f);
    emitOn(poi->owner(), "area_onExit", bird);
    EXPECT_NEAR(weightOf(poi->owner()), 0.0f, 1e-5f);
}

// No exit event is sent here; destroying the node alone ends the interest. Unlike an exit, this
// leaves the last weight on the record. At distance 1 the bird is within the full circle, so that
// weight is 1.
TEST_F(Interest, AnIntruderDestroyedInsideEndsTheInterest)
{
    Node* bird = load(R"(<node name="bird" position="1 0"/>)");
    PointOfInterest* poi = interest("");
    emitOn(poi->owner(), "area_onEnter", bird);
    frame(0.02, UpdateStage::FrameInterpolate);
    ASSERT_NEAR(weightOf(poi->owner()), 1.0f, 1e-5f);
    NodeManager::destroy(bird, true);
    EXPECT_FALSE(poi->isInteresting());
    frame(0.02, UpdateStage::FrameInterpolate);
    EXPECT_NEAR(weightOf(poi->owner()), 1.0f, 1e-5f) << "left as it was";
}

// The Trigger sits on the same node and follows the switch in both directions.
TEST_F(Interest, SwitchingOffAfterTheLevelStartedSwitchesTheTriggerToo)
{
    PointOfInterest* poi = interest("");
    auto* trigger = poi->owner()->getComponent<Trigger>();
    write(poi, "active", "false");
    EXPECT_FALSE(trigger->active());
    write(poi, "active", "true");
    EXPECT_TRUE(trigger->active());
}

TEST_F(Interest, WithoutCamera1OrATriggerItStaysInert)
{
    Node* bird = load(R"(<node name="bird"/>)");
    struct Case {
        const char* what;
        bool camera;
        bool service;
        const char* trigger; // the Trigger's name
    };
    // Each row takes away one condition and keeps the other two.
    const Case cases[] = {
        {"no camera1", false, true, "area"},
        {"no trigger service", true, false, "area"},
        {"no trigger of that name", true, true, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second row finds no camera and loads it again, which also replaces the pointer kept
        // in the fixture.
        if (!c.camera)
            manager->unloadCameras();
        else if (!manager->getCamera("camera1"))
            camera = loadCameras();
        // Cleared before the node is loaded, so the point of interest never finds the service.
        if (!c.service)
            NodeServices::trigger().fixtures = nullptr;
        PointOfInterest* poi = interest("", c.trigger);
        ASSERT_NE(poi, nullptr);
        // The event is sent although the Trigger may have another name, so the absence of interest
        // is not owed to a missing event.
        emitOn(poi->owner(), "area_onEnter", bird);
        frame(0.02, UpdateStage::FrameInterpolate);
        EXPECT_FALSE(poi->isInteresting());
        if (Camera2D* cam = manager->getCamera("camera1")) {
            EXPECT_EQ(cam->findTrackedNode(poi->owner()), nullptr);
        }
        // Switching off must also work when there is no trigger to switch along with it.
        write(poi, "active", "false");
        NodeManager::destroy(poi->owner(), true);
        // Puts the service back for the next row, which needs it.
        NodeServices::trigger() = installed;
    }
}

} // namespace
