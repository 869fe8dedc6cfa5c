// Synthesises the demo's sounds: every sound in data/ is made here.
//     makesounds <global sounds folder> <project sounds folder> [decoder seeds folder]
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

// Stereo files get the sound on the left and its inverse on the right.
bool save(const std::string& path, const std::vector<double>& samples, unsigned channels = 1)
{
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, Rate, channels)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::vector<sf::Int16> pcm(samples.size() * channels);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = sf::Int16(std::lrint(std::clamp(samples[i / channels] * (i % 2 ? -1.0 : 1.0), -1.0, 1.0) * 32767.0));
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
// end is cross-faded into the start so that it loops without a seam. The
// cut-off and the level each swing from their base by up to their swing.
struct WindShape {
    double seconds;
    double cutoff, cutoffSwing;
    double level, levelSwing;
    uint32_t seed;
};

std::vector<double> windLoop(const WindShape& shape)
{
    const double seconds = shape.seconds, fade = 0.75;
    Noise noise;
    noise.state = shape.seed;
    std::vector<double> raw = silence(seconds + fade);
    double low = 0, lower = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = double(i) / Rate;
        const double gust = 0.5 + 0.5 * std::sin(2.0 * Pi * t / seconds) * std::sin(2.0 * Pi * 3.0 * t / seconds);
        const double cutoff = shape.cutoff + shape.cutoffSwing * gust;
        low += cutoff * (noise.next() - low);
        lower += cutoff * (low - lower);
        raw[i] = lower * (shape.level + shape.levelSwing * gust);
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

// The meadow's and the workshop's wind.
std::vector<double> wind() { return windLoop({6.0, 0.004, 0.02, 3.0, 4.0, 0x12345678u}); }
// The level state's two wind loops: the steady wind where the force grid
// blows, low and slow; and the rush of air past the flying bird, brighter.
std::vector<double> windAmbient() { return windLoop({8.0, 0.003, 0.012, 4.0, 3.0, 0x2468aceu}); }
std::vector<double> windFlight() { return windLoop({4.0, 0.03, 0.05, 1.8, 1.2, 0x13579bdu}); }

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


// ---- Music: 120 beats a minute in 4/4, so a bar is two seconds and every
// section is a whole number of bars long (the music chunks chain them on
// the bar grid without a gap).

constexpr double BarSeconds = 2.0;
constexpr double Eighth = BarSeconds / 8.0;

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A plucked note added at `start`: a few harmonics dying away; the note
// stops at the end of the buffer, so a section never rings past its bars.
void pluck(std::vector<double>& s, double start, int note, double level, double decay)
{
    const double f = midiFrequency(note);
    const size_t from = size_t(start * Rate);
    for (size_t i = from; i < s.size(); ++i) {
        const double t = double(i - from) / Rate;
        const double envelope = std::min(1.0, t / 0.004) * std::exp(-t * decay);
        if (envelope < 1e-4 && t > 0.01)
            break;
        const double v = std::sin(2.0 * Pi * f * t) + 0.35 * std::sin(4.0 * Pi * f * t) + 0.12 * std::sin(6.0 * Pi * f * t);
        s[i] += level * envelope * v;
    }
}

struct Chord {
    int root;       // bass note
    int tones[3];   // the arpeggio's notes
};

// One bar per chord: a bass note on beats one and three, an eighth-note
// arpeggio over it. `pattern` orders the arpeggio's steps.
std::vector<double> section(const std::vector<Chord>& chords, const int (&pattern)[8], double level)
{
    std::vector<double> s = silence(BarSeconds * double(chords.size()));
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        const double at = BarSeconds * double(bar);
        const Chord& c = chords[bar];
        pluck(s, at, c.root, 0.30 * level, 2.5);
        pluck(s, at + BarSeconds / 2.0, c.root, 0.22 * level, 3.0);
        for (int step = 0; step < 8; ++step) {
            const int k = pattern[step];
            const int note = c.tones[k % 3] + (k >= 3 ? 12 : 0);
            pluck(s, at + Eighth * step, note, (step % 2 ? 0.10 : 0.14) * level, 7.0);
        }
    }
    return s;
}

// Four bars each: A minor, F, C, G; then F, G, E minor, A minor.
std::vector<double> loopA()
{
    const int up[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    return section({{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}}, up, 1.0);
}

std::vector<double> loopB()
{
    const int wave[8] = {0, 2, 1, 3, 1, 2, 0, 4};
    return section({{41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {55, 59, 64}}, {45, {57, 60, 64}}}, wave, 1.0);
}

// One bar rising into the first loop.
std::vector<double> intro()
{
    const int rise[8] = {0, 1, 2, 3, 4, 5, 4, 5};
    std::vector<double> s = section({{45, {57, 60, 64}}}, rise, 0.8);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= 0.4 + 0.6 * double(i) / double(s.size());
    return s;
}

// Two bars: the closing chord, left to ring out.
std::vector<double> outro()
{
    std::vector<double> s = silence(2.0 * BarSeconds);
    pluck(s, 0.0, 45, 0.32, 1.2);
    const int chord[4] = {57, 60, 64, 69};
    for (int k = 0; k < 4; ++k)
        pluck(s, 0.06 * k, chord[k], 0.12, 1.0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= 1.0 - double(i) / double(s.size());
    return s;
}

// The bar tick: a short, high click.
std::vector<double> tick()
{
    std::vector<double> s = silence(0.04);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / Rate;
        s[i] = 0.5 * std::exp(-t * 120.0) * std::sin(2.0 * Pi * 2400.0 * t);
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <global sounds folder> <project sounds folder> [decoder seeds folder]\n",
                     argv[0]);
        return 2;
    }
    const std::string global = std::string(argv[1]) + "/", project = std::string(argv[2]) + "/";
    bool ok = save(global + "default.wav", beep());
    ok = save(project + "chime.ogg", chime()) && ok;
    ok = save(project + "wind.ogg", wind()) && ok;
    ok = save(project + "windLoopAmbient.ogg", windAmbient()) && ok;
    ok = save(project + "windLoopFlight.ogg", windFlight()) && ok;
    ok = save(project + "creak1.wav", creak(95.0, 0.45, 1)) && ok;
    ok = save(project + "creak2.wav", creak(120.0, 0.35, 2)) && ok;
    ok = save(project + "creak3.wav", creak(80.0, 0.55, 3)) && ok;
    ok = save(project + "musicIntro.ogg", intro()) && ok;
    ok = save(project + "musicLoopA.ogg", loopA()) && ok;
    ok = save(project + "musicLoopB.ogg", loopB()) && ok;
    ok = save(project + "musicOutro.ogg", outro()) && ok;
    ok = save(project + "tick.wav", tick()) && ok;
    if (argc == 4) {
        // FLAC files for the sound decoder's fuzzers: the demo has none.
        const std::string seeds = std::string(argv[3]) + "/";
        ok = save(seeds + "tick.flac", tick()) && ok;
        ok = save(seeds + "tick-stereo.flac", tick(), 2) && ok;
    }
    return ok ? 0 : 1;
}
