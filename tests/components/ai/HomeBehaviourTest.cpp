// Going home: to the home node, the spawner or the initial position, which
// the editor's placement records and the level save keeps.
#include "components/ai/BehavioursFixture.h"

#include "components/ai/Navigate.h"
#include "components/ai/NavigateHomeBehaviour.h"
#include "core/EditMode.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// Each test builds a fox from XML with fox(), drives it through the spawn event, a state change or
// edit mode, and then reads the navigator's target or the saved XML. m_fox holds just the latest
// fox, so the loops destroy it before building the next. The edit mode query is static state that
// outlives a test, so the fixture captures it when constructed and puts it back at the end.
class HomeBehaviourTest : public BehavioursTest {
protected:
    // The query goes back whether or not the test replaced it, so a failed ASSERT in the middle of
    // a case cannot leave a fake answer behind.
    void TearDown() override
    {
        EditMode::setQuery(m_installedQuery);
        BehavioursTest::TearDown();
    }
    // A fox placed at (5, 5) going home in "alert".
    NavigateHomeBehaviour* fox(const std::string& attributes)
    {
        // The attributes are pasted into the tag as raw text, so they must be well-formed XML
        // attributes.
        m_fox = node(R"(<node name="fox" position="5 5"><Brain/><PilotBase/><Navigate usePathFinder="false"/>
            <NavigateHomeBehaviour state="alert" )" + attributes + "/></node>");
        return m_fox->getComponent<NavigateHomeBehaviour>();
    }
    Navigate* nav() const { return m_fox->getComponent<Navigate>(); }

    Node* m_fox = nullptr;
    // The save games' answer, which later cases rely on.
    const EditMode::Query m_installedQuery = EditMode::query();
};

} // namespace

TEST_F(HomeBehaviourTest, ASpawnedCreatureGoesHomeToItsSpawnerOrElseToWhereItWasPlaced)
{
    // The expected home is position plus pivot: (20, 10) + (1, 1) = (21, 11).
    Node* hopper = node(R"(<node name="yard"><node name="hopper" position="20 10" pivot="1 1"/></node>)")
                       ->getChild(Symbolize("hopper"), false);
    struct Case {
        bool useSpawnPosition;
        V2f home;
        const char* name;
    };
    for (const Case& c : {Case{true, V2f(21.0f, 11.0f), "hopper"}, Case{false, V2f(5.0f, 5.0f), ""}}) {
        NavigateHomeBehaviour* home = fox(std::string("useSpawnPosition=\"") + (c.useSpawnPosition ? "true" : "false") + "\"");
        // Emitted in both cases and before the state is entered: with useSpawnPosition off, the
        // same event must leave the home at (5, 5) with no name.
        the<EventManager>()->getEvent(m_fox, "spawned")->emit(hopper);
        enter(m_fox, "alert");
        EXPECT_EQ(nav()->target(), c.home) << c.useSpawnPosition;
        EXPECT_STREQ(home->home().c_str(), c.name) << "the spawner's own name";
        NodeManager::destroy(m_fox, false);
    }
}

TEST_F(HomeBehaviourTest, AMovingHomeIsFollowedWithUpdateTargetAndAGoneOneLeavesTheInitialPosition)
{
    Node* den = node(R"(<node name="den" position="30 0"/>)");
    NavigateHomeBehaviour* home = fox(R"(home="den" updateTarget="true")");
    enter(m_fox, "alert");
    EXPECT_EQ(nav()->target(), V2f(30.0f, 0.0f));
    den->setPosition(V2f(35.0f, 2.0f));
    // The move is marked and update() is called by hand, since no frame loop runs here.
    den->setDirty();
    home->update(UpdateStage::FrameDraw);
    EXPECT_EQ(nav()->target(), V2f(35.0f, 2.0f));
    NodeManager::destroy(den, false);
    node(R"(<node name="other" position="70 70"/>)"); // may take the freed slot
    home->update(UpdateStage::FrameDraw);
    EXPECT_EQ(nav()->target(), V2f(5.0f, 5.0f));
    // The name survives the loss of the node; only the target falls back.
    EXPECT_STREQ(home->home().c_str(), "den");
    // Written in play while in its state: at once.
    write(home, "home", Symbolize("other"));
    // No update() runs after the write, so the write itself has to send the new target.
    EXPECT_EQ(nav()->target(), V2f(70.0f, 70.0f));
}

TEST_F(HomeBehaviourTest, ThePlacedPositionIsRecordedAndSavedOnlyWhileTheLevelIsEdited)
{
    struct Case {
        bool editing;
        V2f initial;
    };
    for (const Case& c : {Case{true, V2f(5.0f, 5.0f)}, Case{false, V2f(1.0f, 2.0f)}}) {
        // The unary plus turns each captureless lambda into a plain function pointer, so both
        // branches have one type.
        EditMode::setQuery(c.editing ? +[] { return true; } : +[] { return false; });
        // The attribute (1, 2) differs from the placement (5, 5), which shows which of the two
        // won.
        NavigateHomeBehaviour* home = fox(R"(initialPosition="1 2")");
        EXPECT_EQ(home->initialPosition, c.initial) << c.editing;
        NodeManager::createOrderedRootNodes();
        TiXmlElement root("root");
        NodeManager::saveToXml(&root, FixedSymbolize("level"), false);
        const TiXmlElement* saved = root.FirstChildElement("node");
        while (saved && std::string(saved->Attribute("name")) != "fox")
            saved = saved->NextSiblingElement("node");
        ASSERT_NE(saved, nullptr);
        const TiXmlElement* component = saved->FirstChildElement("NavigateHomeBehaviour");
        ASSERT_NE(component, nullptr);
        // (0, 0) matches neither expected value, so a failed parse shows up in the comparison.
        V2f written(0.0f);
        ASSERT_NE(component->Attribute("initialPosition"), nullptr);
        std::sscanf(component->Attribute("initialPosition"), "%f %f", &written.x, &written.y);
        EXPECT_EQ(written, c.initial) << c.editing;
        NodeManager::destroy(m_fox, false);
    }
}
