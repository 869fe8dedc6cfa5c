#pragma once

// Animators on nodes made from XML, animations registered with the animation
// manager by hand, and the game clock set by the test.

#include "Korrin/Korrin.h"
#include "common/ComponentSupport.h"
#include "componentsystem/ComponentManager.h"
#include "components/animation/NodeAnimator.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/SceneManager.h"
#include "graphics/AnimationManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <initializer_list>
#include <string>

namespace KRN::Test {

// Counts the calls of the events it listens to and keeps the last payload.
struct Calls {
    int count = 0;
    void* last = nullptr;
    void on(void* payload)
    {
        ++count;
        last = payload;
    }
    void listen(Node* node, const char* name)
    {
        the<EventManager>()->getEvent(node, name)->connectMethod<Calls, &Calls::on>(this);
    }
};

class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        startComponents(128);
        Enum::preMain();
        Animation::preMain();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        animations = Singleton<AnimationManager>::instance();
        animations->init();
        at(0.0);
    }

    void TearDown() override
    {
        releaseComponents();
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        Singleton<AnimationManager>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
    }

    static Node* load(const std::string& xml)
    {
        return KRN::Test::createNode(xml.c_str());
    }

    // Init stage LevelStarted over the subtree, as the level start runs it.
    static void startLevel(Node* node) { node->callInit(nullptr, InitStage::LevelStarted, true); }

    // An animation of the kind, registered under the name.
    Animation* animation(const char* name, Animation::Type type, std::initializer_list<Animation::Keyframe> keys,
                         int loopAt = -1, float frameRate = 30.0f)
    {
        Animation::Def def;
        def.type = type;
        def.loopAt = loopAt;
        def.frameRate = frameRate;
        def.keyframes.assign(keys.begin(), keys.end());
        return animations->load(FixedSymbolize(name), &def);
    }

    static Animation::Keyframe key(Animation::Type type, int index)
    {
        Animation::Keyframe k = Animation::defaultKeyframeOf(type);
        k.index = index;
        return k;
    }
    static Animation::Keyframe move(int index, V2f position, float rotation = 0.0f)
    {
        Animation::Keyframe k = key(Animation::Transformation, index);
        k.position = position;
        k.rotation = rotation;
        return k;
    }

    // The game clock at t seconds.
    static void at(double t) { the<Korrin>()->setCurrentTime(t); }
    // The clock at t, then one run of the stage.
    static void frame(double t, UpdateStage::Enum stage = UpdateStage::FrameInterpolate)
    {
        at(t);
        ComponentManager::updateComponents(stage);
    }

    AnimationManager* animations = nullptr;
};

inline void expectNear(V2f actual, V2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace KRN::Test
