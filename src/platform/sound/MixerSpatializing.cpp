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

namespace {

using V3d = glm::dvec3;

// Closer than this a sound has no direction: no pan and no Doppler shift.
constexpr double Touching = 1e-6;

} // namespace

double Spatializer::attenuation(const Voice& voice, double distance) const
{
    const double minimum = voice.minDistance, maximum = voice.maxDistance;
    // Full level up to the minimum distance (with a minimum of 0, on the
    // source only), silent from the maximum on; so equal distances switch.
    if (distance <= minimum)
        return 1.0;
    if (distance >= maximum)
        return 0.0;
    // From here minimum < distance < maximum: every divisor below is above 0.
    if (voice.mode & LinearSquareRolloff) {
        const double t = (maximum - distance) / (maximum - minimum);
        return t * t;
    }
    // The inverse law; a rolloff scale of 0 turns it off, and with a
    // minimum of 0 it is silent off the source.
    if (m_rolloff == 0.0f)
        return 1.0;
    return std::clamp(minimum / (minimum + double(m_rolloff) * (distance - minimum)), 0.0, 1.0);
}

float Spatializer::spatialize(const Voice& voice, float* pan, double* doppler) const
{
    // In double: the differences, squares and products of any finite floats
    // stay finite there, so no position or speed a setter accepts overflows.
    const V3d at(voice.position3D);
    const Listener* nearest = &m_listeners[0];
    double best = glm::length(at - V3d(nearest->position));
    for (unsigned i = 1; i < m_numListeners; ++i) {
        const double d = glm::length(at - V3d(m_listeners[i].position));
        if (d < best) {
            best = d;
            nearest = &m_listeners[i];
        }
    }
    const double d = best;
    double pan3D = 0.0;
    *doppler = 1.0;
    if (d > Touching) {
        const V3d toSound = (at - V3d(nearest->position)) / d;
        // Forward and up of any length; parallel or zero ones leave no right side, and no pan.
        const V3d right = glm::cross(V3d(nearest->up), V3d(nearest->forward));
        const double rightLength = glm::length(right);
        if (rightLength > 0.0)
            pan3D = std::clamp(glm::dot(toSound, right / rightLength), -1.0, 1.0);
        if (m_doppler > 0.0f) {
            // Speed of sound 340 m/s, with the distance factor in world units
            // per metre (above 0, so the floor of the divisor is too).
            const double c = 340.0 * double(m_distanceFactor);
            const double listenerToward = glm::dot(V3d(nearest->velocity), toSound) * double(m_doppler);
            const double soundAway = glm::dot(V3d(voice.velocity3D), toSound) * double(m_doppler);
            *doppler = std::clamp((c + listenerToward) / std::max(c + soundAway, c * 0.01), 0.5, 2.0);
        }
    }
    *pan = float(double(voice.panLevel) * pan3D + (1.0 - double(voice.panLevel)) * double(voice.pan));
    return float(attenuation(voice, d));
}

} // namespace KRN::Mixer
