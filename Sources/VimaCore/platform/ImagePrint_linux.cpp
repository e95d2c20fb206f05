#include "platform/ImagePrint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/ImagePrintDecoding.h"

namespace fs = std::filesystem;

namespace {

// The picture is first reduced to a small grid of area averages; the print
// is made from that grid alone, so that the original size and the encoding
// of the file hardly matter.
constexpr int kGrid = 32;
// The lowest frequencies of the brightness pattern: the layout of the
// picture. More of them would make a slight crop look like another photo.
constexpr int kShapeBand = 5;
// Coarse blocks of colour, weighed against the layout.
constexpr int kColourGrid = 4;
constexpr double kColourWeight = 1.0;
// Brings copies of a photo (resized, re-encoded, brightened by a tenth,
// cropped by a few percent) under 0.45, and retakes with the camera or the
// subject moved mostly above it; tuned on generated photos in the tests.
constexpr double kScale = 1.1;

// Area-averages a streamed image into kGrid × kGrid RGB cells: each source
// pixel adds to the cells it overlaps, in proportion to the overlap.
class GridSink : public ImagePrintDecoding::RowSink {
public:
    std::array<double, kGrid * kGrid * 3> grid{};
    bool complete() const { return height_ > 0 && y_ == height_; }

    void begin(int width, int height) override {
        width_ = width;
        height_ = height;
        y_ = 0;
        grid.fill(0);
        columns_.assign(static_cast<std::size_t>(width), {});
        for (int x = 0; x < width; ++x) {
            double a = static_cast<double>(x) * kGrid / width;
            double b = static_cast<double>(x + 1) * kGrid / width;
            columns_[static_cast<std::size_t>(x)] = {a, b};
        }
    }

    void row(const std::uint8_t* rgb) override {
        if (y_ >= height_) return;
        std::array<double, kGrid * 3> line{};
        for (int x = 0; x < width_; ++x) {
            auto [a, b] = columns_[static_cast<std::size_t>(x)];
            const std::uint8_t* p = rgb + static_cast<std::ptrdiff_t>(x) * 3;
            for (int c = static_cast<int>(a); c < kGrid && c < b; ++c) {
                double w = std::min(b, c + 1.0) - std::max(a, static_cast<double>(c));
                if (w <= 0) continue;
                line[c * 3] += w * p[0];
                line[c * 3 + 1] += w * p[1];
                line[c * 3 + 2] += w * p[2];
            }
        }
        double a = static_cast<double>(y_) * kGrid / height_;
        double b = static_cast<double>(y_ + 1) * kGrid / height_;
        for (int r = static_cast<int>(a); r < kGrid && r < b; ++r) {
            double w = std::min(b, r + 1.0) - std::max(a, static_cast<double>(r));
            if (w <= 0) continue;
            for (int i = 0; i < kGrid * 3; ++i) grid[static_cast<std::size_t>(r * kGrid * 3 + i)] += w * line[static_cast<std::size_t>(i)];
        }
        ++y_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    int y_ = 0;
    std::vector<std::pair<double, double>> columns_;
};

using Plane = std::array<double, kGrid * kGrid>;

// The lowest kShapeBand × kShapeBand coefficients of the plane's 2-D DCT-II.
std::array<double, kShapeBand * kShapeBand> lowFrequencies(const Plane& plane) {
    static const auto basis = [] {
        std::array<double, kShapeBand * kGrid> table{};
        for (int u = 0; u < kShapeBand; ++u)
            for (int x = 0; x < kGrid; ++x)
                table[static_cast<std::size_t>(u * kGrid + x)] =
                    std::cos(std::numbers::pi * (2 * x + 1) * u / (2.0 * kGrid));
        return table;
    }();
    std::array<double, kShapeBand * kGrid> rows{};  // [u][y]
    for (int y = 0; y < kGrid; ++y)
        for (int u = 0; u < kShapeBand; ++u) {
            double sum = 0;
            for (int x = 0; x < kGrid; ++x) sum += plane[static_cast<std::size_t>(y * kGrid + x)] * basis[static_cast<std::size_t>(u * kGrid + x)];
            rows[static_cast<std::size_t>(u * kGrid + y)] = sum;
        }
    std::array<double, kShapeBand * kShapeBand> out{};
    for (int v = 0; v < kShapeBand; ++v)
        for (int u = 0; u < kShapeBand; ++u) {
            double sum = 0;
            for (int y = 0; y < kGrid; ++y) sum += rows[static_cast<std::size_t>(u * kGrid + y)] * basis[static_cast<std::size_t>(v * kGrid + y)];
            out[static_cast<std::size_t>(v * kShapeBand + u)] = sum;
        }
    return out;
}

ImagePrint::Print printOf(const std::array<double, kGrid * kGrid * 3>& grid) {
    Plane luma{};
    std::array<double, kColourGrid * kColourGrid * 2> colour{};
    constexpr int block = kGrid / kColourGrid;
    for (int i = 0; i < kGrid * kGrid; ++i) {
        double r = grid[static_cast<std::size_t>(i * 3)];
        double g = grid[static_cast<std::size_t>(i * 3 + 1)];
        double b = grid[static_cast<std::size_t>(i * 3 + 2)];
        luma[static_cast<std::size_t>(i)] = 0.299 * r + 0.587 * g + 0.114 * b;
        int cell = (i / kGrid / block) * kColourGrid + (i % kGrid) / block;
        colour[static_cast<std::size_t>(cell * 2)] += (-0.168736 * r - 0.331264 * g + 0.5 * b) / (block * block * 128.0);
        colour[static_cast<std::size_t>(cell * 2 + 1)] += (0.5 * r - 0.418688 * g - 0.081312 * b) / (block * block * 128.0);
    }
    auto shape = lowFrequencies(luma);
    // The mean brightness (the first coefficient) and the contrast (the
    // length of the rest) are left out, so that brightening changes little.
    double norm = 0;
    for (std::size_t i = 1; i < shape.size(); ++i) norm += shape[i] * shape[i];
    norm = std::sqrt(norm);
    ImagePrint::Print print;
    print.values.reserve(shape.size() - 1 + colour.size());
    for (std::size_t i = 1; i < shape.size(); ++i) print.values.push_back(norm > 1e-9 ? static_cast<float>(shape[i] / norm) : 0.0f);
    for (double c : colour) print.values.push_back(static_cast<float>(c * kColourWeight));
    return print;
}

}  // namespace

namespace ImagePrint {

std::optional<Print> make(const fs::path& image) {
    GridSink sink;
    if (!ImagePrintDecoding::decode(image, kGrid * 2, sink) || !sink.complete()) return std::nullopt;
    return printOf(sink.grid);
}

std::optional<float> distance(const Print& a, const Print& b) {
    if (a.values.empty() || a.values.size() != b.values.size()) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        double d = static_cast<double>(a.values[i]) - b.values[i];
        sum += d * d;
    }
    return static_cast<float>(kScale * std::sqrt(sum));
}

std::optional<PixelSize> pixelSize(const fs::path& image) {
    auto size = ImagePrintDecoding::headerSize(image);
    if (!size) return std::nullopt;
    return PixelSize{size->width, size->height};
}

}  // namespace ImagePrint
