/*
 * Extends the GameBrain graph with a "grabbed" state and the rabbit's own transitions into and out
 * of it. init() creates the state at DefApplied, and wire() adds nothing to the base wiring until
 * both the machine and that state exist. Once registered, the state belongs to the machine, so
 * m_grabbed is a plain pointer that has to be cleared whenever the machine goes.
 */
#include "Tarnvale/creatures/mammal/RabbitBrain.h"

#include "Tarnvale/GameStructs.h"
#include "Tarnvale/creatures/mammal/MammalBrainWiring.h"
#include "components/logic/Trigger.h"

namespace KorrinGames {

KRN_REGISTER_COMPONENT(RabbitBrain)

void RabbitBrain::init(void* data, KRN::InitStage::Enum stage)
{
    // Cleared before the base class handles the stage, so whatever it does there already finds no
    // old state.
    if (stage == KRN::InitStage::Allocated) {
        m_grabbed = nullptr;
        m_reportedMissing = false;
    }
    GameBrain::init(data, stage);
    if (stage == KRN::InitStage::DefApplied) {
        // The null test keeps a repeated DefApplied from registering a second "grabbed".
        if (m_machine && !m_grabbed) {
            m_grabbed = new KRN::State("grabbed", true, owner());
            m_grabbed->setParent(m_conscious);
            registerState(m_grabbed);
        }
        if (owner())
            owner()->addTags(GameTags::mammal | GameTags::creature | GameTags::rabbit, false);
    } else if (stage == KRN::InitStage::LevelStarted && m_machine) {
        m_machine->setDefaultState(m_resting);
    }
}

void RabbitBrain::deInit()
{
    GameBrain::deInit(); // the machine takes "grabbed" with it
    m_grabbed = nullptr;
}

void RabbitBrain::wire()
{
    GameBrain::wire();
    if (!m_machine || !m_grabbed)
        return;
    MammalBrainWiring w(owner());

    auto* landed = new KRN::PropertyTransition(m_routine); // 1
    w.read(landed, "Grabable", "isGrabbed", false);
    w.read(landed, "MammalMovement", "nearGround", true);
    m_grabbed->addTransition(landed);
    m_accomplished->addTransition(new KRN::EventTransition(m_routine, owner(), "mated")); // 2
    auto* rest = new KRN::PropertyTransition(m_resting); // 3
    w.read(rest, "Navigate", "done", true);
    m_routine->addTransition(rest);
    auto* taken = new KRN::PropertyTransition(m_grabbed); // 4
    w.read(taken, "Grabable", "isGrabbed", true);
    // One transition object serves both origins, so a condition added to it counts for "panic" and
    // "lost" alike.
    m_panic->addTransition(taken);
    m_lost->addTransition(taken);
    auto* reunited = new KRN::EventTransition(m_accomplished, owner(), "reunited"); // 5
    m_alarm->addTransition(reunited);
    m_panic->addTransition(reunited);

    if (w.exact<KRN::Trigger>("fleeTrigger")) {
        auto* flee = new KRN::PropertyTransition(m_panic); // 6
        w.read(flee, "Trigger", "hasIntruders", true, "fleeTrigger");
        m_alarm->addTransition(flee);
        m_accomplished->addTransition(flee);
        // Tests the opposite value of hasIntruders from the row above, so the two cannot both hold
        // at once. An empty trigger alone does not end the panic here: the rabbit must also still
        // be suspicious.
        auto* watch = new KRN::PropertyTransition(m_alarm); // 7
        w.read(watch, "Trigger", "hasIntruders", false, "fleeTrigger");
        w.read(watch, "WorldView", "suspicious", true);
        m_panic->addTransition(watch);
    }
    w.report(this, &m_reportedMissing);
}

} // namespace KorrinGames
