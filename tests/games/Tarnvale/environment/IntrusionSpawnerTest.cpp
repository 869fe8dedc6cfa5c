// The intrusion spawner's entry, exit and follower effects, driven through
// the enter and leave events of its trigger, with Spawners of templates.
#include "EnvironmentFixture.h"

#include "Tarnvale/environment/IntrusionSpawner.h"
#include "components/flow/Spawner.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

namespace KorrinGames::Test {

namespace {

// Each test loads a pond, emits the events of its trigger by hand instead of letting bodies
// overlap it, then runs updates and looks at the nodes that the Spawners made. Followers appear
// during the enter event itself, while entry and exit effects wait for the next frame(). endFrame
// takes the seconds that let a follower's particles run out.
class IntrusionSpawnerTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        TiXmlDocument document;
        // Each template's name is also its node name, which made() relies on to find the copies.
        // bareFx has no components, so a follower made from it has no particles to wait for.
        document.Parse(R"(<root>
            <node templateName="enterFx" name="enterFx"/>
            <node templateName="leaveFx" name="leaveFx"/>
            <node templateName="bubbleFx" name="bubbleFx"><ParticleSystem emissionRate="40" lifetime="1" lifetimeRange="0.5"/></node>
            <node templateName="gpuBubbleFx" name="gpuBubbleFx"><GpuParticleSystem/></node>
            <node templateName="bareFx" name="bareFx"/>
        </root>)");
        // The document is local to SetUp, so the templates have to be taken over by the manager
        // here; nothing can refer back to the XML later.
        the<KRN::TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(), KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        EnvironmentTest::TearDown();
        // The templates are registered in a shared manager, not in the fixture, so they are
        // cleared here and the next SetUp starts from none.
        the<KRN::TemplateManager>()->clear();
    }

    // A pond with an unnamed trigger, spawners "enter", "stay" and "leave"
    // (the follower of the given template) and an IntrusionSpawner of the
    // given attributes.
    static IntrusionSpawner* pond(const std::string& attributes, const char* follower = "bubbleFx",
                                  const char* trigger = "<Trigger/>")
    {
        // The attributes are pasted into the tag as they are, so they must be well-formed
        // name="value" pairs. With the default trigger neither it nor the IntrusionSpawner has a
        // name, and the two match; a caller that names only one of them breaks the link.
        KRN::Node* node = load(std::string(R"(<node name="pond" layer="foreground"><Path points="-10 -10, 10 -10, 10 0, -10 0"/>)") +
                               trigger + R"(<Spawner name="enter" templateName="enterFx"/>
            <Spawner name="stay" templateName=")" + follower + R"("/>
            <Spawner name="leave" templateName="leaveFx"/>
            <IntrusionSpawner )" + attributes + "/></node>");
        return node->getComponent<IntrusionSpawner>();
    }
    // The live nodes made from a template (named after it), in pool order.
    static std::vector<KRN::Node*> made(const char* templateName)
    {
        // The nodes are collected into a vector of their own before any is returned, so a caller
        // may destroy them while looping over the result without disturbing the walk through the
        // pool.
        std::vector<KRN::Node*> out;
        const KRN::ObjectPool<KRN::Node>& pool = KRN::NodeManager::nodes();
        for (uint32_t k = 0; k < pool.count(); ++k) {
            KRN::Node* node = KRN::NodeManager::getNode(pool[pool.usedIds()[k]].handle);
            // Repeated names get a numbered suffix ("bubbleFx_001").
            const std::string name = node ? node->name().c_str() : "";
            // rfind from position 0 is a starts-with test. The underscore belongs to the prefix,
            // so "enterFx_001" counts for "enterFx" but a longer name such as "enterFxBig" would
            // not.
            if (name == templateName || name.rfind(std::string(templateName) + "_", 0) == 0)
                out.push_back(node);
        }
        return out;
    }
    static size_t spawned(const char* templateName) { return made(templateName).size(); }
    // A body at a position moving at a velocity (no gravity).
    static KRN::Node* swimmer(const char* name, KRN::V2f position, KRN::V2f velocity)
    {
        // std::to_string writes six decimals, so -4 becomes "-4.000000"; whole and half units, as
        // used here, survive the trip through text exactly.
        KRN::Node* node = load(std::string("<node name=\"") + name + "\" position=\"" + std::to_string(position.x) + " " +
                               std::to_string(position.y) + R"("><Box2dBody gravityScale="0"/></node>)");
        // The velocity is given to the body after loading, so the swimmer must have one; a node
        // without a body has to be loaded directly, as the ghost further down is.
        bodyOf(node)->setVelocity(velocity);
        return node;
    }
    // Takes the owner's Trigger by type, not by name, so the event is emitted even when the
    // IntrusionSpawner listens to a trigger of another name. The owner must have a Trigger.
    static void enter(IntrusionSpawner* s, KRN::Node* node)
    {
        s->owner()->getComponent<KRN::Trigger>()->enterSignal()->emit(node);
    }
    static void leave(IntrusionSpawner* s, KRN::Node* node)
    {
        s->owner()->getComponent<KRN::Trigger>()->leaveSignal()->emit(node);
    }
    static void frame() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameDraw); }
    // The follower of an intruder, or null.
    static KRN::Node* followerOf(const IntrusionSpawner* s, const KRN::Node* intruder)
    {
        // Followers are keyed by the intruder's handle and hold the follower's handle, not a
        // pointer. The result is null both for an intruder that isn't tracked and for a follower
        // node that is already gone. The intruder itself must still be alive, since its handle is
        // read.
        const auto entry = s->followers().find(intruder->handle);
        return entry == s->followers().end() ? nullptr : KRN::NodeManager::getNode(entry->second.node);
    }
    static KRN::ParticleSystem* particlesOf(KRN::Node* node)
    {
        return node ? node->getComponent<KRN::ParticleSystem>() : nullptr;
    }
    static size_t notificationsContaining(const std::string& text)
    {
        size_t n = 0;
        // Adds up the counts instead of the entries: one stored notification with a count of 3
        // gives 3.
        for (const KRN::GUIManager::Notification& note : notifications())
            n += (note.text.find(text) != std::string::npos) ? note.count : 0;
        return n;
    }
};

} // namespace

TEST_F(IntrusionSpawnerTest, OnlyTheLastEntryOrExitBeforeAnUpdateSpawns)
{
    // No thresholds are set, so the resting swimmers below still cause effects.
    IntrusionSpawner* s = pond(R"(enterSpawnerName="enter" leaveSpawnerName="leave")");
    KRN::Node* a = swimmer("a", KRN::V2f(-4.0f, -1.0f), KRN::V2f(0.0f));
    KRN::Node* b = swimmer("b", KRN::V2f(6.0f, -2.0f), KRN::V2f(0.0f));
    enter(s, a);
    enter(s, b);
    b->setPosition(KRN::V2f(50.0f, 50.0f)); // where it was when the event came counts
    EXPECT_EQ(spawned("enterFx"), 0u) << "not before the update";
    EXPECT_TRUE(s->spawnPending());
    frame();
    ASSERT_EQ(spawned("enterFx"), 1u);
    // The splash sits at b's place at the time of the event, (6, -2), which shows two things: b's
    // entry replaced a's, and the position was stored then, not read in the update.
    KRN::Node* splash = made("enterFx").back();
    EXPECT_EQ(splash->position(), KRN::V2f(6.0f, -2.0f));
    EXPECT_EQ(splash->layer(), s->owner()->layer());
    EXPECT_FALSE(s->spawnPending());
    // An entry, then an exit: the exit's effect.
    enter(s, a);
    // The exit takes the place of the waiting entry, so enterFx stays at the 1 from the first half
    // instead of rising to 2.
    leave(s, b);
    frame();
    EXPECT_EQ(spawned("enterFx"), 1u);
    EXPECT_EQ(spawned("leaveFx"), 1u);
    frame();
    EXPECT_EQ(spawned("leaveFx"), 1u) << "nothing pending any more";
}

TEST_F(IntrusionSpawnerTest, EffectsNeedMoreThanAPositiveThreshold)
{
    struct Case {
        float threshold;
        float speed;
        bool effect;
    };
    // A threshold of 0 or below lets even a resting intruder through. A positive one must be
    // exceeded: at threshold 10, speed 10 gives nothing and 20 gives an effect.
    for (const Case c : {Case{0.0f, 0.0f, true}, Case{-1.0f, 0.0f, true}, Case{10.0f, 5.0f, false},
                         Case{10.0f, 10.0f, false}, Case{10.0f, 20.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.threshold) + " " + std::to_string(c.speed));
        IntrusionSpawner* s = pond(R"(enterSpawnerName="enter" leaveSpawnerName="leave" velocityThresholdEnter=")" +
                                   std::to_string(c.threshold) + "\" velocityThresholdLeave=\"" +
                                   std::to_string(c.threshold) + "\"");
        // The motion is along negative y, so a speed of 20 comes from the velocity (0, -20): the
        // length is compared, not a signed component.
        KRN::Node* fish = swimmer("fish", KRN::V2f(0.0f, -1.0f), KRN::V2f(0.0f, -c.speed));
        enter(s, fish);
        // This update has to come between entry and exit; without it the exit would replace the
        // waiting entry and enterFx would stay at 0.
        frame();
        EXPECT_EQ(spawned("enterFx"), c.effect ? 1u : 0u);
        leave(s, fish);
        frame();
        EXPECT_EQ(spawned("leaveFx"), c.effect ? 1u : 0u);
        for (const char* name : {"enterFx", "leaveFx"})
            for (KRN::Node* node : made(name))
                KRN::NodeManager::destroy(node, false); // each case counts its own
        KRN::NodeManager::destroy(fish, false);
        KRN::NodeManager::destroy(s->owner(), false);
    }
}

TEST_F(IntrusionSpawnerTest, TheFollowersRateScalesWithTheIntrudersSpeed)
{
    struct Case {
        const char* attributes;
        float speed;
        float rate;
    };
    // With the default bounds the rate rises linearly from 0 at speed 5 to the full 40 at speed
    // 100: 52.5 gives (52.5 - 5) / (100 - 5) = 0.5, so 20. Speeds outside are clamped. Equal
    // bounds leave no range to divide by and give the full rate, even at speed 1, below both.
    const Case cases[] = {
        {"", 52.5f, 20.0f},  {"", 5.0f, 0.0f},   {"", 2.0f, 0.0f},
        {"", 100.0f, 40.0f}, {"", 300.0f, 40.0f}, {R"(minVelocity="30" maxVelocity="30")", 1.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + std::to_string(c.speed));
        IntrusionSpawner* s = pond(std::string(R"(staySpawnerName="stay" )") + c.attributes);
        KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(c.speed, 0.0f));
        enter(s, fish);
        ASSERT_EQ(spawned("bubbleFx"), 1u) << "at once";
        KRN::Node* follower = followerOf(s, fish);
        ASSERT_NE(follower, nullptr);
        KRN::ParticleSystem* bubbles = particlesOf(follower);
        ASSERT_NE(bubbles, nullptr);
        EXPECT_NEAR(bubbles->emissionRate(), c.rate, 1e-4f);
        // Every update again, from the saved rate: no compounding.
        frame();
        // If each update scaled the current rate instead of the saved one, speed 52.5 would halve
        // it every time: 20, 10, 5.
        frame();
        EXPECT_NEAR(bubbles->emissionRate(), c.rate, 1e-4f);
        EXPECT_EQ(bubbles->savedEmissionRate(), 40.0f);
        EXPECT_FLOAT_EQ(s->intruderSpeed(), c.speed);
        KRN::NodeManager::destroy(fish, false);
        // The follower is a node of its own and does not go with the fish or the pond at once;
        // left alive, it would make the next case count two.
        KRN::NodeManager::destroy(follower, false);
        KRN::NodeManager::destroy(s->owner(), false);
    }
}

TEST_F(IntrusionSpawnerTest, TheFollowerTracksItsIntruderAndLivesOutItsParticlesAfterItLeaves)
{
    IntrusionSpawner* s = pond(R"(staySpawnerName="stay" leaveSpawnerName="leave")");
    KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(60.0f, 0.0f));
    KRN::Node* slow = swimmer("slow", KRN::V2f(-3.0f, -4.0f), KRN::V2f(10.0f, 0.0f));
    enter(s, fish);
    KRN::Node* bubbles = followerOf(s, fish);
    ASSERT_NE(bubbles, nullptr);
    // Its slot is freed once its particles are done: watch it through its handle.
    const KRN::PoolHandle bubblesHandle = bubbles->handle;
    enter(s, slow);
    enter(s, fish); // a second entry keeps the first follower
    EXPECT_EQ(s->followers().size(), 2u);
    fish->setPosition(KRN::V2f(7.0f, -5.0f));
    frame();
    EXPECT_EQ(bubbles->position(), KRN::V2f(7.0f, -5.0f));
    // Both swimmers are inside, at 60 and 10, and the reported speed is the larger, not the sum or
    // the latest entry's.
    EXPECT_FLOAT_EQ(s->intruderSpeed(), 60.0f) << "the fastest";
    leave(s, fish);
    // Emission stops within the leave event, before any update, while the exit effect still waits
    // for the next frame().
    EXPECT_FALSE(particlesOf(bubbles)->enabled());
    EXPECT_EQ(s->followers().size(), 1u);
    frame();
    EXPECT_EQ(spawned("leaveFx"), 1u);
    // The longest a particle can live is 1 + 0.5 = 1.5 seconds. After 1.4 the follower must still
    // exist; the further 0.2 makes 1.6 and it must be gone.
    endFrame(1.4);
    EXPECT_NE(KRN::NodeManager::getNode(bubblesHandle), nullptr) << "lifetime 1 + range 0.5";
    endFrame(0.2);
    EXPECT_EQ(KRN::NodeManager::getNode(bubblesHandle), nullptr);
}

TEST_F(IntrusionSpawnerTest, AnIntruderDestroyedInsideStopsItsFollowerWithoutAnExitEffect)
{
    IntrusionSpawner* s = pond(R"(staySpawnerName="stay" leaveSpawnerName="leave")");
    KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(60.0f, 0.0f));
    enter(s, fish);
    ASSERT_NE(followerOf(s, fish), nullptr);
    // The handle is kept because the follower's entry disappears from the map in the update below,
    // after which followerOf can't find it.
    const KRN::PoolHandle follower = followerOf(s, fish)->handle;
    KRN::NodeManager::destroy(fish, false);
    // No leave event is emitted for the fish; the update itself has to notice that the handle no
    // longer leads to a node.
    frame();
    EXPECT_TRUE(s->followers().empty());
    EXPECT_FALSE(particlesOf(KRN::NodeManager::getNode(follower))->enabled());
    EXPECT_FLOAT_EQ(s->intruderSpeed(), 0.0f);
    // A second update, since an exit effect queued by the first one would only show up now.
    frame();
    EXPECT_EQ(spawned("leaveFx"), 0u);
    endFrame(1.6);
    EXPECT_EQ(KRN::NodeManager::getNode(follower), nullptr);
}

// The intruder's body and the follower's particles go from live nodes, and
// new ones take their pool slots elsewhere: what went counts as none.
TEST_F(IntrusionSpawnerTest, ABodyOrParticlesGoneFromALiveNodeCountAsNone)
{
    IntrusionSpawner* s = pond(R"(staySpawnerName="stay")");
    KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(10.0f, 0.0f));
    enter(s, fish);
    KRN::Node* bubbles = followerOf(s, fish);
    ASSERT_NE(bubbles, nullptr);
    const KRN::PoolHandle follower = bubbles->handle;
    // After the removal below, both pointers serve only as addresses to compare with; they no
    // longer stand for the fish's or the follower's components.
    KRN::Box2dBody* const body = bodyOf(fish);
    KRN::ParticleSystem* const particles = particlesOf(bubbles);
    fish->removeComponent(body, true);
    bubbles->removeComponent(particles, true);
    // The speed of 90 is a marker: if the spawner went on reading the old slot, intruderSpeed
    // would be 90 instead of 0.
    KRN::Node* other = swimmer("other", KRN::V2f(-30.0f, 30.0f), KRN::V2f(90.0f, 0.0f));
    KRN::Node* otherFx = load(R"(<node name="otherFx"><ParticleSystem emissionRate="7"/></node>)");
    // These two assertions secure the setup. Without the reuse of both slots, the checks below
    // would pass without testing anything.
    ASSERT_EQ(bodyOf(other), body) << "the pool gives the body's slot to the next one";
    ASSERT_EQ(particlesOf(otherFx), particles);
    frame();
    EXPECT_FLOAT_EQ(s->intruderSpeed(), 0.0f) << "no body: at rest";
    EXPECT_FLOAT_EQ(particlesOf(otherFx)->emissionRate(), 7.0f) << "not the follower's any more";
    // The leave event switches off the follower's particles; done through the old slot, it would
    // switch off those of otherFx.
    leave(s, fish);
    EXPECT_TRUE(particlesOf(otherFx)->enabled());
    // Zero seconds pass, so the follower can't have gone by waiting out a lifetime.
    endFrame(0.0);
    EXPECT_EQ(KRN::NodeManager::getNode(follower), nullptr) << "without particles it goes at once";
}

TEST_F(IntrusionSpawnerTest, ABodilessIntruderIsAtRestAndABareFollowerGoesAtOnce)
{
    IntrusionSpawner* s = pond(R"(staySpawnerName="stay" enterSpawnerName="enter" velocityThresholdEnter="1")");
    KRN::Node* ghost = load(R"(<node name="ghost" position="1 -1"/>)");
    enter(s, ghost);
    frame();
    EXPECT_EQ(spawned("enterFx"), 0u) << "speed 0 is not above 1";
    EXPECT_FLOAT_EQ(s->intruderSpeed(), 0.0f);
    ASSERT_NE(followerOf(s, ghost), nullptr);
    // At rest the speed is 0, below the default lower bound of 5, so the follower exists but emits
    // nothing.
    EXPECT_EQ(particlesOf(followerOf(s, ghost))->emissionRate(), 0.0f);
    leave(s, ghost);
    KRN::NodeManager::destroy(ghost, false);

    IntrusionSpawner* bare = pond(R"(staySpawnerName="stay")", "bareFx");
    KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(60.0f, 0.0f));
    enter(bare, fish);
    ASSERT_NE(followerOf(bare, fish), nullptr);
    const KRN::PoolHandle follower = followerOf(bare, fish)->handle;
    frame();
    // A follower without particles is still kept while its intruder is inside; only the exit ends
    // it.
    EXPECT_EQ(bare->followers().size(), 1u);
    leave(bare, fish);
    endFrame(0.0);
    EXPECT_EQ(KRN::NodeManager::getNode(follower), nullptr);
}

TEST_F(IntrusionSpawnerTest, AGpuFollowerWarnsOnEntryAndEveryUpdateUnlessTheRateStaysFixed)
{
    const std::string warning = "IntrusionSpawner: cannot adapt emissionrate of gpu particle system dynamically! pond";
    for (const bool dependence : {true, false}) {
        SCOPED_TRACE(dependence);
        // Notifications pile up over both rounds, so each round is measured against the count at
        // its start.
        const size_t before = notificationsContaining(warning);
        IntrusionSpawner* s = pond(std::string(R"(staySpawnerName="stay" useVelocityDependence=")") +
                                       (dependence ? "true" : "false") + "\"",
                                   "gpuBubbleFx");
        KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(60.0f, 0.0f));
        enter(s, fish);
        frame();
        frame();
        // With velocity dependence, one warning comes from the entry and one from each of the two
        // updates, 3 in all; without it the rate is never adapted and none comes.
        EXPECT_EQ(notificationsContaining(warning), before + (dependence ? 3u : 0u));
        for (const KRN::GUIManager::Notification& note : notifications()) {
            if (note.text.find(warning) != std::string::npos) {
                EXPECT_EQ(note.level, KRN::WarnLevel::Warning);
            }
        }
        KRN::NodeManager::destroy(fish, false);
        KRN::NodeManager::destroy(s->owner(), false);
    }
}

TEST_F(IntrusionSpawnerTest, WithoutATriggerOfItsNameOrASpawnerOfTheNameNothingHappens)
{
    // The trigger is "other", the IntrusionSpawner "fx".
    IntrusionSpawner* s = pond(R"(name="fx" enterSpawnerName="enter" staySpawnerName="stay")", "bubbleFx",
                               R"(<Trigger name="other"/>)");
    KRN::Node* fish = swimmer("fish", KRN::V2f(3.0f, -4.0f), KRN::V2f(60.0f, 0.0f));
    // The event does fire, from the trigger "other", but the spawner named "fx" is not connected
    // to it, so neither a follower nor a waiting effect results.
    enter(s, fish);
    frame();
    EXPECT_EQ(spawned("enterFx"), 0u);
    EXPECT_EQ(spawned("bubbleFx"), 0u);
    EXPECT_TRUE(s->followers().empty());
    KRN::NodeManager::destroy(s->owner(), false);

    // Names that name no Spawner: nothing spawns, one notice.
    const size_t before = noticeMark();
    IntrusionSpawner* lost = pond(R"(enterSpawnerName="nowhere" staySpawnerName="nothing")");
    enter(lost, fish);
    frame();
    // The second round asks for the same two missing names again, yet the mark below may rise by
    // only one over both rounds.
    enter(lost, fish);
    frame();
    EXPECT_TRUE(lost->followers().empty());
    EXPECT_EQ(spawned("enterFx"), 0u);
    // A waiting effect is used up by the update even when its Spawner can't be found, so it isn't
    // tried again each frame.
    EXPECT_FALSE(lost->spawnPending());
    ASSERT_EQ(noticeMark(), before + 1);
    EXPECT_EQ(notifications().back().text.rfind("IntrusionSpawner: ", 0), 0u) << notifications().back().text;
}

} // namespace KorrinGames::Test
