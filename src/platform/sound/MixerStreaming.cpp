#include "platform/sound/MixerStreaming.h"

#include "platform/sound/MixerDecoding.h"

#include <cstring>

namespace KRN::Mixer {

bool StreamReader::open(const std::string& path)
{
    if (!openSoundFile(file, path))
        return false;
    channels = file.getChannelCount();
    frames = file.getSampleCount() / channels;
    return true;
}

void StreamReader::ensure(uint64_t index)
{
    const uint64_t end = start + count;
    if (index >= start && (index + 1 < end || (index < end && end >= frames)))
        return;
    uint32_t kept = 0;
    if (index + 1 == end && filePosition == end && count > 0) {
        // Carry the last frame over and read on without seeking.
        std::memmove(window.get(), window.get() + size_t(count - 1) * 2, 2 * sizeof(float));
        kept = 1;
    } else if (index != filePosition) {
        // Only where the file is not already: a damaged file can decode
        // otherwise after a seek than read straight on.
        file.seek(index * channels);
        filePosition = index;
    }
    start = index;
    if (!window)
        window = std::make_unique_for_overwrite<float[]>(size_t(Window + 1) * 2);
    const uint64_t read = readStereo(file, Window, window.get() + size_t(kept) * 2);
    filePosition += read;
    count = kept + uint32_t(read);
}

} // namespace KRN::Mixer
