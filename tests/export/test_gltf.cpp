// glTF 2.0 (.gltf with its .bin, and .glb): the document read back with a JSON parser and the
// buffer decoded; node pairs turning about the pivot, one mesh per model with one primitive per
// material, animations sampled at every frame that reproduce the derived world matrices;
// textures copied or re-encoded; the same bytes every time; and, where installed, the Khronos
// validator and assimp as outside readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "export/Writers.h"
#include "import/Texture.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"
#include "tests/cli/CliRunner.h"
#include "tests/export/ExportTestKit.h"

namespace {

using namespace export_kit;
using nlohmann::json;

// The animated hierarchy: the three-level figure, with turns about all three axes and a turn
// past half a circle, so that the axis order and the quaternion hemisphere both matter.
void AnimatedFigure(CQuorvane& s) {
    Figure(s);
    s.models[1].tracks[1][20] = Key({0.5f, 0, 0}, {20, 200, 350});
    s.models[2].tracks[0][30] = Key({0, 0, 1}, {-120, 35, 75}, {1, 2, 0.5f});
    s.DeriveAll();
}

struct Loaded {
    json doc;
    std::string bin;
};

// A .gltf with its buffer file, or a .glb split into its two chunks.
Loaded Load(const fs::path& file) {
    Loaded l;
    const std::string bytes = ReadFile(file);
    if (file.extension() == ".glb") {
        EXPECT_EQ(bytes.substr(0, 4), "glTF");
        uint32_t head[5];
        std::memcpy(head, bytes.data(), sizeof head);
        EXPECT_EQ(head[1], 2u);
        EXPECT_EQ(head[2], bytes.size());
        EXPECT_EQ(head[3] % 4, 0u);
        l.doc = json::parse(bytes.substr(20, head[3]));
        const size_t binAt = 20 + head[3];
        if (binAt < bytes.size()) {
            uint32_t binHead[2];
            std::memcpy(binHead, bytes.data() + binAt, sizeof binHead);
            EXPECT_EQ(binHead[1], 0x004E4942u);  // "BIN\0"
            l.bin = bytes.substr(binAt + 8, binHead[0]);
        }
    } else {
        l.doc = json::parse(bytes);
        if (l.doc.contains("buffers"))
            l.bin = ReadFile(file.parent_path() / l.doc["buffers"][0]["uri"].get<std::string>());
    }
    if (l.doc.contains("buffers")) EXPECT_EQ(l.doc["buffers"][0]["byteLength"].get<size_t>(), l.bin.size());
    return l;
}

// An accessor's floats (or indices widened to float).
std::vector<float> Values(const Loaded& l, int accessor) {
    const json& a = l.doc["accessors"][accessor];
    const json& v = l.doc["bufferViews"][a["bufferView"].get<int>()];
    const size_t offset = v["byteOffset"].get<size_t>();
    const std::string type = a["type"];
    const size_t width = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const size_t n = a["count"].get<size_t>() * width;
    std::vector<float> out(n);
    const int ct = a["componentType"];
    for (size_t i = 0; i < n; ++i) {
        if (ct == 5126) {
            std::memcpy(&out[i], l.bin.data() + offset + 4 * i, 4);
        } else if (ct == 5123) {
            uint16_t x;
            std::memcpy(&x, l.bin.data() + offset + 2 * i, 2);
            out[i] = x;
        } else {
            uint32_t x;
            std::memcpy(&x, l.bin.data() + offset + 4 * i, 4);
            out[i] = static_cast<float>(x);
        }
    }
    return out;
}

std::string Write(CQuorvane& s, const export_kit::TempDir& dir, const std::string& file, int keyType = 0, int useUV = 1,
                  float scale = 1.0f) {
    const fs::path out = dir.path() / file;
    const bool binary = out.extension() == ".glb";
    const bool ok = binary ? ExportGlb(s, out.string(), keyType, useUV, scale)
                           : ExportGltf(s, out.string(), keyType, useUV, scale);
    EXPECT_TRUE(ok) << LastExportError();
    return out.string();
}

// Column-vector 4x4 matrices, as glTF composes them.
using M4 = std::array<double, 16>;  // m[r * 4 + c]
M4 Mul(const M4& a, const M4& b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}
M4 Trs(const double t[3], const double q[4], const double s[3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                         2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                         2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
    M4 m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 3 + j] * s[j];
        m[i * 4 + 3] = t[i];
    }
    m[15] = 1;
    return m;
}

// Every node's world matrix at the time of frame f of animation `anim` (-1: the still pose),
// read from the document: the channels' keys at that time, the nodes' own values otherwise.
std::vector<M4> NodeWorlds(const Loaded& l, int anim, size_t f) {
    const json& nodes = l.doc["nodes"];
    const size_t n = nodes.size();
    std::vector<std::array<double, 10>> trs(n);  // t, q, s
    for (size_t i = 0; i < n; ++i) {
        const json& node = nodes[i];
        std::array<double, 10> v = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        if (node.contains("translation"))
            for (int k = 0; k < 3; ++k) v[k] = node["translation"][k];
        if (node.contains("rotation"))
            for (int k = 0; k < 4; ++k) v[3 + k] = node["rotation"][k];
        if (node.contains("scale"))
            for (int k = 0; k < 3; ++k) v[7 + k] = node["scale"][k];
        trs[i] = v;
    }
    if (anim >= 0) {
        const json& a = l.doc["animations"][anim];
        for (const json& ch : a["channels"]) {
            const json& sampler = a["samplers"][ch["sampler"].get<int>()];
            EXPECT_EQ(sampler["interpolation"], "LINEAR");
            const std::vector<float> times = Values(l, sampler["input"]);
            const std::vector<float> out = Values(l, sampler["output"]);
            const std::string path = ch["target"]["path"];
            const size_t width = path == "rotation" ? 4 : 3;
            const size_t at = path == "translation" ? 0 : path == "rotation" ? 3 : 7;
            EXPECT_LT(f, times.size());
            for (size_t k = 0; k < width; ++k) trs[ch["target"]["node"].get<size_t>()][at + k] = out[f * width + k];
        }
    }
    std::vector<M4> world(n);
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
        if (nodes[i].contains("children"))
            for (const json& c : nodes[i]["children"]) parent[c.get<size_t>()] = static_cast<int>(i);
    // Parents come before their children in this writer's node order.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_LT(parent[i], static_cast<int>(i));
        const M4 local = Trs(&trs[i][0], &trs[i][3], &trs[i][7]);
        world[i] = parent[i] < 0 ? local : Mul(world[static_cast<size_t>(parent[i])], local);
    }
    return world;
}

// Compares a column-vector world matrix with a row-vector one (as the program and dump hold
// them), 1e-4 relative.
void ExpectSameWorld(const M4& col, const std::function<double(int, int)>& row, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double want = row(r, c);
            EXPECT_NEAR(col[c * 4 + r], want, 1e-4 * std::max(1.0, std::fabs(want))) << what << " [" << r << "][" << c << "]";
        }
}

// ---------------------------------------------------------------------------------------------

TEST(Gltf, NodePairsMeshesMaterialsAndAnimationsOfTheFigure) {
    CQuorvane s;
    AnimatedFigure(s);
    export_kit::TempDir dir("gltf");
    for (const char* file : {"figure.gltf", "figure.glb"}) {
        SCOPED_TRACE(file);
        const Loaded l = Load(Write(s, dir, file));
        const json& d = l.doc;
        EXPECT_EQ(d["asset"]["version"], "2.0");
        // torso > arm > hand, each as the animated node over its mesh node.
        ASSERT_EQ(d["nodes"].size(), 6u);
        EXPECT_EQ(d["scenes"][0]["nodes"], json::array({0}));
        const char* names[] = {"torso", "torso.mesh", "arm", "arm.mesh", "hand", "hand.mesh"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(d["nodes"][i]["name"], names[i]);
        EXPECT_EQ(d["nodes"][0]["children"], json::array({1}));
        EXPECT_EQ(d["nodes"][1]["children"], json::array({2}));
        EXPECT_EQ(d["nodes"][3]["children"], json::array({4}));
        // The mesh node stands back by the pivot; the animated node at frame record + pivot.
        EXPECT_EQ(d["nodes"][3]["translation"], json::array({-1.0, -2.0, 0.0}));
        EXPECT_EQ(d["nodes"][2]["translation"], json::array({1.0, 2.0, 0.0}));
        // The torso uses both materials (one primitive each), the arm only the skin.
        ASSERT_EQ(d["meshes"].size(), 3u);
        EXPECT_EQ(d["meshes"][0]["primitives"].size(), 2u);
        EXPECT_EQ(d["meshes"][1]["primitives"].size(), 1u);
        EXPECT_EQ(d["meshes"][1]["primitives"][0]["material"], 0);
        // Material: colour x diffuse, opaque, emissive = colour x emissive.
        const json& skin = d["materials"][0];
        EXPECT_EQ(skin["name"], "skin");
        EXPECT_NEAR(skin["pbrMetallicRoughness"]["baseColorFactor"][1].get<double>(), 0.8 * 0.8, 1e-6);
        EXPECT_NEAR(skin["emissiveFactor"][0].get<double>(), 0.5, 1e-6);
        EXPECT_FALSE(skin.contains("alphaMode"));
        // One animation per scene animation, named after it, a key at every frame at the frame rate.
        ASSERT_EQ(d["animations"].size(), 2u);
        EXPECT_EQ(d["animations"][0]["name"], "walk");
        EXPECT_EQ(d["animations"][1]["name"], "wave");
        EXPECT_EQ(d["animations"][0]["channels"].size(), 9u);
        const std::vector<float> times = Values(l, d["animations"][1]["samplers"][0]["input"]);
        ASSERT_EQ(times.size(), 21u);
        EXPECT_FLOAT_EQ(times[20], 20.0f / 30.0f);
        // Rotations stay in one hemisphere from frame to frame.
        for (const json& a : d["animations"])
            for (size_t c = 1; c < a["samplers"].size(); c += 3) {
                const std::vector<float> q = Values(l, a["samplers"][c]["output"]);
                for (size_t k = 4; k < q.size(); k += 4)
                    EXPECT_GE(q[k] * q[k - 4] + q[k + 1] * q[k - 3] + q[k + 2] * q[k - 2] + q[k + 3] * q[k - 1], 0.0f);
            }
        // Every mesh node's world matrix at every frame is the model's derived one.
        std::vector<Matrix4> world;
        std::vector<char> visited;
        for (int a = 0; a < 2; ++a)
            for (size_t f = 0; f < s.models[0].tracks[static_cast<size_t>(a)].size(); ++f) {
                const std::vector<M4> worlds = NodeWorlds(l, a, f);
                WorldMatrices(s, a, static_cast<int>(f), world, visited);
                for (size_t m = 0; m < 3; ++m)
                    ExpectSameWorld(worlds[2 * m + 1], [&](int r, int c) { return world[m].m[r][c]; },
                                    std::string(names[2 * m]) + " anim " + std::to_string(a) + " frame " +
                                        std::to_string(f));
            }
    }
}

TEST(Gltf, GeometryEdgeCases) {
    export_kit::TempDir dir("gltf-edges");
    struct Case {
        const char* what;
        std::function<void(CQuorvane&)> build;
        std::function<void(const Loaded&)> check;
    } cases[] = {
        {"material outside the list: a primitive without material, never an index past the list",
         [](CQuorvane& s) { LidScene(s); },
         [](const Loaded& l) {
             const json& base = l.doc["meshes"][0]["primitives"];
             ASSERT_EQ(base.size(), 2u);
             EXPECT_EQ(base[0]["material"], 1);
             EXPECT_FALSE(base[1].contains("material"));
         }},
        {"no material list at all",
         [](CQuorvane& s) {
             s.materials.clear();
             s.models = {Model("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}})};
             s.animationNames = {"a"};
             for (CModel& m : s.models) m.tracks.assign(1, Track(1));
             s.BuildTraversal();
         },
         [](const Loaded& l) {
             EXPECT_FALSE(l.doc.contains("materials"));
             EXPECT_FALSE(l.doc["meshes"][0]["primitives"][0].contains("material"));
         }},
        {"a model without faces is a node without a mesh",
         [](CQuorvane& s) {
             LidScene(s);
             s.models[0].faces.clear();
         },
         [](const Loaded& l) {
             EXPECT_FALSE(l.doc["nodes"][1].contains("mesh"));
             EXPECT_EQ(l.doc["nodes"][3]["mesh"], 0);
         }},
        {"quads split, winding reversed, v flipped, positions bounded",
         [](CQuorvane& s) {
             s.materials = {Material("m", 0, 1, 1, 1)};
             s.models = {Model("q", {{0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 0, 3}},
                               {{{0, 1, 2, 3}, 0, {{0, 0.25f}, {1, 0.25f}, {1, 1}, {0, 1}}}})};
             s.animationNames = {"a"};
             for (CModel& m : s.models) m.tracks.assign(1, Track(1));
             s.BuildTraversal();
         },
         [](const Loaded& l) {
             const json& p = l.doc["meshes"][0]["primitives"][0];
             EXPECT_EQ(l.doc["accessors"][p["indices"].get<int>()]["componentType"], 5123);
             EXPECT_EQ(Values(l, p["indices"]), (std::vector<float>{0, 1, 2, 0, 3, 1}));
             EXPECT_EQ(Values(l, p["attributes"]["TEXCOORD_0"]), (std::vector<float>{0, 0.75f, 1, 0, 1, 0.75f, 0, 0}));
             const json& pos = l.doc["accessors"][p["attributes"]["POSITION"].get<int>()];
             EXPECT_EQ(pos["min"], json::array({0.0, 0.0, 0.0}));
             EXPECT_EQ(pos["max"], json::array({2.0, 0.0, 3.0}));
         }},
        {"names in UTF-8, quotes escaped, alpha blends",
         [](CQuorvane& s) {
             LidScene(s);
             s.models[0].name = "\x83\x82\x83\x66\x83\x8B\"q\"";  // "モデル" in CP932
             s.materials[0].a = 0.5f;
         },
         [](const Loaded& l) {
             EXPECT_EQ(l.doc["nodes"][0]["name"], "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB\"q\"");
             EXPECT_EQ(l.doc["materials"][0]["alphaMode"], "BLEND");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        c.build(s);
        for (const char* file : {"e.gltf", "e.glb"}) c.check(Load(Write(s, dir, file)));
    }
}

TEST(Gltf, KeyTypeNothingAndTheScaleFactor) {
    CQuorvane s;
    AnimatedFigure(s);
    export_kit::TempDir dir("gltf-options");
    const Loaded still = Load(Write(s, dir, "still.glb", 2));
    EXPECT_FALSE(still.doc.contains("animations"));
    // At rest: the outer node stands at the pivot, without a turn.
    EXPECT_EQ(still.doc["nodes"][2]["translation"], json::array({1.0, 2.0, 0.0}));
    EXPECT_EQ(still.doc["nodes"][2]["rotation"], json::array({0.0, 0.0, 0.0, 1.0}));
    const Loaded noUv = Load(Write(s, dir, "nouv.gltf", 0, 0));
    EXPECT_FALSE(noUv.doc["meshes"][0]["primitives"][0]["attributes"].contains("TEXCOORD_0"));

    // A factor of 2 doubles positions, pivots and key translations: every world translation
    // doubles and nothing else changes.
    const Loaded one = Load(Write(s, dir, "one.glb"));
    const Loaded two = Load(Write(s, dir, "two.glb", 0, 1, 2.0f));
    const json& p1 = one.doc["accessors"][one.doc["meshes"][2]["primitives"][0]["attributes"]["POSITION"].get<int>()];
    const json& p2 = two.doc["accessors"][two.doc["meshes"][2]["primitives"][0]["attributes"]["POSITION"].get<int>()];
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p2["max"][k].get<float>(), 2 * p1["max"][k].get<float>());
    for (size_t f : {0u, 7u, 20u}) {
        const std::vector<M4> a = NodeWorlds(one, 1, f), b = NodeWorlds(two, 1, f);
        for (size_t n = 0; n < a.size(); ++n)
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(b[n][i], (i % 4 == 3 && i < 12 ? 2 : 1) * a[n][i], 1e-5) << n << " " << i;
    }
}

// A 2 x 1 true-colour TGA, written by hand.
std::string Tga() {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 1;
    t[16] = 24;
    t += std::string("\x00\x00\xFF\x00\xFF\x00", 6);  // BGR: red, green
    return t;
}

uint32_t Crc32(const std::string& s) {
    uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The PNG with a gAMA chunk inserted after its header chunk.
std::string WithGamma(const std::string& png) {
    auto be = [](uint32_t v) {
        std::string o(4, '\0');
        for (int i = 0; i < 4; ++i) o[i] = static_cast<char>(v >> (24 - 8 * i));
        return o;
    };
    const std::string body = std::string("gAMA") + be(45455);
    return png.substr(0, 33) + be(4) + body + be(Crc32(body)) + png.substr(33);
}

TEST(Gltf, TexturesAreCopiedOrReencodedAsPng) {
    export_kit::TempDir dir("gltf-tex");
    CQuorvane s;
    LidScene(s);
    CSilentHost host;
    s.host = &host;
    WriteFile(dir.path() / "wall.tga", Tga());
    s.materials[0].texture = (dir.path() / "wall.tga").string();
    fs::create_directories(dir.path() / "a");
    const Loaded a = Load(Write(s, dir, "a/m.gltf"));
    ASSERT_EQ(a.doc["images"].size(), 1u);
    EXPECT_EQ(a.doc["images"][0]["uri"], "m_1.png");
    EXPECT_EQ(a.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    const std::string png = ReadFile(dir.path() / "a/m_1.png");
    ASSERT_EQ(png.substr(1, 3), "PNG");

    // A plain PNG travels as it is; one with a colour-space chunk is written anew.
    WriteFile(dir.path() / "plain.png", png);
    WriteFile(dir.path() / "gamma.png", WithGamma(png));
    s.materials[0].texture = (dir.path() / "plain.png").string();
    s.materials[1].texture = (dir.path() / "gamma.png").string();
    fs::create_directories(dir.path() / "b");
    const Loaded b = Load(Write(s, dir, "b/m.gltf"));
    EXPECT_EQ(ReadFile(dir.path() / "b/m_1.png"), png);
    EXPECT_EQ(ReadFile(dir.path() / "b/m_2.png"), png);
    const Loaded g = Load(Write(s, dir, "b/m.glb"));
    ASSERT_EQ(g.doc["images"].size(), 2u);
    EXPECT_EQ(g.doc["images"][0]["mimeType"], "image/png");
    const json& view = g.doc["bufferViews"][g.doc["images"][0]["bufferView"].get<int>()];
    EXPECT_EQ(g.bin.substr(view["byteOffset"], view["byteLength"]), png);
}

// Copies beside a .gltf are named after the export and never replace a file the user put
// there: not one of the texture's own name, not one of the copies' pattern. A second export to
// the same name replaces the copies the first one wrote.
TEST(Gltf, TextureCopiesNeverReplaceTheUsersFiles) {
    export_kit::TempDir dir("gltf-copies");
    CQuorvane s;
    LidScene(s);
    CSilentHost host;
    s.host = &host;
    fs::create_directories(dir.path() / "in");
    fs::create_directories(dir.path() / "out");
    WriteFile(dir.path() / "in/wall.tga", Tga());
    WriteFile(dir.path() / "in/notes.txt", Tga());
    s.materials[0].texture = (dir.path() / "in/notes.txt").string();  // a TGA named like a note
    s.materials[1].texture = (dir.path() / "in/wall.tga").string();
    const std::vector<std::pair<std::string, std::string>> users = {
        {"out/notes.txt", "my notes"}, {"out/wall.png", "my wall"}, {"out/m_1.png", "my picture"}};
    for (const auto& [file, text] : users) WriteFile(dir.path() / file, text);

    const Loaded first = Load(Write(s, dir, "out/m.gltf"));
    ASSERT_EQ(first.doc["images"].size(), 2u);
    EXPECT_EQ(first.doc["images"][0]["uri"], "m_2.png");
    EXPECT_EQ(first.doc["images"][1]["uri"], "m_3.png");
    for (const auto& [file, text] : users) EXPECT_EQ(ReadFile(dir.path() / file), text) << file;

    const Loaded second = Load(Write(s, dir, "out/m.gltf"));
    EXPECT_EQ(second.doc["images"], first.doc["images"]) << "its own copies are replaced, not multiplied";
    for (const auto& [file, text] : users) EXPECT_EQ(ReadFile(dir.path() / file), text) << file;
    EXPECT_FALSE(fs::exists(dir.path() / "out/m_4.png"));
}

// A texture file is read only up to the largest one the loader takes: a huge (sparse) file is
// left out of the export instead of being read whole.
TEST(Gltf, AHugeTextureFileIsLeftOutNotRead) {
    export_kit::TempDir dir("gltf-huge");
    CQuorvane s;
    LidScene(s);
    CSilentHost host;
    s.host = &host;
    const fs::path huge = dir.path() / "huge.png";
    {
        std::ofstream out(huge, std::ios::binary);
        out << std::string("\x89PNG\r\n\x1a\n", 8);
    }
    std::error_code ec;
    fs::resize_file(huge, uintmax_t{10} << 30, ec);
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    s.materials[0].texture = huge.string();
    for (const char* file : {"m.gltf", "m.glb"}) {
        const Loaded l = Load(Write(s, dir, file));
        EXPECT_FALSE(l.doc.contains("images")) << file;
    }
    // The loader refuses it too, saying why, and the writer does not try it again.
    struct Recording : CHost {
        void ShowMessage(int, const std::string& text) override { texts.push_back(text); }
        std::string ProgramFolder() override { return "/nonexistent/"; }
        std::vector<std::string> texts;
    } recording;
    s.host = &recording;
    EXPECT_FALSE(LoadTextureImage(s.materials[0], s));
    ASSERT_EQ(recording.texts.size(), 1u);
    EXPECT_NE(recording.texts[0].find("larger than"), std::string::npos) << recording.texts[0];
    EXPECT_FALSE(Load(Write(s, dir, "n.gltf")).doc.contains("images"));
    fs::remove(huge);
}

// The buffer, the copies and the document replace the previous export together: when one part
// cannot be written (here a file-size limit stops the larger buffer), every old part stays.
TEST(Gltf, AFailedExportLeavesThePreviousOneWhole) {
    export_kit::TempDir dir("gltf-whole");
    CQuorvane s;
    AnimatedFigure(s);
    const std::string path = Write(s, dir, "x.gltf", 2);
    const std::string oldDoc = ReadFile(path), oldBin = ReadFile(dir.path() / "x.bin");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(oldBin.size() + 16), static_cast<rlim_t>(oldBin.size() + 16)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(ExportGltf(s, path, 0, 1, 1.0f) ? 1 : 0);  // animated: a larger buffer
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export should have failed";
    EXPECT_EQ(ReadFile(path), oldDoc);
    EXPECT_EQ(ReadFile(dir.path() / "x.bin"), oldBin);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x.bin", "x.gltf"}));
}

TEST(Gltf, SameBytesEveryTimeAndTheGlbHoldsTheGltfBuffer) {
    CQuorvane s;
    AnimatedFigure(s);
    export_kit::TempDir dir("gltf-stable");
    for (const char* file : {"x.gltf", "x.glb"}) {
        const std::string first = ReadFile(Write(s, dir, file));
        EXPECT_EQ(ReadFile(Write(s, dir, file)), first) << file;
    }
    EXPECT_EQ(Load(dir.path() / "x.glb").bin, ReadFile(dir.path() / "x.bin"));
    ExpectMatchesFixture(dir.path() / "x.gltf", FixtureDir("gltf") / "figure.gltf");
}

// ---------------------------------------------------------------------------------------------
// Outside readers

std::string ValidatorScript() {
    const fs::path tools = fs::path(DARUDU_SOURCE_DIR) / "tests/tools/gltf";
    if (FindTool("node").empty() || !fs::exists(tools / "node_modules/gltf-validator")) return {};
    return (tools / "validate.js").string();
}

void ExpectValid(const std::string& script, const fs::path& file) {
    const CommandResult r = Run("node " + ShellQuote(script) + " " + ShellQuote(file.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    const json report = json::parse(r.output);
    EXPECT_EQ(report["errors"], 0) << file << ": " << r.output;
    EXPECT_EQ(report["warnings"], 0) << file << ": " << r.output;
}

TEST(GltfReaders, TheValidatorFindsNothingInTheSamplesAndTheFigure) {
    const std::string script = ValidatorScript();
    if (script.empty()) GTEST_SKIP() << "node or gltf-validator is not installed (scripts/install-deps.sh)";
    export_kit::TempDir dir("gltf-valid");
    CQuorvane figure;
    AnimatedFigure(figure);
    for (const char* file : {"figure.gltf", "figure.glb"}) ExpectValid(script, Write(figure, dir, file));
    const auto samples = SampleFiles();
    if (samples.empty()) GTEST_SKIP() << "no sample models";
    for (const fs::path& sample : samples) {
        SCOPED_TRACE(sample.filename().string());
        CQuorvane s;
        LoadSample(s, sample);
        const fs::path sub = dir.path() / sample.stem();
        fs::create_directories(sub);
        for (const char* ext : {".gltf", ".glb"}) {
            const fs::path out = sub / (sample.stem().string() + ext);
            ASSERT_TRUE(ext[3] == 'b' ? ExportGlb(s, out.string(), 0, 1, 1.0f) : ExportGltf(s, out.string(), 0, 1, 1.0f))
                << LastExportError();
            ExpectValid(script, out);
        }
    }
}

TEST(GltfReaders, AssimpReadsTheHierarchyMeshesAndAnimations) {
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp is not installed";
    CQuorvane s;
    AnimatedFigure(s);
    export_kit::TempDir dir("gltf-assimp");
    for (const char* file : {"figure.gltf", "figure.glb"}) {
        SCOPED_TRACE(file);
        const AssimpReport r = ReadAssimp(assimp, Write(s, dir, file));
        ASSERT_TRUE(r.ok) << r.raw;
        EXPECT_EQ(r.animations, 2);
        EXPECT_EQ(r.triangleMeshes, 4);  // torso in two materials, arm, hand
        const std::vector<std::pair<int, std::string>> tree = {
            {0, "torso"}, {1, "torso.mesh"}, {2, "arm"}, {3, "arm.mesh"}, {4, "hand"}, {5, "hand.mesh"}};
        // A file with one root node gives assimp its scene root.
        EXPECT_EQ(r.tree, tree) << r.raw;
    }
}

// darudu-cli export and dump: the glTF's world matrix of each model at the time of frame f is
// dump's world matrix at frame f.
TEST(GltfReaders, WorldMatricesMatchDumpThroughTheCommandLine) {
    export_kit::TempDir dir("gltf-cli");
    CQuorvane s;
    AnimatedFigure(s);
    const std::string project = (dir.path() / "figure.trm").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(project, ProjectBytes(s), &error)) << error;
    const RunResult dump = Cli({"dump", project});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json d = json::parse(dump.out);
    for (const char* format : {"gltf", "glb"}) {
        SCOPED_TRACE(format);
        const fs::path out = dir.path() / (std::string("figure.") + format);
        const RunResult r = Cli({"export", project, "-o", out.string(), "--format", format});
        ASSERT_EQ(r.status, 0) << r.err;
        const Loaded l = Load(out);
        for (size_t a = 0; a < d["animations"].size(); ++a) {
            const json& models = d["animations"][a]["models"];
            for (size_t m = 0; m < models.size(); ++m) {
                const json& frames = models[m]["frames"];
                for (size_t f = 0; f < frames.size(); ++f) {
                    const json& w = frames[f]["world"];
                    const std::vector<M4> worlds = NodeWorlds(l, static_cast<int>(a), f);
                    ExpectSameWorld(worlds[2 * m + 1], [&](int rr, int c) { return w[rr * 4 + c].get<double>(); },
                                    models[m]["name"].get<std::string>() + " frame " + std::to_string(f));
                }
            }
        }
    }
}

}  // namespace
