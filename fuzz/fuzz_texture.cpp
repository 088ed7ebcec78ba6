// Feeds arbitrary bytes to the texture decoder, as any model or project can name any file as its
// texture. Whatever the bytes, a decoded image holds every pixel its size claims, within the
// bounds, and turns into ARGB words; a refusal leaves the image as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "import/ImageDecode.h"
#include "import/Texture.h"
#include "scene/Records.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibStream image;
    const DecodeResult result = DecodeImage(data, size, image);
    if (result.status != DecodeStatus::kOk) {
        Check(image.data == nullptr && image.width == 0 && image.height == 0);
        return 0;
    }
    Check(image.data != nullptr);
    Check(image.width > 0 && image.height > 0);
    Check(static_cast<uint32_t>(image.width) == result.width && static_cast<uint32_t>(image.height) == result.height);
    Check(uint64_t(image.width) * uint64_t(image.height) <= kMaxTexturePixels);
    Check(image.channels >= 1 && image.channels <= 4);
    // Every byte of the pixels is there to be read (the sanitizer checks the reads).
    const size_t bytes = size_t(image.width) * size_t(image.height) * size_t(image.channels);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum += image.data[i];
    sum += image.data[bytes - 1];
    const std::vector<uint32_t> argb = ImageToArgb(image);
    Check(argb.size() == size_t(image.width) * size_t(image.height));
    return static_cast<int>(sum & 0);
}
