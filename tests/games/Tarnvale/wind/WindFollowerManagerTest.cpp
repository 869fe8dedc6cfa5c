// The follower manager: spawning the flock, sharing settings, switching it
// with the cameras and stretching its flight time.
#include "games/Tarnvale/wind/FollowerFixture.h"

#include "Tarnvale/wind/WindFollowerManager.h"
#include "core/TemplateManager.h"

#include <tinyxml.h>

#include <vector>

namespace KorrinGames::Test {

namespace {

// Checks the follower manager through a flock loaded from markup: SetUp registers a "leaf"
// template, spawners on the manager's node create followers from it, and the tests read the
// settings each follower ended up with. flock() has to run first, because manager(), movements()
// and frameAt() all go through the node it stored in managerNode. Time is driven by hand:
// frameAt() sets the clock and updates the manager alone, so between checks a follower changes
// only through the manager or the test itself.
class WindFollowerManagerTest : public FollowerTest {
protected:
    void SetUp() override
    {
        FollowerTest::SetUp();
        TiXmlDocument document;
        // The 3 and 5 are marker values: a follower still showing them was not written by the
        // manager, while a shared range of "2 6" turns them into 2 and 0.
        document.Parse(R"(<root><node templateName="leaf"><SpriteRenderer size="2 2"/>
            <ForceGridWindMovement jumpTime="3" jumpTimeRange="5"/></node></root>)");
        Singleton<KRN::TemplateManager>::instance()->parseScene(document.RootElement()->FirstChildElement(),
                                                                KRN::FixedSymbolize("level"));
    }
    void TearDown() override
    {
        FollowerTest::TearDown();
        // The template manager is a singleton and outlives the fixture object, so the leaf is
        // cleared here instead of being left for the next test.
        Singleton<KRN::TemplateManager>::instance()->clear();
    }

    KRN::Node* flock(const std::string& attributes, const std::string& spawners, KRN::V2f at = KRN::V2f(0.0f))
    {
        // Only the pointer is replaced, the previous flock is not destroyed; a test that builds a
        // second one destroys the first node beforehand.
        managerNode = load("<node name=\"flock\" position=\"" + std::to_string(at.x) + " " + std::to_string(at.y) +
                           "\"><SpriteRenderer size=\"20 10\"/>" + spawners + "<WindFollowerManager " +
                           attributes + "/></node>");
        return managerNode;
    }
    static std::string spawner(const char* attributes)
    {
        return std::string("<Spawner templateName=\"leaf\" ") + attributes + "/>";
    }
    WindFollowerManager* manager() const { return managerNode->getComponent<WindFollowerManager>(); }
    std::vector<KRN::ForceGridWindMovement*> movements() const
    {
        std::vector<KRN::ForceGridWindMovement*> out;
        // A handle whose node is gone resolves to null and is skipped, so the result can be
        // shorter than followers(). A live node without the component would still add a null
        // entry.
        for (KRN::PoolHandle h : manager()->followers())
            if (KRN::Node* n = KRN::NodeManager::getNode(h))
                out.push_back(n->getComponent<KRN::ForceGridWindMovement>());
        return out;
    }
    void frameAt(double t)
    {
        the<KRN::GameClock>()->setCurrentTime(t);
        manager()->update(KRN::UpdateStage::FrameDraw);
    }

    KRN::Node* managerNode = nullptr;
};

} // namespace

TEST_F(WindFollowerManagerTest, EachSpawnerFillsAListOfItsOwnAndTheFollowersAreLeftAlone)
{
    struct Row {
        std::string spawners;
        size_t followers;
    };
    // The pool size caps the amount: 3 asked of a pool of 1 gives 1 follower. Two spawners of 3
    // give 6, so the second list adds to the first.
    const Row rows[] = {
        {spawner("amount=\"3\" poolSize=\"3\""), 3},
        {spawner("amount=\"3\" poolSize=\"3\"") + spawner("amount=\"3\" poolSize=\"3\""), 6},
        {spawner("amount=\"3\" poolSize=\"1\""), 1},
        {spawner("amount=\"3\" poolSize=\"3\" active=\"false\""), 0},
        {"", 0},
    };
    for (const Row& row : rows) {
        flock("", row.spawners);
        ASSERT_EQ(manager()->followers().size(), row.followers) << row.spawners;
        // Several frames, because the default settings must leave the followers alone in the
        // per-frame update as well as at load.
        for (int f = 0; f < 5; ++f)
            frameAt(f / 60.0);
        for (KRN::ForceGridWindMovement* m : movements()) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->requiredForce(), KRN::V2f(1.0f, 30.0f));
            EXPECT_EQ(m->jumpTime, 3.0f);
            EXPECT_EQ(m->jumpTimeRange, 5.0f);
            EXPECT_TRUE(m->spawnInsideNodeName().empty());
        }
        // Followers go before the manager's node, since the list of their handles is reached
        // through it.
        for (KRN::PoolHandle h : manager()->followers())
            KRN::NodeManager::destroy(KRN::NodeManager::getNode(h), false);
        KRN::NodeManager::destroy(managerNode, false);
    }
}

TEST_F(WindFollowerManagerTest, SharedSettingsReachEveryFollowerAtLoad)
{
    // Added before the flock loads, so that its absence from cameras() below shows it was left out
    // and not merely late.
    Singleton<KRN::RenderManager>::instance()->addCamera("cameraUI", true);
    flock("onlySpawnInside=\"true\" requiredForce=\"-0.5 10\" jumpTimeRange=\"2 6\"",
          spawner("amount=\"2\" poolSize=\"2\""), KRN::V2f(30.0f, 20.0f));
    ASSERT_EQ(movements().size(), 2u);
    EXPECT_EQ(manager()->cameras(), std::vector<KRN::FixedSymbol>{KRN::FixedSymbolize("camera1")});
    paint(KRN::V2f(2.0f, 0.0f));
    for (KRN::ForceGridWindMovement* m : movements()) {
        EXPECT_EQ(m->requiredForce(), KRN::V2f(-0.5f, 10.0f));
        EXPECT_EQ(m->jumpTime, 2.0f);
        EXPECT_EQ(m->jumpTimeRange, 0.0f);
        EXPECT_EQ(m->spawnInsideNodeName(), managerNode->fullName());
        const KRN::AxisAlignedBox2f box = managerNode->boundingBox();
        for (int i = 0; i < 20; ++i) {
            KRN::V2f q(0.0f, 0.0f);
            ASSERT_TRUE(m->findPosition(&q));
            EXPECT_TRUE(q.x >= box.min.x && q.x <= box.max.x && q.y >= box.min.y && q.y <= box.max.y);
        }
    }
    KRN::NodeManager::destroy(managerNode, false);
    // The y of 5 is ignored along with the x of -1, whereas the -0.5 above was taken as a real
    // value.
    flock("requiredForce=\"-1 5\"", spawner("amount=\"1\""));
    ASSERT_EQ(movements().size(), 1u);
    EXPECT_EQ(movements()[0]->requiredForce(), KRN::V2f(1.0f, 30.0f)) << "x -1 leaves it";
}

TEST_F(WindFollowerManagerTest, TheFlightTimeStretchesAfterTheActivation)
{
    flock("jumpTimeRange=\"2 6\" jumpTimeInterpolationDuration=\"10\"", spawner("amount=\"2\" poolSize=\"2\""));
    EXPECT_EQ(manager()->activationTime(), 0.0f) << "active from the start";
    // Switching off and on again restamps the activation time, here to 100, which starts the
    // ten-second window anew.
    manager()->setActive(false);
    the<KRN::GameClock>()->setCurrentTime(100.0);
    manager()->setActive(true);
    EXPECT_EQ(manager()->activationTime(), 100.0f);
    // Halfway through the window: 2 + (6 - 2) * 5 / 10 = 4.
    frameAt(105.0);
    for (KRN::ForceGridWindMovement* m : movements())
        EXPECT_NEAR(m->jumpTime, 4.0f, 1e-4f);
    frameAt(109.9);
    // 9 lies outside the range 2 to 6, so a write by the next frame could not go unnoticed.
    for (KRN::ForceGridWindMovement* m : movements())
        m->jumpTime = 9.0f;
    frameAt(110.1);
    for (KRN::ForceGridWindMovement* m : movements())
        EXPECT_EQ(m->jumpTime, 9.0f) << "no longer written after the window";

    // A destroyed follower is skipped.
    KRN::NodeManager::destroy(KRN::NodeManager::getNode(manager()->followers()[0]), false);
    manager()->setActive(false);
    manager()->setActive(true);
    frameAt(the<KRN::GameClock>()->currentTime());
    ASSERT_EQ(movements().size(), 1u);
    EXPECT_NEAR(movements()[0]->jumpTime, 2.0f, 1e-4f);

    // Without a duration only a frame at the activation time writes y.
    struct Row {
        double frame;
        float jumpTime;
    };
    // At 100.0 no time has passed and y, 6, is written at once; at 100.5 that moment was missed
    // and the 2 given at load stays.
    for (const Row& row : {Row{100.0, 6.0f}, Row{100.5, 2.0f}}) {
        KRN::NodeManager::destroy(managerNode, false);
        flock("jumpTimeRange=\"2 6\"", spawner("amount=\"1\""));
        manager()->setActive(false);
        the<KRN::GameClock>()->setCurrentTime(100.0);
        manager()->setActive(true);
        frameAt(row.frame);
        EXPECT_EQ(movements()[0]->jumpTime, row.jumpTime) << row.frame;
    }
}

TEST_F(WindFollowerManagerTest, WithCamerasTheFlockIsSwitchedOncePerChange)
{
    flock("needsCameras=\"true\" insideCameraFactor=\"2\"", spawner("amount=\"2\" poolSize=\"2\""),
          KRN::V2f(80.0f, 0.0f));
    frameAt(0.0);
    for (KRN::ForceGridWindMovement* m : movements())
        EXPECT_FALSE(m->deactivationPending()) << "inside the doubled view";
    managerNode->setPosition(KRN::V2f(130.0f, 0.0f));
    // The second frame outside must not repeat the switch-off: the followers stay active with
    // their deactivation merely pending.
    frameAt(0.1);
    frameAt(0.2);
    for (KRN::ForceGridWindMovement* m : movements()) {
        EXPECT_TRUE(m->active()) << "once: it finishes its flight";
        EXPECT_TRUE(m->deactivationPending());
    }
    // Back in view while the deactivation is still pending, which must cancel it without the
    // followers ever having gone inactive.
    managerNode->setPosition(KRN::V2f(60.0f, 0.0f));
    frameAt(0.3);
    for (KRN::ForceGridWindMovement* m : movements()) {
        EXPECT_TRUE(m->active());
        EXPECT_FALSE(m->deactivationPending());
    }
}

} // namespace KorrinGames::Test
