#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// Decoding of the photo formats the similar-images search reads (JPEG, PNG,
// TIFF, HEIC), for the image print. The format comes from the file's first
// bytes, not its name.
namespace ImagePrintDecoding {

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Receives a decoded image top row first, each row as width × 3 bytes of RGB.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(int width, int height) = 0;
    virtual void row(const std::uint8_t* rgb) = 0;
};

// The pixel size of the first image, read from the file's headers without
// decoding pixels. Absent for an unknown or broken file.
std::optional<Size> headerSize(const std::filesystem::path& file);

// Decodes the first image. Formats that can shrink while decoding (JPEG) or
// that carry a thumbnail (HEIC) may deliver a smaller image whose shorter
// side stays at least `minSide`.
// False when the file is unknown or broken; the sink may then have seen part
// of the image.
bool decode(const std::filesystem::path& file, int minSide, RowSink& sink);

}  // namespace ImagePrintDecoding
