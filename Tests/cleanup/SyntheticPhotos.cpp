/*
 * Makes deterministic photo-like pictures for tests and writes them in several image formats.
 * randomScene draws a scene from a seeded Mersenne Twister and retake perturbs one; render then
 * samples every pixel centre through the camera window, blending a sky and ground gradient, soft
 * rotated shapes, a value-noise surface texture fixed to the scene and per-pixel sensor noise.
 * resized, cropped and brightened derive variants from rendered pixels. The writers wrap libjpeg,
 * libpng, libtiff and libheif and return a success flag, and load reads a file back through
 * ImagePrintDecoding. Pixels depend only on the scene and size, so the same arguments give the
 * same picture.
 */
#include "SyntheticPhotos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

#include "platform/ImagePrintDecoding.h"

namespace fs = std::filesystem;

namespace SyntheticPhotos {
namespace {

// byte rounds to the nearest integer, halves away from zero, and clamps to 0..255: 127.5 becomes
// 128, 300 becomes 255, -3 becomes 0.
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Mixes both coordinates and the seed into 32 bits with multiply and xor-shift steps; it keeps no
// state, so a given point and seed always give the same value.
std::uint32_t hash(std::int64_t x, std::int64_t y, std::uint32_t seed) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                      (static_cast<std::uint64_t>(seed) + 0x165667B19E3779F9ull) * 0x27D4EB2F165667C5ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// Divides by 2^32, mapping the hash onto [0, 1).
double unit(std::int64_t x, std::int64_t y, std::uint32_t seed) { return hash(x, y, seed) / 4294967296.0; }

// Value noise: random values at the four surrounding integer lattice corners, blended with
// smoothstep weights t²(3−2t) so the result is continuous. For x = 2.25 the corners are 2 and 3
// and the weight is 0.0625 × 2.5 = 0.15625.
double valueNoise(double x, double y, std::uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = unit(ix, iy, seed), b = unit(ix + 1, iy, seed);
    double c = unit(ix, iy + 1, seed), d = unit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Three octaves at frequencies 6, 14 and 31 with amplitudes 0.5, 0.25 and 0.125; each term is
// centred by subtracting 0.5, so the sum stays within ±0.4375, and the factor 2.3 widens that to
// about ±1 before render scales it by scene.texture.
double texture(double x, double y, std::uint32_t seed) {
    double sum = 0, amplitude = 0.5;
    for (double frequency : {6.0, 14.0, 31.0}) {
        sum += amplitude * (valueNoise(x * frequency, y * frequency, seed) - 0.5);
        amplitude *= 0.5;
    }
    return sum * 2.3;
}

// Uniform doubles in [low, high) from the engine's 32-bit output, and a random sign from its
// lowest bit. Every call consumes one engine output, so inserting or reordering draws in
// randomScene or retake changes everything drawn after.
struct Random {
    std::mt19937 engine;
    explicit Random(std::uint32_t seed) : engine(seed) {}
    double operator()(double low, double high) { return low + (high - low) * (engine() / 4294967296.0); }
    double sign() { return engine() & 1 ? 1.0 : -1.0; }
};

void randomColour(Random& random, double (&colour)[3], double low, double high) {
    for (double& c : colour) c = random(low, high);
}

}  // namespace

Scene randomScene(std::uint32_t seed) {
    Random random(seed);
    Scene scene;
    randomColour(random, scene.sky[0], 40, 230);
    randomColour(random, scene.sky[1], 60, 250);
    randomColour(random, scene.ground[0], 30, 200);
    randomColour(random, scene.ground[1], 10, 160);
    scene.horizon = random(0.3, 0.65);
    // Truncating a draw from [4, 9) gives 4 to 8 shapes.
    int count = static_cast<int>(random(4, 9));
    for (int i = 0; i < count; ++i) {
        Shape shape;
        shape.ellipse = random(0, 1) < 0.55;
        shape.x = random(0.05, 0.95);
        shape.y = random(0.1, 0.75);
        shape.rx = random(0.04, 0.22);
        shape.ry = random(0.04, 0.22);
        shape.angle = random(-0.8, 0.8);
        randomColour(random, shape.colour, 0, 255);
        shape.shade = random(-0.35, 0.35);
        scene.shapes.push_back(shape);
    }
    // Texture and noise seeds are derived from the seed without consuming draws, so scenes with
    // different seeds get different texture and noise.
    scene.textureSeed = seed * 7 + 1;
    scene.texture = random(6, 18);
    // With the default cameraHeight of 0.75, the window shows scene heights 0.05 to 0.8.
    scene.cameraY = 0.05;
    scene.noiseSeed = seed * 13 + 5;
    return scene;
}

// Each change is a magnitude drawn from a fixed range, given a random sign and scaled by amount:
// with amount 1 and a zoom draw of 0.1, the window becomes 1.1 or 0.9 times as large. With amount
// 0 the camera, shapes and light stay as they were, and only the new noiseSeed changes the sensor
// noise; textureSeed is kept, so the surface texture stays with the scene.
Scene retake(const Scene& scene, std::uint32_t seed, double amount) {
    Random random(seed);
    Scene next = scene;
    double zoom = 1 + random.sign() * random(0.05, 0.15) * amount;
    next.cameraWidth = scene.cameraWidth * zoom;
    next.cameraHeight = scene.cameraHeight * zoom;
    next.cameraX = scene.cameraX + random.sign() * random(0.10, 0.22) * amount * scene.cameraWidth;
    next.cameraY = scene.cameraY + random.sign() * random(0.05, 0.15) * amount * scene.cameraHeight;
    for (Shape& shape : next.shapes) {
        shape.x += random(-0.08, 0.08) * amount;
        shape.y += random(-0.06, 0.06) * amount;
        shape.rx *= 1 + random(-0.2, 0.2) * amount;
        shape.ry *= 1 + random(-0.2, 0.2) * amount;
        shape.angle += random(-0.4, 0.4) * amount;
    }
    next.light = scene.light * (1 + random.sign() * random(0.05, 0.15) * amount);
    next.noiseSeed = seed * 31 + 3;
    return next;
}

// Allocates width × height × 3 bytes, then fills each pixel from its centre's position in scene
// units, the camera window stretched over the whole picture.
Picture render(const Scene& scene, int width, int height) {
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    // Each shape's rotation is computed once per render instead of once per pixel; soft is the
    // width of the edge blend in scene units.
    struct Prepared {
        const Shape* shape;
        double cosine, sine, soft;
    };
    std::vector<Prepared> shapes;
    for (const Shape& s : scene.shapes) shapes.push_back({&s, std::cos(s.angle), std::sin(s.angle), 0.004});
    for (int py = 0; py < height; ++py) {
        double sy = scene.cameraY + (py + 0.5) / height * scene.cameraHeight;
        for (int px = 0; px < width; ++px) {
            double sx = scene.cameraX + (px + 0.5) / width * scene.cameraWidth;
            double colour[3];
            // toGround rises from 0 to 1 over 0.01 scene units centred on the horizon, which
            // softens the horizon line; skyT guards its division with 0.01 when the horizon is at
            // 0, and groundT spans 0.6 units below the horizon.
            double toGround = clamp01((sy - scene.horizon) / 0.01 + 0.5);
            double skyT = clamp01(sy / std::max(scene.horizon, 0.01));
            double groundT = clamp01((sy - scene.horizon) / 0.6);
            for (int c = 0; c < 3; ++c) {
                double skyC = scene.sky[0][c] + (scene.sky[1][c] - scene.sky[0][c]) * skyT;
                double groundC = scene.ground[0][c] + (scene.ground[1][c] - scene.ground[0][c]) * groundT;
                colour[c] = skyC + (groundC - skyC) * toGround;
            }
            for (const Prepared& p : shapes) {
                const Shape& s = *p.shape;
                double dx = sx - s.x, dy = sy - s.y;
                // The offset is rotated into the shape's own frame; d is then the normalised
                // distance from the outline, negative inside, measured with hypot for an ellipse
                // and the larger axis ratio for a rectangle.
                double lx = dx * p.cosine + dy * p.sine;
                double ly = -dx * p.sine + dy * p.cosine;
                double d = s.ellipse ? std::hypot(lx / s.rx, ly / s.ry) - 1
                                     : std::max(std::fabs(lx) / s.rx, std::fabs(ly) / s.ry) - 1;
                // d times the smaller half extent approximates the distance in scene units, and
                // dividing by soft gives a ramp centred on the outline: with rx = ry = 0.1 and d =
                // 0.01 the distance is 0.001, so cover is 0.5 − 0.25 = 0.25.
                double cover = clamp01(0.5 - d * std::min(s.rx, s.ry) / p.soft);
                if (cover <= 0) continue;
                // Brightness varies linearly across the shape's local height, from 1 − shade to 1
                // + shade; shapes are painted in order, so later ones cover earlier ones.
                double shade = 1 + s.shade * std::clamp(ly / s.ry, -1.0, 1.0);
                for (int c = 0; c < 3; ++c) colour[c] += (s.colour[c] * shade - colour[c]) * cover;
            }
            // Grain is sampled at scene coordinates, so it moves with the camera; sensor noise is
            // sampled at pixel coordinates and sums two uniform values minus 1, a triangular
            // spread over (−1, 1) scaled by 1.7 × noise.
            double grain = scene.texture * texture(sx, sy, scene.textureSeed);
            double sensor = scene.noise * (unit(px, py, scene.noiseSeed) + unit(px, py, scene.noiseSeed + 1) - 1) * 1.7;
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(py) * width + px) * 3];
            // Exposure scales the colour and the grain but not the sensor noise.
            for (int c = 0; c < 3; ++c) out[c] = byte((colour[c] + grain) * scene.light + sensor);
        }
    }
    return picture;
}

// Box filter: each target pixel averages a block of source pixels. Halving 480 to 240 gives sx =
// 2, so target x = 1 averages source x 2 and 3; when enlarging, the block is forced to at least
// one pixel.
Picture resized(const Picture& picture, int width, int height) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    double sx = static_cast<double>(picture.width) / width, sy = static_cast<double>(picture.height) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Average of the source pixels whose centres fall in the target pixel.
            int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
            // Keeps the block inside the source when the scaled end rounds past the last row or
            // column.
            x1 = std::min(x1, picture.width);
            y1 = std::min(y1, picture.height);
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) sum += picture.rgb[(static_cast<std::size_t>(yy) * picture.width + xx) * 3 + c];
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = byte(sum / ((x1 - x0) * (y1 - y0)));
            }
        }
    return out;
}

// Fractions become pixel counts by truncation: for a width of 480, left 0.03 removes 14 pixels
// (14.4 truncated), so with right 0 the result is 466 wide. Rows are copied whole, since each
// cropped row is contiguous in the source.
Picture cropped(const Picture& picture, double left, double top, double right, double bottom) {
    int x0 = static_cast<int>(picture.width * left), x1 = picture.width - static_cast<int>(picture.width * right);
    int y0 = static_cast<int>(picture.height * top), y1 = picture.height - static_cast<int>(picture.height * bottom);
    Picture out{x1 - x0, y1 - y0, {}};
    out.rgb.reserve(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = y0; y < y1; ++y) {
        auto row = picture.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + x0) * 3;
        out.rgb.insert(out.rgb.end(), row, row + out.width * 3);
    }
    return out;
}

// Maps every channel byte v to round(v × gain + offset), clipped: with gain 1.08 and offset 6, 200
// becomes 222 and 250 saturates at 255.
Picture brightened(const Picture& picture, double gain, double offset) {
    Picture out = picture;
    for (std::uint8_t& v : out.rgb) v = byte(v * gain + offset);
    return out;
}

namespace {

// Writes one scanline at a time from the packed RGB buffer; in_color_space is set before
// jpeg_set_defaults because libjpeg chooses its defaults from it. This function itself returns
// false only when the file can't be opened or closed; encoding errors go to libjpeg's standard
// error manager.
bool writeJpegRows(const fs::path& file, const Picture& picture, int quality, bool cmyk) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One buffer of four bytes per pixel, reused for every row of a CMYK write.
    std::vector<std::uint8_t> inks(static_cast<std::size_t>(picture.width) * 4);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* rgb = &picture.rgb[static_cast<std::size_t>(info.next_scanline) * picture.width * 3];
        JSAMPROW row = const_cast<JSAMPROW>(rgb);
        if (cmyk) {
            // Inverted inks without black: the stored values are the light.
            for (int x = 0; x < picture.width; ++x) {
                std::copy_n(rgb + x * 3, 3, &inks[static_cast<std::size_t>(x) * 4]);
                inks[static_cast<std::size_t>(x) * 4 + 3] = 255;
            }
            row = inks.data();
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

}  // namespace

// RGB variant of the shared JPEG writer.
bool writeJpeg(const fs::path& file, const Picture& picture, int quality) {
    return writeJpegRows(file, picture, quality, false);
}

// CMYK variant of the shared JPEG writer, storing inverted inks.
bool writeCmykJpeg(const fs::path& file, const Picture& picture, int quality) {
    return writeJpegRows(file, picture, quality, true);
}

// Uses libpng's lower-level write API with Adam7 interlacing; the row pointers point into the
// picture's own buffer, one per line.
bool writeInterlacedPng(const fs::path& file, const Picture& picture) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(&picture.rgb[static_cast<std::size_t>(y) * picture.width * 3]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp: nothing below owns memory.
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    // After a libpng error, control comes back to the setjmp above with a nonzero value, so ok is
    // false and the write is skipped straight to cleanup.
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    }
    // Frees both libpng structures, passing info only when it was created.
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // The file is closed whether or not the write succeeded, and the result needs both a
    // successful write and a successful close.
    return std::fclose(f) == 0 && ok;
}

// libpng's simplified API writes the whole image in one call; a row stride of 0 means tightly
// packed rows of width × 3 bytes.
bool writePng(const fs::path& file, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, file.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// All tags are set before the first scanline, 16 rows per strip; the loop stops at the first row
// that fails, and TIFFClose flushes and closes whatever was written.
bool writeTiff(const fs::path& file, const Picture& picture) {
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    bool ok = true;
    for (int y = 0; y < picture.height && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&picture.rgb[static_cast<std::size_t>(y) * picture.width * 3]),
                               static_cast<std::uint32_t>(y), 0) == 1;
    TIFFClose(tiff);
    return ok;
}

// The chain of calls stops at the first failure, leaving later handles null; every object that was
// created is released at the end in reverse order, and heif_init is paired with heif_deinit on
// every path. A thumbnailSide of 0 skips the thumbnail step.
bool writeHeic(const fs::path& file, const Picture& picture, int quality, int thumbnailSide) {
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_encoder* encoder = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image_handle* thumbnail = nullptr;
    bool ok = heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
                  heif_error_Ok &&
              heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // The plane's stride can be larger than width × 3, so each row is copied to its own offset
        // rather than in one block.
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(&picture.rgb[static_cast<std::size_t>(y) * picture.width * 3], picture.width * 3, plane + y * stride);
        ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
             heif_encoder_set_lossy_quality(encoder, quality).code == heif_error_Ok &&
             heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok &&
             (thumbnailSide == 0 ||
              heif_context_encode_thumbnail(context, image, handle, encoder, nullptr, thumbnailSide, &thumbnail).code ==
                  heif_error_Ok) &&
             heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
    }
    if (thumbnail) heif_image_handle_release(thumbnail);
    if (handle) heif_image_handle_release(handle);
    if (encoder) heif_encoder_release(encoder);
    if (image) heif_image_release(image);
    heif_context_free(context);
    heif_deinit();
    return ok;
}

// The sink is told the size first, then receives rows top to bottom and appends them; when decode
// fails the partial picture is dropped and nullopt is returned.
std::optional<Picture> load(const fs::path& file) {
    struct Collect : ImagePrintDecoding::RowSink {
        Picture picture;
        void begin(int width, int height) override {
            picture = {width, height, {}};
            picture.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
        }
        void row(const std::uint8_t* rgb) override { picture.rgb.insert(picture.rgb.end(), rgb, rgb + picture.width * 3); }
    } collect;
    if (!ImagePrintDecoding::decode(file, 1 << 30, collect)) return std::nullopt;
    return collect.picture;
}

}  // namespace SyntheticPhotos

// The HEVC encoder keeps a few small allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }
