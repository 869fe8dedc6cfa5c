// Pilots: the steering output that navigation writes and movement reads.
#include "components/ai/PilotBase.h"
#include "components/ai/PilotGround.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Records a node event with what the pilot's grab flag read at that moment.
struct GrabEventRecorder {
    // Points to the fixture's log, so several recorders write into one list and the order between
    // different events can be checked.
    std::vector<std::string>* log = nullptr;
    std::string name;
    const PilotBase* pilot = nullptr;
    // The flag is read while the event is being sent, so the text shows whether it changes before
    // or after. A start sent before the change gives "grabStarted seeing false".
    void heard(void* payload)
    {
        log->push_back(name + (pilot->isGrabbing() ? " seeing true" : " seeing false") +
                       (payload ? " with payload" : ""));
    }
};

// Tests load one pilot into a small component pool, change it through setters or properties, and
// compare what it reads, saves or sends. The log and the recorders belong to the fixture, so event
// connections to them must not outlive a test.
class PilotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startComponents(32);
        // The event manager is a singleton and survives from test to test, so connections left by
        // an earlier one are dropped first.
        Singleton<EventManager>::instance()->clear();
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        // The recorders die with the fixture. Clearing the events here keeps the manager from
        // holding pointers to them.
        Singleton<EventManager>::instance()->clear();
    }

    template <class T>
    static T* pilotOf(const char* componentXml)
    {
        // A failed load gives null, as does a node without the component, so callers assert on the
        // result before using it.
        Node* node = KRN::Test::loadNode((std::string("<node name=\"bird\">") + componentXml + "</node>").c_str());
        return node ? node->getComponent<T>() : nullptr;
    }

    void listen(const PilotBase* pilot, const char* event)
    {
        m_recorders.push_back({&m_log, event, pilot});
        Event* e = Singleton<EventManager>::instance()->getEvent(pilot->owner(), event);
        // The event keeps the recorder's address. A deque does not move its elements on push_back,
        // so connecting a second event leaves the first address valid, which a growing vector
        // would not.
        e->connectMethod<GrabEventRecorder, &GrabEventRecorder::heard>(&m_recorders.back());
    }

    template <class V>
    static V read(Component* c, const char* property)
    {
        // Goes through the property's getter, not the member, so tests see what a reader by name
        // would see.
        V value{};
        c->getProperty(property)->getValue(c, &value);
        return value;
    }

    // The component's live state written as a scene file would have it.
    static const TiXmlElement* saved(Component* c, TiXmlElement& parent)
    {
        // The caller owns the new def, which is deleted below once it has been written. The
        // element returned belongs to parent and lives only as long as it does. The first child is
        // returned, so parent has to start out empty.
        Component::Def* def = c->createDef();
        def->className = c->className();
        Component::saveDefToXml(def, &parent, nullptr, false);
        delete def;
        return parent.FirstChildElement();
    }

    std::vector<std::string> m_log;
    std::deque<GrabEventRecorder> m_recorders;
};

TEST_F(PilotTest, PropertiesAndWhatTheSceneWriterKeeps)
{
    std::vector<PropertyBase*> live, defs;
    Singleton<PropertyManager>::instance()->getClassProperties(live, "PilotGround");
    Singleton<PropertyManager>::instance()->getClassProperties(defs, "PilotGround::Def");
    std::vector<std::string> names;
    for (const PropertyBase* p : live)
        names.push_back(std::string(p->name().c_str()) + (p->saved() ? "" : "(unsaved)"));
    EXPECT_EQ(names, (std::vector<std::string>{"isJumping(unsaved)", "isWalking(unsaved)", "isMoving(unsaved)",
                                               "isMovingLeft(unsaved)", "isMovingRight(unsaved)"}));
    // Five live properties stand against two in the def: states worked out from the direction have
    // nothing to load.
    EXPECT_EQ(defs.size(), 2u);
    const FixedSymbol base = FixedSymbolize("PilotBase");
    // Looking up a missing property gives null, so this is asserted before saved() is called on
    // the result.
    ASSERT_NE(ComponentManager::getComponentProperty(base, "isGrabbing"), nullptr);
    EXPECT_FALSE(ComponentManager::getComponentProperty(base, "isGrabbing")->saved());
    EXPECT_TRUE(ComponentManager::getComponentProperty(base, "direction")->saved());
    EXPECT_TRUE(ComponentManager::getComponentProperty(base, "enabled")->saved());
    // The ground pilot finds the base's properties through its class.
    EXPECT_EQ(ComponentManager::getComponentProperty(FixedSymbolize("PilotGround"), "direction"),
              ComponentManager::getComponentProperty(base, "direction"));
    // Neither class is ever updated.
    EXPECT_EQ(PilotBase::UpdateStages, 0u);
    EXPECT_EQ(PilotGround::UpdateStages, 0u);
}

TEST_F(PilotTest, ADisabledPilotReadsNoDirectionAndKeepsTheStoredOne)
{
    // The stored direction is (0.6, -0.8), but both the property and the getter give (0, 0) while
    // the pilot is off. Switching it on brings the stored value back without setting it again.
    PilotBase* pilot = pilotOf<PilotBase>(R"(<PilotBase direction="0.6 -0.8" enabled="false"/>)");
    ASSERT_NE(pilot, nullptr);
    EXPECT_FALSE(pilot->enabled());
    EXPECT_EQ(read<V2f>(pilot, "direction"), V2f(0.0f, 0.0f));
    EXPECT_EQ(pilot->direction(), V2f(0.0f, 0.0f));

    bool on = true;
    pilot->getProperty("enabled")->setValue(pilot, &on);
    EXPECT_EQ(read<V2f>(pilot, "direction"), V2f(0.6f, -0.8f));
    pilot->setDirection(V2f(-1.0f, 0.0f));
    EXPECT_EQ(pilot->direction(), V2f(-1.0f, 0.0f));
}

TEST_F(PilotTest, APilotLoadedWithoutAttributesIsEnabledAndStill)
{
    PilotBase* pilot = pilotOf<PilotBase>("<PilotBase/>");
    ASSERT_NE(pilot, nullptr);
    // A pilot made from a scene element starts enabled. One added in code without a def does not,
    // as the test of the reused slot shows.
    EXPECT_TRUE(pilot->enabled());
    EXPECT_EQ(pilot->direction(), V2f(0.0f, 0.0f));
    EXPECT_FALSE(pilot->isGrabbing());
}

TEST_F(PilotTest, GroundFlagsFollowTheHorizontalDirectionOnlyWhileEnabled)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool enabled;
        V2f direction;
        bool moving, left, right;
    };
    // Only x matters: (-0.5, 3) moves left, while (0, 1) does not move at all. NaN counts as
    // still, since it is neither less nor greater than 0. A disabled pilot raises no flag whatever
    // its direction.
    const Case cases[] = {
        {true, {1.0f, 0.0f}, true, false, true},    {true, {-0.5f, 3.0f}, true, true, false},
        {true, {0.0f, 1.0f}, false, false, false},  {true, {nan, 0.0f}, false, false, false},
        {false, {1.0f, 0.0f}, false, false, false}, {false, {-1.0f, 0.0f}, false, false, false},
    };
    PilotGround* pilot = pilotOf<PilotGround>("<PilotGround/>");
    ASSERT_NE(pilot, nullptr);
    for (const Case& c : cases) {
        // One pilot serves all cases, so both values are set each time and nothing carries over
        // from the case before.
        pilot->setEnabled(c.enabled);
        pilot->setDirection(c.direction);
        const std::string what = "enabled " + std::to_string(c.enabled) + " x " + std::to_string(c.direction.x);
        EXPECT_EQ(read<bool>(pilot, "isMoving"), c.moving) << what;
        EXPECT_EQ(read<bool>(pilot, "isMovingLeft"), c.left) << what;
        EXPECT_EQ(read<bool>(pilot, "isMovingRight"), c.right) << what;
    }
}

TEST_F(PilotTest, ADisabledGroundPilotSavesNoDirectionAndNoFlags)
{
    PilotGround* pilot = pilotOf<PilotGround>(R"(<PilotGround direction="1 0" isJumping="true"/>)");
    ASSERT_NE(pilot, nullptr);
    EXPECT_TRUE(pilot->isJumping) << "an unsaved flag is still read from the file";
    pilot->isWalking = true;
    pilot->setEnabled(false);
    EXPECT_FALSE(pilot->isMoving());

    // The def takes the direction as the getter gives it, (0, 0) while disabled, but copies the
    // jump and walk flags as they stand. The caller deletes the def.
    auto* def = static_cast<PilotGround::Def*>(pilot->createDef());
    EXPECT_EQ(def->direction, V2f(0.0f, 0.0f));
    EXPECT_FALSE(def->enabled);
    EXPECT_TRUE(def->isJumping);
    EXPECT_TRUE(def->isWalking);
    delete def;

    TiXmlElement parent("node");
    const TiXmlElement* element = saved(pilot, parent);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Value(), "PilotGround");
    EXPECT_STREQ(element->Attribute("enabled"), "false");
    EXPECT_EQ(element->Attribute("direction"), nullptr) << "(0, 0) is the default";
    // The flags are true in the def, as checked above, but they are unsaved properties and so get
    // no attribute.
    EXPECT_EQ(element->Attribute("isJumping"), nullptr);
    EXPECT_EQ(element->Attribute("isWalking"), nullptr);

    // Disabling only hid the direction: once the pilot is enabled again, the loaded (1, 0) is
    // written. A new parent is needed because saved() returns the first child.
    pilot->setEnabled(true);
    TiXmlElement again("node");
    EXPECT_STREQ(saved(pilot, again)->Attribute("direction"), "1.0 0.0");
}

TEST_F(PilotTest, GrabEventsComeOncePerChangeBeforeTheFlagChanges)
{
    PilotBase* pilot = pilotOf<PilotBase>("<PilotBase/>");
    ASSERT_NE(pilot, nullptr);
    listen(pilot, "grabStarted");
    listen(pilot, "grabStopped");
    // Four calls make two changes. The repeated true and the repeated false send nothing, and the
    // write through the property sends its event just like the setter.
    pilot->setIsGrabbing(true);
    pilot->setIsGrabbing(true);
    bool off = false;
    pilot->getProperty("isGrabbing")->setValue(pilot, &off);
    pilot->setIsGrabbing(false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"grabStarted seeing false", "grabStopped seeing true"}));
    EXPECT_FALSE(pilot->isGrabbing());
}

TEST_F(PilotTest, AReusedSlotStartsStillSoItsDefSendsTheGrabEvent)
{
    PilotBase* first = pilotOf<PilotBase>("<PilotBase/>");
    ASSERT_NE(first, nullptr);
    first->setIsGrabbing(true);
    // The index is noted before the node is destroyed, because the component must not be read
    // afterwards.
    const unsigned index = first->handle.index();
    NodeManager::destroy(first->owner(), false);

    Node* node = KRN::Test::loadNode(R"(<node name="second"/>)");
    ASSERT_NE(node, nullptr);
    // Added without a def, the component shows its bare starting state. Had the first pilot's true
    // remained in the slot, setting true from the def would be no change and no event would
    // follow.
    Component* added = node->addComponent(FixedSymbolize("PilotBase"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->handle.index(), index) << "the freed slot is taken again";
    auto* second = static_cast<PilotBase*>(added);
    EXPECT_FALSE(second->enabled());
    EXPECT_FALSE(second->isGrabbing());
    listen(second, "grabStarted");
    PilotBase::Def def;
    def.isGrabbing = true;
    // Applying the def goes through the change check, so listeners hear of a grab that begins with
    // loading. The def's own default also enables the pilot.
    second->fromDef(&def, false);
    EXPECT_EQ(m_log, (std::vector<std::string>{"grabStarted seeing false"}));
    EXPECT_TRUE(second->enabled());
}

} // namespace
