#include "play/wav_file.h"

#include "common/error.h"

namespace quillbar::play {

namespace {

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

}  // namespace

std::string wavFile(const std::vector<std::int16_t>& samples, int channels, int rate) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
    std::string out = "RIFF";
    putLittleEndian(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, static_cast<std::uint32_t>(channels), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(rate) * blockAlign, 4);
    putLittleEndian(out, blockAlign, 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, dataSize, 4);
    const std::size_t header = out.size();
    out.resize(header + dataSize);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<std::uint16_t>(samples[i]);
        out[header + 2 * i] = static_cast<char>(value & 0xFF);
        out[header + 2 * i + 1] = static_cast<char>(value >> 8);
    }
    return out;
}

Wav readWavFile(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        throw Error("This is not a WAV file: it does not start with RIFF and WAVE.");
    }
    Wav wav;
    bool format = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = littleEndian(bytes, at + 4, 4);
        at += 8;
        if (size > bytes.size() - at) {
            throw Error("The WAV file's " + std::string(id) + " chunk is cut short.");
        }
        if (id == "fmt " && size >= 16) {
            if (littleEndian(bytes, at, 2) != 1) {
                throw Error("The WAV file is not PCM.");
            }
            wav.channels = static_cast<int>(littleEndian(bytes, at + 2, 2));
            wav.rate = static_cast<int>(littleEndian(bytes, at + 4, 4));
            wav.bitsPerSample = static_cast<int>(littleEndian(bytes, at + 14, 2));
            format = true;
        } else if (id == "data") {
            if (!format || wav.bitsPerSample != 16) {
                throw Error("The WAV file's samples are not 16-bit PCM.");
            }
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                wav.samples[i] = static_cast<std::int16_t>(littleEndian(bytes, at + 2 * i, 2));
            }
            return wav;
        }
        at += size + (size & 1);
    }
    throw Error("The WAV file has no samples.");
}

}  // namespace quillbar::play
