// Printing photos is the cost of the similar-images search: a camera-sized
// JPEG must print quickly (it is decoded shrunk), a HEIC from its thumbnail,
// and a folder of photos in well under a second per ten. Also times the
// space map's circle packing at its largest (40 circles). No peer does the
// same work, so the figures are shown beside their aims; the run fails only
// on a wrong result.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "Timing.h"
#include "cleanup/BubblePack.h"
#include "cleanup/ClutterScanner.h"
#include "fixtures/ScratchFolder.h"
#include "fixtures/SyntheticPhotos.h"
#include "platform/ImagePrint.h"

namespace fs = std::filesystem;
using bench::Clock;

namespace {

constexpr int cameraWidth = 4032;
constexpr int cameraHeight = 3024;

// A photo of subject `seed`; shots of one subject differ in their grain.
SyntheticPhotos::Picture picture(int width, int height, unsigned seed, unsigned grain) {
    SyntheticPhotos::Scene scene = SyntheticPhotos::randomScene(seed);
    scene.noiseSeed = grain;
    return SyntheticPhotos::render(scene, width, height);
}

// Best of `runs` timings of `body`, in milliseconds.
template <class Body>
double bestMs(int runs, Body body) {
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
    const ScratchFolder scratch("vima-bench-images");
    const fs::path& root = scratch.path();
    bool ok = true;

    const auto camera = picture(cameraWidth, cameraHeight, 1, 1);
    const fs::path jpeg = root / "camera.jpg";
    const fs::path heic = root / "camera.heic";
    // A HEIC with a 320-pixel thumbnail, as phones write them.
    if (!SyntheticPhotos::writeJpeg(jpeg, camera, 90) || !SyntheticPhotos::writeHeic(heic, camera, 50, 320, true)) {
        std::fprintf(stderr, "cannot write the sample photos\n");
        return 2;
    }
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
    ok &= bench::expect(jpegSize == cameraSize && heicSize == cameraSize, "a sample photo's pixel size came out wrong");

    // A folder of 100 photos of 2 megapixels, two of each subject.
    const fs::path home = root / "home";
    fs::create_directories(home / "Pictures");
    for (int i = 0; i < 100; ++i) {
        auto rgb = picture(1920, 1080, static_cast<unsigned>(i / 2), static_cast<unsigned>(i));
        std::string name = "IMG_";
        name += std::to_string(1000 + i);
        name += ".jpg";
        SyntheticPhotos::writeJpeg(home / "Pictures" / name, rgb, 90);
    }
    ClutterScanner scanner(home);
    std::size_t items = 0;
    double folder = bestMs(3, [&] { items = scanner.similarImages(0.45f, 2000).items.size(); });
    bench::figure("similar images over 100 photos of 2 MP", folder, "ms", 1000);
    ok &= bench::expect(items > 0, "no similar images found in the sample folder");

    std::vector<double> sizes;
    for (int i = 0; i < 40; ++i) sizes.push_back(1e6 * (1 + (i * 37 % 101)));
    std::size_t circles = 0;
    bench::figure("circle packing of 40 values", bestMs(20, [&] { circles = BubblePack::pack(sizes).size(); }), "ms", 20);
    ok &= bench::expect(circles == sizes.size(), "the packing placed " + std::to_string(circles) + " of 40 circles");

    return ok ? 0 : 1;
}
