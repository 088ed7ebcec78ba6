#include "import/Texture.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/Host.h"
#include "scene/Records.h"
#include "scene/Scene.h"
#include "scene/Text.h"

// A texture larger than this on a side is no texture any device could take; refusing it in the
// decoder keeps a corrupt or hostile header from asking for gigabytes.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

DibStream::~DibStream() {
    if (data) stbi_image_free(data);
}

namespace {

bool HasNonAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// Names written on Windows separate folders with backslashes. In CP932 a backslash byte can
// also be the second half of a double-byte character, which must stay as it is.
std::string SlashedCp932(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsLeadByte(c) && i + 1 < out.size())
            ++i;
        else if (c == '\\')
            out[i] = '/';
    }
    return out;
}

// After conversion to UTF-8 no byte of a multi-byte character can be a backslash.
std::string SlashedUtf8(const std::string& name) {
    std::string out = ToUtf8(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Decodes one file into `image`; on failure `image` is left as it was.
bool DecodeFile(const std::string& path, DibStream& image) {
    // A model file may name a device or a pipe ("/dev/tty", a FIFO), whose read would block the
    // program; only regular files are images.
    if (!IsRegularFile(path)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_file(f, &w, &h, &channels, 0);
    std::fclose(f);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels) stbi_image_free(pixels);
        return false;
    }
    if (image.data) stbi_image_free(image.data);
    image.data = pixels;
    image.width = w;
    image.height = h;
    image.channels = channels;
    return true;
}

// The texture folder beside the program. The file chooser of the material dialog starts in
// "Texture" while the look-up names "TEXTURE"; on a case-blind file system both are one folder,
// here both spellings are tried so a texture chosen there is found again.
constexpr const char* kTextureFolders[] = {"TEXTURE/", "Texture/"};

// The places a texture name is looked for, in order, until `take` accepts one: the name as it
// is, then (unless a colon makes it a complete path with a drive letter) under the program's
// texture folders. At each place the name's bytes come first and, for a name with CP932
// characters, the UTF-8 spelling a Linux file system normally uses.
template <typename Take>
bool SearchTexture(const std::string& name, CQuorvane& scene, Take take) {
    auto at = [&](const std::string& prefix) {
        const std::string raw = prefix + SlashedCp932(name);
        if (take(raw)) return true;
        if (!HasNonAscii(name)) return false;
        const std::string utf8 = prefix + SlashedUtf8(name);
        return utf8 != raw && take(utf8);
    };
    if (at("")) return true;
    if (name.find(':') != std::string::npos) return false;
    std::string folder = scene.host->ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const char* sub : kTextureFolders)
        if (at(folder + sub)) return true;
    return false;
}

}  // namespace

std::string FindTextureFile(const std::string& name, CQuorvane& scene) {
    if (name.empty()) return {};
    std::string found;
    SearchTexture(name, scene, [&](const std::string& path) {
        if (!IsRegularFile(path)) return false;
        found = path;
        return true;
    });
    return found;
}

bool LoadTextureImage(CMaterial& material, CQuorvane& scene) {
    if (material.texture.empty()) return false;
    material.image = std::make_shared<DibStream>();
    DibStream& image = *material.image;
    const std::string& name = material.texture;
    if (SearchTexture(name, scene, [&](const std::string& path) { return DecodeFile(path, image); })) return true;

    // The name is kept so that a project saved now still refers to the file once it is put
    // back; reporting once per name keeps a reload of all textures from repeating the message.
    if (scene.reportedMissingTextures.insert(name).second)
        scene.host->ShowMessage(kMsgTextureNotFound, kTextTextureNotFound);
    return false;
}

std::vector<uint32_t> ImageToArgb(const DibStream& image) {
    if (!image.data || image.width <= 0 || image.height <= 0) return {};
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint32_t> argb(count, 0u);
    const unsigned char* p = image.data;
    if (image.channels == 3) {
        for (size_t i = 0; i < count; ++i, p += 3)
            argb[i] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
    } else if (image.channels == 4) {
        for (size_t i = 0; i < count; ++i, p += 4)
            argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
    }
    return argb;
}

void CreateDeviceTexture(CMaterial& material, CQuorvane& scene) {
    if (material.texture.empty()) return;
    material.textureHandle.reset();
    if (!scene.device || !material.image) return;
    const DibStream& image = *material.image;
    if (!image.data || image.width <= 0 || image.height <= 0) return;
    const std::vector<uint32_t> argb = ImageToArgb(image);
    material.textureHandle = scene.device->CreateTexture(image.width, image.height, argb.data());
}

void ReloadAllTextures(CQuorvane& scene) {
    for (CMaterial& material : scene.materials) {
        LoadTextureImage(material, scene);
        CreateDeviceTexture(material, scene);
    }
}
