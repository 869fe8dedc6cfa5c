/*
 * Makes sound files for tests and measures stereo output. Real tones go through SFML, while the
 * bare FLAC and WAVE headers are built byte by byte in strings. Two functions change the length
 * stored in an existing file: they read it whole, patch the bytes and write it back. The measuring
 * functions work on interleaved samples, and those that take a frame range have its end cut by
 * frameCount.
 */
#include "common/AudioTestSupport.h"

#include "common/TestSupport.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>

namespace KRN::Test {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Turns the default end SIZE_MAX into the number of frames present; an odd last sample makes no
// frame.
size_t frameCount(const std::vector<float>& stereo, size_t to) { return std::min(to, stereo.size() / 2); }

} // namespace

bool writeTone(const std::string& path, double frequency, double seconds, unsigned channels, unsigned rate,
               double amplitude)
{
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, rate, channels))
        return false;
    const size_t frames = size_t(seconds * rate);
    std::vector<sf::Int16> samples(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2.0 * Pi * frequency * double(f) / rate);
        // An amplitude above 1 clips here instead of overflowing 16 bits; -1 becomes -32767.
        for (unsigned c = 0; c < channels; ++c)
            samples[f * channels + c] = sf::Int16(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    // SFML takes the count of samples over all channels, not of frames.
    file.write(samples.data(), samples.size());
    return true;
}

namespace {

// Lowest byte first: 44100 is 0xAC44 and gives 44 AC. At most 4 bytes, since a 32-bit value cannot
// be shifted further.
std::string waveLittleEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

} // namespace

std::string flacClaiming(uint64_t frames)
{
    std::string bytes = "fLaC";
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    bytes += std::string("\x80\x00\x00\x22", 4); // last block, STREAMINFO, 34 bytes
    bytes += std::string("\x10\x00\x10\x00", 4); // block sizes 4096
    bytes += std::string(6, '\0');                  // frame sizes unknown
    // Rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
    const uint64_t packed = uint64_t(44100) << 44 | uint64_t(0) << 41 | uint64_t(15) << 36 | (frames & 0xfffffffffull);
    // Highest byte first, unlike WAVE: one frame gives 0A C4 40 F0 00 00 00 01.
    for (int i = 7; i >= 0; --i)
        bytes += char((packed >> (8 * i)) & 0xff);
    bytes += std::string(16, '\0'); // MD5
    return bytes;
}

std::string waveClaiming(uint32_t dataBytes, const std::vector<int16_t>& samples, uint16_t channels)
{
    // The 36 is "WAVE" (4), the "fmt " chunk (24) and the "data" header (8). This size follows the
    // samples really held, so it may disagree with dataBytes.
    std::string bytes = "RIFF" + waveLittleEndian(36 + uint32_t(samples.size()) * 2, 4) + "WAVE";
    bytes += "fmt " + waveLittleEndian(16, 4) + waveLittleEndian(1, 2) + waveLittleEndian(channels, 2) +
             waveLittleEndian(44100, 4) + waveLittleEndian(88200u * channels, 4) + waveLittleEndian(2u * channels, 2) +
             waveLittleEndian(16, 2);
    bytes += "data" + waveLittleEndian(dataBytes, 4);
    for (int16_t s : samples)
        bytes += waveLittleEndian(uint16_t(s), 2);
    return bytes;
}

std::string waveDataBeforeFormat() { return std::string("RIFF\x0c\x00\x00\x00WAVEdata\x00\x00\x00\x00", 20); }

void forgetFlacLength(const std::string& path)
{
    // The file must hold at least 26 bytes. Byte 21 is shared: its upper half belongs to the
    // sample size and stays, its lower half is the top of the total.
    std::string bytes = readFile(path);
    // STREAMINFO starts at byte 8; its 36-bit total ends at byte 25.
    bytes[21] = char(bytes[21] & 0xf0);
    for (int i = 22; i < 26; ++i)
        bytes[i] = 0;
    writeFile(path, bytes);
}

void setOggLength(const std::string& path, uint64_t frames)
{
    std::string bytes = readFile(path);
    const size_t page = bytes.rfind("OggS");
    // Without a whole 27-byte page header the file stays as it was.
    if (page == std::string::npos || page + 27 > bytes.size())
        return;
    for (int i = 0; i < 8; ++i)
        bytes[page + 6 + i] = char((frames >> (8 * i)) & 0xff);
    // The page ends after its header, segment table and segments: two segments of 255 and 10 bytes
    // give 27 + 2 + 265 = 294.
    size_t end = page + 27 + uint8_t(bytes[page + 26]);
    for (size_t i = page + 27; i < page + 27 + uint8_t(bytes[page + 26]); ++i)
        end += uint8_t(bytes[i]);
    // The Ogg checksum: CRC-32 of polynomial 0x04c11db7, unreflected, over
    // the page with its own field zero.
    for (int i = 22; i < 26; ++i)
        bytes[page + i] = 0;
    uint32_t crc = 0;
    for (size_t i = page; i < std::min(end, bytes.size()); ++i) {
        crc ^= uint32_t(uint8_t(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + i] = char((crc >> (8 * i)) & 0xff);
    writeFile(path, bytes);
}

float peak(const std::vector<float>& stereo, int side, size_t from, size_t to)
{
    float result = 0;
    for (size_t f = from; f < frameCount(stereo, to); ++f)
        result = std::max(result, std::fabs(stereo[2 * f + side]));
    return result;
}

int risingZeroCrossings(const std::vector<float>& stereo, int side, size_t from, size_t to)
{
    int crossings = 0;
    // Starts one frame late to have a predecessor. Ten periods of a sine starting at zero count 9,
    // as the first rise follows no negative frame.
    for (size_t f = from + 1; f < frameCount(stereo, to); ++f)
        if (stereo[2 * (f - 1) + side] < 0.0f && stereo[2 * f + side] >= 0.0f)
            ++crossings;
    return crossings;
}

double toneLevel(const std::vector<float>& stereo, int side, double frequency, size_t from, size_t to, double rate)
{
    const size_t end = frameCount(stereo, to);
    if (end <= from)
        return 0.0;
    const double w = 2.0 * Pi * frequency / rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t f = from; f < end; ++f) {
        const double s = stereo[2 * f + side] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Rounding can push this slightly below zero for an absent tone, hence the max before the
    // root.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A over N frames has magnitude A * N / 2: 0.5 over 44100 frames gives
    // 11025, scaled back to 0.5. This is exact over whole periods.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(end - from);
}

size_t firstSound(const std::vector<float>& stereo)
{
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        if (stereo[2 * f] != 0.0f || stereo[2 * f + 1] != 0.0f)
            return f;
    return SIZE_MAX;
}

} // namespace KRN::Test
