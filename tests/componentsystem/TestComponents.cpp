/*
 * Implements the components used by the tests: their registration, their properties and overrides
 * that record what the engine calls on them. Updates go to updateLog(), releases to deInitLog()
 * and self-replacements to Tally::replacements(), each a single list that keeps its entries until
 * it is cleared. Tally can also release, switch off or replace components from inside its own
 * update.
 */
#include "componentsystem/TestComponents.h"

#include "core/EventManager.h"
#include "core/Node.h"

namespace KRN::Test {

// Built at the first call, so it can be used during static initialisation; returned by reference
// so that tests can clear it.
std::vector<UpdateCall>& updateLog()
{
    static std::vector<UpdateCall> log;
    return log;
}

std::vector<Component*>& deInitLog()
{
    static std::vector<Component*> log;
    return log;
}

// Same source file, so Tally registers before Later.
KRN_REGISTER_COMPONENT(Tally)
KRN_REGISTER_COMPONENT(Later)
KRN_REGISTER_COMPONENT(Delayed)
KRN_REGISTER_COMPONENT(Shape)
KRN_REGISTER_COMPONENT(Wheel)
KRN_REGISTER_COMPONENT(Listener)

void Tally::declareProperties(ComponentProperties<Tally>& p)
{
    p.field("speed", &Tally::speed, &Def::speed, "min=0 max=10 ");
    p.field("offset", &Tally::offset, &Def::offset);
    p.field<PropertyType::Name>("target", &Tally::target, &Def::target);
    p.accessor("lives", &Tally::lives, &Tally::setLives, &Def::lives);
}

void Tally::update(UpdateStage::Enum stage)
{
    ++updates;
    updateLog().push_back({ClassName, handle.index(), stage});
    // The requests are one-shot: each is reset when served, so the next update does not repeat it.
    if (victim) {
        ComponentManager::freeComponent(victim.typeId(), victim);
        victim = PoolHandle();
    }
    if (switchOff) {
        // The target may be gone already, released by the step above for instance, so a handle
        // that no longer resolves is skipped.
        if (Component* c = ComponentManager::resolveHandle(switchOff))
            c->setActive(false);
        switchOff = PoolHandle();
    }
    if (replaceSelf) {
        replaceSelf = false;
        // Read before the release, which takes the component off its node.
        Node* node = owner();
        ComponentManager::freeComponent(_info.type, handle);
        Component* newcomer = node->addComponent(_info.type);
        replacements().push_back({this, newcomer, updates});
    }
}

std::vector<Tally::Replacement>& Tally::replacements()
{
    static std::vector<Replacement> log;
    return log;
}

void Tally::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    inits.push_back(stage);
}

void Tally::deInit()
{
    deInitLog().push_back(this);
    Super::deInit();
}

void Later::deInit()
{
    deInitLog().push_back(this);
    Super::deInit();
}

void Later::update(UpdateStage::Enum stage) { updateLog().push_back({ClassName, handle.index(), stage}); }

void Delayed::declareProperties(ComponentProperties<Delayed>& p)
{
    // With ticks of 1/180 s this delay spans three ticks.
    p.setUpdateDelay(UpdateStage::TickLogic, 1.0f / 60.0f);
    // Frame stages take no delay.
    p.setUpdateDelay(UpdateStage::FrameLogic, 1.0f);
}

void Delayed::update(UpdateStage::Enum stage)
{
    ++updates;
    updateLog().push_back({ClassName, handle.index(), stage});
}

void Shape::declareProperties(ComponentProperties<Shape>& p) { p.field("radius", &Shape::radius, &Def::radius); }

void Wheel::declareProperties(ComponentProperties<Wheel>& p) { p.field("spokes", &Wheel::spokes, &Def::spokes); }

void Wheel::update(UpdateStage::Enum stage) { updateLog().push_back({ClassName, handle.index(), stage}); }

void Listener::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    // init runs for several stages; subscribing in just one of them keeps a poke from being
    // counted more than once.
    if (stage != InitStage::Created)
        return;
    EventManager* events = Singleton<EventManager>::instance();
    if (Event* poke = events->getEvent(owner(), "poke")) {
        poke->connectMethod<Listener, &Listener::onPoke>(this);
        events->addSubscriber(this, poke);
    }
}

void Listener::onPoke(void*) { ++pokes; }

} // namespace KRN::Test
