#pragma once

// Trigger areas over real bodies in a world without gravity: zones are
// static sensor boxes, intruders dynamic boxes moved by hand; a tick is the
// physics step followed by stage TickPostPhysics, as the main loop runs it.
// The scene runs, so new nodes reach LevelStarted. The enum "Tags" gets the
// game's names the tests use.

#include "components/box2d/PhysicsFixture.h"

#include "common/NoticeRecorder.h"
#include "components/logic/LogicFixture.h"
#include "components/logic/Trigger.h"
#include "core/Enum.h"

#include <deque>
#include <string>
#include <vector>

namespace KRN::Test {

// What one event heard: "name" per call (the payload node's name), with
// the tick it came in when the log is shared.
struct TriggerLog {
    std::vector<std::string>* lines = nullptr;
    std::string kind;
    void on(void* payload)
    {
        const Node* node = static_cast<const Node*>(payload);
        lines->push_back(kind + " " + (node ? node->name().c_str() : "-"));
    }
};

class TriggerTest : public PhysicsTest {
protected:
    static constexpr u64 Player = 1ull << 0;
    static constexpr u64 Enemy = 1ull << 1;
    static constexpr u64 Bird = 1ull << 2;
    static constexpr u64 Small = 1ull << 3;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        addTestTags();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
    }

    static void addTestTags()
    {
        Enum::getOrCreate("Tags", 77)->add("player", Player).add("enemy", Enemy).add("bird", Bird).add("small", Small);
    }

    // A static 10 x 10 sensor zone about p with the components of extra.
    static Node* zone(const std::string& extra, V2f p = V2f(0.0f, 0.0f), const char* name = "zone")
    {
        const std::string xml = std::string("<node name=\"") + name + "\" position=\"" + std::to_string(p.x) + " " +
                                std::to_string(p.y) +
                                "\"><Box2dBody bodyType=\"static\"/><Path points=\"-5 -5, 5 -5, 5 5, -5 5\"/>"
                                "<Box2dFixture collisionCategory=\"environment\" collisionMask=\"dynamic\"/>" +
                                extra + "</node>";
        return load(xml.c_str());
    }

    // A dynamic 2 x 2 box far from every zone, with the components of extra.
    static Node* intruder(const char* name, const std::string& extra = "")
    {
        const std::string xml = std::string("<node name=\"") + name +
                                "\" position=\"100 100\"><Box2dBody allowSleep=\"false\"/>"
                                "<Path points=\"-1 -1, 1 -1, 1 1, -1 1\"/>"
                                "<Box2dFixture collisionCategory=\"dynamic\" collisionMask=\"environment,dynamic\"/>" +
                                extra + "</node>";
        return load(xml.c_str());
    }

    // Node and body at p, at rest.
    static void place(Node* node, V2f p)
    {
        node->setPosition(p);
        Box2dBody* body = bodyOf(node);
        body->setPosition(p);
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    static void away(Node* node) { place(node, V2f(100.0f, 100.0f)); }

    static void step() { Box2dManager::update(float(Korrin::TICK_DURATION)); }
    static void batch() { ComponentManager::updateComponents(UpdateStage::TickPostPhysics); }
    static void tick()
    {
        step();
        batch();
    }

    static Trigger* triggerOf(Node* node, const char* name = nullptr)
    {
        return static_cast<Trigger*>(
            node->getComponentByType(Trigger::_info.type, false, name ? Symbolize(name) : Symbol()));
    }

    // Lines "<kind> <node>" for each event of the node heard, into one log.
    void record(Node* node, const char* event, const char* kind)
    {
        TriggerLog& log = m_logs.emplace_back();
        log.lines = &lines;
        log.kind = kind;
        Singleton<EventManager>::instance()->getEvent(node, event)->connectMethod<TriggerLog, &TriggerLog::on>(&log);
    }
    // The default events of an unnamed trigger as "enter", "leave", "stay".
    void recordDefaults(Node* node)
    {
        record(node, "onEnter", "enter");
        record(node, "onExit", "leave");
        record(node, "onStay", "stay");
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::vector<std::string> lines;

    NoticeRecorder notices;

private:
    std::deque<TriggerLog> m_logs;
};

using Lines = std::vector<std::string>;

} // namespace KRN::Test
