#pragma once
// Game components over a real physics world: the game's enums, events,
// tasks on a game clock the test moves, and ticks run as the main loop runs
// them (TickControl, the step, TickPostPhysics). The scene runs, so nodes
// made in a test reach LevelStarted. Physics units equal world units here
// (scale 1) unless a test sets another scale.
#include "Korrin/Korrin.h"
#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/environment/Grabable.h"
#include "common/ComponentSupport.h"
#include "games/Tarnvale/Holding.h"
#include "common/TestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/Logger.h"
#include "ui/korred/root/GUIManager.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace KorrinGames::Test {

// The node events one test hears, in order, with their payloads.
class EnvironmentEars {
public:
    EnvironmentEars() = default;
    EnvironmentEars(const EnvironmentEars&) = delete;
    EnvironmentEars& operator=(const EnvironmentEars&) = delete;
    // Ears that go before the events stop listening.
    ~EnvironmentEars()
    {
        if (!Singleton<KRN::EventManager>::exists())
            return;
        for (Ear& ear : m_ears)
            if (KRN::Event* event = the<KRN::EventManager>()->findEvent(ear.event))
                event->disconnect(&ear);
    }
    void listen(KRN::Node* node, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            listenEvent(the<KRN::EventManager>()->createEventName(node, name), name);
    }
    void listenGlobal(const char* name) { listenEvent(KRN::Symbolize(name), name); }
    // Called during each event, before it is recorded.
    std::function<void(const std::string&, void*)> onHear;
    std::vector<std::string> names;
    std::vector<void*> payloads;
    void clear()
    {
        names.clear();
        payloads.clear();
    }

private:
    struct Ear {
        EnvironmentEars* ears;
        std::string name;
        KRN::Symbol event;
        void hear(void* payload)
        {
            if (ears->onHear)
                ears->onHear(name, payload);
            ears->names.push_back(name);
            ears->payloads.push_back(payload);
        }
    };
    void listenEvent(KRN::Symbol event, const char* name)
    {
        m_ears.push_back({this, name, event});
        the<KRN::EventManager>()->getEvent(event)->connectMethod<Ear, &Ear::hear>(&m_ears.back());
    }
    std::deque<Ear> m_ears;
};

// The names of a class's registered properties, in registration order.
inline std::vector<std::string> classPropertyNames(const char* className)
{
    std::vector<KRN::PropertyBase*> properties;
    the<KRN::PropertyManager>()->getClassProperties(properties, className);
    std::vector<std::string> out;
    for (const KRN::PropertyBase* p : properties)
        out.emplace_back(p->name().c_str());
    return out;
}

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!logger.started())
            logger.start(true);
        KRN::Test::startComponents(512);
        the<KRN::EventManager>()->clear();
        the<KRN::GameClock>()->reset();
        // Cases count the notices they raise: none of another fixture's may be left.
        Singleton<KRN::GUIManager>::destroyInstance();
        the<KRN::TaskManager>()->init(256);
        KorrinGames::DefaultGame().initStructs();
        SingleplayerSession::init();
        KRN::Box2dManager::init();
        KRN::Box2dManager::setPhysicsScale(1.0f);
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneRunning);
    }

    void TearDown() override
    {
        KRN::Test::releaseComponents(); // components cancel their tasks first
        SingleplayerSession::init();
        KRN::Box2dManager::shutdown();
        KRN::Box2dManager::setPhysicsScale(1.0f);
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
        the<KRN::EventManager>()->clear();
        Singleton<KRN::TaskManager>::destroyInstance();
        the<KRN::GameClock>()->reset();
        Singleton<KRN::ConfigurationManager>::destroyInstance();
        Singleton<KRN::GUIManager>::destroyInstance();
        Singleton<KRN::Korrin>::destroyInstance();
    }

    // A node from XML, its init stages run as far as the running scene allows.
    static KRN::Node* load(const std::string& xml) { return KRN::Test::createNode(xml.c_str()); }
    static KRN::Box2dBody* bodyOf(const KRN::Node* node) { return node->getComponent<KRN::Box2dBody>(); }

    // The stages of one tick around the step.
    static void control() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickControl); }
    static void step() { KRN::Box2dManager::update(float(KRN::Korrin::TICK_DURATION)); }
    static void postPhysics() { KRN::ComponentManager::updateComponents(KRN::UpdateStage::TickPostPhysics); }
    static void tick()
    {
        control();
        step();
        postPhysics();
    }
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    // The end of a frame of `seconds` game time: the due tasks run.
    static void endFrame(double seconds)
    {
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setCurrentTime(clock->gameTime() + seconds);
        the<KRN::TaskManager>()->update();
    }

    static void send(KRN::Node* node, const char* event, void* payload)
    {
        the<KRN::EventManager>()->getEvent(node, event)->emit(payload);
    }


    static const std::vector<KRN::GUIManager::Notification>& notifications()
    {
        return Singleton<KRN::GUIManager>::instance()->notifications();
    }
    static size_t noticeMark() { return Singleton<KRN::GUIManager>::instance()->noticeMark(); }
    // How often the texts that pass were given, repeats included.
    template <class Which>
    static size_t timesGiven(Which which)
    {
        size_t n = 0;
        for (const KRN::GUIManager::Notification& notice : notifications())
            n += which(notice.text) ? notice.count : 0;
        return n;
    }
    static std::vector<KRN::GUIManager::Notification> noticesSince(size_t mark)
    {
        return Singleton<KRN::GUIManager>::instance()->noticesSince(mark);
    }
};

} // namespace KorrinGames::Test
