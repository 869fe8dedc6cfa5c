#pragma once
// Brains, their data components and behaviours on nodes from scene XML, with
// events, tasks and a game clock the test steps. Header only: the game's
// brain tests share it.
#include "common/ComponentSupport.h"
#include "common/NoticeRecorder.h"
#include "components/ai/Behaviour.h"
#include "components/ai/Brain.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "core/stateMachine/State.h"
#include "core/tasks/TaskManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// Two bool properties a data transition can read.
class BrainTestSwitch : public Component {
    KRN_COMPONENT(BrainTestSwitch, Component, 0)
public:
    static void declareProperties(ComponentProperties<BrainTestSwitch>& p)
    {
        p.member("on", &BrainTestSwitch::on, false);
        p.member("other", &BrainTestSwitch::other, false);
        p.member("amount", &BrainTestSwitch::amount, 0.0f);
    }
    bool on = false;
    bool other = false;
    float amount = 0.0f;
};
KRN_REGISTER_COMPONENT(BrainTestSwitch)

// A brain of a derived class, as the game's creatures have.
class BrainTestDerived : public Brain {
    KRN_COMPONENT(BrainTestDerived, Brain, UpdateStage::TickLogic)
};
KRN_REGISTER_COMPONENT(BrainTestDerived)

// A behaviour that records its calls: "+name" on enter and "-name" on exit,
// each with the state's name from the payload ("+b<routine" entered, coming
// from routine; "-b>alert" left for alert; "." for a null payload) and
// whether it was active afterwards.
class BrainTestBehaviour : public Behaviour {
    KRN_COMPONENT(BrainTestBehaviour, Behaviour, 0)
public:
    void onEnterState(void* payload) override
    {
        Behaviour::onEnterState(payload);
        record("+", "<", payload);
    }
    void onExitState(void* payload) override
    {
        Behaviour::onExitState(payload);
        record("-", ">", payload);
    }
    std::vector<std::string>* log = nullptr;

private:
    void record(const char* sign, const char* direction, void* payload)
    {
        if (!log)
            return;
        const KRN::State* s = static_cast<const KRN::State*>(payload);
        log->push_back(std::string(sign) + name().c_str() + direction + (s ? s->name().c_str() : ".") +
                       (active() ? " on" : " off"));
    }
};
KRN_REGISTER_COMPONENT(BrainTestBehaviour)

// The node events one test listens to, in the order they came.
class BrainHeard {
public:
    void listen(Node* node, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            m_ears.push_back({this, name});
            the<EventManager>()->getEvent(node, name)->connectMethod<Ear, &Ear::hear>(&m_ears.back());
        }
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
    std::vector<std::string> names;
    std::vector<void*> payloads;
    std::vector<double> times;

private:
    struct Ear {
        BrainHeard* heard;
        std::string name;
        void hear(void* payload)
        {
            heard->names.push_back(name);
            heard->payloads.push_back(payload);
            heard->times.push_back(the<GameClock>()->gameTime());
        }
    };
    std::deque<Ear> m_ears;
};

inline const std::initializer_list<const char*> kBrainStateEvents = {
    "enterConscious", "exitConscious", "enterResting", "exitResting",         "enterRoutine",
    "exitRoutine",    "enterAlert",    "exitAlert",    "enterAlarm",          "exitAlarm",
    "enterAccomplished", "exitAccomplished", "enterPanic", "exitPanic", "enterUnconscious", "exitUnconscious"};

class BrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startComponents(128);
        the<EventManager>()->clear();
        the<GameClock>()->reset();
        the<TaskManager>()->init(256);
        setSceneState(SceneManager::SceneLoading);
    }

    void TearDown() override
    {
        setSceneState(SceneManager::SceneLoading);
        releaseComponents(); // components cancel their tasks first
        the<EventManager>()->clear();
        Singleton<TaskManager>::destroyInstance();
        the<GameClock>()->reset();
    }

    static void setSceneState(int state) { Singleton<SceneManager>::instance()->setSceneState(state); }

    // A root node of the level from scene XML, at init stage Created.
    static Node* load(const std::string& xml)
    {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << xml;
        return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    }
    // SceneLoaded, then LevelStarted, for every node, as a level load does.
    static void start()
    {
        setSceneState(SceneManager::SceneObjectsLoaded);
        NodeManager::callInit(InitStage::SceneLoaded);
    }
    static void startLevel()
    {
        setSceneState(SceneManager::SceneStarting);
        NodeManager::callInit(InitStage::LevelStarted);
        setSceneState(SceneManager::SceneRunning);
    }
    // A level of one node from XML, started.
    static Node* level(const std::string& xml)
    {
        Node* node = load(xml);
        start();
        startLevel();
        return node;
    }

    template <class T>
    static T* get(Node* node, const char* name = nullptr)
    {
        return static_cast<T*>(node->getComponentByType(T::_info.type, true, name ? Symbolize(name) : Symbol()));
    }
    static std::string current(const Brain* brain) { return brain->currentStateName().c_str(); }
    static void think(Brain* brain, int updates = 1)
    {
        for (int i = 0; i < updates; ++i)
            brain->update(UpdateStage::TickLogic);
    }
    template <class V>
    static void write(Component* c, const char* property, V value)
    {
        ASSERT_NE(c->getProperty(property), nullptr) << property;
        c->getProperty(property)->setValue(c, &value);
    }
    template <class V>
    static V read(Component* c, const char* property)
    {
        V value{};
        c->getProperty(property)->getValue(c, &value);
        return value;
    }
    static void send(Node* node, const char* event, void* payload = nullptr)
    {
        the<EventManager>()->getEvent(node, event)->emit(payload);
    }
    // The end of a frame of `seconds` game time (none while paused): the due tasks run.
    static void frame(double seconds)
    {
        GameClock* clock = the<GameClock>();
        if (!clock->paused())
            clock->setCurrentTime(clock->gameTime() + seconds);
        the<TaskManager>()->update();
    }
    static double now() { return the<GameClock>()->gameTime(); }

    NoticeRecorder notices;
};

} // namespace KRN::Test
