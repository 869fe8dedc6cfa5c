#pragma once
// Game components on nodes from scene XML, with events, tasks and a game
// clock the test steps; the game's enums registered. Header only: the
// game's test folders share it.
#include "Tarnvale/DefaultGame.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/Property.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "ui/korred/root/GUIManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <deque>
#include <string>
#include <vector>

namespace KorrinGames::Test {

// The node events one test listens to, in the order they came, with their payloads.
class HeardEvents {
public:
    void listen(KRN::Node* node, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            m_ears.push_back({this, name});
            the<KRN::EventManager>()
                ->getEvent(node, name)
                ->connectMethod<Ear, &Ear::hear>(&m_ears.back());
        }
    }
    std::vector<std::string> names;
    std::vector<void*> payloads;
    // The amounts "healed" pointed to while it was sent.
    std::vector<float> healed;
    void clear()
    {
        names.clear();
        payloads.clear();
        healed.clear();
    }

private:
    struct Ear {
        HeardEvents* heard;
        std::string name;
        void hear(void* payload)
        {
            heard->names.push_back(name);
            heard->payloads.push_back(payload);
            if (name == "healed" && payload)
                heard->healed.push_back(*static_cast<const float*>(payload));
        }
    };
    std::deque<Ear> m_ears; // stable addresses for the connections
};

// A class's live properties in registration order: "name" for a saved one,
// "name-" for one that is not saved.
inline std::vector<std::string> propertiesWithSavedMark(const char* className)
{
    std::vector<KRN::PropertyBase*> properties;
    the<KRN::PropertyManager>()->getClassProperties(properties, className);
    std::vector<std::string> out;
    for (const KRN::PropertyBase* p : properties)
        out.push_back(std::string(p->name().c_str()) + (p->saved() ? "" : "-"));
    return out;
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRN::Test::startComponents(256);
        the<KRN::EventManager>()->clear();
        the<KRN::GameClock>()->reset();
        the<KRN::TaskManager>()->init(256);
        KorrinGames::DefaultGame().initStructs();
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
    }

    void TearDown() override
    {
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneLoading);
        KRN::Test::releaseComponents(); // components cancel their tasks first
        the<KRN::EventManager>()->clear();
        Singleton<KRN::TaskManager>::destroyInstance();
        the<KRN::GameClock>()->reset();
        // The notices a case raised are counted by later cases of other fixtures.
        Singleton<KRN::GUIManager>::destroyInstance();
    }

    // A root node of the level from scene XML, at init stage Created.
    static KRN::Node* load(const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        EXPECT_FALSE(document.Error()) << xml;
        return KRN::NodeManager::createFromXml(document.FirstChildElement(), KRN::FixedSymbolize("level"));
    }
    // Init stage SceneLoaded for every node, as a level load does.
    static void start()
    {
        Singleton<KRN::SceneManager>::instance()->setSceneState(KRN::SceneManager::SceneObjectsLoaded);
        KRN::NodeManager::callInit(KRN::InitStage::SceneLoaded);
    }
    static void startLevel() { KRN::NodeManager::callInit(KRN::InitStage::LevelStarted); }
    // The end of a frame of `seconds` game time: the due tasks run.
    static void endFrame(double seconds = 0.0)
    {
        KRN::GameClock* clock = the<KRN::GameClock>();
        clock->setCurrentTime(clock->gameTime() + seconds);
        the<KRN::TaskManager>()->update();
    }
    static void send(KRN::Node* node, const char* event, void* payload)
    {
        the<KRN::EventManager>()->getEvent(node, event)->emit(payload);
    }
};

} // namespace KorrinGames::Test
