/*
 * Swings a node's position or scale, or the alpha of renderers, along a cosine of the time since
 * start. Init records the node's rest placement when the scene is loaded; update offsets from it,
 * and stop puts the pulsed part back. Start sets the time window and switches the component on,
 * and update calls stop once the window has passed. The rest values must be recorded before a
 * pulse runs, as they are not read again at start.
 */
#include "components/rendering/Pulser.h"

#include "components/rendering/RenderBase2D.h"
#include "core/Enum.h"
#include "core/EventManager.h"
#include "core/SaveEvents.h"
#include "core/Node.h"

#include <cmath>

namespace KRN {

KRN_REGISTER_COMPONENT(Pulser)

void Pulser::declareProperties(ComponentProperties<Pulser>& p)
{
    Enum::getOrCreate("PulserKind", KindEnum)
        ->add("alpha", Alpha)
        .add("position x", PositionX)
        .add("position y", PositionY)
        .add("scale", Scale);
    p.field<KindEnum>("kind", &Pulser::m_kind, &Def::kind);
    p.field("frequency", &Pulser::m_frequency, &Def::frequency);
    p.field("amplitude", &Pulser::m_amplitude, &Def::amplitude, "min=0.0");
    p.field("offset", &Pulser::m_offset, &Def::offset, "min=0.0");
    p.field("phase", &Pulser::m_phase, &Def::phase);
    p.field("duration", &Pulser::m_duration, &Def::duration);
    p.field("pulseOnActivate", &Pulser::m_pulseOnActivate, &Def::pulseOnActivate);
    p.field("autoStart", &Pulser::m_autoStart, &Def::autoStart);
    p.field("realtime", &Pulser::m_realtime, &Def::realtime);
    p.wo("pulse", static_cast<void (Pulser::*)(float)>(&Pulser::start));
    p.callback("start", static_cast<void (Pulser::*)()>(&Pulser::start));
    p.callback("stop", &Pulser::stop);
}

void Pulser::init(void* data, InitStage::Enum stage)
{
    Show::init(data, stage);
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_kind = defaults.kind;
        m_frequency = defaults.frequency;
        m_amplitude = defaults.amplitude;
        m_offset = defaults.offset;
        m_phase = defaults.phase;
        m_duration = defaults.duration;
        m_pulseOnActivate = defaults.pulseOnActivate;
        m_autoStart = defaults.autoStart;
        m_realtime = defaults.realtime;
        m_restPosition = V2f(0.0f, 0.0f);
        m_restScale = V2f(1.0f, 1.0f);
        m_startTime = 0.0f;
        m_endTime = 3.4028235e38f;
        m_listening = false;
    } else if (stage == InitStage::Created) {
        if (Node* node = owner())
            node->setBlendable(true);
    } else if (stage == InitStage::SceneLoaded) {
        if (!m_listening) {
            SaveEvents::listen<Pulser, &Pulser::onSync>(this);
            m_listening = true;
        }
        if (Node* node = owner()) {
            m_restScale = node->scale();
            m_restPosition = node->position();
        }
        if (m_autoStart)
            start(m_duration);
        else
            stop();
    }
}

// At phase 0 a pulse begins at the peak, since cos(0) is 1. The phase is in radians.
float Pulser::getPulseValue(float angle) { return std::cos(angle + m_phase); }

void Pulser::start(float runLength)
{
    // Start and update must read the same clock, or the elapsed time would mean nothing.
    m_startTime = now(m_realtime);
    // A negative length runs without end, by way of the largest float as end time. A length of 2
    // begun at 10 ends at 12, and a length of 0 ends with the first update.
    m_endTime = runLength < -0.000001f ? 3.4028235e38f : m_startTime + runLength;
    if (!active())
        setActive(true);
}

void Pulser::placeNode(V2f position, V2f scale)
{
    if (Node* node = owner()) {
        node->setPosition(position);
        node->setScale(scale);
        node->setDirty();
        node->setBoundingBoxDirty(true, true);
    }
}

void Pulser::stop()
{
    if (active())
        setActive(false);
    // This early the rest values may still be the defaults, and writing them would move the node
    // to its parent's origin.
    if (initStage() < InitStage::LevelStarted)
        return;
    Node* node = owner();
    if (m_kind == PositionX || m_kind == PositionY) {
        // Only the pulsed part goes back to rest; the current scale is passed through, so a change
        // made elsewhere survives.
        if (node)
            placeNode(m_restPosition, node->scale());
    } else if (m_kind == Scale) {
        if (node)
            placeNode(node->position(), m_restScale);
    } else {
        resetAlpha();
    }
}

void Pulser::setActive(bool on)
{
    if (initStage() < InitStage::LevelStarted) {
        Show::setActive(on);
        return;
    }
    // Read before the base call so that only a real change starts or stops a pulse. Start and stop
    // call setActive themselves, and this test ends the round.
    const bool wasActive = active();
    Show::setActive(on);
    if (m_pulseOnActivate && !wasActive && on)
        start(m_duration);
    else if (m_pulseOnActivate && wasActive && !on)
        stop();
}

void Pulser::onSync(void*) { stop(); }

void Pulser::update(UpdateStage::Enum)
{
    const float t = now(m_realtime);
    // The factor is two pi, which makes the frequency cycles per second: at 0.5, one second gives
    // an angle of pi and, with phase 0, a value of -1.
    const float angle = (t - m_startTime) * m_frequency * 6.2831855f;
    const float v = getPulseValue(angle);
    Node* node = owner();
    switch (m_kind) {
    case PositionX:
        // Rest x 100 with amplitude 10 and offset 5 swings between 95 and 115, while y is held at
        // rest.
        if (node)
            placeNode(V2f(m_restPosition.x + m_amplitude * v + m_offset, m_restPosition.y), node->scale());
        break;
    case PositionY:
        if (node)
            placeNode(V2f(m_restPosition.x, m_restPosition.y + m_amplitude * v + m_offset), node->scale());
        break;
    case Scale:
        // The same amount is added to both axes, not multiplied, so an uneven rest scale changes
        // its proportions during the pulse.
        if (node)
            placeNode(node->position(), m_restScale + V2f(m_amplitude * v + m_offset));
        break;
    default:
        // The cosine is first mapped from -1..1 to 0..1, so amplitude 0.5 with offset 0.25 moves
        // alpha between 0.25 and 0.75.
        for (RenderBase2D* renderer : renderers())
            renderer->setAlpha((v + 1.0f) * 0.5f * m_amplitude + m_offset);
        break;
    }
    // Tested after the pulse is applied, so that stop has the last word and the rest state is not
    // overwritten.
    if (t >= m_endTime)
        stop();
}

} // namespace KRN
