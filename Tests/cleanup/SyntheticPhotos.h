#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Photo-like test pictures made procedurally: a lit backdrop with a horizon,
// soft shapes, a surface texture and sensor noise, seen through a camera
// window. Same scene and camera: the same photo; a retake moves the camera,
// the things in view and the light.
namespace SyntheticPhotos {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width × height × 3, top row first
};

struct Shape {
    bool ellipse = true;
    double x = 0, y = 0;     // centre, in scene units
    double rx = 0, ry = 0;   // half extents
    double angle = 0;        // radians
    double colour[3] = {};   // 0..255
    double shade = 0;        // brightness change across the shape
};

struct Scene {
    double sky[2][3] = {};     // top and horizon colours
    double ground[2][3] = {};  // horizon and bottom colours
    double horizon = 0.5;
    std::vector<Shape> shapes;
    std::uint32_t textureSeed = 0;
    double texture = 10;       // amplitude of the surface texture
    // Camera window onto the scene, in scene units.
    double cameraX = 0, cameraY = 0, cameraWidth = 1, cameraHeight = 0.75;
    double light = 1;          // overall exposure
    std::uint32_t noiseSeed = 0;
    double noise = 3;          // sensor noise amplitude
};

Scene randomScene(std::uint32_t seed);
// Another photo of the same subject: camera, objects and light moved by
// `amount` (0 none, 1 a lot), fresh sensor noise.
Scene retake(const Scene& scene, std::uint32_t seed, double amount);

Picture render(const Scene& scene, int width, int height);

Picture resized(const Picture& picture, int width, int height);
// Cuts the given fractions off each side.
Picture cropped(const Picture& picture, double left, double top, double right, double bottom);
Picture brightened(const Picture& picture, double gain, double offset);

bool writeJpeg(const std::filesystem::path& file, const Picture& picture, int quality);
// Inks stored inverted, as print-ready JPEGs from image editors have them.
bool writeCmykJpeg(const std::filesystem::path& file, const Picture& picture, int quality);
bool writePng(const std::filesystem::path& file, const Picture& picture);
bool writeInterlacedPng(const std::filesystem::path& file, const Picture& picture);
bool writeTiff(const std::filesystem::path& file, const Picture& picture);
// With `thumbnailSide`, also stores a thumbnail that fits that square.
bool writeHeic(const std::filesystem::path& file, const Picture& picture, int quality, int thumbnailSide = 0);
// The full-size pixels of an image file.
std::optional<Picture> load(const std::filesystem::path& file);

}  // namespace SyntheticPhotos
