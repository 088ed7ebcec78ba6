#include "import/Texture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "import/ImageDecode.h"
#include "scene/Host.h"
#include "scene/Records.h"
#include "scene/Scene.h"
#include "scene/Text.h"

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

// The texture folder beside the program. The file chooser of the material dialog starts in
// "Texture" while the look-up names "TEXTURE"; on a case-blind file system both are one folder,
// here both spellings are tried so a texture chosen there is found again.
constexpr const char* kTextureFolders[] = {"TEXTURE/", "Texture/"};

// A name written on Windows with a drive letter ("C:\\Users\\...") or as a network path
// ("\\\\server\\share\\..."): no such path exists here.
bool IsWindowsAbsolute(const std::string& name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() >= 3 && letter(name[0]) && name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
    return name.size() >= 2 && name[0] == '\\' && name[1] == '\\';
}

// The entries of `folder` ("" for the current one) whose names equal `base` without regard to
// case, in byte order so the choice among several does not depend on the file system. Both
// spellings of a CP932 name count: the entry's bytes as they are and converted from UTF-8.
std::vector<std::string> CaseBlindMatches(const std::string& folder, const std::string& base) {
    std::vector<std::string> found;
    if (base.empty()) return found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (MbsIEqual(entryName, base) || (HasNonAscii(entryName) && MbsIEqual(Utf8ToCp932(entryName), base)))
            found.push_back(folder + entryName);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// The places a texture name is looked for, in order, until `take` accepts one: the name as it
// is, then (unless a colon makes it a complete path with a drive letter) under the program's
// texture folders. At each place the name's bytes come first and, for a name with CP932
// characters, the UTF-8 spelling a Linux file system normally uses. Models made on Windows
// often name a file in another case than it has, or by the absolute path it had there: when
// nothing else was found, the name is matched without regard to case in its own folder, and a
// Windows path's file name is looked for the same way beside the model.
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
    if (name.find(':') == std::string::npos) {
        std::string folder = scene.host->ProgramFolder();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        for (const char* sub : kTextureFolders)
            if (at(folder + sub)) return true;
    }

    const std::string slashed = SlashedCp932(name);
    const size_t slash = slashed.rfind('/');
    const std::string base = slash == std::string::npos ? slashed : slashed.substr(slash + 1);
    std::vector<std::string> folders;
    if (IsWindowsAbsolute(name)) {
        folders.push_back("");
    } else {
        const std::string folder = slash == std::string::npos ? std::string() : slashed.substr(0, slash + 1);
        folders.push_back(folder);
        if (HasNonAscii(folder)) folders.push_back(ToUtf8(folder));
    }
    for (const std::string& folder : folders)
        for (const std::string& candidate : CaseBlindMatches(folder, base))
            if (take(candidate)) return true;
    return false;
}

// The identity of a file's present contents: its inode, size and modification time.
bool FileKey(const std::string& path, std::string& key) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
          std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    return true;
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
    const std::string& name = material.texture;
    // A file that is found but refused for its size (or for want of memory) ends the search:
    // it is the texture, and the user learns why it did not load.
    DecodeResult refused;
    refused.status = DecodeStatus::kOk;
    const bool found = SearchTexture(name, scene, [&](const std::string& path) {
        std::string key;
        if (!FileKey(path, key)) return false;
        // Each file is decoded once however many materials name it; the image is shared.
        const auto cached = scene.decodedTextures.find(key);
        if (cached != scene.decodedTextures.end()) {
            if (std::shared_ptr<DibStream> image = cached->second.lock()) {
                material.image = std::move(image);
                return true;
            }
        }
        auto image = std::make_shared<DibStream>();
        const DecodeResult result = DecodeImageFile(path, *image);
        if (result.status == DecodeStatus::kOk) {
            std::erase_if(scene.decodedTextures, [](const auto& entry) { return entry.second.expired(); });
            scene.decodedTextures[key] = image;
            material.image = std::move(image);
            return true;
        }
        if (result.status == DecodeStatus::kNotImage) return false;
        refused = result;
        return true;
    });
    if (found && refused.status == DecodeStatus::kOk) return true;

    // The name is kept so that a project saved now still refers to the file once it is put
    // back; reporting once per name keeps a reload of all textures from repeating the message.
    if (scene.reportedMissingTextures.insert(name).second) {
        if (refused.status == DecodeStatus::kOk)
            scene.host->ShowMessage(kMsgTextureNotFound, kTextTextureNotFound);
        else
            scene.host->ShowMessage(kMsgFixedText, "The texture file " + ToUtf8(name) +
                                                       " was not loaded: " + DescribeDecodeFailure(refused) + ".");
    }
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
