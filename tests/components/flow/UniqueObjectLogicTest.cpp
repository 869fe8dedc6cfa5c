// Level logic on the unique-object registry: dispensers, purges in hard
// mode and checkpoints.
#include "gameflow/UniqueObjectFixture.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/flow/DispenseUniqueObjectOnEvent.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "platform/os/File.h"

#include <algorithm>
#include <string>

namespace KRN::Test {

namespace {

// Emits a node's event without a payload, as the components here need only the event itself.
void fire(Node* node, const char* event) { Singleton<EventManager>::instance()->getEvent(node, event)->emit(nullptr); }

// Reads the count through the component's property, the way level logic sees it, and so returns it
// as text.
std::string countOf(Node* dispenser)
{
    auto* d = dispenser->getComponent<DispenseUniqueObjectOnEvent>();
    std::string out;
    d->getProperty("count")->getString(d, out);
    return out;
}

} // namespace

class UniqueObjectLogic : public UniqueObjectTest {
protected:
    void startDispenser(const char* templateName)
    {
        // The "world" node has no position of its own, so the dispenser's world position is (3,
        // 4), the place where dispensed nodes are expected. The template name is pasted in because
        // each test dispenses another kind of object.
        startLevel(std::string(R"(<node name="world"><node name="dispenser" position="3 4"><DispenseUniqueObjectOnEvent event="give" templateName=")") +
                   templateName + R"("/></node></node>)");
    }
    const std::vector<NoticeRecorder::Notice>& notes() const { return notices.notices(); }

    // A member, so that it already listens while the level loads; tests that compare notices note
    // the count beforehand.
    NoticeRecorder notices;
};

TEST_F(UniqueObjectLogic, DispensersGiveBackTheLastConsumedObjectFirstWithItsIdentity)
{
    play();
    // Consumed after play() and before the level start: with a save user the registry survives the
    // load, and the dispenser finds all three.
    m_registry->consumeObject(identity("Level.beta", "world.cave.sliver1", "orb"));
    m_registry->consumeObject(identity("Level.beta", "sliver2", "orb"));
    m_registry->consumeObject(identity("Level.alpha", "world.cave.sliver3", "orb"));
    startDispenser("orb");
    Node* dispenser = node("world.dispenser");
    // Objects of every level count; only the template name has to match.
    EXPECT_EQ(countOf(dispenser), "3");

    // The last one consumed comes out first. Its node takes the part after the last point,
    // "sliver3", as its name, while the UniqueObject keeps the full path and the level it came
    // from.
    fire(dispenser, "give");
    Node* third = node("sliver3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getComponent<UniqueObject>()->info(), identity("Level.alpha", "world.cave.sliver3", "orb"));
    EXPECT_EQ(third->worldPosition(), V2f(3.0f, 4.0f));
    EXPECT_TRUE(third->active());
    EXPECT_EQ(third->scope(), FixedSymbolize("level")) << "saved with the level's progress";
    // The new node becomes a root of the scene, not a child of the dispenser, and only takes over
    // its position.
    const auto& roots = NodeManager::orderedRootNodes();
    EXPECT_NE(std::find(roots.begin(), roots.end(), third), roots.end());
    EXPECT_EQ(countOf(dispenser), "2");
    // Giving an object back removes it from the consumed ones, otherwise the same identity could
    // be given out twice.
    EXPECT_FALSE(m_registry->isObjectConsumed(identity("Level.alpha", "world.cave.sliver3", "orb")));

    // A path without a point names the node whole.
    fire(dispenser, "give");
    ASSERT_NE(node("sliver2"), nullptr);
    EXPECT_EQ(node("sliver2")->getComponent<UniqueObject>()->info(), identity("Level.beta", "sliver2", "orb"));
    fire(dispenser, "give");
    Node* first = node("sliver1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(countOf(dispenser), "0");
    // The node count shows that an empty dispenser creates nothing at all, not even a node under
    // another name.
    const unsigned nodes = NodeManager::numNodes();
    fire(dispenser, "give");
    EXPECT_EQ(NodeManager::numNodes(), nodes) << "nothing left to give";

    // Collected again, it can be dispensed again.
    m_registry->consumeObject(first->getComponent<UniqueObject>());
    EXPECT_EQ(countOf(dispenser), "1");
    // The old node must go first, or the lookup after the next event could find it instead of a
    // newly dispensed one.
    NodeManager::destroy(first, false);
    fire(dispenser, "give");
    ASSERT_NE(node("sliver1"), nullptr);
    EXPECT_EQ(countOf(dispenser), "0");
}

// Listens to "dispensed" on its own node from its first init on.
class DispenseWatcher : public Component {
    KRN_COMPONENT(DispenseWatcher, Component, 0)
public:
    struct Def : Component::Def {};
    void init(void* data, InitStage::Enum stage) override
    {
        Super::init(data, stage);
        // Connecting at one stage only avoids a second connection when init runs for later stages.
        // The stage is early enough to hear "dispensed", which the dispenser sends while making
        // the node.
        if (stage == InitStage::Created)
            Singleton<EventManager>::instance()->getEvent(owner(), "dispensed")->connectMethod<DispenseWatcher, &DispenseWatcher::on>(this);
    }
    void on(void* payload)
    {
        // Place and name are copied at the moment of the event. Reading them afterwards would not
        // show whether the node was already placed and named when it was announced.
        from = static_cast<Node*>(payload);
        placed = owner()->worldPosition();
        named = owner()->name().c_str();
    }
    // Stays null if the event never comes, which the test would then notice.
    Node* from = nullptr;
    V2f placed{0.0f, 0.0f};
    std::string named;
};
KRN_REGISTER_COMPONENT(DispenseWatcher)

TEST_F(UniqueObjectLogic, TheNewNodeIsAnnouncedPlacedAndNamedWithItsDispenser)
{
    play();
    // The template is on disk before startDispenser() loads the level that uses it.
    write("levels/alpha.templates.xml", R"(<root><node templateName="watched"><UniqueObject/><DispenseWatcher/></node></root>)");
    m_registry->consumeObject(identity("Level.beta", "cave.gem7", "watched"));
    startDispenser("watched");
    fire(node("world.dispenser"), "give");
    ASSERT_NE(node("gem7"), nullptr);
    auto* watcher = node("gem7")->getComponent<DispenseWatcher>();
    EXPECT_EQ(watcher->from, node("world.dispenser"));
    EXPECT_EQ(watcher->placed, V2f(3.0f, 4.0f));
    EXPECT_EQ(watcher->named, "gem7");
}

TEST_F(UniqueObjectLogic, ADispensedBodyIsPlacedWithItsWholeModel)
{
    // Box2d has to be running before the level is loaded and the ball, with its body, is made.
    Box2dManager::init();
    play();
    write("levels/alpha.templates.xml", R"(<root><node templateName="ball"><UniqueObject/><Box2dBody/><node name="tail" position="1 0"/></node></root>)");
    m_registry->consumeObject(identity("Level.beta", "cave.ball", "ball"));
    startDispenser("ball");
    fire(node("world.dispenser"), "give");
    ASSERT_NE(node("ball"), nullptr);
    Box2dBody* body = node("ball")->getComponent<Box2dBody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->body(), nullptr);
    // The body has to be moved along with the node; a body left at its old place would pull the
    // node back.
    EXPECT_NEAR(body->position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(body->position().y, 4.0f, 1e-4f);
    EXPECT_NEAR(node("ball")->worldPosition().x, 3.0f, 1e-4f);
    // The tail sits 1 to the right of the ball, so 3 + 1 = 4 shows that the children moved with
    // it.
    EXPECT_NEAR(node("ball.tail")->worldPosition().x, 4.0f, 1e-4f);
    // Taken down in the reverse order of the start: first the game states with their level, then
    // the Box2d manager the bodies belong to.
    m_gameStates->shutdown();
    Box2dManager::shutdown();
}

TEST_F(UniqueObjectLogic, ADispenserWithAnUnusableTemplateKeepsTheIdentityAndSaysSoOnce)
{
    play();
    // One template that exists but has no UniqueObject, while "ghost" is named nowhere, gives the
    // two ways a template can be unusable.
    write("project.templates.xml", R"(<root><node templateName="plain"/><node templateName="orb"><UniqueObject/></node></root>)");
    m_registry->consumeObject(identity("Level.beta", "cave.ghost", "ghost"));
    m_registry->consumeObject(identity("Level.beta", "cave.plain", "plain"));
    writeLevel("alpha", "Level", R"(<node name="ghosts"><DispenseUniqueObjectOnEvent event="give" templateName="ghost"/></node>
        <node name="plains"><DispenseUniqueObjectOnEvent event="give" templateName="plain"/></node>)");
    m_gameStates->loadGameStates();
    m_gameStates->loadStartLevel();
    // Counted after the load, so notices and nodes from starting the level do not enter into the
    // comparison.
    const size_t before = notes().size();
    const size_t nodes = NodeManager::numNodes();
    // The second round has to fail silently: two dispensers fired twice leave two notices, not
    // four.
    for (int k = 0; k < 2; ++k) {
        fire(node("ghosts"), "give");
        fire(node("plains"), "give");
    }
    // A failed attempt must not use up the object; it stays consumed and can still be dispensed
    // with a proper template.
    EXPECT_EQ(m_registry->numConsumedObjects("ghost"), 1u);
    EXPECT_EQ(m_registry->numConsumedObjects("plain"), 1u);
    EXPECT_EQ(NodeManager::numNodes(), nodes);
    // Asserted, because the two lines below index the new notices.
    ASSERT_EQ(notes().size(), before + 2);
    EXPECT_EQ(notes()[before].text, "DispenseUniqueObjectOnEvent: template ghost not found; nothing is dispensed");
    EXPECT_EQ(notes()[before + 1].text, "DispenseUniqueObjectOnEvent: template plain has no UniqueObject; nothing is dispensed");
}

TEST_F(UniqueObjectLogic, InEditModeADispensedNodeHasNoScope)
{
    m_registry->consumeObject(identity("Level.beta", "cave.orb7", "orb"));
    startDispenser("orb");
    m_registry->consumeObject(identity("Level.beta", "cave.orb7", "orb")); // the edit-mode load emptied the registry
    fire(node("world.dispenser"), "give");
    ASSERT_NE(node("orb7"), nullptr);
    // In play the scope is "level"; here it stays empty, so the node is not taken for part of the
    // level's progress.
    EXPECT_TRUE(node("orb7")->scope().empty());
    const auto& roots = NodeManager::orderedRootNodes();
    // It also stays out of the ordered roots, unlike a node dispensed in play.
    EXPECT_EQ(std::find(roots.begin(), roots.end(), node("orb7")), roots.end());
}

TEST_F(UniqueObjectLogic, PurgingForgetsConsumedObjectsOnlyInHardMode)
{
    startLevel(R"(<node name="logic"><PurgeUniqueObjectsOnEvent event="purge"/></node>)");
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    // The absent setting has to come first, as a value set in one round is still there in the
    // next.
    for (const char* hardMode : {static_cast<const char*>(nullptr), "false", "true"}) {
        SCOPED_TRACE(hardMode ? hardMode : "absent");
        if (hardMode)
            config->setValue("hardMode", hardMode, "progress");
        // Consumed anew in each round, because the purge of the round before, or the clearing at
        // its end, leaves the registry empty.
        m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
        fire(node("logic"), "purge");
        EXPECT_EQ(m_registry->numConsumedObjects("orb"), hardMode && std::string(hardMode) == "true" ? 0u : 1u);
        // Removes what a round without hard mode has kept, so that each round starts from nothing
        // and expects 0 or 1.
        m_registry->purgeConsumedObjects();
    }
}

TEST_F(UniqueObjectLogic, ACheckpointIsRememberedAndSavedAtOnce)
{
    play();
    // Two nodes react to the same event: "flag" has an identity and can become the checkpoint,
    // "logic" has none.
    startLevel(R"(<node name="logic"><ActivateCheckpointOnEvent event="reached"/></node>)",
               R"(<node name="flag"><UniqueObject/><ActivateCheckpointOnEvent event="reached"/></node>)");
    fire(node("flag"), "reached");
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.alpha", "flag", ""));
    // The test never calls save, so finding the entry in the file shows that the event itself
    // wrote it.
    EXPECT_NE(readFile(uoFile()).find(R"(<checkpoint levelName="Level.alpha" path="flag" templateName="" />)"),
              std::string::npos);
    // Read back through the save component, the checkpoint yields the level to continue in.
    EXPECT_EQ(m_saves->loadCheckpoint(), FixedSymbolize("Level.alpha"));

    // Without an identity the checkpoint stays, and the progress is saved all the same.
    File::remove(uoFile().c_str());
    fire(node("logic"), "reached");
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.alpha", "flag", ""));
    EXPECT_TRUE(File::exists(uoFile().c_str()));
}

TEST_F(UniqueObjectLogic, ACheckpointWithoutASaveUserWritesNoFile)
{
    // Without play() there is no save user. The checkpoint is still remembered in the registry,
    // but neither the objects file nor the sync file may appear.
    startLevel("", R"(<node name="flag"><UniqueObject/><ActivateCheckpointOnEvent event="reached"/></node>)");
    fire(node("flag"), "reached");
    EXPECT_EQ(m_registry->checkpoint(), identity("Level.alpha", "flag", ""));
    EXPECT_FALSE(File::exists(uoFile().c_str()));
    EXPECT_FALSE(File::exists((syncFolder() + "user.alpha.sync.xml").c_str()));
}

} // namespace KRN::Test
