// The photo decoders, built as a module of their own that the similar-images
// search loads on first use (platform/ImagePrintDecoding_linux.cpp), so that
// no other run of the program loads an image codec. Only the two C entry
// points at the end are seen from outside.
#include "platform/ImageCodecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

using ImagePrintDecoding::RowSink;
using ImagePrintDecoding::Size;

namespace {

// The formats that sniff tells apart by their first bytes; each one has its own way to read a size
// and to decode.
enum class Format { jpeg, png, tiff, heif };

// Formats that cannot shrink while decoding hold the whole image in memory
// once; beyond this many pixels such a file is passed over.
constexpr std::int64_t kMaxBufferedPixels = 120'000'000;
// Sides above 2^20 are treated as broken by plausible, which also keeps sizes within an int when
// they are handed to the sink.
constexpr std::int64_t kMaxSide = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Every decoder reads the one descriptor the caller opened and checked: the
// file is never opened again by its name, which may lead elsewhere by now. A
// stream is given a copy only because fclose closes what it is given; the
// copy shares the descriptor's offset, so the stream starts by going back.
File openFile(int fd) {
    // The close-on-exec copy cannot leak into programs started later. The caller's descriptor
    // stays open and in the caller's hands.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    // If the seek or fdopen fails, the copy is closed here, because no stream owns it yet.
    std::FILE* file = ::lseek(copy, 0, SEEK_SET) == 0 ? ::fdopen(copy, "rb") : nullptr;
    if (!file) ::close(copy);
    return File(file);
}

// pread leaves the shared offset alone. A short file only gives fewer bytes to test, and each
// check first demands the length it reads.
std::optional<Format> sniff(int fd) {
    std::uint8_t head[64] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) return std::nullopt;
    const auto n = static_cast<std::size_t>(got);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::jpeg;
    if (n >= 8 && png_sig_cmp(head, 0, 8) == 0) return Format::png;
    // Classic TIFF has 42 and BigTIFF has 43, stored in the byte order named by "II" or "MM".
    if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
        return Format::tiff;
    // Only a file type that libheif says it can decode counts as HEIF; anything else is unknown.
    if (heif_check_filetype(head, static_cast<int>(n)) == heif_filetype_yes_supported) return Format::heif;
    return std::nullopt;
}

bool plausible(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// ---- JPEG. libjpeg reports errors by longjmp: the functions that call it
// keep no C++ objects between setjmp and the library calls, and take their
// buffers from the library's own pool.

struct JpegError {
    // Must stay the first member: jpegFail casts the library's err pointer back to the whole
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// jpegRead.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Keeps libjpeg's warnings and messages off stderr.
void jpegQuiet(j_common_ptr) {}

// Reads the header into `size`; with a sink, goes on to decode the picture.
bool jpegRead(std::FILE* file, Size* size, int minSide, RowSink* sink) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegQuiet;
    // A library error lands here with 1. Destroying the decompressor also frees the line buffers
    // taken from its pool.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // With TRUE, a stream that holds only tables and no image counts as an error and jumps to the
    // handler.
    jpeg_read_header(&info, TRUE);
    size->width = info.image_width;
    size->height = info.image_height;
    // Header-only call from readHeaderSize: the size is known, so nothing is decoded.
    if (!sink) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    // YCCK is asked for as CMYK as well, and the loop below converts CMYK to RGB by hand.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The decoder shrinks by 1/8, 1/4 or 1/2 almost for free: take the
    // smallest that keeps enough detail.
    for (unsigned denom : {8u, 4u, 2u, 1u}) {
        info.scale_num = 1;
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        // Example with minSide 64: for 4000×3000, 1/8 gives 500×375 and stops. For 100×80, 1/8
        // gives 13×10 and 1/4 gives 25×20, 1/2 gives 50×40, and so full size is used.
        if (denom == 1 || std::min(info.output_width, info.output_height) >= static_cast<JDIMENSION>(minSide))
            break;
    }
    jpeg_start_decompress(&info);
    JDIMENSION width = info.output_width;
    int components = info.output_components;
    // Checked after start_decompress, when the output size and component count are final; any
    // count other than 3 or 4 is refused.
    if (!plausible(width, info.output_height) || (components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Both buffers come from the image pool, so a longjmp out of a later call leaks nothing.
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                width * static_cast<JDIMENSION>(components), 1);
    JSAMPARRAY rgb = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 3, 1);
    sink->begin(static_cast<int>(width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, line, 1);
        if (components == 3) {
            sink->row(line[0]);
            continue;
        }
        // Print-ready CMYK JPEGs store the inks inverted.
        for (JDIMENSION x = 0; x < width; ++x) {
            const JSAMPLE* p = line[0] + x * 4;
            // Example: inks {255, 0, 255, 128} give R = 255·128/255 = 128, G = 0, B = 128, so the
            // fourth ink scales the other three.
            for (int c = 0; c < 3; ++c) rgb[0][x * 3 + c] = static_cast<JSAMPLE>(p[c] * p[3] / 255);
        }
        sink->row(rgb[0]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- PNG, also by longjmp; the C++ buffers are made between the stages.

void pngQuiet(png_structp, png_const_charp) {}
// Jumps to the setjmp of whichever stage function is running, so libpng never ends the process.
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns libpng's read and info structs. The destructor frees both, and also copes with a missing
// info struct.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
        if (png) info = png_create_info_struct(png);
    }
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// Reads the header and sets up RGB output; passes > 1 for an interlaced file.
bool pngStart(png_structp png, png_infop info, std::FILE* file, bool transform, Size* size, int* passes) {
    // Each stage sets its own jump point because setjmp is only valid while its function is still
    // running. This is also why no C++ buffer is made inside a stage.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    size->width = png_get_image_width(png, info);
    size->height = png_get_image_height(png, info);
    // The header-only path stops before any transformation is set up.
    if (!transform) return true;
    // Together, these four calls turn palette, grey, 16-bit and alpha images into 8-bit RGB, three
    // bytes per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Example: an image 100 pixels wide must give 300 row bytes. Any other layout is refused
    // rather than read past the row buffer.
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(size->width) * 3;
}

// Rows arrive top first, one per call, each into the same buffer; the sink must use the row before
// the next one overwrites it.
bool pngRows(png_structp png, png_bytep row, RowSink* sink, png_uint_32 height) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        sink->row(row);
    }
    return true;
}

bool pngImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

bool pngDecode(std::FILE* file, RowSink& sink) {
    PngReader reader;
    if (!reader.info) return false;
    Size size;
    int passes = 1;
    // The sink is only begun after the header and the size check pass.
    if (!pngStart(reader.png, reader.info, file, true, &size, &passes) || !plausible(size.width, size.height))
        return false;
    std::size_t rowBytes = static_cast<std::size_t>(size.width) * 3;
    // A file without interlacing is streamed, holding a single row in memory.
    if (passes == 1) {
        std::vector<png_byte> row(rowBytes);
        sink.begin(static_cast<int>(size.width), static_cast<int>(size.height));
        return pngRows(reader.png, row.data(), &sink, static_cast<png_uint_32>(size.height));
    }
    // An interlaced file completes its rows only in the last pass.
    if (size.width * size.height > kMaxBufferedPixels) return false;
    // Example: 10000×10000 is 100 million pixels, under the cap, and needs a buffer of 300 MB.
    std::vector<png_byte> pixels(rowBytes * static_cast<std::size_t>(size.height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(size.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowBytes;
    // All passes are decoded into the full buffer first. On failure the sink has not been begun at
    // all.
    if (!pngImage(reader.png, rows.data())) return false;
    sink.begin(static_cast<int>(size.width), static_cast<int>(size.height));
    for (png_bytep row : rows) sink.row(row);
    return true;
}

std::optional<Size> pngSize(std::FILE* file) {
    PngReader reader;
    if (!reader.info) return std::nullopt;
    Size size;
    int passes = 1;
    if (!pngStart(reader.png, reader.info, file, false, &size, &passes)) return std::nullopt;
    return size;
}

// ---- TIFF, read in bands of rows so that memory stays small.

int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

// The quiet handlers are set for this open only, not as libtiff's global handlers. The options are
// freed whether or not the open succeeds.
Tiff openTiff(int fd) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    // The library closes the copy it is given.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    Tiff tiff(copy >= 0 && ::lseek(copy, 0, SEEK_SET) == 0 ? TIFFFdOpenExt(copy, "image", "r", options) : nullptr);
    if (!tiff && copy >= 0) ::close(copy);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Reads the width and length tags of the first directory without decoding pixels; readHeaderSize
// checks them.
std::optional<Size> tiffSize(int fd) {
    Tiff tiff = openTiff(fd);
    if (!tiff) return std::nullopt;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return std::nullopt;
    return Size{width, height};
}

bool tiffDecode(int fd, RowSink& sink) {
    Tiff tiff = openTiff(fd);
    if (!tiff) return false;
    // TIFFRGBAImageOK and TIFFRGBAImageBegin write their reason into this buffer, which libtiff
    // expects to be 1024 bytes.
    char message[1024];
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&image, tiff.get(), 0, message)) return false;
    // Calls TIFFRGBAImageEnd on every return once Begin has succeeded.
    struct End {
        TIFFRGBAImage* image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    std::uint32_t width = image.width;
    std::uint32_t height = image.height;
    if (!plausible(width, height)) return false;
    // libtiff's RGBA reader puts the bottom row first by default. The sink wants the top row
    // first.
    image.req_orientation = ORIENTATION_TOPLEFT;
    // About 4 MiB of pixels per band, however wide the picture.
    const std::uint32_t kBand = std::clamp<std::uint32_t>((1u << 20) / width, 1, 64);
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * kBand);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    sink.begin(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t top = 0; top < height; top += kBand) {
        // The last band may be shorter: with a height of 100, the bands are 64 rows and then 36.
        std::uint32_t rows = std::min(kBand, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, band.data(), width, rows)) return false;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint32_t* p = band.data() + static_cast<std::size_t>(y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                // The macros take the colour bytes out of the packed word; alpha is dropped.
                rgb[x * 3] = static_cast<std::uint8_t>(TIFFGetR(p[x]));
                rgb[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(p[x]));
                rgb[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(p[x]));
            }
            sink.row(rgb.data());
        }
    }
    return true;
}

// ---- HEIC, through libheif, which decodes a whole image at once.

void heifInit() {
    // call_once makes the library set up only once, even when several threads decode at the same
    // time; it is never shut down.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// libheif reads through these, at positions of its own.
struct HeifSource {
    // libheif reads through pread at this position, so the shared descriptor offset is never
    // moved.
    int fd;
    std::int64_t size;
    std::int64_t position = 0;

    static HeifSource& of(void* userdata) { return *static_cast<HeifSource*>(userdata); }
    static std::int64_t tell(void* userdata) { return of(userdata).position; }
    // Loops over short reads and EINTR. It returns 1 on an error or an early end of file and 0
    // when every byte was read, which libheif treats as success.
    static int read(void* data, std::size_t size, void* userdata) {
        HeifSource& source = of(userdata);
        auto* to = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = ::pread(source.fd, to, size, source.position);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return 1;
            to += got;
            size -= static_cast<std::size_t>(got);
            source.position += got;
        }
        return 0;
    }
    static int seek(std::int64_t position, void* userdata) {
        HeifSource& source = of(userdata);
        // Seeking to exactly the end is allowed, but going past it or below zero is refused.
        if (position < 0 || position > source.size) return 1;
        source.position = position;
        return 0;
    }
    // The whole file is there from the start, so only a target beyond the size taken at fstat
    // fails.
    static heif_reader_grow_status grow(std::int64_t target, void* userdata) {
        return target > of(userdata).size ? heif_reader_grow_status_size_beyond_eof
                                          : heif_reader_grow_status_size_reached;
    }
};

// A version 1 reader, which needs only these four callbacks.
constexpr heif_reader kHeifReader{1, &HeifSource::tell, &HeifSource::read, &HeifSource::seek, &HeifSource::grow};

// Owns the context, the chosen handle and the decoded image, and releases them in reverse order.
// The allocation may give null, which open checks.
struct HeifContext {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HeifContext() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (context) heif_context_free(context);
    }
    HeifContext() = default;
    HeifContext(const HeifContext&) = delete;
    HeifContext& operator=(const HeifContext&) = delete;

    // The source must outlive the context, which reads through it on demand.
    bool open(HeifSource& source) {
        heifInit();
        return context &&
               heif_context_read_from_reader(context, &kHeifReader, &source, nullptr).code == heif_error_Ok &&
               heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    }
};

// The size is fixed here by fstat; bytes added to the file later are never read.
std::optional<HeifSource> heifSource(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return HeifSource{fd, st.st_size};
}

std::optional<Size> heifSize(int fd) {
    auto source = heifSource(fd);
    HeifContext heif;
    if (!source || !heif.open(*source)) return std::nullopt;
    return Size{heif_image_handle_get_width(heif.handle), heif_image_handle_get_height(heif.handle)};
}

// The smallest embedded thumbnail whose shorter side is at least minSide:
// decoding it costs a fraction of the full picture.
heif_image_handle* heifThumbnail(heif_image_handle* primary, int minSide) {
    int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    // count is set again to the number of IDs the library actually filled.
    count = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    heif_image_handle* best = nullptr;
    std::int64_t bestPixels = 0;
    for (int i = 0; i < count; ++i) {
        heif_image_handle* thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[static_cast<std::size_t>(i)], &thumbnail).code != heif_error_Ok)
            continue;
        std::int64_t w = heif_image_handle_get_width(thumbnail);
        std::int64_t h = heif_image_handle_get_height(thumbnail);
        // Example with minSide 64: thumbnails 320×240, 160×120 and 96×64 all qualify, and 96×64
        // (6144 pixels) wins. Each one not kept is released at once.
        if (std::min(w, h) >= minSide && (!best || w * h < bestPixels)) {
            if (best) heif_image_handle_release(best);
            best = thumbnail;
            bestPixels = w * h;
        } else {
            heif_image_handle_release(thumbnail);
        }
    }
    return best;
}

bool heifDecode(int fd, int minSide, RowSink& sink) {
    auto source = heifSource(fd);
    HeifContext heif;
    if (!source || !heif.open(*source)) return false;
    // Once a thumbnail wins, the primary handle is released, and heif.handle then owns the
    // thumbnail so the destructor frees it.
    if (heif_image_handle* thumbnail = heifThumbnail(heif.handle, minSide)) {
        heif_image_handle_release(heif.handle);
        heif.handle = thumbnail;
    }
    std::int64_t width = heif_image_handle_get_width(heif.handle);
    std::int64_t height = heif_image_handle_get_height(heif.handle);
    // libheif decodes the whole picture at once, so the size is capped before decoding:
    // 12000×12000 (144 million pixels) is passed over.
    if (!plausible(width, height) || width * height > kMaxBufferedPixels) return false;
    if (heif_decode_image(heif.handle, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code !=
        heif_error_Ok)
        return false;
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    // Rows come from the decoded plane, so its own size is read again and checked, not the
    // handle's.
    width = heif_image_get_width(heif.image, heif_channel_interleaved);
    height = heif_image_get_height(heif.image, heif_channel_interleaved);
    // The stride may include padding beyond width × 3 bytes. Rows are stepped by the stride, so a
    // stride below width × 3 would run past a row.
    if (!plane || !plausible(width, height) || stride < width * 3) return false;
    sink.begin(static_cast<int>(width), static_cast<int>(height));
    for (std::int64_t y = 0; y < height; ++y) sink.row(plane + y * stride);
    return true;
}

// JPEG and PNG are read through a stream on a copy of the descriptor; TIFF and HEIF take the
// descriptor itself.
std::optional<Size> readHeaderSize(int file) {
    std::optional<Format> format = sniff(file);
    if (!format) return std::nullopt;
    std::optional<Size> size;
    switch (*format) {
        case Format::jpeg: {
            File f = openFile(file);
            Size s;
            // A null sink and minSide 0 make jpegRead stop after the header.
            if (f && jpegRead(f.get(), &s, 0, nullptr)) size = s;
            break;
        }
        case Format::png: {
            File f = openFile(file);
            if (f) size = pngSize(f.get());
            break;
        }
        case Format::tiff: size = tiffSize(file); break;
        case Format::heif: size = heifSize(file); break;
    }
    // Every format's header size goes through the same bounds check, so the entry point never
    // reports zero or huge sides.
    if (size && !plausible(size->width, size->height)) return std::nullopt;
    return size;
}

// minSide only matters for JPEG, which can shrink while decoding, and for HEIC, which may carry a
// thumbnail. PNG and TIFF always deliver full size.
bool decodeFile(int file, int minSide, RowSink& sink) {
    std::optional<Format> format = sniff(file);
    if (!format) return false;
    switch (*format) {
        case Format::jpeg: {
            File f = openFile(file);
            Size s;
            return f && jpegRead(f.get(), &s, minSide, &sink);
        }
        case Format::png: {
            File f = openFile(file);
            return f && pngDecode(f.get(), sink);
        }
        case Format::tiff: return tiffDecode(file, sink);
        case Format::heif: return heifDecode(file, minSide, sink);
    }
    return false;
}

}  // namespace

// Entry point bound by name when the module is loaded. On failure, width and height are left
// untouched.
extern "C" bool vimaImageHeaderSize(int file, std::int64_t* width, std::int64_t* height) {
    const std::optional<Size> size = readHeaderSize(file);
    if (!size) return false;
    *width = size->width;
    *height = size->height;
    return true;
}

// The sink is dereferenced without a check, so callers must pass a valid one.
extern "C" bool vimaImageDecode(int file, int minSide, RowSink* sink) {
    return decodeFile(file, minSide, *sink);
}
