// The bird's pilot: the flap flag's events and what a scene file keeps.
#include "Tarnvale/bird/Pilot.h"

#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <deque>
#include <string>
#include <vector>

using namespace KRN;
using KorrinGames::Pilot;

namespace {

// Records a node event with what the pilot's flap flag read at that moment.
struct FlapEventRecorder {
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Neither pointer is owned: the log belongs to the fixture and the pilot to its node.
    const Pilot* pilot = nullptr;
    // Reads the flag while the event is being sent, which shows whether the pilot stores the new
    // value before or after sending.
    void heard(void* payload)
    {
        log->push_back(name + (pilot->isFlapping() ? " seeing true" : " seeing false") +
                       (payload ? " with payload" : ""));
    }
};

class BirdPilotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startComponents(16);
        Singleton<EventManager>::instance()->clear();
    }
    void TearDown() override
    {
        KRN::Test::releaseComponents();
        // The events hold pointers to recorders that die with the fixture, so the connections must
        // go before the next test emits something.
        Singleton<EventManager>::instance()->clear();
    }

    void listen(const Pilot* pilot, Node* node, const char* event)
    {
        m_recorders.push_back({&m_log, event, pilot});
        Event* e = Singleton<EventManager>::instance()->getEvent(node, event);
        e->connectMethod<FlapEventRecorder, &FlapEventRecorder::heard>(&m_recorders.back());
    }

    std::vector<std::string> m_log;
    // A deque, because push_back leaves its existing elements where they are; a vector could move
    // them and leave the connected events with dangling pointers.
    std::deque<FlapEventRecorder> m_recorders;
};

TEST_F(BirdPilotTest, FlappingTwiceSendsOneStartThatStillReadsTheOldValue)
{
    Node* bird = KRN::Test::loadNode(R"(<node name="bird"><Pilot/></node>)");
    ASSERT_NE(bird, nullptr);
    auto* pilot = bird->getComponent<Pilot>();
    ASSERT_NE(pilot, nullptr);
    listen(pilot, bird, "flapStarted");
    listen(pilot, bird, "flapStopped");
    bool on = true;
    // Setting the flag through its property must act like the setter. This call sends the start,
    // so the setter call after it changes nothing and stays silent.
    pilot->getProperty("isFlapping")->setValue(pilot, &on);
    pilot->setIsFlapping(true);
    pilot->setIsFlapping(false);
    pilot->setIsFlapping(false);
    // The event goes out before the flag is stored: the start still reads false and the stop still
    // reads true. Neither carries a payload, or the text would end in " with payload".
    EXPECT_EQ(m_log, (std::vector<std::string>{"flapStarted seeing false", "flapStopped seeing true"}));
    // The base's grab flag and the plain flags send nothing of the kind.
    pilot->setIsGrabbing(true);
    pilot->setIsFolding(true);
    EXPECT_EQ(m_log.size(), 2u);
    // The class "PilotBase" finds the bird's pilot, as state-machine conditions ask for it.
    EXPECT_EQ(bird->getComponentByType(ComponentManager::typeSafe("PilotBase"), true), pilot);
}

TEST_F(BirdPilotTest, AFileWithFlapSetFlapsOnLoadAndOnlyBetterCornersIsWrittenBack)
{
    Node* bird = KRN::Test::loadNode(R"(<node name="bird"/>)");
    ASSERT_NE(bird, nullptr);
    // Added in code instead of through the scene text, so that the listener is connected before
    // the attributes are read; otherwise the start sent while loading would be missed.
    auto* pilot = static_cast<Pilot*>(bird->addComponent(FixedSymbolize("Pilot")));
    ASSERT_NE(pilot, nullptr);
    listen(pilot, bird, "flapStarted");
    TiXmlDocument document;
    document.Parse(R"(<Pilot betterCorners="true" isFolding="true" isFlapping="true" isDashing="true" enabled="false"/>)");
    pilot->loadFromXml(document.FirstChildElement());
    EXPECT_EQ(m_log, (std::vector<std::string>{"flapStarted seeing false"}));
    EXPECT_TRUE(pilot->betterCorners);
    EXPECT_TRUE(pilot->isFolding());
    EXPECT_TRUE(pilot->isDashing);
    EXPECT_FALSE(pilot->enabled());

    Component::Def* def = pilot->createDef();
    // The class name becomes the name of the written element, so it has to be set before saving
    // for the lookup of "Pilot" to succeed.
    def->className = pilot->className();
    TiXmlElement parent("node");
    Component::saveDefToXml(def, &parent, nullptr, false);
    // createDef hands over a heap object that the caller has to delete.
    delete def;
    const TiXmlElement* element = parent.FirstChildElement("Pilot");
    ASSERT_NE(element, nullptr);
    std::vector<std::string> written;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        written.emplace_back(a->Name());
    // Folding, flapping and dashing were all true when the definition was made, yet they are left
    // out: they are momentary state, not settings of the scene.
    EXPECT_EQ(written, (std::vector<std::string>{"enabled", "betterCorners"}));
}

} // namespace
