#pragma once
// Creatures with the engine's brain and the game's movement behaviours, in a
// physics world without gravity whose scene runs (see BehavioursFixture).
// Tests send the navigation's events themselves where the Parts' order of
// events matters, and seed rand() to know each draw.
#include "components/ai/BehavioursFixture.h"

#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"
#include "core/EventManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace KRN::Test {

class FlightBehavioursTest : public BehavioursTest {
protected:
    static void send(Node* node, const char* event) { the<EventManager>()->getEvent(node, event)->emit(nullptr); }
    // The uniform number rand() gives after `draws` draws from the seed.
    static double uniformAfter(unsigned seed, int draws)
    {
        std::srand(seed);
        for (int i = 0; i < draws; ++i)
            std::rand();
        return double(std::rand()) / 2147483647.0;
    }
    static void moveTo(Node* n, V2f p)
    {
        n->setPosition(p);
        n->setDirty();
    }
    static void expectAt(V2f got, V2f want, const std::string& what = "", float within = 1e-3f)
    {
        EXPECT_NEAR(got.x, want.x, within) << what;
        EXPECT_NEAR(got.y, want.y, within) << what;
    }
    static void see(Node* creature, Node* intruder)
    {
        auto* view = creature->getComponent<WorldView>();
        view->setIntruder(intruder, nullptr);
        view->setSuspicious(intruder != nullptr);
    }
};

} // namespace KRN::Test
