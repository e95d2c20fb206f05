#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// A feature print of a photo: a short summary of what the picture looks like,
// made from its decoded pixels (JPEG, PNG, TIFF, HEIC). Resized, re-encoded and
// lightly edited copies of a photo get prints that lie close together.
namespace ImagePrint {

struct Print {
    std::vector<float> values;
    bool operator==(const Print&) const = default;
};

// Absent when the file is not an image of a known format or cannot be decoded.
std::optional<Print> make(const std::filesystem::path& image);

// How far apart two prints are: 0 for the same picture; copies of one photo
// (resized, re-encoded, slightly brightened or cropped) stay below 0.45, while
// different photos, even of the same subject, mostly lie above. Absent when
// the prints cannot be compared.
std::optional<float> distance(const Print& a, const Print& b);

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The pixel size of the file's first image, from its headers alone.
std::optional<PixelSize> pixelSize(const std::filesystem::path& image);

}  // namespace ImagePrint
