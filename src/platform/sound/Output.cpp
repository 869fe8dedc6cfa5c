#include "platform/sound/Output.h"

#include "platform/os/Logger.h"

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Audio/SoundStream.hpp>
#include <SFML/System/Err.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace KRN::Mixer {

namespace {

using Clock = std::chrono::steady_clock;

// The device: SFML's stream thread asks for the next block whenever a
// buffer of its queue has been played.
class DeviceOutput final : public OutputDriver, private sf::SoundStream {
public:
    explicit DeviceOutput(System& system) : m_system(system), m_block(size_t(BlockFrames) * 2)
    {
        initialize(System::OutputChannels, System::SampleRate);
        play();
    }
    ~DeviceOutput() override { stop(); }

private:
    // About 23 ms a block; the stream keeps three queued.
    static constexpr uint32_t BlockFrames = 1024;

    bool onGetData(Chunk& chunk) override
    {
        m_system.mix(m_block.data(), BlockFrames);
        chunk.samples = m_block.data();
        chunk.sampleCount = m_block.size();
        return true;
    }
    void onSeek(sf::Time) override {}

    System& m_system;
    std::vector<sf::Int16> m_block;
};

} // namespace

NullOutput::NullOutput(System& system) : m_system(system), m_thread([this] { run(); }) {}

NullOutput::~NullOutput()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void NullOutput::run()
{
    std::vector<float> block(size_t(System::BlockFrames) * 2);
    const Clock::time_point start = Clock::now();
    uint64_t mixed = 0;
    while (m_running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t due = uint64_t(elapsed * System::SampleRate);
        // After a long stall (a debugger, a suspended process) catch up at
        // most a second at once.
        if (due > mixed + System::SampleRate)
            mixed = due - System::SampleRate;
        while (mixed < due && m_running) {
            const uint32_t frames = uint32_t(std::min<uint64_t>(due - mixed, System::BlockFrames));
            m_system.mix(block.data(), frames);
            mixed += frames;
        }
    }
}

bool audioDeviceAvailable()
{
    static const bool available = [] {
        // The audio library opens its device with its first resource and
        // reports a failure on its error stream only.
        std::ostringstream captured;
        std::streambuf* previous = sf::err().rdbuf(captured.rdbuf());
        {
            sf::SoundBuffer probe;
        }
        sf::err().rdbuf(previous);
        const std::string text = captured.str();
        const bool failed = text.find("Failed to open the audio device") != std::string::npos;
        if (!text.empty()) {
            const std::string first = text.substr(0, text.find('\n'));
            KRN_LOG("Audio device: %s", first.c_str());
        }
        return !failed;
    }();
    return available;
}

std::unique_ptr<OutputDriver> makeOutput(System& system, OutputKind requested, OutputKind* kind)
{
    if (requested == OutputKind::Offline) {
        *kind = OutputKind::Offline;
        return nullptr;
    }
    if (requested == OutputKind::Automatic && audioDeviceAvailable()) {
        *kind = OutputKind::Automatic;
        return std::make_unique<DeviceOutput>(system);
    }
    *kind = OutputKind::Null;
    return std::make_unique<NullOutput>(system);
}

} // namespace KRN::Mixer
