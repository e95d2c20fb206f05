#pragma once

#include <cstdint>

#include "platform/ImagePrintDecoding.h"

// The entry points of the image codec module, which ImagePrintDecoding loads
// on first use: the pixel size of a file's first image, and its decoding.
// `file` is a plain file opened for reading; it stays the caller's.
extern "C" {
bool vimaImageHeaderSize(int file, std::int64_t* width, std::int64_t* height);
bool vimaImageDecode(int file, int minSide, ImagePrintDecoding::RowSink* sink);
}
