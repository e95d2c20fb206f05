// Printing photos is the cost of the similar-images search: a camera-sized
// JPEG must print quickly (it is decoded shrunk), a HEIC from its thumbnail,
// and a folder of photos in well under a second per ten. Also times the
// space map's circle packing at its largest (40 circles). No peer does the
// same work, so the figures are shown beside their aims; the run fails only
// on a wrong result.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "cleanup/BubblePack.h"
#include "cleanup/ClutterScanner.h"
#include "platform/ImagePrint.h"

namespace fs = std::filesystem;
using bench::Clock;

namespace {

// 4032 × 3024 is 12,192,768 pixels, the 12 megapixels the printed figures name.
constexpr int cameraWidth = 4032;
constexpr int cameraHeight = 3024;

// Smooth light, a few discs and grain: enough detail to make the encoders
// and decoders work as they do on a photo. The subject places the discs, the
// grain differs from shot to shot.
std::vector<std::uint8_t> picture(int width, int height, unsigned seed, unsigned grain) {
    // Interleaved RGB rows, top row first, three bytes a pixel; the product is taken in
    // std::size_t, so the camera frame's 36,578,304 bytes need no int arithmetic.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // The +1 keeps grain 0 from seeding state 0, where the xorshift steps below would stay at 0
    // and give no grain.
    std::uint32_t state = grain * 2654435761u + 1;
    auto noise = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // A 32-bit xorshift step; state % 9 − 4 gives grain from −4 to +4 on each channel.
        return static_cast<int>(state % 9) - 4;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            // A gradient over normalised coordinates: at the top-left corner (u = v = 0) the
            // colour starts at (60, 90, 200).
            double base[3] = {60 + 150 * v, 90 + 100 * u, 200 - 120 * v};
            for (int k = 0; k < 5; ++k) {
                // The centres depend only on seed % 3 and seed % 4, so seeds 12 apart place the
                // same discs; seed % 3 = 2 shifts every disc 0.1 to the right.
                double cx = 0.2 + 0.15 * k + 0.05 * (seed % 3), cy = 0.3 + 0.1 * ((k + seed) % 4);
                // The radius, from 0.08 for k = 0 to 0.16 for k = 4, is in normalised units, so on
                // a frame wider than tall the discs are ellipses in pixels.
                if (std::hypot(u - cx, v - cy) < 0.08 + 0.02 * k) {
                    // A later disc overwrites an earlier one where they overlap, since the loop
                    // runs on for every k.
                    base[k % 3] = 230;
                    base[(k + 1) % 3] = 40 + 30 * k;
                }
            }
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // The clamp keeps a value plus grain within a byte, e.g. 254 + 4 stays 255.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(base[c]) + noise(), 0, 255));
        }
    }
    return rgb;
}

// Returns false only when the file cannot be opened or closed; errors inside libjpeg go to its
// standard error manager, which ends the process.
bool writeJpeg(const fs::path& file, const std::vector<std::uint8_t>& rgb, int width, int height) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row pointer but only reads it; the row starts next_scanline ×
        // width × 3 bytes in.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

// A camera-sized HEIC with a 320-pixel thumbnail, as phones write them.
bool writeHeic(const fs::path& file, const std::vector<std::uint8_t>& rgb, int width, int height) {
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_encoder* encoder = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image_handle* thumbnail = nullptr;
    // Each step in the && chain runs only when the one before succeeded, so ok ends false at the
    // first failing call.
    bool ok = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok &&
              heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row because the plane's stride may be wider than width × 3.
        for (int y = 0; y < height; ++y) std::copy_n(&rgb[static_cast<std::size_t>(y) * width * 3], width * 3, plane + y * stride);
        // The thumbnail is encoded after the main image, from its handle, at 320 pixels, and only
        // then is the file written.
        ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
             heif_encoder_set_parameter(encoder, "preset", "ultrafast").code == heif_error_Ok &&
             heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok &&
             heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, 320, &thumbnail).code == heif_error_Ok &&
             heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
    }
    // Each handle is released only if it was created; the context is freed on every path.
    if (thumbnail) heif_image_handle_release(thumbnail);
    if (handle) heif_image_handle_release(handle);
    if (encoder) heif_encoder_release(encoder);
    if (image) heif_image_release(image);
    heif_context_free(context);
    return ok;
}

// Best of `runs` timings of `body`, in milliseconds.
template <class Body>
double bestMs(int runs, Body body) {
    // A start far above any timing lets the first run replace it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        best = std::min(best, bench::per<std::milli>(start, 1));
    }
    return best;
}

}  // namespace

int main() {
    // mkdtemp rewrites the Xs in place, so the pattern must be a writable array; exit status 2
    // marks a setup failure, 1 a wrong result.
    char pattern[] = "/tmp/vima-bench-images-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path root = pattern;
    bool ok = true;

    const auto camera = picture(cameraWidth, cameraHeight, 1, 1);
    const fs::path jpeg = root / "camera.jpg";
    const fs::path heic = root / "camera.heic";
    if (!writeJpeg(jpeg, camera, cameraWidth, cameraHeight) || !writeHeic(heic, camera, cameraWidth, cameraHeight)) {
        std::fprintf(stderr, "cannot write the sample photos\n");
        return 2;
    }
    // These stay empty until a timed run assigns them; the checks below see the last run's result.
    std::optional<ImagePrint::Print> jpegPrint, heicPrint;
    std::optional<ImagePrint::PixelSize> jpegSize, heicSize;
    bench::figure("print of a 12-megapixel JPEG", bestMs(5, [&] { jpegPrint = ImagePrint::make(jpeg); }), "ms", 60);
    bench::figure("print of a 12-megapixel HEIC (thumbnail)", bestMs(5, [&] { heicPrint = ImagePrint::make(heic); }),
                  "ms", 30);
    bench::figure("pixel size of a 12-megapixel JPEG", bestMs(5, [&] { jpegSize = ImagePrint::pixelSize(jpeg); }),
                  "ms", 1);
    bench::figure("pixel size of a 12-megapixel HEIC", bestMs(5, [&] { heicSize = ImagePrint::pixelSize(heic); }),
                  "ms", 2);
    ok &= bench::expect(jpegPrint && heicPrint, "a sample photo gave no print");
    const ImagePrint::PixelSize cameraSize{cameraWidth, cameraHeight};
    // An empty optional compares unequal to cameraSize, so a failed size also fails this check.
    ok &= bench::expect(jpegSize == cameraSize && heicSize == cameraSize, "a sample photo's pixel size came out wrong");

    // A folder of 100 photos of 2 megapixels, two of each subject.
    const fs::path home = root / "home";
    fs::create_directories(home / "Pictures");
    for (int i = 0; i < 100; ++i) {
        // Photos 2n and 2n + 1 share seed n, hence their discs, and differ only in grain.
        auto rgb = picture(1920, 1080, static_cast<unsigned>(i / 2), static_cast<unsigned>(i));
        std::string name = "IMG_";
        name += std::to_string(1000 + i);
        name += ".jpg";
        // A photo that fails to write is skipped without notice; the check on items still runs.
        writeJpeg(home / "Pictures" / name, rgb, 1920, 1080);
    }
    ClutterScanner scanner(home);
    std::size_t items = 0;
    double folder = bestMs(3, [&] { items = scanner.similarImages(0.45f, 2000).items.size(); });
    bench::figure("similar images over 100 photos of 2 MP", folder, "ms", 1000);
    ok &= bench::expect(items > 0, "no similar images found in the sample folder");

    std::vector<double> sizes;
    // Since 37 and 101 share no factor and i stays below 101, the 40 sizes differ: i = 0 gives
    // 1e6, i = 1 gives 38e6, i = 3 gives 12e6.
    for (int i = 0; i < 40; ++i) sizes.push_back(1e6 * (1 + (i * 37 % 101)));
    std::size_t circles = 0;
    bench::figure("circle packing of 40 values", bestMs(20, [&] { circles = BubblePack::pack(sizes).size(); }), "ms", 20);
    // A packing that drops or adds a circle fails the run.
    ok &= bench::expect(circles == sizes.size(), "the packing placed " + std::to_string(circles) + " of 40 circles");

    // The temporary folder with the sample photos and the generated folder is removed before the
    // exit status is returned.
    fs::remove_all(root);
    return ok ? 0 : 1;
}
