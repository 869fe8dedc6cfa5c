#pragma once

#include "graphics/Resource.h"
#include "math/Types.h"

#include <cstdint>

namespace KRN {

namespace Mixer {
class Sound;
class System;
} // namespace Mixer

class SoundChannel;

// One loaded sound file, a named resource of the sound system, played any
// number of times at once on SoundChannels.
class Sound : public Resource {
public:
    // The kinds of sound; each names the channel group it plays in (the
    // property enum "SoundType").
    enum Type : uint32_t { none = 0, sfx = 1, environment = 2, positional = 3, music = 4, menu = 5, video = 6 };
    // Output speaker choice (the property enum "SpeakerType").
    enum SpeakerType : uint32_t { Default = 0, tv = 1, drc = 2, drcAndTv = 3 };

    // One "sound" element of a resource file. The first field is the scope
    // that asked for it.
    struct Def : ResourceDef {
        FixedSymbol filename; // full path
        bool loop = false;
        bool stream = false;
        bool forceSoftware = false; // kept for the file; every sound is mixed in software
    };
    static const Def _defaultDef;

    explicit Sound(Mixer::System* system);
    ~Sound() override;

    // The owned copy of the requesting definition, or null.
    Def* def() const override { return m_def; }
    void setDef(const Def& def);

    // Decodes (or, for a streamed sound, opens) the file with the sound's
    // flags. A file that cannot be read leaves the sound without data.
    void loadFromFile(const char* path);
    // Starts one instance on the channel, paused when asked: the caller
    // places it in a group and sets it up first.
    void play(SoundChannel* channel, bool paused);
    // Stops the channels playing it and releases its data.
    void unload();
    void setVariations(float frequencyVariation, float volumeVariation, float panVariation);
    // The file's own rate; 44100 without data.
    float getSampleRate() const;
    // A play ended.
    void end() { --m_playCount; }

    Mixer::Sound* data() const { return m_sound; }
    FixedSymbol filename() const { return m_filename; }
    bool loop() const { return m_loop; }
    bool stream() const { return m_stream; }
    bool forceSoftware() const { return m_forceSoftware; }
    int32_t playCount() const { return m_playCount; }
    // The library's mode bits for the flags.
    uint32_t mode() const;

private:
    Mixer::Sound* m_sound = nullptr;
    Mixer::System* m_system = nullptr;
    FixedSymbol m_filename;
    bool m_loop = false, m_stream = false, m_forceSoftware = false;
    int32_t m_playCount = 0;
    Def* m_def = nullptr;
};

} // namespace KRN
