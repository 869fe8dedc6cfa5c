// Synthesises the demo's sounds: every sound in data/ is made here.
//     makesounds <global sounds folder> <project sounds folder>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr unsigned Rate = 44100;

// A fixed generator, so the files come out the same on every run.
struct Noise {
    uint32_t state = 0x12345678u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

bool save(const std::string& path, const std::vector<double>& samples)
{
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, Rate, 1)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::vector<sf::Int16> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = sf::Int16(std::lrint(std::clamp(samples[i], -1.0, 1.0) * 32767.0));
    file.write(pcm.data(), pcm.size());
    std::printf("%s\n", path.c_str());
    return true;
}

std::vector<double> silence(double seconds) { return std::vector<double>(size_t(seconds * Rate), 0.0); }

// The engine's stand-in for a missing sound: a short, soft beep.
std::vector<double> beep()
{
    std::vector<double> s = silence(0.25);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / Rate;
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 14.0);
        s[i] = 0.4 * envelope * std::sin(2.0 * Pi * 660.0 * t);
    }
    return s;
}

// A bell: inharmonic partials, each dying away at its own pace.
std::vector<double> chime()
{
    const double base = 523.25;
    const double ratios[] = {1.0, 2.0, 2.76, 5.4, 8.93};
    const double levels[] = {0.5, 0.25, 0.18, 0.1, 0.05};
    const double decays[] = {1.6, 2.2, 3.0, 5.0, 8.0};
    std::vector<double> s = silence(2.5);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / Rate;
        double v = 0;
        for (int k = 0; k < 5; ++k)
            v += levels[k] * std::exp(-t * decays[k]) * std::sin(2.0 * Pi * base * ratios[k] * t);
        s[i] = v * std::min(1.0, t / 0.003);
    }
    return s;
}

// Wind: noise through a low-pass whose cut-off drifts in slow gusts; the
// end is cross-faded into the start so that it loops without a seam.
std::vector<double> wind()
{
    const double seconds = 6.0, fade = 0.75;
    Noise noise;
    std::vector<double> raw = silence(seconds + fade);
    double low = 0, lower = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = double(i) / Rate;
        const double gust = 0.5 + 0.5 * std::sin(2.0 * Pi * t / seconds) * std::sin(2.0 * Pi * 3.0 * t / seconds);
        const double cutoff = 0.004 + 0.02 * gust;
        low += cutoff * (noise.next() - low);
        lower += cutoff * (low - lower);
        raw[i] = lower * (3.0 + 4.0 * gust);
    }
    std::vector<double> s = silence(seconds);
    const size_t n = s.size(), f = size_t(fade * Rate);
    for (size_t i = 0; i < n; ++i)
        s[i] = raw[i];
    for (size_t i = 0; i < f; ++i) {
        const double w = double(i) / double(f);
        s[i] = raw[i] * w + raw[n + i] * (1.0 - w);
    }
    return s;
}

// A wooden creak: a buzzing pulse train that sags in pitch, in bursts.
std::vector<double> creak(double pitch, double seconds, uint32_t seed)
{
    Noise noise;
    noise.state = seed;
    std::vector<double> s = silence(seconds);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / Rate, u = t / seconds;
        const double f = pitch * (1.0 - 0.3 * u) * (1.0 + 0.05 * std::sin(2.0 * Pi * 23.0 * t));
        phase += f / Rate;
        phase -= std::floor(phase);
        const double pulse = std::exp(-phase * 12.0) - 0.08;
        const double envelope = std::sin(Pi * u) * (0.7 + 0.3 * std::sin(2.0 * Pi * 9.0 * t));
        s[i] = 0.5 * envelope * (pulse + 0.15 * noise.next());
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <global sounds folder> <project sounds folder>\n", argv[0]);
        return 2;
    }
    const std::string global = std::string(argv[1]) + "/", project = std::string(argv[2]) + "/";
    bool ok = save(global + "default.wav", beep());
    ok = save(project + "chime.ogg", chime()) && ok;
    ok = save(project + "wind.ogg", wind()) && ok;
    ok = save(project + "creak1.wav", creak(95.0, 0.45, 1)) && ok;
    ok = save(project + "creak2.wav", creak(120.0, 0.35, 2)) && ok;
    ok = save(project + "creak3.wav", creak(80.0, 0.55, 3)) && ok;
    return ok ? 0 : 1;
}
