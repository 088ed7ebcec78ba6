// Decoding texture image files into pixels. PNG goes through libpng and JPEG through
// libjpeg-turbo, the libraries written and fuzzed for those formats; the other types a model
// may name (TGA, BMP, PSD, GIF, ...) through stb_image. Every decoder learns the image size
// from the header first, and an image larger than the bound is refused before anything is
// allocated for its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DibStream;

// No texture a device takes has more pixels than this (8192 x 8192 as 32-bit words is 256 MiB).
inline constexpr uint64_t kMaxTexturePixels = uint64_t{8192} * 8192;
// Nor a side longer than this.
inline constexpr uint32_t kMaxTextureSide = 16384;
// The largest file read as a texture: an uncompressed 32-bit image at the pixel bound, and
// some room for headers.
inline constexpr uint64_t kMaxTextureFileBytes = kMaxTexturePixels * 4 + (uint64_t{1} << 20);

enum class DecodeStatus {
    kOk,
    kNotImage,     // not a file of a type we decode, or corrupt
    kTooLarge,     // the header claims more pixels than kMaxTexturePixels (or a side too long)
    kOutOfMemory,  // the pixels did not fit in memory
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::kNotImage;
    // The size the header claims, when it was read (also for a refused image).
    uint32_t width = 0;
    uint32_t height = 0;
};

// Decodes an image held in memory. On kOk `image` holds the pixels (rows top to bottom, the
// file's own channel count: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) allocated with malloc;
// otherwise `image` is left as it was.
DecodeResult DecodeImage(const unsigned char* bytes, size_t size, DibStream& image);

// Reads a regular file of at most `limit` bytes whole. False, with a reason, for anything
// else (a folder, a device, a pipe, a file too large, a read error).
bool ReadRegularFile(const std::string& path, uint64_t limit, std::string& bytes, std::string* why);

// ReadRegularFile with the texture file bound, then DecodeImage. A file that cannot be read is
// kNotImage; one over the file bound kTooLarge.
DecodeResult DecodeImageFile(const std::string& path, DibStream& image);

// A PNG of `channels` (1 to 4) bytes per pixel, rows top to bottom; false when it could not
// be made. The one encoder of the program: pixels that must be written as a file go through it.
bool EncodePng(int width, int height, int channels, const unsigned char* pixels, std::string& png);

// What DecodeResult says, for a message: "" for kOk.
std::string DescribeDecodeFailure(const DecodeResult& result);
