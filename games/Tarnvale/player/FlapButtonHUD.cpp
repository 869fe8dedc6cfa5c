/*
 * Drives the alpha of the node's sprite through a four-phase cycle while counting the player's
 * flaps. setActive starts a fresh pulse and subscribes to the player's node; each event raises the
 * count, and once it reaches the needed number update holds the sprite dark. The phases share
 * m_phaseStart, which has to be set at each change of phase, because update derives both the alpha
 * and the end of a phase from the time passed since then.
 */
#include "Tarnvale/player/FlapButtonHUD.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/GameClock.h"
#include "core/Node.h"

#include <algorithm>

namespace KorrinGames {

KRN_REGISTER_COMPONENT(FlapButtonHUD)

void FlapButtonHUD::declareProperties(KRN::ComponentProperties<FlapButtonHUD>& p)
{
    using F = FlapButtonHUD;
    p.field("pauseDuration", &F::m_pauseDuration, &Def::pauseDuration, "step=0.1 min=0 max=10");
    p.field("fadeDuration", &F::m_fadeDuration, &Def::fadeDuration, "step=0.1 min=0 max=10");
    p.field("stayDuration", &F::m_stayDuration, &Def::stayDuration, "step=0.1 min=0 max=10");
    p.field("playerFlapsNeeded", &F::m_playerFlapsNeeded, &Def::playerFlapsNeeded, "step=1 min=0 max=100");
    p.field("dawName", &F::m_dawName, &Def::dawName);
}

void FlapButtonHUD::init(void* data, KRN::InitStage::Enum stage)
{
    KRN::Component::init(data, stage);
    switch (stage) {
    case KRN::InitStage::Allocated:
        m_phase = FadeIn;
        m_flapCount = 0;
        m_done = false;
        m_flapStarted = KRN::EventHandle();
        break;
    case KRN::InitStage::SceneLoaded:
        m_sprite = static_cast<KRN::SpriteRenderer*>(owner()->getComponentByType(KRN::SpriteRenderer::_info.type));
        break;
    case KRN::InitStage::LevelStarted: m_phaseStart = the<KRN::GameClock>()->currentTime(); break;
    default: break;
    }
}

void FlapButtonHUD::setActive(bool on)
{
    PlayableCharacter* player = SingleplayerSession::getPlayableCharacter(0);
    KRN::EventManager* events = the<KRN::EventManager>();
    // Only a switch from off to on restarts the pulse. m_flapCount and m_done are kept, so flaps
    // from an earlier showing still count.
    if (on && !active()) {
        if (KRN::SpriteRenderer* sprite = m_sprite.get())
            sprite->setAlpha(0.0f);
        m_phase = FadeIn;
        m_phaseStart = the<KRN::GameClock>()->currentTime();
        if (player && player->owner())
            events->rebind<FlapButtonHUD, &FlapButtonHUD::onFlapStarted>(this, player->owner(), &m_flapStarted,
                                                                         KRN::Symbolize("flapStarted"));
    } else if (!on) {
        events->unbind(this, &m_flapStarted);
    }
    // Comes last because the test above needs active() to give the old state.
    KRN::Component::setActive(on);
}

void FlapButtonHUD::onFlapStarted(void*)
{
    ++m_flapCount;
    if (m_flapCount == m_playerFlapsNeeded)
        m_done = true;
}

void FlapButtonHUD::update(KRN::UpdateStage::Enum)
{
    KRN::SpriteRenderer* sprite = m_sprite.get();
    if (!sprite)
        return;
    if (m_done) {
        sprite->setAlpha(0.0f);
        return;
    }
    const float t = the<KRN::GameClock>()->currentTime();
    const float elapsed = t - m_phaseStart;
    switch (m_phase) {
    case FadeIn: {
        // A zero duration skips the division and completes the fade at once. With 0.1 s, 0.04 s
        // after the start gives 0.4; the value before the cap at 1 decides whether the phase is
        // over.
        const float alpha = m_fadeDuration == 0.0f ? 1.0f : std::max(elapsed / m_fadeDuration, 0.0f);
        sprite->setAlpha(std::min(alpha, 1.0f));
        if (alpha >= 1.0f) {
            m_phase = Stay;
            m_phaseStart = t;
        }
        break;
    }
    case Stay:
        if (elapsed > m_stayDuration) {
            m_phase = FadeOut;
            m_phaseStart = t;
        }
        break;
    case FadeOut: {
        // The fade-in mirrored: 0.03 s into 0.1 s gives 1 - 0.3 = 0.7.
        const float alpha =
            m_fadeDuration == 0.0f ? 0.0f : 1.0f - std::clamp(elapsed / m_fadeDuration, 0.0f, 1.0f);
        sprite->setAlpha(alpha);
        if (alpha < 1e-6f) {
            m_phase = Pause;
            m_phaseStart = t;
        }
        break;
    }
    // This is Pause; the alpha stays as FadeOut last set it.
    default:
        if (elapsed > m_pauseDuration) {
            m_phase = FadeIn;
            m_phaseStart = t;
        }
        break;
    }
}

} // namespace KorrinGames
