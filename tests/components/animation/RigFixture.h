#pragma once

// Physical rigs in a real test world: bodies joined by real joints, physics
// animators, and the game clock and ticks run by the test.

#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/JointFixture.h"
#include "graphics/AnimationManager.h"

#include <initializer_list>

namespace KRN::Test {

class RigTest : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        Enum::preMain();
        Animation::preMain();
        animations = Singleton<AnimationManager>::instance();
        animations->init();
        at(0.0);
    }

    void TearDown() override
    {
        JointTest::TearDown();
        Singleton<AnimationManager>::destroyInstance();
    }

    // Physics keyframes (frame, target) at 30 fps, registered under the name.
    Animation* physicsAnimation(const char* name, std::initializer_list<std::pair<int, float>> keys)
    {
        Animation::Def def;
        def.type = Animation::Physics;
        for (const auto& [frame, target] : keys) {
            Animation::Keyframe k = Animation::defaultKeyframeOf(Animation::Physics);
            k.index = frame;
            k.target = target;
            def.keyframes.push_back(k);
        }
        return animations->load(FixedSymbolize(name), &def);
    }

    // The game clock at t seconds.
    void at(double t)
    {
        m_now = t;
        the<Korrin>()->setCurrentTime(t);
    }

    // Ticks as the main loop runs them: the clock, the animators' stage, the
    // world's step, the bodies' stage.
    void run(double seconds)
    {
        const int n = int(seconds * Korrin::TICK_FREQENCY + 0.5);
        for (int i = 0; i < n; ++i) {
            at(m_now + Korrin::TICK_DURATION);
            ComponentManager::updateComponents(UpdateStage::TickEarly);
            ComponentManager::updateComponents(UpdateStage::TickControl);
            ComponentManager::updateComponents(UpdateStage::TickLogic);
            Box2dManager::update(float(Korrin::TICK_DURATION));
            ComponentManager::updateComponents(UpdateStage::TickPostPhysics);
        }
    }

    // One run of the animators' stage, the world standing still.
    static void motorStep() { ComponentManager::updateComponents(UpdateStage::TickLogic); }

    static PhysicsAnimator* animatorOf(const Node* node) { return node->getComponent<PhysicsAnimator>(); }

    AnimationManager* animations = nullptr;

private:
    double m_now = 0.0;
};

} // namespace KRN::Test
