#include "platform/sound/MixerDecoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace KRN::Mixer {

namespace {

uint32_t littleEndian32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }

// The decoder walks a WAVE file's chunks until its first "data" chunk and
// divides by the sample size of the "fmt " chunk it has read before; a
// "data" chunk that comes first makes that a division by zero. This walks
// the chunks the same way (no pad bytes, unknown chunks skipped) up to the
// first "fmt " chunk, and answers false when a "data" chunk comes before it
// or the "fmt " chunk's sample size is one the decoder refuses. Files that
// are not WAVE pass.
bool waveChunksInOrder(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return true; // the decoder reports it
    unsigned char header[12];
    bool ordered = true;
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        int64_t at = 12;
        unsigned char chunk[8], format[16];
        while (std::fseek(file, long(at), SEEK_SET) == 0 && std::fread(chunk, 1, 8, file) == 8) {
            if (std::memcmp(chunk, "data", 4) == 0) {
                ordered = false;
                break;
            }
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                // Accepted or not, the decoder goes no further without it.
                if (std::fread(format, 1, 16, file) == 16) {
                    const unsigned bits = format[14] | format[15] << 8;
                    ordered = bits == 8 || bits == 16 || bits == 24 || bits == 32;
                }
                break;
            }
            at += 8 + int64_t(littleEndian32(chunk + 4));
        }
    }
    std::fclose(file);
    return ordered;
}

} // namespace

bool openSoundFile(sf::InputSoundFile& file, const std::string& path)
{
    return waveChunksInOrder(path) && file.openFromFile(path) && file.getChannelCount() > 0 &&
           file.getSampleRate() > 0;
}

uint64_t readStereo(sf::InputSoundFile& file, uint64_t frames, float* out)
{
    constexpr uint64_t RawSamples = 32768;
    // Kept by the thread (the loading one, the mixing one): allocating and
    // zeroing it for every read cost more than short reads themselves.
    thread_local std::vector<int16_t> raw(RawSamples);
    const unsigned channels = file.getChannelCount();
    const uint64_t perPiece = std::max<uint64_t>(1, RawSamples / channels);
    // More channels than RawSamples: one frame a piece.
    if (raw.size() < perPiece * channels)
        raw.resize(size_t(perPiece) * channels);
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t want = std::min(perPiece, frames - done);
        const uint64_t got = file.read(raw.data(), want * channels) / channels;
        for (uint64_t f = 0; f < got; ++f, ++done) {
            const float l = float(raw[f * channels]) / 32768.0f;
            out[done * 2] = l;
            out[done * 2 + 1] = channels > 1 ? float(raw[f * channels + 1]) / 32768.0f : l;
        }
        if (got < want)
            break;
    }
    return done;
}

bool decodeWhole(sf::InputSoundFile& file, uint64_t limit, std::vector<float>& frames)
{
    constexpr uint64_t Piece = 16384;
    // Pieces land in buffers kept by the thread and only what was read is
    // appended: most sounds are far shorter than a piece, and a piece-sized
    // block zeroed, shrunk and copied for each of them cost more than the
    // decoding.
    thread_local std::vector<float> piece(size_t(Piece) * 2);
    uint64_t total = 0;
    for (;;) {
        const uint64_t read = readStereo(file, Piece, piece.data());
        total += read;
        if (total > limit)
            return false;
        frames.insert(frames.end(), piece.begin(), piece.begin() + std::ptrdiff_t(read * 2));
        if (read < Piece)
            return true;
        // A whole first piece: a long file, whose header most likely tells
        // its length. Room for that at once spares copying what was decoded
        // at every growth, and the copy to fit at the end.
        if (total == Piece)
            frames.reserve(size_t(std::min<uint64_t>(file.getSampleCount() / file.getChannelCount(), limit)) * 2);
    }
}

} // namespace KRN::Mixer
