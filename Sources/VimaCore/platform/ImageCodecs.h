#pragma once

#include <cstdint>

#include "platform/ImagePrintDecoding.h"

// The entry points of the image codec module, which ImagePrintDecoding loads
// on first use: the pixel size of a file's first image, and its decoding.
extern "C" {
bool vimaImageHeaderSize(const char* file, std::int64_t* width, std::int64_t* height);
bool vimaImageDecode(const char* file, int minSide, ImagePrintDecoding::RowSink* sink);
}
