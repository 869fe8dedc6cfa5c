#pragma once

// Decoding sound files for the mixer: whole into memory, or piece by piece
// for a stream.

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KRN::Mixer {

// Opens a sound file for the decoder; false when it cannot be read.
bool openSoundFile(sf::InputSoundFile& file, const std::string& path);

// Reads up to `frames` frames as stereo floats (mono duplicated, channels
// past the second dropped) into out, in pieces of at most RawSamples
// samples whatever the channel count: a header may claim 65535 channels.
// The frames read; fewer at the file's end.
uint64_t readStereo(sf::InputSoundFile& file, uint64_t frames, float* out);

// Decodes the rest of the file in pieces, as long as it yields frames: the
// header's length is a claim, and only what the file really holds is kept.
// False when that is more than limit frames.
bool decodeWhole(sf::InputSoundFile& file, uint64_t limit, std::vector<float>& frames);

} // namespace KRN::Mixer
