#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KRN::Test {

// Writes a sine tone (WAV or OGG by the extension) of the given length;
// amplitude 1 is full scale. Returns whether the file was written.
bool writeTone(const std::string& path, double frequency, double seconds, unsigned channels = 1,
               unsigned rate = 44100, double amplitude = 1.0);

// Hand-made sound files, the smallest that show a decoder's fault.
// "fLaC" and one STREAMINFO block claiming `frames` mono 16-bit frames at
// 44.1 kHz, without any audio: 42 bytes.
std::string flacClaiming(uint64_t frames);
// A 16-bit WAVE file at 44.1 kHz (mono unless told) whose "data" chunk
// claims `dataBytes` and holds `samples`: 44 bytes and the samples.
std::string waveClaiming(uint32_t dataBytes, const std::vector<int16_t>& samples = {}, uint16_t channels = 1);
// A WAVE file whose empty "data" chunk comes before any "fmt " chunk: 20 bytes.
std::string waveDataBeforeFormat();
// Sets the total-samples field of a FLAC file's STREAMINFO to 0 ("unknown").
void forgetFlacLength(const std::string& path);
// Sets the granule position of an Ogg file's last page (its length in
// frames), with the page's checksum made again.
void setOggLength(const std::string& path, uint64_t frames);

// Interleaved stereo analysis: side 0 is left, 1 is right.
float peak(const std::vector<float>& stereo, int side, size_t from = 0, size_t to = SIZE_MAX);
// Sign changes from negative to non-negative on one side.
int risingZeroCrossings(const std::vector<float>& stereo, int side, size_t from = 0, size_t to = SIZE_MAX);
// Amplitude of one frequency in one side (Goertzel), over whole frames.
double toneLevel(const std::vector<float>& stereo, int side, double frequency, size_t from = 0, size_t to = SIZE_MAX,
                 double rate = 44100);
// The first frame whose sample on either side is not zero; SIZE_MAX when silent.
size_t firstSound(const std::vector<float>& stereo);

} // namespace KRN::Test
