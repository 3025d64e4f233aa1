#pragma once

// WAV files of 16-bit PCM: written from samples, and read back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillbar::play {

// The bytes of a RIFF WAVE file of interleaved 16-bit samples.
std::string wavFile(const std::vector<std::int16_t>& samples, int channels, int rate);

struct Wav {
    int channels = 0;
    int rate = 0;
    int bitsPerSample = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// A 16-bit PCM WAV file's format and samples; other chunks are skipped. Throws Error for a file
// that is not one.
Wav readWavFile(std::string_view bytes);

}  // namespace quillbar::play
