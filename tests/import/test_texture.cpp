// Texture loading: where texture files are looked for, how decoded pixels become ARGB words,
// and how a missing file is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>
#include <unistd.h>

#include "import/ImageDecode.h"
#include "import/Texture.h"
#include "scene/Host.h"
#include "scene/Records.h"
#include "scene/Scene.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace fs = std::filesystem;

namespace {

class RecordingHost : public CHost {
public:
    explicit RecordingHost(std::string folder) : folder_(std::move(folder)) {}
    void ShowMessage(int stringId, const std::string& text) override { messages.emplace_back(stringId, text); }
    std::string ProgramFolder() override { return folder_; }
    std::vector<std::pair<int, std::string>> messages;

private:
    std::string folder_;
};

class RecordingDevice : public CRenderDevice {
public:
    struct Upload {
        int width, height;
        std::vector<uint32_t> argb;
    };
    std::shared_ptr<RenderResource> CreateTexture(int width, int height, const uint32_t* argb) override {
        uploads.push_back({width, height, std::vector<uint32_t>(argb, argb + size_t(width) * size_t(height))});
        return std::make_shared<RenderResource>();
    }
    std::shared_ptr<RenderResource> BuildModelBuffer(CModel&) override { return nullptr; }
    std::vector<Upload> uploads;
};

// Pixels as a decoder would hand them over, without giving the decoder's allocator memory it
// did not allocate.
struct BorrowedImage {
    std::vector<unsigned char> bytes;
    DibStream dib;
    BorrowedImage(int w, int h, int channels, std::vector<unsigned char> b) : bytes(std::move(b)) {
        dib.data = bytes.data();
        dib.width = w;
        dib.height = h;
        dib.channels = channels;
    }
    ~BorrowedImage() { dib.data = nullptr; }
};

void WritePng(const fs::path& path, int w, int h, int channels, const std::vector<unsigned char>& pixels) {
    fs::create_directories(path.parent_path());
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels), 0) << path;
}

// A 1x1 opaque PNG whose colour tells which of several candidate files was loaded.
void WriteMarker(const fs::path& path, unsigned char marker) { WritePng(path, 1, 1, 3, {marker, 0, 0}); }

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 2x2 24-bit BMP, stored bottom row first as the format does, so the decoder's row order
// is checked independently of our own writer.
std::string Bmp24(const unsigned char topLeft[3], const unsigned char topRight[3], const unsigned char bottomLeft[3],
                  const unsigned char bottomRight[3]) {
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8);
    };
    auto bgr = [](std::string& s, const unsigned char rgb[3]) {
        s += char(rgb[2]);
        s += char(rgb[1]);
        s += char(rgb[0]);
    };
    const uint32_t rowBytes = 8;  // 2 pixels x 3 bytes, padded to 4
    std::string s = "BM";
    le32(s, 54 + 2 * rowBytes);
    le32(s, 0);
    le32(s, 54);
    le32(s, 40);
    le32(s, 2);
    le32(s, 2);
    le16(s, 1);
    le16(s, 24);
    le32(s, 0);
    le32(s, 2 * rowBytes);
    le32(s, 2835);
    le32(s, 2835);
    le32(s, 0);
    le32(s, 0);
    bgr(s, bottomLeft);
    bgr(s, bottomRight);
    s += std::string(2, '\0');
    bgr(s, topLeft);
    bgr(s, topRight);
    s += std::string(2, '\0');
    return s;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCwd = fs::current_path();
        char pattern[] = "/tmp/darudu_texture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        work = root / "models" / "car";
        program = root / "program";
        fs::create_directories(work);
        fs::create_directories(program / "TEXTURE");
        fs::current_path(work);
        host = std::make_unique<RecordingHost>(program.string() + "/");
        scene.host = host.get();
        scene.materials.clear();
    }
    void TearDown() override {
        fs::current_path(savedCwd);
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    CMaterial& AddMaterial(const std::string& texture) {
        scene.materials.emplace_back();
        scene.materials.back().texture = texture;
        return scene.materials.back();
    }

    fs::path root, work, program, savedCwd;
    std::unique_ptr<RecordingHost> host;
    CQuorvane scene;
};

// --- ARGB conversion ---

struct ArgbCase {
    const char* what;
    int channels;
    std::vector<unsigned char> pixels;  // 2x1 image
    std::vector<uint32_t> expected;
};

TEST(ImageToArgb, ChannelCounts) {
    const std::vector<ArgbCase> cases = {
        {"RGB is opaque", 3, {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80}, {0xFF123456u, 0xFFFF0080u}},
        {"RGBA keeps alpha", 4, {0x12, 0x34, 0x56, 0x00, 0xAA, 0xBB, 0xCC, 0x7F}, {0x00123456u, 0x7FAABBCCu}},
        {"grey is transparent black", 1, {0xFF, 0x80}, {0u, 0u}},
        {"grey and alpha is transparent black", 2, {0xFF, 0xFF, 0x80, 0x80}, {0u, 0u}},
    };
    for (const ArgbCase& c : cases) {
        BorrowedImage image(2, 1, c.channels, c.pixels);
        EXPECT_EQ(ImageToArgb(image.dib), c.expected) << c.what;
    }
}

TEST(ImageToArgb, EmptyImageGivesNoWords) {
    DibStream empty;
    EXPECT_TRUE(ImageToArgb(empty).empty());
}

TEST(ImageToArgb, RowsStayTopToBottom) {
    // 2x2 RGB: the first word is the top-left pixel, then along the row.
    BorrowedImage image(2, 2, 3, {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0});
    EXPECT_EQ(ImageToArgb(image.dib), (std::vector<uint32_t>{0xFF010000u, 0xFF020000u, 0xFF030000u, 0xFF040000u}));
}

// --- decoding files of several kinds ---

struct DecodeCase {
    const char* file;
    int channels;
    std::vector<uint32_t> expected;  // 2x2, rows top to bottom
};

TEST_F(TextureTest, DecodesFilesWithTheirOwnChannelCount) {
    const unsigned char tl[3] = {0x10, 0x20, 0x30}, tr[3] = {0x40, 0x50, 0x60}, bl[3] = {0x70, 0x80, 0x90},
                        br[3] = {0xA0, 0xB0, 0xC0};
    WriteBytes(work / "rgb.bmp", Bmp24(tl, tr, bl, br));
    WritePng(work / "grey.png", 2, 2, 1, {0, 64, 128, 255});
    WritePng(work / "greyalpha.png", 2, 2, 2, {0, 255, 64, 255, 128, 0, 255, 10});
    WritePng(work / "rgb.png", 2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    WritePng(work / "rgba.png", 2, 2, 4, {1, 2, 3, 0, 4, 5, 6, 85, 7, 8, 9, 170, 10, 11, 12, 255});
    {
        const std::vector<unsigned char> rgba = {1, 2, 3, 0, 4, 5, 6, 85, 7, 8, 9, 170, 10, 11, 12, 255};
        ASSERT_NE(stbi_write_tga((work / "rgba.tga").c_str(), 2, 2, 4, rgba.data()), 0);
    }

    const std::vector<DecodeCase> cases = {
        {"rgb.bmp", 3, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}},
        {"grey.png", 1, {0, 0, 0, 0}},
        {"greyalpha.png", 2, {0, 0, 0, 0}},
        {"rgb.png", 3, {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu}},
        {"rgba.png", 4, {0x00010203u, 0x55040506u, 0xAA070809u, 0xFF0A0B0Cu}},
        {"rgba.tga", 4, {0x00010203u, 0x55040506u, 0xAA070809u, 0xFF0A0B0Cu}},
    };
    for (const DecodeCase& c : cases) {
        CMaterial& m = AddMaterial(c.file);
        ASSERT_TRUE(LoadTextureImage(m, scene)) << c.file;
        ASSERT_TRUE(m.image) << c.file;
        EXPECT_EQ(m.image->width, 2) << c.file;
        EXPECT_EQ(m.image->height, 2) << c.file;
        EXPECT_EQ(m.image->channels, c.channels) << c.file;
        EXPECT_EQ(ImageToArgb(*m.image), c.expected) << c.file;
    }
    EXPECT_TRUE(host->messages.empty());
}

// The sample models' own textures, in the formats such models use.
TEST_F(TextureTest, DecodesSampleTextures) {
    const fs::path samples = fs::path(DARUDU_SAMPLES_DIR) / "mqo";
    if (!fs::exists(samples / "medaka.jpg")) GTEST_SKIP() << "sample textures not present";
    struct Sample {
        const char* file;
        int width, height, channels;
    };
    const Sample cases[] = {
        {"medaka.jpg", 709, 299, 3},
        {"texture.png", 512, 512, 4},
        {"check.png", 200, 200, 3},
        {"tex_maid_hada.tga", 300, 300, 3},
    };
    for (const Sample& c : cases) {
        CMaterial& m = AddMaterial((samples / c.file).string());
        ASSERT_TRUE(LoadTextureImage(m, scene)) << c.file;
        EXPECT_EQ(m.image->width, c.width) << c.file;
        EXPECT_EQ(m.image->height, c.height) << c.file;
        EXPECT_EQ(m.image->channels, c.channels) << c.file;
    }
    EXPECT_TRUE(host->messages.empty());
}

// --- where files are looked for ---

struct PlacedFile {
    std::string where;  // relative to the test root; the current directory is "models/car"
    unsigned char marker;  // 0: a file that is not an image
};

struct SearchCase {
    const char* what;
    std::string name;
    std::vector<PlacedFile> files;
    int expectedMarker;  // -1: not found
};

TEST_F(TextureTest, SearchOrder) {
    // "表" in CP932 ends in the byte of a backslash; "テ" does not.
    const std::string hyo = "\x95\x5C";
    const std::string te = "\x83\x65";
    const std::vector<SearchCase> cases = {
        {"current directory", "a.png", {{"models/car/a.png", 1}}, 1},
        {"program's TEXTURE folder", "b.png", {{"program/TEXTURE/b.png", 2}}, 2},
        {"current directory before TEXTURE folder", "c.png", {{"models/car/c.png", 3}, {"program/TEXTURE/c.png", 4}}, 3},
        {"undecodable file moves on to the next place", "d.png",
         {{"models/car/d.png", 0}, {"program/TEXTURE/d.png", 5}}, 5},
        {"backslashes in a relative name", "sub\\e.png", {{"models/car/sub/e.png", 6}}, 6},
        {"backslashes climbing out of the model's folder", "..\\..\\textures\\f.png", {{"textures/f.png", 7}}, 7},
        {"backslashes inside the TEXTURE folder", "sub\\g.png", {{"program/TEXTURE/sub/g.png", 8}}, 8},
        {"the material dialog's Texture folder", "wood/k.png", {{"program/Texture/wood/k.png", 16}}, 16},
        {"TEXTURE before Texture", "l.png", {{"program/TEXTURE/l.png", 17}, {"program/Texture/l.png", 18}}, 17},
        {"name with a colon is taken as it stands", "x:h.png", {{"models/car/x:h.png", 9}}, 9},
        {"name with a colon gets no second place", "x:i.png", {{"program/TEXTURE/x:i.png", 10}}, -1},
        {"drive letter that does not exist", "Q:\\textures\\j.png", {{"program/TEXTURE/j.png", 11}}, -1},
        {"CP932 name stored in CP932", hyo + ".png", {{"models/car/" + hyo + ".png", 12}}, 12},
        {"CP932 name stored as UTF-8", te + hyo + ".png", {{"models/car/テ表.png", 13}}, 13},
        {"CP932 name as UTF-8 in TEXTURE folder", te + ".png", {{"program/TEXTURE/テ.png", 14}}, 14},
        {"CP932 folder with backslash", te + "\\" + hyo + ".png", {{"models/car/テ/表.png", 15}}, 15},
        {"no such file", "missing.png", {}, -1},
        {"file that is not an image", "bad.png", {{"models/car/bad.png", 0}}, -1},
    };
    for (const SearchCase& c : cases) {
        for (const PlacedFile& f : c.files) {
            if (f.marker == 0)
                WriteBytes(root / f.where, "not an image at all");
            else
                WriteMarker(root / f.where, f.marker);
        }
        CMaterial& m = AddMaterial(c.name);
        const size_t messagesBefore = host->messages.size();
        const bool found = LoadTextureImage(m, scene);
        EXPECT_EQ(found, c.expectedMarker >= 0) << c.what;
        EXPECT_EQ(m.texture, c.name) << c.what;
        ASSERT_TRUE(m.image) << c.what;
        if (c.expectedMarker >= 0) {
            EXPECT_EQ(host->messages.size(), messagesBefore) << c.what;
            ASSERT_EQ(m.image->width, 1) << c.what;
            EXPECT_EQ(m.image->data[0], c.expectedMarker) << c.what;
        } else {
            ASSERT_EQ(host->messages.size(), messagesBefore + 1) << c.what;
            EXPECT_EQ(host->messages.back().first, kMsgTextureNotFound) << c.what;
            EXPECT_EQ(host->messages.back().second, kTextTextureNotFound) << c.what;
            EXPECT_EQ(m.image->width, 0) << c.what;
            EXPECT_EQ(m.image->data, nullptr) << c.what;
        }
    }
}

// The file a writer copies: the same places in the same order, without decoding, so a file
// that is no image is still the one found, and only regular files count.
TEST_F(TextureTest, FindTextureFileFollowsTheSearchOrder) {
    const std::string te = "\x83\x65";
    struct FindCase {
        const char* what;
        std::string name;
        std::vector<PlacedFile> files;
        std::string expected;  // under root; "" when nothing is found
    };
    fs::create_directories(work / "folder.png");
    const std::vector<FindCase> cases = {
        {"current directory", "a.png", {{"models/car/a.png", 1}}, "models/car/a.png"},
        {"program's TEXTURE folder", "b.png", {{"program/TEXTURE/b.png", 2}}, "program/TEXTURE/b.png"},
        {"current directory before TEXTURE folder", "c.png", {{"models/car/c.png", 3}, {"program/TEXTURE/c.png", 4}},
         "models/car/c.png"},
        {"TEXTURE before Texture", "l.png", {{"program/TEXTURE/l.png", 17}, {"program/Texture/l.png", 18}},
         "program/TEXTURE/l.png"},
        {"a file that is no image is still found", "n.png", {{"models/car/n.png", 0}, {"program/TEXTURE/n.png", 5}},
         "models/car/n.png"},
        {"CP932 name as UTF-8 in TEXTURE folder", te + "f.png", {{"program/TEXTURE/テf.png", 14}},
         "program/TEXTURE/テf.png"},
        {"name with a colon gets no second place", "x:i.png", {{"program/TEXTURE/x:i.png", 10}}, ""},
        {"a folder is no texture file", "folder.png", {}, ""},
        {"no such file", "missing.png", {}, ""},
        {"empty name", "", {}, ""},
    };
    for (const FindCase& c : cases) {
        for (const PlacedFile& f : c.files) {
            if (f.marker == 0)
                WriteBytes(root / f.where, "not an image at all");
            else
                WriteMarker(root / f.where, f.marker);
        }
        const std::string found = FindTextureFile(c.name, scene);
        if (c.expected.empty()) {
            EXPECT_EQ(found, "") << c.what;
        } else {
            ASSERT_FALSE(found.empty()) << c.what;
            EXPECT_TRUE(fs::equivalent(found, root / c.expected)) << c.what << ": " << found;
        }
    }
    EXPECT_TRUE(host->messages.empty()) << "finding reports nothing";
}

// --- failures, reloads and the device texture ---

TEST_F(TextureTest, MissingFileIsReportedOncePerNameAndKept) {
    WriteMarker(work / "here.png", 1);
    AddMaterial("gone.png");
    AddMaterial("here.png");
    AddMaterial("gone.png");  // same name in a second material
    AddMaterial("other\\gone.png");

    ReloadAllTextures(scene);
    ASSERT_EQ(host->messages.size(), 2u);
    EXPECT_EQ(scene.materials[0].texture, "gone.png");
    EXPECT_EQ(scene.materials[3].texture, "other\\gone.png");
    EXPECT_EQ(scene.materials[1].image->width, 1);

    ReloadAllTextures(scene);
    EXPECT_EQ(host->messages.size(), 2u);
    EXPECT_EQ(scene.materials[0].texture, "gone.png");

    // Once the report list is cleared (a new document), the next load reports again.
    scene.reportedMissingTextures.clear();
    ReloadAllTextures(scene);
    EXPECT_EQ(host->messages.size(), 4u);
}

TEST_F(TextureTest, EmptyNameChangesNothing) {
    RecordingDevice device;
    scene.device = &device;
    CMaterial& m = AddMaterial("");
    auto previousImage = std::make_shared<DibStream>();
    auto previousHandle = std::make_shared<RenderResource>();
    m.image = previousImage;
    m.textureHandle = previousHandle;

    EXPECT_FALSE(LoadTextureImage(m, scene));
    CreateDeviceTexture(m, scene);
    ReloadAllTextures(scene);

    EXPECT_EQ(m.image, previousImage);
    EXPECT_EQ(m.textureHandle, previousHandle);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(TextureTest, EveryLoadStartsFromAFreshImage) {
    WriteMarker(work / "t.png", 1);
    CMaterial& m = AddMaterial("t.png");
    ASSERT_TRUE(LoadTextureImage(m, scene));
    const std::shared_ptr<DibStream> first = m.image;

    fs::remove(work / "t.png");
    EXPECT_FALSE(LoadTextureImage(m, scene));
    ASSERT_TRUE(m.image);
    EXPECT_NE(m.image, first);
    EXPECT_EQ(m.image->width, 0);
    EXPECT_EQ(m.image->channels, 0);
    EXPECT_EQ(first->width, 1);  // a copy of the material still holding the old image keeps it intact
}

TEST_F(TextureTest, DeviceTextureFromDecodedImage) {
    RecordingDevice device;
    scene.device = &device;
    WritePng(work / "rgba.png", 2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    AddMaterial("rgba.png");
    AddMaterial("missing.png");
    CMaterial& m = scene.materials[0];

    ReloadAllTextures(scene);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 2);
    EXPECT_EQ(device.uploads[0].height, 1);
    EXPECT_EQ(device.uploads[0].argb, (std::vector<uint32_t>{0x04010203u, 0x08050607u}));
    EXPECT_TRUE(m.textureHandle);
    EXPECT_FALSE(scene.materials[1].textureHandle);

    // A reload releases the previous device texture.
    std::weak_ptr<RenderResource> previous = m.textureHandle;
    ReloadAllTextures(scene);
    EXPECT_TRUE(previous.expired());
    EXPECT_TRUE(m.textureHandle);
    EXPECT_EQ(device.uploads.size(), 2u);
}

TEST_F(TextureTest, NoDeviceReleasesAndUploadsNothing) {
    WriteMarker(work / "t.png", 1);
    CMaterial& m = AddMaterial("t.png");
    m.textureHandle = std::make_shared<RenderResource>();
    ASSERT_TRUE(LoadTextureImage(m, scene));
    CreateDeviceTexture(m, scene);
    EXPECT_FALSE(m.textureHandle);
    EXPECT_EQ(m.image->width, 1);  // the decoded image stays with the material
}

}  // namespace

TEST_F(TextureTest, PipesAndDevicesAreNotOpened) {
    // Reading either would block: a pipe with no writer, a terminal waiting for input.
    ASSERT_EQ(mkfifo((work / "pipe.png").c_str(), 0600), 0);
    AddMaterial("pipe.png");
    AddMaterial("/dev/tty");
    ReloadAllTextures(scene);
    EXPECT_EQ(host->messages.size(), 2u);
    EXPECT_FALSE(scene.materials[0].image && scene.materials[0].image->data);
}

// --- decoders, bounds and the files of models made on Windows ---

namespace {

std::string Be32(uint32_t v) {
    std::string o(4, '\0');
    for (int i = 0; i < 4; ++i) o[i] = static_cast<char>(v >> (24 - 8 * i));
    return o;
}

uint32_t Crc32(const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::string PngChunk(const std::string& type, const std::string& body) {
    return Be32(static_cast<uint32_t>(body.size())) + type + body + Be32(Crc32(type + body));
}

// A PNG whose header claims w x h grey pixels, followed by the first bytes of a compressed
// stream: all a decoder sees before it must decide to allocate.
std::string PngHeader(uint32_t w, uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x00\x00\x00\x00", 5)) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

// A BMP header of 54 bytes and no pixels, claiming w x h at 24 bits.
std::string BmpHeader(uint32_t w, uint32_t h) {
    std::string s = "BM";
    auto le = [&s](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(54, 4), le(0, 4), le(54, 4), le(40, 4), le(w, 4), le(h, 4), le(1, 2), le(24, 2), le(0, 4), le(0, 4);
    le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
    return s;
}

// A real JPEG from libjpeg's encoder: `components` 1 (grey) or 3 (RGB), w x h pixels.
std::string EncodeJpeg(int w, int h, int components, const std::vector<unsigned char>& pixels) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + size_t(c.next_scanline) * size_t(w) * size_t(components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// The JPEG with the sizes in its first Huffman table raised so that they declare more codes
// than a table can hold (the counts of a table must add up to at most 256).
std::string WithOverfullHuffmanTable(std::string jpeg) {
    const size_t dht = jpeg.find("\xFF\xC4");
    if (dht == std::string::npos) return {};
    for (size_t i = 0; i < 16; ++i) jpeg[dht + 5 + i] = static_cast<char>(0x20);  // 16 x 32 = 512 codes
    return jpeg;
}

// A JPEG whose frame header claims w x h, with nothing to decode behind its scan header.
std::string JpegHeader(uint16_t w, uint16_t h) {
    std::string s("\xFF\xD8", 2);
    s += std::string("\xFF\xC0\x00\x0B\x08", 5) + char(h >> 8) + char(h & 0xFF) + char(w >> 8) + char(w & 0xFF) +
         std::string("\x01\x01\x11\x00", 4);
    s += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    return s + std::string("\xFF\xD9", 2);
}

}  // namespace

// What a model's texture file can claim: every header that asks for more pixels than any
// device takes is refused before its pixels are allocated, with a message naming the file
// (converted from CP932) and the size; a damaged Huffman table is no image.
TEST_F(TextureTest, HostileImageFilesAreRefusedWithAReason) {
    const std::vector<unsigned char> grey(16 * 8, 0x80);
    const std::string jpeg = EncodeJpeg(16, 8, 1, grey);
    std::vector<unsigned char> noise(64 * 256);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 7919u) >> 3);
    const std::string noisy = EncodeJpeg(64, 256, 1, noise);
    struct Case {
        const char* what;
        std::string name;  // as the model stores it
        std::string file;  // under the model's folder
        std::string bytes;
        std::string says;  // in the message; "" for the not-found message
    };
    const std::vector<Case> cases = {
        {"BMP header claiming 16384 x 16384", "big.bmp", "big.bmp", BmpHeader(16384, 16384), "16384 x 16384 pixels"},
        {"BMP header claiming 8192 x 8192 with no pixels behind it", "empty.bmp", "empty.bmp", BmpHeader(8192, 8192),
         "8192 x 8192 pixels"},
        {"PNG claiming 16384 x 16384", "big.png", "big.png", PngHeader(16384, 16384), "16384 x 16384 pixels"},
        {"PNG with a side too long", "long.png", "long.png", PngHeader(65536, 1), "65536 x 1 pixels"},
        {"JPEG claiming 16384 x 16384", "big.jpg", "big.jpg", JpegHeader(16384, 16384), "16384 x 16384 pixels"},
        {"CP932 name of a refused file", "\x95\x5C.bmp", "\x95\x5C.bmp", BmpHeader(16384, 16384), "表.bmp"},
        {"JPEG with more Huffman codes than a table holds", "huff.jpg", "huff.jpg", WithOverfullHuffmanTable(jpeg), ""},
        {"JPEG cut off in its scan", "cut.jpg", "cut.jpg", noisy.substr(0, noisy.size() / 2), ""},
        {"PNG with a broken checksum", "crc.png", "crc.png",
         [] {
             std::string p = PngHeader(4, 4);
             p[29] ^= 1;
             return p;
         }(),
         ""},
    };
    ASSERT_FALSE(WithOverfullHuffmanTable(jpeg).empty());
    ASSERT_GT(noisy.size(), 1000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(work / c.file, c.bytes);
        CMaterial& m = AddMaterial(c.name);
        const size_t before = host->messages.size();
        EXPECT_FALSE(LoadTextureImage(m, scene));
        ASSERT_TRUE(m.image);
        EXPECT_EQ(m.image->data, nullptr);
        EXPECT_EQ(m.texture, c.name);
        ASSERT_EQ(host->messages.size(), before + 1);
        if (c.says.empty()) {
            EXPECT_EQ(host->messages.back().first, kMsgTextureNotFound);
        } else {
            EXPECT_EQ(host->messages.back().first, kMsgFixedText);
            EXPECT_NE(host->messages.back().second.find(c.says), std::string::npos) << host->messages.back().second;
        }
    }
}

// PNG and JPEG go through their own libraries: the pixels, channel counts and row order.
TEST(ImageDecode, JpegAndPngPixels) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) rgb.insert(rgb.end(), {static_cast<unsigned char>(y < 4 ? 250 : 5), 128, 10});
    struct Case {
        const char* what;
        std::string bytes;
        int width, height, channels;
        std::vector<unsigned char> topLeft, bottomRight;  // within 4 of these (JPEG is lossy)
    };
    const std::vector<Case> cases = {
        {"RGB JPEG", EncodeJpeg(16, 8, 3, rgb), 16, 8, 3, {250, 128, 10}, {5, 128, 10}},
        {"grey JPEG", EncodeJpeg(16, 8, 1, std::vector<unsigned char>(128, 77)), 16, 8, 1, {77}, {77}},
        {"JPEG without its end marker", [&] {
             const std::string j = EncodeJpeg(16, 8, 3, rgb);
             return j.substr(0, j.size() - 2);
         }(), 16, 8, 3, {250, 128, 10}, {5, 128, 10}},
        {"palette PNG with transparency",
         std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", Be32(1) + Be32(2) + std::string("\x08\x03\x00\x00\x00", 5)) +
             PngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)) + PngChunk("tRNS", std::string("\x7F", 1)) +
             // rows: filter 0 and index 0, filter 0 and index 1, deflated
             PngChunk("IDAT", std::string("\x78\x01\x01\x04\x00\xFB\xFF\x00\x00\x00\x01\x00\x05\x00\x02", 15)) +
             PngChunk("IEND", ""),
         1, 2, 4, {0x10, 0x20, 0x30, 0x7F}, {0x40, 0x50, 0x60, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibStream image;
        const DecodeResult r =
            DecodeImage(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), image);
        ASSERT_EQ(r.status, DecodeStatus::kOk);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.channels, c.channels);
        const size_t last = (size_t(c.width) * size_t(c.height) - 1) * size_t(c.channels);
        for (int k = 0; k < c.channels; ++k) {
            EXPECT_NEAR(image.data[k], c.topLeft[k], 4) << k;
            EXPECT_NEAR(image.data[last + k], c.bottomRight[k], 4) << k;
        }
    }
}

// Every material naming one file shares one decoded image, whatever spelling finds it; a file
// changed on disk is decoded anew.
TEST_F(TextureTest, EachFileIsDecodedOncePerScene) {
    WriteMarker(work / "wood.png", 1);
    AddMaterial("wood.png");
    AddMaterial("./wood.png");
    AddMaterial("WOOD.PNG");
    AddMaterial("other.png");
    WriteMarker(work / "other.png", 2);
    ReloadAllTextures(scene);
    ASSERT_TRUE(scene.materials[0].image && scene.materials[0].image->data);
    EXPECT_EQ(scene.materials[1].image, scene.materials[0].image);
    EXPECT_EQ(scene.materials[2].image, scene.materials[0].image);
    EXPECT_NE(scene.materials[3].image, scene.materials[0].image);

    WritePng(work / "wood.png", 2, 1, 3, {9, 0, 0, 9, 0, 0});
    ReloadAllTextures(scene);
    EXPECT_EQ(scene.materials[0].image->width, 2);
    EXPECT_EQ(scene.materials[2].image, scene.materials[0].image);
    EXPECT_TRUE(host->messages.empty());
}

// Names written on Windows: another case than the file's, or the absolute path the file had
// there. They are tried after every other place, and the stored name stays as it is.
TEST_F(TextureTest, NamesFromWindowsFindTheirFiles) {
    const std::string fullA = "\x82\x60";  // full-width A in CP932
    const std::vector<SearchCase> cases = {
        {"another case", "X-47B.png", {{"models/car/x-47b.png", 1}}, 1},
        {"another case in a sub-folder", "sub\\Wood.PNG", {{"models/car/sub/wood.png", 2}}, 2},
        {"the exact name comes first", "e.png", {{"models/car/E.png", 3}, {"models/car/e.png", 4}}, 4},
        {"the TEXTURE folder comes before another case", "t.png",
         {{"models/car/T.png", 5}, {"program/TEXTURE/t.png", 6}}, 6},
        {"of several in other cases, the first in byte order", "f.png",
         {{"models/car/F.png", 7}, {"models/car/F.PNG", 8}}, 8},
        {"full-width letter in another case", fullA + ".png", {{"models/car/ａ.png", 9}}, 9},
        {"drive letter path, the file beside the model", "C:\\Users\\me\\Desktop\\Wood_Floor.jpg",
         {{"models/car/Wood_Floor.jpg", 10}}, 10},
        {"drive letter path, beside the model in another case", "D:/tex/Stone.png", {{"models/car/stone.PNG", 11}},
         11},
        {"network path, the file beside the model", "\\\\server\\share\\net.png", {{"models/car/net.png", 12}}, 12},
        {"drive letter path whose file is nowhere", "C:\\tex\\gone.png", {{"program/TEXTURE/gone.png", 13}}, -1},
        {"another case in a folder that does not exist", "nofolder\\q.png", {}, -1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const PlacedFile& f : c.files) WriteMarker(root / f.where, f.marker);
        CMaterial& m = AddMaterial(c.name);
        EXPECT_EQ(LoadTextureImage(m, scene), c.expectedMarker >= 0);
        EXPECT_EQ(m.texture, c.name);
        const std::string found = FindTextureFile(c.name, scene);
        if (c.expectedMarker < 0) {
            EXPECT_EQ(found, "");
            continue;
        }
        ASSERT_TRUE(m.image && m.image->data);
        EXPECT_EQ(m.image->data[0], c.expectedMarker);
        // The writers copy the same file the loader decoded.
        DibStream again;
        ASSERT_EQ(DecodeImageFile(found, again).status, DecodeStatus::kOk) << found;
        EXPECT_EQ(again.data[0], c.expectedMarker);
    }
}

// An image within the bounds that still does not fit in the memory left is reported as such,
// not as a missing file. The load runs in a child process whose address space is capped a
// little above what it already uses.
TEST_F(TextureTest, OutOfMemoryIsReportedAsSuch) {
    const uint32_t side = 8192;  // 64 MiB of grey pixels
    std::string raw(size_t(side) * (side + 1), '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9),
              Z_OK);
    packed.resize(packedSize);
    raw.clear();
    raw.shrink_to_fit();
    WriteBytes(work / "grey.png", std::string("\x89PNG\r\n\x1a\n", 8) +
                                      PngChunk("IHDR", Be32(side) + Be32(side) + std::string("\x08\x00\x00\x00\x00", 5)) +
                                      PngChunk("IDAT", packed) + PngChunk("IEND", ""));
    CMaterial& m = AddMaterial("grey.png");

    const pid_t child = fork();
    if (child == 0) {
        // Big blocks from fresh mappings whatever the tests before this one freed: the heap a
        // busy process keeps would otherwise take the picture inside the cap.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        malloc_trim(0);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        if (pages <= 0) _exit(10);
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{24} << 20);
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
        if (LoadTextureImage(m, scene)) _exit(11);
        if (host->messages.size() != 1 || host->messages[0].first != kMsgFixedText) _exit(12);
        if (host->messages[0].second.find("not enough memory") == std::string::npos) _exit(13);
        if (host->messages[0].second.find("8192 x 8192") == std::string::npos) _exit(14);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no cap, 11 loaded, 12 another message, 13/14 another text";

    // Without the cap the same file loads.
    EXPECT_TRUE(LoadTextureImage(m, scene));
    EXPECT_EQ(m.image->width, int(side));
}

// The fuzz target's seed images and any input that once broke the decoder: each decodes to an
// image of its claimed size or is refused, and the seeds (real images) all decode.
// A binary PNM header's numbers must fit an int: stb_image would read 4294967298 as 2 (after
// an overflow) and decode a file that claims four billion columns. Long runs of digits in a
// comment and leading zeros are no such number.
TEST(ImageDecode, PnmHeaderNumbersPastAnInt) {
    const std::string pixels(4, '\x80');
    const struct {
        std::string header;
        bool decodes;
    } cases[] = {
        {"P5 2 2 255\n", true},
        {"P5\n# made by 99999999999999 tools\n0000000000002 2\n255\n", true},
        {"P5 4294967298 2 255\n", false},
        {"P5 2 4294967298 255\n", false},
        {"P5 2 2 4294967551\n", false},
        {"P5\n#\n2\n#\n2\n99999999999999999999\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string file = c.header + pixels;
        DibStream image;
        const DecodeResult r = DecodeImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image);
        if (c.decodes) {
            ASSERT_EQ(r.status, DecodeStatus::kOk);
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.height, 2);
        } else {
            EXPECT_EQ(r.status, DecodeStatus::kNotImage);
            EXPECT_EQ(image.data, nullptr);
        }
    }
}

TEST(ImageDecode, FuzzInputsReplay) {
    size_t decoded = 0;
    for (const char* folder : {"/fuzz/corpus_texture", "/fuzz/regressions_texture"}) {
        const fs::path dir = std::string(DARUDU_SOURCE_DIR) + folder;
        if (!fs::is_directory(dir)) continue;
        const bool seeds = std::string(folder).find("corpus") != std::string::npos;
        for (const auto& e : fs::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            DibStream image;
            const DecodeResult r = DecodeImageFile(e.path().string(), image);
            if (seeds) EXPECT_EQ(r.status, DecodeStatus::kOk);
            if (r.status != DecodeStatus::kOk) continue;
            EXPECT_EQ(ImageToArgb(image).size(), size_t(image.width) * size_t(image.height));
            ++decoded;
        }
    }
    EXPECT_GE(decoded, 10u);
}
