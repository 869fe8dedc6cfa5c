#pragma once

#include "platform/sound/Mixer.h"

#include <atomic>
#include <memory>
#include <thread>

namespace KRN::Mixer {

// Pulls mixed blocks from a System on a thread of its own until destroyed.
class OutputDriver {
public:
    virtual ~OutputDriver() = default;
};

// Mixes at wall-clock pace and drops the result, so that the DSP clock
// keeps time without an audio device.
class NullOutput final : public OutputDriver {
public:
    explicit NullOutput(System& system);
    ~NullOutput() override;

private:
    void run();

    System& m_system;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// Whether an audio device opens; asked once per process. The audio
// library's complaints go to the log instead of the terminal's error stream.
bool audioDeviceAvailable();

// The device stream when a device opens, else the null output; kind tells which.
std::unique_ptr<OutputDriver> makeOutput(System& system, OutputKind requested, OutputKind* kind);

} // namespace KRN::Mixer
