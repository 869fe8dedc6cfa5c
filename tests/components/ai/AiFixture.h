#pragma once

// Creatures in a physics world without gravity, with tasks and a game clock
// the test steps as the main loop would: ticks (stages 1 to 8, the physics
// step, stage 16), then a frame's logic stage and the due tasks. The scene
// runs, so new nodes reach LevelStarted.

#include "components/box2d/PhysicsFixture.h"

#include "common/NoticeRecorder.h"
#include "core/GameClock.h"
#include "core/tasks/TaskManager.h"

#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// What one listener heard: the payload of each call.
struct AiHeard {
    std::vector<void*> payloads;
    void on(void* payload) { payloads.push_back(payload); }
    size_t count() const { return payloads.size(); }
};

class AiTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        the<GameClock>()->reset();
        the<TaskManager>()->init(256);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        Singleton<TaskManager>::destroyInstance();
        the<GameClock>()->reset();
    }

    static double now() { return the<GameClock>()->gameTime(); }

    // One tick of 1/180 s.
    static void tick()
    {
        GameClock* clock = the<GameClock>();
        clock->setTickCount(clock->tickCount() + 1);
        clock->setCurrentTime(clock->gameTime() + Korrin::TICK_DURATION);
        for (UpdateStage::Enum s : {UpdateStage::TickFirst, UpdateStage::TickEarly, UpdateStage::TickControl,
                                    UpdateStage::TickLogic})
            ComponentManager::updateComponents(s);
        Box2dManager::update(float(Korrin::TICK_DURATION));
        ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
    }
    // The frame's logic stage and the due tasks, without time passing.
    static void frameLogic()
    {
        ComponentManager::updateComponents(UpdateStage::FrameLogic);
        the<TaskManager>()->update();
    }
    // Frames of three ticks for `seconds` of game time.
    static void run(double seconds)
    {
        const double end = now() + seconds - 1e-9;
        while (now() < end) {
            for (int i = 0; i < 3; ++i)
                tick();
            frameLogic();
        }
    }

    // A listener of the node's event.
    AiHeard& listen(Node* node, const char* name)
    {
        AiHeard& h = m_heard.emplace_back();
        Singleton<EventManager>::instance()->getEvent(node, name)->connectMethod<AiHeard, &AiHeard::on>(&h);
        return h;
    }
    static void fireGlobal(const char* name)
    {
        Singleton<EventManager>::instance()->getEvent(Symbolize(name))->emit(nullptr);
    }

    static std::string at(V2f p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    template <class T>
    static T* get(Node* node, const char* name = nullptr)
    {
        return static_cast<T*>(node->getComponentByType(T::_info.type, true, name ? Symbolize(name) : Symbol()));
    }
    template <class V>
    static V read(Component* c, const char* property)
    {
        V value{};
        c->getProperty(property)->getValue(c, &value);
        return value;
    }
    template <class V>
    static void write(Component* c, const char* property, V value)
    {
        c->getProperty(property)->setValue(c, &value);
    }
    const std::vector<NoticeRecorder::Notice>& notifications() const { return notices.notices(); }
    size_t noticeMark() const { return notices.mark(); }
    std::vector<NoticeRecorder::Notice> noticesSince(size_t mark) const { return notices.since(mark); }

    NoticeRecorder notices;

private:
    std::deque<AiHeard> m_heard;
};

} // namespace KRN::Test
