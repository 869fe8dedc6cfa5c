#pragma once

#include "core/Singleton.h"

#include <set>

namespace KRN {

class Camera2D;

// The sound back end and the resource manager of sounds. Not built yet: the
// mixer, channel groups, listeners and sounds come with the audio subsystem;
// until then nothing plays. The freeze state is kept, so that a modal freeze
// and its end reach the sound side as they will when there is sound.
class SoundManager {
public:
    // Creates the sound system, its channel groups, listener and effects.
    void init();
    // Places the listeners and runs the sound system's update.
    void update();
    // Pauses the master channel group and remembers the sound clock.
    void freeze() { m_frozen = true; }
    // Adds the frozen span to the clock offset and resumes the master group.
    void unfreeze() { m_frozen = false; }
    // Stops the master channel group and releases the channel groups.
    void stop();
    // Unloads all sounds and releases the sound system.
    void shutdown();

    bool frozen() const { return m_frozen; }

    // The cameras that feed 3D sound listeners (their listener ids name the
    // listener). Placing the listeners comes with the sound system.
    void registerListener(const Camera2D* camera) { m_listeners.insert(camera); }
    void unregisterListener(const Camera2D* camera) { m_listeners.erase(camera); }
    const std::set<const Camera2D*>& listeners() const { return m_listeners; }

private:
    bool m_frozen = false;
    std::set<const Camera2D*> m_listeners;
};

} // namespace KRN
