#include "platform/sound/MixerSpatializing.h"

#include "platform/sound/MixerHandles.h"

#include <algorithm>
#include <cmath>

namespace KRN::Mixer {

void Spatializer::setNumListeners(unsigned count)
{
    m_numListeners = std::clamp(count, 1u, System::MaxListeners);
}

void Spatializer::setListener(unsigned index, const Listener& listener)
{
    if (index < System::MaxListeners)
        m_listeners[index] = listener;
}

Listener Spatializer::listener(unsigned index) const
{
    return index < System::MaxListeners ? m_listeners[index] : Listener();
}

void Spatializer::setSettings(float doppler, float distanceFactor, float rolloff)
{
    if (std::isfinite(doppler))
        m_doppler = std::max(doppler, 0.0f);
    if (std::isfinite(distanceFactor) && distanceFactor > 0)
        m_distanceFactor = distanceFactor;
    if (std::isfinite(rolloff))
        m_rolloff = std::max(rolloff, 0.0f);
}

void Spatializer::settings(float* doppler, float* distanceFactor, float* rolloff) const
{
    if (doppler)
        *doppler = m_doppler;
    if (distanceFactor)
        *distanceFactor = m_distanceFactor;
    if (rolloff)
        *rolloff = m_rolloff;
}

float Spatializer::spatialize(const Voice& voice, float* pan, double* doppler) const
{
    const Listener* nearest = &m_listeners[0];
    float best = glm::length(voice.position3D - nearest->position);
    for (unsigned i = 1; i < m_numListeners; ++i) {
        const float d = glm::length(voice.position3D - m_listeners[i].position);
        if (d < best) {
            best = d;
            nearest = &m_listeners[i];
        }
    }
    const float d = best;
    float attenuation;
    if (d <= voice.minDistance)
        attenuation = 1.0f;
    else if (d >= voice.maxDistance)
        attenuation = 0.0f;
    else if (voice.mode & LinearSquareRolloff) {
        const float t = (voice.maxDistance - d) / (voice.maxDistance - voice.minDistance);
        attenuation = t * t;
    } else {
        attenuation = std::clamp(voice.minDistance / (voice.minDistance + m_rolloff * (d - voice.minDistance)), 0.0f, 1.0f);
    }
    float pan3D = 0.0f;
    *doppler = 1.0;
    if (d > 1e-6f) {
        const V3f toSound = (voice.position3D - nearest->position) / d;
        const V3f right = glm::cross(nearest->up, nearest->forward);
        const float rightLength = glm::length(right);
        if (rightLength > 1e-6f)
            pan3D = std::clamp(glm::dot(toSound, right / rightLength), -1.0f, 1.0f);
        if (m_doppler > 0.0f) {
            // Speed of sound 340 m/s, with the distance factor in world units per metre.
            const double c = 340.0 * double(m_distanceFactor);
            const double listenerToward = double(glm::dot(nearest->velocity, toSound)) * m_doppler;
            const double soundAway = double(glm::dot(voice.velocity3D, toSound)) * m_doppler;
            *doppler = std::clamp((c + listenerToward) / std::max(c + soundAway, c * 0.01), 0.5, 2.0);
        }
    }
    *pan = voice.panLevel * pan3D + (1.0f - voice.panLevel) * voice.pan;
    return attenuation;
}

} // namespace KRN::Mixer
