#pragma once

#include "components/logic/LogicFixture.h"

#include "core/GameClock.h"
#include "core/tasks/TaskManager.h"

#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// What one listener of an event heard: the game time of each call and its payload.
struct Heard {
    std::vector<double> times;
    std::vector<void*> payloads;
    // Where each call fell among the frame's steps, when a log is kept.
    std::vector<std::string>* log = nullptr;
    std::string tag;

    void on(void* payload)
    {
        times.push_back(the<GameClock>()->gameTime());
        payloads.push_back(payload);
        if (log)
            log->push_back(tag);
    }
    size_t count() const { return times.size(); }
};

// Logic components with tasks and a game clock that the test steps: a frame
// moves game time, runs every update stage in order, then the task manager,
// as the main loop does.
class RoutingTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        the<GameClock>()->reset();
        the<TaskManager>()->init(256);
    }

    void TearDown() override
    {
        LogicTest::TearDown(); // components cancel their tasks first
        Singleton<TaskManager>::destroyInstance();
        the<GameClock>()->reset();
    }

    static double now() { return the<GameClock>()->gameTime(); }

    // One frame of `seconds` of game time (none while paused).
    static void frame(double seconds = 1.0)
    {
        GameClock* clock = the<GameClock>();
        if (!clock->paused())
            clock->setCurrentTime(clock->gameTime() + seconds);
        for (unsigned stage = UpdateStage::TickFirst; stage <= UpdateStage::PostSound; stage <<= 1)
            ComponentManager::updateComponents(UpdateStage::Enum(stage));
        the<TaskManager>()->update();
    }
    // Whole-second frames until game time reaches t.
    static void runTo(double t)
    {
        while (now() < t - 1e-9)
            frame();
    }

    // A listener of the event name as seen from node (null: a global name).
    Heard& listen(Node* node, const char* name)
    {
        Heard& h = m_heard.emplace_back();
        Event* e = node ? event(node, name) : Singleton<EventManager>::instance()->getEvent(Symbolize(name));
        e->connectMethod<Heard, &Heard::on>(&h);
        return h;
    }

    static unsigned tasksScheduled() { return unsigned(the<TaskManager>()->numScheduled()); }

private:
    std::deque<Heard> m_heard;
};

} // namespace KRN::Test
