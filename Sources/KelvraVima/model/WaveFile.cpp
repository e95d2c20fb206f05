/*
 * Reads a RIFF/WAVE byte string into its format and samples. After the 12-byte header it walks the
 * chunks, takes channels, rate and sample width from a "fmt " chunk, and returns at the first
 * "data" chunk, cut to whole frames.
 */
#include "model/WaveFile.h"

namespace {

// Reads `width` bytes at `at` as a little-endian number: bytes 0x34 0x12 give 0x1234.
std::uint32_t little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

std::optional<WaveFile> WaveFile::parse(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return std::nullopt;
    WaveFile wave;
    bool haveFormat = false;
    // Chunks follow one another, each padded to an even length.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // The size is compared with what is left after the chunk header, so no sum can wrap. A
        // chunk that reaches past the end means the file was cut short.
        if (size > bytes.size() - body) return std::nullopt;
        if (id == "fmt ") {
            if (size < 16 || little(bytes, body, 2) != 1) return std::nullopt;
            wave.channels = int(little(bytes, body + 2, 2));
            wave.sampleRate = int(little(bytes, body + 4, 4));
            wave.bitsPerSample = int(little(bytes, body + 14, 2));
            const bool knownWidth = wave.bitsPerSample == 8 || wave.bitsPerSample == 16 || wave.bitsPerSample == 32;
            if (wave.channels < 1 || wave.sampleRate < 1 || !knownWidth) return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            // The format comes first in every file that can be played.
            if (!haveFormat) return std::nullopt;
            const std::size_t frame = std::size_t(wave.channels) * std::size_t(wave.bitsPerSample / 8);
            // Two channels of 16 bits make a 4-byte frame, so a 10-byte chunk keeps 8 bytes.
            wave.samples.assign(bytes.substr(body, size - size % frame));
            return wave;
        }
        // A 5-byte chunk is followed by one pad byte, so the next chunk starts 14 bytes after this
        // one.
        at = body + size + size % 2;
    }
    // Bytes that end without a "data" chunk give nothing.
    return std::nullopt;
}
