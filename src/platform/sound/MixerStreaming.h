#pragma once

// Streaming a sound file for the mixer: a window of decoded frames that
// follows the playing position.

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace KRN::Mixer {

// Reads a file in windows while it plays; one per playing channel of a
// streamed sound.
struct StreamReader {
    static constexpr uint32_t Window = 16384;

    sf::InputSoundFile file;
    unsigned channels = 1;
    uint64_t frames = 0;
    // Filled before it is read: not zeroed.
    std::unique_ptr<float[]> window;
    uint64_t start = 0, filePosition = 0;
    uint32_t count = 0;

    bool open(const std::string& path);

    // The window holds frame index and, unless it is the last, the next one.
    void ensure(uint64_t index);
};

} // namespace KRN::Mixer
