#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ScratchFolder.h"
#include "model/Notifier.h"
#include "model/WaveFile.h"

namespace {

std::string little(std::uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

std::string chunk(const std::string& id, const std::string& body) {
    return id + little(std::uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string format(int pcm, int channels, int rate, int bits) {
    const int frame = channels * bits / 8;
    return chunk("fmt ", little(pcm, 2) + little(channels, 2) + little(rate, 4) + little(rate * frame, 4) +
                             little(frame, 2) + little(bits, 2));
}

std::string riff(const std::string& chunks) { return "RIFF" + little(std::uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks; }

}  // namespace

TEST(WaveFile, ReadsTheSamplesOfAnUncompressedSound) {
    // A chunk the reader does not know comes first and has an odd length.
    const auto wave = WaveFile::parse(riff(chunk("LIST", "abc") + format(1, 2, 22050, 16) + chunk("data", "abcdefghij")));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->sampleRate, 22050);
    EXPECT_EQ(wave->bitsPerSample, 16);
    // Whole frames of four bytes only.
    EXPECT_EQ(wave->samples, "abcdefgh");
}

TEST(WaveFile, RefusesWhatItCannotPlay) {
    const std::string data = chunk("data", "abcd");
    const std::string full = riff(format(1, 1, 22050, 16) + data);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"not a RIFF file", "RIFX" + full.substr(4)},
        {"compressed samples", riff(format(2, 1, 22050, 16) + data)},
        {"no channels", riff(format(1, 0, 22050, 16) + data)},
        {"a width of 24 bits", riff(format(1, 1, 22050, 24) + data)},
        {"samples before their format", riff(data + format(1, 1, 22050, 16))},
        {"no samples", riff(format(1, 1, 22050, 16))},
        {"cut inside its samples", full.substr(0, full.size() - 1)},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(WaveFile::parse(bytes)) << what;
}

// The bank reads every sound the application ships; a bank made and ended at
// once, or while a sound plays, leaves nothing running, and the process ends
// cleanly (a sound still loading on a thread of its own used to crash it or
// hang it at exit, or leave that thread's objects behind).
TEST(SoundBank, ReadsTheShippedSoundsAndEndsCleanly) {
    for (int round = 0; round < 3; ++round) {
        auto bank = std::make_unique<SoundBank>(VIMA_RESOURCE_DIR "/sounds");
        EXPECT_EQ(bank->loaded(), (std::vector<std::string>{"basso", "bottle", "funk", "pop", "purr", "tink"}));
        bank->play("purr");
        bank->play("purr");
        bank->play("no such sound");
        bank.reset();
    }
}

TEST(SoundBank, MissingOrUnreadableFilesStaySilent) {
    ScratchFolder folder{"sounds"};
    std::ofstream(folder / "pop.wav") << "not a sound";
    std::ofstream(folder / "tink.wav", std::ios::binary) << riff(format(1, 1, 8000, 8) + chunk("data", "ab"));
    SoundBank bank(folder.path().string());
    EXPECT_EQ(bank.loaded(), std::vector<std::string>{"tink"});
    bank.play("pop");
    bank.play("purr");
}
