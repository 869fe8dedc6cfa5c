#include "componentsystem/ComponentFixture.h"

#include "Korrin/Korrin.h"
#include "core/ConfigurationManager.h"
#include "core/PropertyManager.h"

#include <algorithm>
#include <map>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

using UpdateTest = ComponentTest;

constexpr UpdateStage::Enum allStages[] = {
    UpdateStage::TickFirst,     UpdateStage::TickEarly,        UpdateStage::TickControl,   UpdateStage::TickLogic,
    UpdateStage::TickPostPhysics, UpdateStage::FrameLogic,     UpdateStage::FrameSimulate, UpdateStage::FrameAffect,
    UpdateStage::FrameInterpolate, UpdateStage::FrameAnimate,  UpdateStage::FrameAnimateLate, UpdateStage::FrameDraw,
    UpdateStage::FrameDrawLate, UpdateStage::DebugDraw,        UpdateStage::DebugDrawExtra, UpdateStage::PostDraw,
    UpdateStage::PostSound,
};

std::map<std::string, int> callsPerClassAndStage()
{
    std::map<std::string, int> calls;
    for (const UpdateCall& c : updateLog())
        ++calls[std::string(c.className) + " " + UpdateStage::name(c.stage)];
    return calls;
}

TEST_F(UpdateTest, ComponentsUpdateOnlyInTheStagesOfTheirClass)
{
    Node* n = node("n");
    add<Tally>(n);
    add<Wheel>(n);
    for (UpdateStage::Enum stage : allStages)
        ComponentManager::updateComponents(stage);
    EXPECT_EQ(callsPerClassAndStage(), (std::map<std::string, int>{
                                           {"Tally TickLogic", 1},
                                           {"Tally FrameDraw", 1},
                                           {"Wheel FrameDraw", 1},
                                       }));
}

TEST_F(UpdateTest, InactiveComponentsAreSkipped)
{
    Node* n = node("n");
    Tally* on = add<Tally>(n);
    Tally* off = add<Tally>(n);
    off->setActive(false);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(on->updates, 1);
    EXPECT_EQ(off->updates, 0);
    off->setActive(true);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(off->updates, 1);
}

TEST_F(UpdateTest, ClassesRunInRegistrationOrderAndComponentsInPoolOrder)
{
    Node* n = node("n");
    Later* l = add<Later>(n);
    Tally* c0 = add<Tally>(n);
    Tally* c1 = add<Tally>(n);
    Tally* c2 = add<Tally>(n);
    ComponentManager::freeComponent(Tally::_info.type, c0->handle); // c2 takes its place
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ASSERT_EQ(updateLog().size(), 3u);
    EXPECT_STREQ(updateLog()[0].className, "Tally");
    EXPECT_EQ(updateLog()[0].index, c2->handle.index());
    EXPECT_EQ(updateLog()[1].index, c1->handle.index());
    EXPECT_STREQ(updateLog()[2].className, "Later");
    EXPECT_EQ(updateLog()[2].index, l->handle.index());
}

// Ten components, a delay of 1/60 s: the window moves 10 x (1/180) / (1/60)
// = 3.33 positions per tick, so each tick updates 3 or 4 of them and each is
// updated about once every 3 ticks.
TEST_F(UpdateTest, UpdateDelaySpreadsAClassOverTicks)
{
    Node* n = node("n");
    std::vector<Delayed*> components;
    for (int i = 0; i < 10; ++i)
        components.push_back(add<Delayed>(n));
    const int ticks = 30;
    for (int tick = 0; tick < ticks; ++tick) {
        updateLog().clear();
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        SCOPED_TRACE(tick);
        EXPECT_GE(updateLog().size(), 3u);
        EXPECT_LE(updateLog().size(), 4u);
    }
    for (Delayed* d : components) {
        EXPECT_GE(d->updates, ticks / 3 - 1);
        EXPECT_LE(d->updates, ticks / 3 + 1);
    }
}

TEST_F(UpdateTest, InactiveComponentsKeepTheirPlaceInADelayedWindow)
{
    Node* n = node("n");
    std::vector<Delayed*> components;
    for (int i = 0; i < 10; ++i)
        components.push_back(add<Delayed>(n));
    components[0]->setActive(false);
    components[1]->setActive(false);
    components[2]->setActive(false);
    // The first tick's window is positions 0 to 2: all inactive.
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_TRUE(updateLog().empty());
}

TEST_F(UpdateTest, DelaysApplyToTickStagesOnlyAndShortDelaysMeanEveryTick)
{
    Node* n = node("n");
    for (int i = 0; i < 10; ++i)
        add<Delayed>(n);
    // Delayed asked for a delay in FrameLogic too: frame stages ignore it.
    ComponentManager::updateComponents(UpdateStage::FrameLogic);
    EXPECT_EQ(updateLog().size(), 10u);

    ComponentManager::setUpdateDelay(Delayed::_info.type, UpdateStage::TickLogic, 1.0f / 180.0f);
    updateLog().clear();
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(updateLog().size(), 10u);
    ComponentManager::setUpdateDelay(Delayed::_info.type, UpdateStage::TickLogic, 1.0f / 60.0f);
}

TEST_F(UpdateTest, AShrunkenPoolUpdatesOnlyItsRemainingComponents)
{
    Node* n = node("n");
    std::vector<Delayed*> components;
    for (int i = 0; i < 10; ++i)
        components.push_back(add<Delayed>(n));
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ComponentManager::updateComponents(UpdateStage::TickLogic); // cursor at 6.67
    for (int i = 2; i < 10; ++i)
        ComponentManager::freeComponent(Delayed::_info.type, components[i]->handle);
    updateLog().clear();
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    for (const UpdateCall& c : updateLog())
        EXPECT_TRUE(c.index == components[0]->handle.index() || c.index == components[1]->handle.index());
}

TEST_F(UpdateTest, AComponentFreedByAnotherDuringTheStageIsNotUpdated)
{
    Node* n = node("n");
    Tally* first = add<Tally>(n);
    Tally* second = add<Tally>(n);
    Tally* third = add<Tally>(n);
    first->victim = second->handle;
    // The freed one is not read afterwards (its slot may be poisoned): the
    // update log tells by slot whether it ran.
    const u16 secondSlot = second->handle.index();
    auto updatesOfSlot = [](u16 slot) {
        return std::count_if(updateLog().begin(), updateLog().end(),
                             [slot](const UpdateCall& c) { return c.index == slot; });
    };
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    // The third moved into the second's place, which the pass reaches after
    // the first: it runs in the same pass. The freed one is never updated.
    EXPECT_EQ(updatesOfSlot(secondSlot), 0);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(third->updates, 1);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(updatesOfSlot(secondSlot), 0);
    EXPECT_EQ(first->updates, 2);
    EXPECT_EQ(third->updates, 2);
}

// After a pass that met only active components the next ones may skip
// reading states: every way a component stops being active must still keep
// it out of the passes after it.
TEST_F(UpdateTest, WhatStopsBeingActiveAfterAPassOfActiveComponentsIsNotUpdated)
{
    struct Case {
        const char* what;
        void (*change)(Tally* a, Tally* b);
        int bUpdates; // of b after three passes
        int cUpdates; // of c after three passes
    };
    const Case cases[] = {
        {"b made inactive between passes", [](Tally*, Tally* b) { b->setActive(false); }, 1, 3},
        {"b made inactive by a in the pass", [](Tally* a, Tally* b) { a->switchOff = b->handle; }, 1, 3},
        {"b freed between passes", [](Tally*, Tally* b) { ComponentManager::freeComponent(Tally::_info.type, b->handle); },
         1, 3},
        // c takes b's place, which the pass reaches after a.
        {"b freed by a in the pass", [](Tally* a, Tally* b) { a->victim = b->handle; }, 1, 3},
        {"b made inactive and active again", [](Tally*, Tally* b) { b->setActive(false), b->setActive(true); }, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = node("n");
        Tally* a = add<Tally>(n);
        Tally* b = add<Tally>(n);
        Tally* third = add<Tally>(n);
        // b may be freed (its slot then poisoned): its updates are counted
        // by its slot in the update log, not read from it.
        updateLog().clear();
        const u16 bSlot = b->handle.index();
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        c.change(a, b);
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        ComponentManager::updateComponents(UpdateStage::TickLogic);
        EXPECT_EQ(a->updates, 3);
        EXPECT_EQ(std::count_if(updateLog().begin(), updateLog().end(),
                                [bSlot](const UpdateCall& call) { return call.index == bSlot; }),
                  c.bUpdates);
        EXPECT_EQ(third->updates, c.cUpdates);
        releaseComponents();
    }
}

// Components made after a pass of active ones run in the next pass.
TEST_F(UpdateTest, AComponentAddedAfterAPassOfActiveComponentsIsUpdatedInTheNext)
{
    Node* n = node("n");
    Tally* a = add<Tally>(n);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    Tally* late = add<Tally>(n);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(a->updates, 2);
    EXPECT_EQ(late->updates, 1);
}

// The dispatch keeps each stage's classes in lists of its own: they must
// follow the registry when the update order is applied again and when the
// classes register anew after a shut-down (new pools, new stage entries).
TEST_F(UpdateTest, TheDispatchFollowsTheRegistryThroughAnotherOrderingAndAnotherStartUp)
{
    Node* n = node("n");
    Tally* tally = add<Tally>(n);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ComponentManager::init();
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    EXPECT_EQ(tally->updates, 2);

    releaseComponents();
    ComponentManager::shutdown();
    Singleton<PropertyManager>::instance()->clear();
    Singleton<ConfigurationManager>::destroyInstance();
    startComponents(64);
    updateLog().clear();
    Node* m = node("m");
    Later* later = add<Later>(m);
    Tally* again = add<Tally>(m);
    ComponentManager::updateComponents(UpdateStage::TickLogic);
    ASSERT_EQ(updateLog().size(), 2u);
    EXPECT_STREQ(updateLog()[0].className, "Tally");
    EXPECT_EQ(updateLog()[0].index, again->handle.index());
    EXPECT_STREQ(updateLog()[1].className, "Later");
    EXPECT_EQ(updateLog()[1].index, later->handle.index());
}

TEST_F(UpdateTest, AComponentReplacingItselfDuringItsUpdateKeepsItsObjectUntilItReturns)
{
    Node* n = node("n");
    Tally* old = add<Tally>(n);
    const PoolHandle oldHandle = old->handle;
    old->replaceSelf = true;
    Tally::replacements().clear();
    ComponentManager::updateComponents(UpdateStage::TickLogic);

    ASSERT_EQ(Tally::replacements().size(), 1u);
    const Tally::Replacement& r = Tally::replacements()[0];
    EXPECT_EQ(r.replaced, old);
    ASSERT_NE(r.newcomer, nullptr);
    EXPECT_NE(r.newcomer, old) << "the running component's slot was handed out again";
    EXPECT_EQ(r.updatesSeenAfter, 1) << "the running component was rebuilt under its own update";
    ASSERT_EQ(n->components().size(), 1u);
    EXPECT_EQ(n->components()[0], r.newcomer);
    EXPECT_EQ(ComponentManager::resolveHandle(oldHandle), nullptr);

    // After the pass the released slot is free as ever: the next allocation takes it.
    Tally* next = add<Tally>(n);
    EXPECT_EQ(next, old);
}

} // namespace
