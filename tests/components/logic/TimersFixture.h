#pragma once

#include "Korrin/KorrinFixture.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Property.h"

#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// What a listener of one event heard: the game time and payload of each call.
struct TimersHeard {
    std::vector<double> times;
    std::vector<void*> payloads;
    std::vector<std::string>* order = nullptr; // shared by listeners that log their order
    std::string tag;
    // Read inside the call, when set.
    std::vector<float> seen;
    const float* watch = nullptr;

    void on(void* payload)
    {
        times.push_back(Singleton<GameClock>::instance()->gameTime());
        payloads.push_back(payload);
        if (order)
            order->push_back(tag);
        if (watch)
            seen.push_back(*watch);
    }
    size_t count() const { return times.size(); }
};

// The timers and charges under the application's real main loop: a frame
// takes 1/32 s of wall-clock time, which game time, ticks and tasks follow
// as the loop makes them (1/32 is exact in binary, so game times compare
// exactly). Countdowns of a minute run at a raised time scale, a whole
// second of game time per frame, so that they take few frames.
class TimersLoopTest : public KorrinTest {
protected:
    static constexpr double Frame = 1.0 / 32.0;

    // Game time per frame: the time scale times the frame's wall-clock time.
    void setGameTimePerFrame(double seconds)
    {
        korrin->setTimeScale(float(seconds / Frame));
        step = seconds;
    }

    void SetUp() override
    {
        KorrinTest::SetUp();
        start();
        ComponentManager::recreatePools();
        NodeManager::initScene(64);
    }

    void TearDown() override
    {
        NodeManager::deleteAll();
        KorrinTest::TearDown();
    }

    // A node from one element, brought up to LevelStarted as a level start does.
    static Node* level(const std::string& xml, InitStage::Enum upTo = InitStage::LevelStarted)
    {
        Node* node = loadNode(xml.c_str(), upTo);
        EXPECT_NE(node, nullptr) << xml;
        return node;
    }

    template <class T>
    static T* get(Node* node)
    {
        return static_cast<T*>(node->getComponentByType(T::_info.type));
    }

    static double gameTime() { return Singleton<GameClock>::instance()->gameTime(); }

    // Frames until game time has moved on by `seconds`.
    void run(double seconds)
    {
        const double end = gameTime() + seconds;
        int guard = 0;
        while (gameTime() < end - 1e-9 && guard++ < 100000)
            frame(Frame);
    }

    // A listener of an event, global (node null) or as seen from a node.
    TimersHeard& listen(const char* name, Node* node = nullptr)
    {
        TimersHeard& h = m_heard.emplace_back();
        EventManager* events = Singleton<EventManager>::instance();
        Event* e = node ? events->getEvent(node, name) : events->getEvent(Symbolize(name));
        e->connectMethod<TimersHeard, &TimersHeard::on>(&h);
        return h;
    }

    static void emit(const char* name, Node* node = nullptr)
    {
        EventManager* events = Singleton<EventManager>::instance();
        Event* e = node ? events->getEvent(node, name) : events->getEvent(Symbolize(name));
        e->emit(nullptr);
    }

    static void call(Component* c, const char* callback) { c->getProperty(callback)->call(c); }
    template <class V>
    static void write(Component* c, const char* property, V value)
    {
        c->getProperty(property)->setValue(c, &value);
    }

    double step = Frame;

private:
    std::deque<TimersHeard> m_heard;
};

} // namespace KRN::Test
