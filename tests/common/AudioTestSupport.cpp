#include "common/AudioTestSupport.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>

namespace KRN::Test {

namespace {

constexpr double Pi = 3.14159265358979323846;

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
        for (unsigned c = 0; c < channels; ++c)
            samples[f * channels + c] = sf::Int16(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    file.write(samples.data(), samples.size());
    return true;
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
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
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
