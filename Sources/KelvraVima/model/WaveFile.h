#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The samples of an uncompressed sound file ("RIFF" … "WAVE" with PCM
// samples), as the application's own sounds are stored: read whole, so a
// sound is ready to play the moment its file has been read.
struct WaveFile {
    int channels = 0;
    int sampleRate = 0;
    // 8 (unsigned), 16 or 32 (signed), little-endian as stored.
    int bitsPerSample = 0;
    // The "data" chunk: whole frames only.
    std::string samples;

    // Nothing when the bytes are not such a file, or one cut short.
    static std::optional<WaveFile> parse(std::string_view bytes);
};
