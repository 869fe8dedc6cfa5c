// The camera tracker: its record on the camera, the writes that reach it,
// weight fades in game time, and records that go with their camera.
#include "RenderingTest.h"

#include "common/NoticeRecorder.h"
#include "components/rendering/CameraTracker.h"

using namespace KRN;
using KRN::Test::CameraRenderingTest;

namespace {

// Loads camera trackers against "camera1" and checks the record that the camera keeps for the
// tracked node. Loading a tracker makes the record or joins the node's existing one; later writes,
// by setter, property text or def, are stored in the tracker and passed on to the record if there
// is one. The camera owns the record and moves its weight during updateTrackedNodes, while the
// tracker's stored weight stays as written. The tests therefore compare both sides and step the
// camera by hand.
class Tracking : public CameraRenderingTest {
protected:
    CameraTracker* tracker(const char* xml)
    {
        auto* t = loadRenderer<CameraTracker>(xml);
        EXPECT_NE(t, nullptr);
        return t;
    }

    static void write(Component* component, const char* property, const char* text)
    {
        // Looked up by name and written as text, so these tests also cover the property's parsing.
        // A wrong name ends only this helper, and the test goes on after the failure.
        PropertyBase* p = component->getProperty(property);
        ASSERT_NE(p, nullptr) << property;
        p->setString(component, text);
    }

    KRN::Test::NoticeRecorder notices;
};

TEST_F(Tracking, TheDefaultsTrackTheNodeOnCamera1)
{
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker/></node>)");
    EXPECT_FLOAT_EQ(t->weight(), 1.0f);
    EXPECT_FLOAT_EQ(t->lookAheadFactor(), 0.1f);
    EXPECT_EQ(t->zoomRange(), V2f(4.2f, 2.2f));
    EXPECT_FLOAT_EQ(t->forceSafeFrame(), -1.0f);
    EXPECT_STREQ(t->camera().c_str(), "camera1");

    Camera2D::TrackedNode* record = camera->findTrackedNode(t->owner());
    ASSERT_NE(record, nullptr);
    // The tracker and the camera's lookup by node lead to one and the same object, not to copies.
    EXPECT_EQ(t->record(), record);
    EXPECT_FLOAT_EQ(record->weight, 1.0f);
    EXPECT_FLOAT_EQ(record->targetWeight, 1.0f);
    EXPECT_FLOAT_EQ(record->lookAhead, 0.1f);
    EXPECT_EQ(record->zoomRange, V2f(4.2f, 2.2f));
    // The zoom starts at the first value of the range, the one used at rest.
    EXPECT_FLOAT_EQ(record->zoom, 4.2f);
    EXPECT_EQ(record->speedRange, V2f(10.0f, 50.0f));
    EXPECT_FLOAT_EQ(record->forceSafeFrame, -1.0f);
    EXPECT_FALSE(record->smoothed);
    EXPECT_FALSE(record->flag);
}

TEST_F(Tracking, AMissingCameraIsReportedAndLaterWritesDoNothing)
{
    // Taken before loading, because the notice is raised while the tracker loads.
    const size_t before = notices.mark();
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker camera="nowhere"/></node>)");
    ASSERT_EQ(notices.mark(), before + 1);
    const KRN::Test::NoticeRecorder::Notice& note = notices.notices().back();
    EXPECT_EQ(note.level, WarnLevel::Warning);
    EXPECT_EQ(note.node(), t->owner());
    EXPECT_NE(note.text.find("CameraTracker: camera nowhere not found."), std::string::npos) << note.text;

    EXPECT_EQ(t->record(), nullptr);
    write(t, "weight", "0.5");
    write(t, "fadeOutWeight", "2");
    write(t, "zoomRange", "3 1");
    EXPECT_FLOAT_EQ(t->weight(), 0.5f) << "stored all the same";
    // The tracker does not fall back to "camera1": no record is made there, neither on loading nor
    // by the writes.
    EXPECT_TRUE(camera->trackedNodes().empty());
    EXPECT_EQ(notices.mark(), before + 1) << "reported once";
}

TEST_F(Tracking, FadesRunInGameTimeAndTheStoredWeightStays)
{
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker/></node>)");
    Camera2D::TrackedNode* record = t->record();
    ASSERT_NE(record, nullptr);

    // The value is the fade's length in seconds: from 1 to 0 in 2 seconds, so 0.25 for each step
    // of half a second.
    write(t, "fadeOutWeight", "2");
    for (int step = 1; step <= 4; ++step) {
        camera->updateTrackedNodes(0.5f);
        EXPECT_NEAR(record->weight, 1.0f - 0.25f * float(step), 1e-6f) << step;
        EXPECT_FLOAT_EQ(t->weight(), 1.0f);
    }
    // A step past the end of the fade leaves the weight at 0 and does not take it below.
    camera->updateTrackedNodes(0.5f);
    EXPECT_FLOAT_EQ(record->weight, 0.0f);

    // The fade in climbs back to the stored weight, which the fade out left at 1: 0.5 after half
    // of its one second.
    write(t, "fadeInWeight", "1");
    camera->updateTrackedNodes(0.5f);
    EXPECT_NEAR(record->weight, 0.5f, 1e-6f);
    camera->updateTrackedNodes(0.5f);
    EXPECT_FLOAT_EQ(record->weight, 1.0f);
    EXPECT_FLOAT_EQ(t->weight(), 1.0f);
}

TEST_F(Tracking, AWeightWrittenDuringAFadeAppliesAtOnce)
{
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker/></node>)");
    Camera2D::TrackedNode* record = t->record();
    t->fadeoutWeight(2.0f);
    camera->updateTrackedNodes(0.5f);
    ASSERT_NEAR(record->weight, 0.75f, 1e-6f);

    write(t, "weight", "0.5");
    EXPECT_FLOAT_EQ(record->weight, 0.5f);
    // The target is moved together with the weight. If it stayed at 0, the next step would go on
    // fading.
    EXPECT_FLOAT_EQ(record->targetWeight, 0.5f);
    camera->updateTrackedNodes(0.5f);
    EXPECT_FLOAT_EQ(record->weight, 0.5f) << "the fade has ended";
    EXPECT_FLOAT_EQ(t->weight(), 0.5f);
}

TEST_F(Tracking, WritesReachTheSameRecordByTheNextFrame)
{
    configure("camTracking", "zoomInterpolation", "1");
    CameraTracker* t = tracker(R"(<node name="bird" position="5 -3"><CameraTracker/></node>)");
    Camera2D::TrackedNode* record = t->record();
    write(t, "zoomRange", "3 1");
    write(t, "lookAheadFactor", "0.4");
    write(t, "forceSafeFrame", "0.8");
    // Holding the pointer across writes works because they change the record in place.
    EXPECT_EQ(t->record(), record) << "not made anew";
    EXPECT_EQ(record->zoomRange, V2f(3.0f, 1.0f));
    EXPECT_FLOAT_EQ(record->lookAhead, 0.4f);
    EXPECT_FLOAT_EQ(record->forceSafeFrame, 0.8f);

    // The camera's next tracking step: at rest, the first zoom value.
    camera->updateTrackedNodes(0.02f);
    camera->finalTracking();
    // At rest the speed is below the record's range of 10 to 50, so the zoom is the first value of
    // the new range 3 to 1.
    EXPECT_FLOAT_EQ(camera->targetZoom(), 3.0f);
    // The only tracked node does not move, so nothing is added for looking ahead and the target is
    // the node's own position.
    EXPECT_EQ(camera->targetPosition(), V2f(5.0f, -3.0f));
}

TEST_F(Tracking, TwoTrackersOfOneNodeShareTheCamerasRecord)
{
    Node* bird = load(R"(<node name="bird"><CameraTracker name="a"/><CameraTracker name="b" weight="0.3"/></node>)");
    auto* a = bird->getComponent<CameraTracker>(Symbolize("a"));
    auto* b = bird->getComponent<CameraTracker>(Symbolize("b"));
    // Records belong to nodes, not to trackers: the second tracker finds the first one's record
    // and writes its values over it.
    ASSERT_EQ(camera->trackedNodes().size(), 1u);
    EXPECT_EQ(a->record(), b->record());
    EXPECT_FLOAT_EQ(a->record()->weight, 0.3f) << "the later tracker's values";
    a->setWeight(0.9f);
    // The last write wins, whichever of the two trackers it comes through.
    EXPECT_FLOAT_EQ(b->record()->weight, 0.9f);
}

TEST_F(Tracking, TheDefWritesThroughToTheRecord)
{
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker/></node>)");
    CameraTracker::Def def;
    def.weight = 0.25f;
    def.lookAheadFactor = 0.5f;
    def.zoomRange = V2f(2.0f, 1.5f);
    def.forceSafeFrame = 0.6f;
    def.camera = FixedSymbolize("camera2");
    // Applied to a tracker that already has its record, so the values must arrive there without a
    // reload.
    t->fromDef(&def, false);
    Camera2D::TrackedNode* record = camera->findTrackedNode(t->owner());
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->weight, 0.25f);
    EXPECT_FLOAT_EQ(record->lookAhead, 0.5f);
    EXPECT_EQ(record->zoomRange, V2f(2.0f, 1.5f));
    EXPECT_FLOAT_EQ(record->forceSafeFrame, 0.6f);
    // The new camera's name waits for the next SceneLoaded.
    EXPECT_STREQ(t->camera().c_str(), "camera2");
    // Only the stored name has changed; the tracker still works on the camera it found when it was
    // loaded.
    EXPECT_EQ(t->trackingCamera(), camera);

    std::unique_ptr<Component::Def> saved(t->createDef());
    auto* back = static_cast<CameraTracker::Def*>(saved.get());
    EXPECT_FLOAT_EQ(back->weight, 0.25f);
    // A save writes the new name, although the old camera is still the one being tracked.
    EXPECT_STREQ(back->camera.c_str(), "camera2");
}

TEST_F(Tracking, ReloadedCamerasAndDestroyedNodesLeaveNoDanglingRecord)
{
    CameraTracker* t = tracker(R"(<node name="bird"><CameraTracker/></node>)");
    ASSERT_NE(t->record(), nullptr);

    // The level load builds the cameras anew: the old record went with the old camera.
    manager->unloadCameras();
    // The fixture's pointer went with the old cameras and has to be replaced before it is used
    // again.
    camera = loadCameras();
    ASSERT_NE(camera, nullptr);
    // The tracker reports no record, not a pointer into the old camera. It has not been loaded
    // again, so the new camera has none for it.
    EXPECT_EQ(t->record(), nullptr);
    write(t, "weight", "0.5");
    write(t, "zoomRange", "3 1");
    write(t, "fadeOutWeight", "1");
    write(t, "fadeInWeight", "1");
    // Neither the plain writes nor the fades bring a record into being; they only reach one that
    // exists.
    EXPECT_TRUE(camera->trackedNodes().empty());

    // A record of a destroyed node is dropped by the camera; a tracker of
    // a new node in the same slot does not reach it.
    CameraTracker* gone = tracker(R"(<node name="gone"><CameraTracker/></node>)");
    ASSERT_NE(gone->record(), nullptr);
    NodeManager::destroy(gone->owner(), false);
    // The record is dropped in the camera's own step, which finds that its node is gone.
    camera->updateTrackedNodes(0.1f);
    EXPECT_TRUE(camera->trackedNodes().empty());
}

} // namespace
