// The software mixer's cost. Goals: 64 channels, each in a group of its own
// with a low-pass, mixing 10 s of 44.1 kHz stereo in at most 5 % of that
// time on one core; and plain mixing of 64 channels at most twice the time
// of a bare loop that sums the same decoded buffers.
#include "platform/sound/Mixer.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KRN::Mixer;

namespace {

constexpr int Channels = 64;
constexpr uint32_t Seconds = 10;
constexpr uint32_t Block = 1024; // what the device asks for at a time

// Four one-second tones, looped by the channels; their decoded frames too,
// for the bare loop.
struct Tones {
    std::vector<std::string> paths;
    std::vector<std::vector<float>> decoded; // interleaved stereo

    Tones()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp && *tmp ? tmp : "/tmp";
        for (int i = 0; i < 4; ++i) {
            const std::string path = folder + "/krn-bench-tone" + std::to_string(i) + ".wav";
            sf::OutputSoundFile file;
            file.openFromFile(path, System::SampleRate, 1);
            std::vector<sf::Int16> samples(System::SampleRate);
            std::vector<float> stereo(size_t(System::SampleRate) * 2);
            for (size_t f = 0; f < samples.size(); ++f) {
                samples[f] = sf::Int16(8000.0 * std::sin(6.283185307 * (220.0 + 110.0 * i) * double(f) / 44100.0));
                stereo[2 * f] = stereo[2 * f + 1] = float(samples[f]) / 32768.0f;
            }
            file.write(samples.data(), samples.size());
            paths.push_back(path);
            decoded.push_back(std::move(stereo));
        }
    }
};

const Tones& tones()
{
    static const Tones t;
    return t;
}

std::unique_ptr<System> makeMixer(bool lowpassGroups)
{
    auto system = std::make_unique<System>(1000);
    std::vector<Sound*> sounds;
    for (const std::string& path : tones().paths)
        sounds.push_back(system->createSound(path, Mode2D | LoopNormal));
    for (int c = 0; c < Channels; ++c) {
        Channel channel = system->playSound(sounds[c % sounds.size()], false);
        channel.setVolume(0.5f);
        channel.setPan(float(c % 9 - 4) / 4.0f);
        if (lowpassGroups) {
            ChannelGroup* group = system->createChannelGroup("group" + std::to_string(c));
            Effect* lowpass = system->createEffect(EffectType::Lowpass);
            lowpass->setParameter(Param::Cutoff, 500.0f + 100.0f * float(c));
            group->addEffect(lowpass);
            channel.setChannelGroup(group);
        }
    }
    return system;
}

double mixSeconds(System& system, std::vector<float>& out)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (uint32_t done = 0; done < Seconds * System::SampleRate; done += Block)
        system.mix(out.data(), Block);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same channels' buffers, looped and summed without anything else.
double sumSeconds(std::vector<float>& out)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<size_t> at(Channels, 0);
    for (uint32_t done = 0; done < Seconds * System::SampleRate; done += Block) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int c = 0; c < Channels; ++c) {
            const std::vector<float>& src = tones().decoded[c % tones().decoded.size()];
            const size_t frames = src.size() / 2;
            for (uint32_t i = 0; i < Block; ++i) {
                out[2 * i] += src[2 * at[c]];
                out[2 * i + 1] += src[2 * at[c] + 1];
                if (++at[c] == frames)
                    at[c] = 0;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

// 64 low-passed groups, ten seconds offline; "share" is the part of one core's real time.
static void BM_Mix64LowpassGroups10s(benchmark::State& state)
{
    auto system = makeMixer(true);
    std::vector<float> out(size_t(Block) * 2);
    double total = 0;
    for (auto _ : state)
        total += mixSeconds(*system, out);
    state.counters["share_of_realtime"] = total / double(state.iterations()) / Seconds;
}
BENCHMARK(BM_Mix64LowpassGroups10s)->Unit(benchmark::kMillisecond)->Iterations(3);

// Plain mixing against the bare summing loop, in turn each iteration, with their ratio.
static void BM_Mix64AgainstPlainSum10s(benchmark::State& state)
{
    auto system = makeMixer(false);
    std::vector<float> out(size_t(Block) * 2);
    double mix = 0, sum = 0;
    for (auto _ : state) {
        mix += mixSeconds(*system, out);
        sum += sumSeconds(out);
    }
    state.counters["mix_ms"] = 1000.0 * mix / double(state.iterations());
    state.counters["sum_ms"] = 1000.0 * sum / double(state.iterations());
    state.counters["ratio"] = sum > 0 ? mix / sum : 0;
}
BENCHMARK(BM_Mix64AgainstPlainSum10s)->Unit(benchmark::kMillisecond)->Iterations(3);
