#pragma once

// Positioned (3-D) channels against the listeners: distance attenuation
// against the nearest listener, with the pan and the Doppler factor it gives,
// and the listeners and 3-D settings that decide them. Its callers hold
// System's lock; System refuses, before it gets here, the values that are
// not finite.

#include "platform/sound/Mixer.h"

namespace KRN::Mixer {

struct Voice;

class Spatializer {
public:
    // Clamped to 1 .. MaxListeners.
    void setNumListeners(unsigned count);
    unsigned numListeners() const { return m_numListeners; }
    // Indices past MaxListeners set nothing and read a default listener.
    void setListener(unsigned index, const Listener& listener);
    Listener listener(unsigned index) const;
    // Values that are not finite (or a distance factor not above 0) keep the
    // setting they would replace; negative Doppler and rolloff scales read 0.
    void setSettings(float doppler, float distanceFactor, float rolloff);
    void settings(float* doppler, float* distanceFactor, float* rolloff) const;

    // The gain of the voice's distance (0 to 1), with its pan (-1 to 1) and
    // Doppler factor (0.5 to 2): finite for every finite position, speed,
    // orientation and setting, whatever their sizes.
    float spatialize(const Voice& voice, float* pan, double* doppler) const;

private:
    double attenuation(const Voice& voice, double distance) const;

    Listener m_listeners[System::MaxListeners];
    unsigned m_numListeners = 1;
    float m_doppler = 1, m_distanceFactor = 1, m_rolloff = 1;
};

} // namespace KRN::Mixer
