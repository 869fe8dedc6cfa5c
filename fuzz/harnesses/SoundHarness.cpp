// Sound files a package brings, through the mixer and its decoder: decoded
// whole ("sound") or read while playing ("soundstream"). Each sound that
// loads is played once, looping, and looping far above its rate, and mixed
// for a while: nothing may crash or hang, a decoded sound stays within its
// limit, a single pass ends with the sound, a loop plays on, and a streamed
// sound plays what the decoded one holds.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "platform/sound/Mixer.h"

#include <cmath>
#include <fstream>

namespace KRN::Fuzz {

namespace {

// More than a stream's window (16384 frames); the channel at 64 times its
// rate crosses many.
constexpr uint32_t SoundMixFrames = 20000;

Mixer::System& soundMixer()
{
    static Mixer::System system(4); // offline: only the harness mixes
    return system;
}

// Mixes frames of the mixer's whole output; false when a sample is not finite.
// The buffers stay between inputs: under the sanitizers a block this size
// is mapped and unmapped with every allocation, which costs more than the mix.
bool mixSound(uint32_t frames, std::vector<float>* kept = nullptr)
{
    static std::vector<float> out;
    out.resize(size_t(frames) * 2);
    soundMixer().mix(out.data(), frames);
    for (float v : out)
        if (!std::isfinite(v))
            return false;
    if (kept)
        kept->assign(out.begin(), out.end());
    return true;
}

// Silence long enough for the output's limiter to come back to unity
// after any peak an earlier pass (or input) gave it, so that two passes of
// the same samples mix alike.
void settleLimiter()
{
    mixSound(2 * Mixer::System::SampleRate);
}

// One pass alone in the mix, a frame of the sound to each frame of the
// output whatever the file's rate: its output, and whether it ended where
// the sound does.
std::string playSoundOnce(Mixer::Sound* sound, std::vector<float>* out)
{
    settleLimiter();
    Mixer::Channel once = soundMixer().playSound(sound, false);
    once.setLoopCount(0);
    once.setFrequency(float(Mixer::System::SampleRate));
    const uint64_t length = sound->lengthFrames();
    const uint32_t frames = uint32_t(std::min<uint64_t>(length, SoundMixFrames));
    if (!mixSound(frames, out))
        return "the mix holds a sample that is not a number";
    // A channel leaves at the next block after its last frame.
    if (length < SoundMixFrames) {
        mixSound(1);
        if (once.isPlaying())
            return "a single pass of " + std::to_string(length) + " frames plays on after them";
    }
    once.stop();
    return {};
}

std::string runSoundFile(const uint8_t* data, size_t size, bool streamed)
{
    startEngine();
    const std::string path = workFolder() + "/fuzz.sound";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    Mixer::System& mixer = soundMixer();
    const uint32_t mode = Mixer::Mode2D | Mixer::LoopNormal | (streamed ? uint32_t(Mixer::CreateStream) : 0u);
    Mixer::Sound* sound = mixer.createSound(path, mode);
    if (!sound)
        return {};
    std::string failure;
    const uint64_t limit = streamed ? Mixer::System::MaxStreamedFrames : Mixer::System::MaxDecodedFrames;
    if (sound->lengthFrames() > limit)
        failure += "a sound of " + std::to_string(sound->lengthFrames()) + " frames passed the limit\n";

    static std::vector<float> once, whole;
    once.clear();
    whole.clear();
    failure += playSoundOnce(sound, &once);
    if (streamed) {
        // The same file decoded: when it holds what its header says, the
        // stream plays the same samples.
        if (Mixer::Sound* decoded = mixer.createSound(path, Mixer::Mode2D | Mixer::LoopNormal)) {
            if (decoded->lengthFrames() == sound->lengthFrames() && playSoundOnce(decoded, &whole).empty() &&
                whole != once)
                failure += "the stream plays other samples than the decoded sound\n";
            mixer.releaseSound(decoded);
        }
    }

    Mixer::Channel loop = mixer.playSound(sound, false);
    loop.setLoopCount(-1);
    bool finite = mixSound(SoundMixFrames);
    if (!streamed && sound->lengthFrames() > 0 && !loop.isPlaying())
        failure += "a looping sound stopped\n";
    // From the middle, far above its rate: a stream reads a window every
    // 256 frames of this.
    Mixer::Channel leaping = mixer.playSound(sound, false);
    leaping.setLoopCount(-1);
    leaping.setFrequency(float(Mixer::System::SampleRate) * 64);
    leaping.setPosition(sound->lengthFrames() / 2, Mixer::TimeUnit::Samples);
    finite = mixSound(SoundMixFrames / 8) && finite;
    if (!finite)
        failure += "the mix holds a sample that is not a number\n";
    mixer.releaseSound(sound);
    mixer.update();
    if (mixer.channelsPlaying() != 0)
        failure += "channels play on after their sound was released\n";
    return failure;
}

std::string runSound(const uint8_t* data, size_t size) { return runSoundFile(data, size, false); }
std::string runSoundStream(const uint8_t* data, size_t size) { return runSoundFile(data, size, true); }

RegisterHarness sound("sound", runSound);
RegisterHarness soundStream("soundstream", runSoundStream);

} // namespace

} // namespace KRN::Fuzz

// libvorbisfile keeps some of the headers of malformed Ogg files that it
// refuses to open (inside ov_open_callbacks, below the decoder); nothing of
// ours holds them, and nothing of ours allocates through that library or
// calls libvorbis, whose frames are all a report shows when the unwinder
// stops there.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }
