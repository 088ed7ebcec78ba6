#include "import/ImageDecode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "scene/Records.h"

// stb_image decodes only the types the dedicated libraries do not: a file that starts like a
// PNG or a JPEG never reaches it, whatever else the libraries thought of it.
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == kMaxTextureSide);

// The encoder is compiled here alone; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

bool EncodePng(int width, int height, int channels, const unsigned char* pixels, std::string& png) {
    png.clear();
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return false;
    auto sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    return stbi_write_png_to_func(sink, &png, width, height, channels, pixels, width * channels) != 0;
}

// Pixels are allocated with malloc by every decoder here (stb_image's default allocator too).
DibStream::~DibStream() { std::free(data); }

namespace {

bool WithinBounds(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide &&
           width * height <= kMaxTexturePixels;
}

void Take(DibStream& image, unsigned char* pixels, uint32_t width, uint32_t height, int channels) {
    std::free(image.data);
    image.data = pixels;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.channels = channels;
}

// ---------------------------------------------------------------------------------------------
// PNG (libpng's simplified interface, which reports errors through the image record)

DecodeResult DecodePng(const unsigned char* bytes, size_t size, DibStream& image) {
    DecodeResult result;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) return result;
    result.width = png.width;
    result.height = png.height;
    if (!WithinBounds(png.width, png.height)) {
        png_image_free(&png);
        result.status = DecodeStatus::kTooLarge;
        return result;
    }
    // Eight bits a sample, the file's own channels: grey, grey and alpha, RGB or RGBA (a palette
    // becomes RGB, with alpha when it has transparency).
    png.format &= PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA;
    const int channels = static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(png.format));
    const size_t stride = size_t{png.width} * static_cast<size_t>(channels);
    unsigned char* pixels = static_cast<unsigned char*>(std::malloc(stride * png.height));
    if (!pixels) {
        png_image_free(&png);
        result.status = DecodeStatus::kOutOfMemory;
        return result;
    }
    if (!png_image_finish_read(&png, nullptr, pixels, static_cast<png_int_32>(stride), nullptr)) {
        const bool memory = ::strcasestr(png.message, "out of memory") != nullptr;
        std::free(pixels);
        png_image_free(&png);
        result.status = memory ? DecodeStatus::kOutOfMemory : DecodeStatus::kNotImage;
        return result;
    }
    Take(image, pixels, png.width, png.height, channels);
    result.status = DecodeStatus::kOk;
    return result;
}

// ---------------------------------------------------------------------------------------------
// JPEG (libjpeg, whose errors leave through longjmp: nothing between setjmp and the jump may
// need a destructor)

// A progressive file may hold any number of scans, each a pass over the whole image; real
// encoders write about ten.
constexpr int kMaxJpegScans = 1000;
// libjpeg's own working memory (coefficient buffers of progressive files) beyond the pixels.
constexpr long kMaxJpegWorkingMemory = 512L << 20;

struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool outOfMemory;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

// Warnings (corrupt data the library steps over) would go to standard error. A file that ends
// early is the exception: the library would make up the whole rest of the image, however
// large the header says it is, so it ends the decoding as a damaged file. Only a file that
// ends within its last rows of blocks (the decoder reads a little ahead; a missing end marker
// is common) is decoded to the end.
constexpr JDIMENSION kJpegEndRows = 32;
void JpegWarning(j_common_ptr cinfo, int level) {
    if (level >= 0 || cinfo->err->msg_code != JWRN_JPEG_EOF || !cinfo->is_decompressor) return;
    const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->output_scanline + kJpegEndRows < d->output_height) JpegFail(cinfo);
}

void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        cinfo->err->msg_code = JERR_NOTIMPL;
        cinfo->err->error_exit(cinfo);
    }
}

DecodeResult DecodeJpeg(const unsigned char* bytes, size_t size, DibStream& image) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = JpegProgress;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JpegFail;
    errors.mgr.emit_message = JpegWarning;
    errors.outOfMemory = false;
    unsigned char* volatile pixels = nullptr;
    volatile uint32_t width = 0, height = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        DecodeResult failed;
        failed.width = width;
        failed.height = height;
        failed.status = errors.outOfMemory ? DecodeStatus::kOutOfMemory : DecodeStatus::kNotImage;
        return failed;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    width = cinfo.image_width;
    height = cinfo.image_height;
    if (!WithinBounds(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        DecodeResult refused;
        refused.width = width;
        refused.height = height;
        refused.status = DecodeStatus::kTooLarge;
        return refused;
    }
    // Grey stays one channel; CMYK (Adobe's inverted kind or plain) is turned into RGB here,
    // everything else comes out as RGB from the library.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    const int channels = grey ? 1 : 3;
    jpeg_start_decompress(&cinfo);
    const size_t w = cinfo.output_width, h = cinfo.output_height;
    if (w != width || h != height || cinfo.output_components != (cmyk ? 4 : channels)) {
        cinfo.err->msg_code = JERR_NOTIMPL;
        JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    pixels = static_cast<unsigned char*>(std::malloc(w * h * static_cast<size_t>(channels)));
    if (!pixels) {
        cinfo.err->msg_code = JERR_OUT_OF_MEMORY;
        JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    JSAMPARRAY cmykRow =
        cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(w * 4), 1)
             : nullptr;
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = pixels + size_t{cinfo.output_scanline} * w * static_cast<size_t>(channels);
        if (!cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&cinfo, rows, 1);
            continue;
        }
        jpeg_read_scanlines(&cinfo, cmykRow, 1);
        const unsigned char* in = cmykRow[0];
        for (size_t x = 0; x < w; ++x, in += 4) {
            const unsigned k = inverted ? in[3] : 255u - in[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = inverted ? in[c] : 255u - in[c];
                row[3 * x + static_cast<size_t>(c)] = static_cast<unsigned char>((ink * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    Take(image, pixels, width, height, channels);
    DecodeResult done;
    done.width = width;
    done.height = height;
    done.status = DecodeStatus::kOk;
    return done;
}

// ---------------------------------------------------------------------------------------------
// The other types

bool StartsWith(const unsigned char* bytes, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

// The most pixels a byte of the file can stand for in each type stb_image decodes: BMP is read
// only uncompressed (one bit a pixel at best), PNM one byte a pixel; TGA, PSD and HDR pack at
// most about 128 pixels into a two-byte run; GIF's LZW codes grow to thousands of pixels and
// Softimage PIC's runs to 65535 pixels in five bytes.
uint64_t MostPixelsPerByte(const unsigned char* bytes, size_t size) {
    if (StartsWith(bytes, size, "BM", 2)) return 8;
    if (StartsWith(bytes, size, "P5", 2) || StartsWith(bytes, size, "P6", 2)) return 1;
    if (StartsWith(bytes, size, "GIF8", 4)) return 4096;
    if (StartsWith(bytes, size, "\x53\x80\xF6\x34", 4)) return 16384;
    return 64;
}

// stb_image reads the numbers of a binary PNM header (width, height, largest value) into an int
// without a check, so a number past INT_MAX overflows (undefined behaviour) before any of its
// own checks sees it. The header is read here first, the way stb_image reads it (blanks and
// '#' comments between the numbers), and such a number refuses the file as damaged.
bool PnmNumbersFit(const unsigned char* bytes, size_t size) {
    if (!StartsWith(bytes, size, "P5", 2) && !StartsWith(bytes, size, "P6", 2)) return true;
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t i = 2;
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (i < size && blank(bytes[i])) ++i;
            if (i >= size || bytes[i] != '#') break;
            while (i < size && bytes[i] != '\n' && bytes[i] != '\r') ++i;
        }
        int64_t value = 0;
        for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
            value = value * 10 + (bytes[i] - '0');
            if (value > INT_MAX) return false;
        }
    }
    return true;
}

DecodeResult DecodeOther(const unsigned char* bytes, size_t size, DibStream& image) {
    DecodeResult result;
    if (size > static_cast<size_t>(INT_MAX)) return result;
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (!PnmNumbersFit(bytes, size)) return result;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels) || w <= 0 || h <= 0) return result;
    result.width = static_cast<uint32_t>(w);
    result.height = static_cast<uint32_t>(h);
    // stb_image fills what a truncated file lacks with zeros, so a header claiming far more
    // pixels than its file could hold would cost the allocation and the time of the whole
    // image. Such a file is refused; a small image is always allowed.
    const uint64_t packable = MostPixelsPerByte(bytes, size) * size + (uint64_t{1} << 20);
    if (!WithinBounds(result.width, result.height) || uint64_t{result.width} * result.height > packable) {
        result.status = DecodeStatus::kTooLarge;
        return result;
    }
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 0);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        if (why && std::strcmp(why, "outofmem") == 0) result.status = DecodeStatus::kOutOfMemory;
        return result;
    }
    if (w <= 0 || h <= 0 || channels < 1 || channels > 4 || !WithinBounds(uint64_t(w), uint64_t(h))) {
        stbi_image_free(pixels);
        return result;
    }
    Take(image, pixels, static_cast<uint32_t>(w), static_cast<uint32_t>(h), channels);
    result.status = DecodeStatus::kOk;
    return result;
}

}  // namespace

DecodeResult DecodeImage(const unsigned char* bytes, size_t size, DibStream& image) {
    if (!bytes || size == 0) return {};
    try {
        if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return DecodePng(bytes, size, image);
        // Every JPEG starts with the start-of-image marker.
        if (StartsWith(bytes, size, "\xFF\xD8", 2)) return DecodeJpeg(bytes, size, image);
        return DecodeOther(bytes, size, image);
    } catch (const std::bad_alloc&) {
        DecodeResult failed;
        failed.status = DecodeStatus::kOutOfMemory;
        return failed;
    }
}

bool ReadRegularFile(const std::string& path, uint64_t limit, std::string& bytes, std::string* why) {
    const auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // Opened without waiting: a model may name a FIFO or a device, whose open or read would
    // block the program; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return fail("the file is larger than " + std::to_string(limit) + " bytes");
    }
    try {
        bytes.assign(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                // The file may have grown since it was measured.
                if (bytes.size() >= limit) break;
                bytes.resize(std::min<uint64_t>(limit, bytes.size() + (uint64_t{1} << 16)));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const std::string reason = std::strerror(errno);
                ::close(fd);
                return fail(reason);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        bytes.clear();
        bytes.shrink_to_fit();
        return fail("not enough memory to read the file");
    }
    ::close(fd);
    return true;
}

DecodeResult DecodeImageFile(const std::string& path, DibStream& image) {
    std::string bytes;
    if (!ReadRegularFile(path, kMaxTextureFileBytes, bytes, nullptr)) {
        DecodeResult failed;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) > kMaxTextureFileBytes)
            failed.status = DecodeStatus::kTooLarge;
        return failed;
    }
    return DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image);
}

std::string DescribeDecodeFailure(const DecodeResult& result) {
    const std::string size = std::to_string(result.width) + " x " + std::to_string(result.height) + " pixels";
    switch (result.status) {
        case DecodeStatus::kOk: return {};
        case DecodeStatus::kNotImage: return "not an image of a supported type, or damaged";
        case DecodeStatus::kTooLarge:
            if (result.width == 0 || result.height == 0)
                return "the file is larger than " + std::to_string(kMaxTextureFileBytes) + " bytes";
            return "the image is " + size + "; at most " + std::to_string(kMaxTexturePixels) +
                   " pixels and " + std::to_string(kMaxTextureSide) + " on a side are loaded";
        case DecodeStatus::kOutOfMemory:
            if (result.width == 0 || result.height == 0) return "not enough memory to decode the image";
            return "not enough memory to decode the image of " + size;
    }
    return {};
}
