// Real Metasequoia files written by other programs: each must import cleanly into a fresh scene
// with the objects, materials, faces and vertices a careful reading of the file gives.
//
// The expected numbers were counted from the files themselves: objects that keep at least one
// face of three or more valid corners, the lines of the Material chunk (or the one default
// material when there is none), faces after splitting an n-gon into n - 2 triangles and after
// mirroring (x2 per mirror axis bit), vertices after mirroring.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "import/LoaderMQO.h"
#include "scene/Host.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
    size_t models, materials, faces, vertices;
};

const std::map<std::string, Expected>& SampleTable() {
    static const std::map<std::string, Expected> table = {
        {"autocsg_ngons_includexml.mqo", {2, 2, 985, 608}},  // 10 empty group objects; n-gons to 66
        {"bvertex_binary_v11.mqo", {1, 1, 6, 8}},
        {"cp932_tiny_triangle.mqo", {1, 1, 1, 3}},
        {"cube_abs_texpath_thumb.mqo", {6, 1, 2400, 2646}},  // obj1 has no faces
        {"dchan2_sdef_mirror_yz.mqo", {13, 3, 483, 502}},
        {"dchan3_bvertex_sjis_v10.mqo", {7, 3, 403, 376}},
        {"dsan_wild_sjis_abs_texpath.mqo", {3, 10, 1788, 1825}},  // 4 lines dropped
        {"edge_lines_cube.mqo", {1, 1, 6, 11}},
        {"explosion_large_35k.mqo", {5, 1, 34700, 17350}},
        {"gargoyle_lines_tex.mqo", {1, 1, 636, 509}},
        {"hachune_aplane_psd.mqo", {3, 2, 2369, 1364}},
        {"header_only_v11.mqo", {0, 1, 0, 0}},
        {"includexml_missing.mqo", {1, 1, 6, 8}},
        {"isu_sjis_mirror.mqo", {3, 2, 284, 348}},
        {"maid_sjis_tga_15k.mqo", {15, 70, 14996, 14977}},
        {"materialex2_mapping.mqo", {1, 1, 6, 8}},
        {"medaka_backimage_mirror.mqo", {3, 1, 258, 306}},
        {"miku_large_23k_noscene.mqo", {17, 17, 22961, 12810}},
        {"mirror_axis_xy.mqo", {1, 1, 4, 16}},
        {"ninja_sjis_names_10k.mqo", {17, 8, 10518, 6567}},
        {"objtest_pentagon_hexagon.mqo", {2, 1, 68, 82}},
        {"pingu_sjis_aplane_dash.mqo", {11, 4, 3312, 3106}},
        {"revolvinglight_mirror_z.mqo", {4, 1, 320, 286}},
        {"rockice_single_line.mqo", {1, 1, 96, 50}},
        {"shader_materialex2_tex.mqo", {1, 2, 2, 6}},
        {"shrinkwrap_cp932_ngons.mqo", {4, 4, 1237, 1105}},
        {"thumbnail_tex_png.mqo", {1, 1, 6, 8}},
        {"trialnoise_chunk.mqo", {1, 1, 6, 8}},
        {"vertexattr_weit_thumbnail.mqo", {1, 1, 6, 8}},
        {"mcheli/models/helicopters/ah64_sjis_hierarchy.mqo", {61, 1, 1322, 1428}},  // 5 empty groups
        {"soldier/heisi_lines_missing_bmp.mqo", {7, 5, 464, 464}},
        {"soldier/soldier_tex_png.mqo", {5, 5, 356, 306}},
    };
    return table;
}

TEST(MqoSamples, EveryFileImports) {
    const fs::path root = fs::path(DARUDU_SAMPLES_DIR) / "mqo";
    if (!fs::is_directory(root)) GTEST_SKIP() << "sample folder " << root << " is not here";
    const fs::path saved = fs::current_path();
    size_t seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".mqo") continue;
        const std::string rel = entry.path().lexically_relative(root).generic_string();
        SCOPED_TRACE(rel);
        CQuorvane scene;
        CSilentHost host;
        scene.host = &host;
        int code = 1;
        EXPECT_TRUE(ImportMQO(scene, entry.path().string(), &code));
        EXPECT_EQ(code, kMqoOk);

        size_t faces = 0, vertices = 0;
        for (const CModel& m : scene.models) {
            EXPECT_FALSE(m.faces.empty()) << m.name;
            faces += m.faces.size();
            vertices += m.vertices.size();
            for (const CFace& f : m.faces) {
                ASSERT_TRUE(f.indices.size() == 3 || f.indices.size() == 4) << m.name;
                for (int i : f.indices) ASSERT_LT(static_cast<size_t>(i), m.vertices.size()) << m.name;
            }
        }
        const auto it = SampleTable().find(rel);
        if (it == SampleTable().end()) {
            ADD_FAILURE() << "no expectation for " << rel << ": " << scene.models.size() << " models, "
                          << scene.materials.size() << " materials, " << faces << " faces, " << vertices
                          << " vertices";
            continue;
        }
        ++seen;
        EXPECT_EQ(scene.models.size(), it->second.models);
        EXPECT_EQ(scene.materials.size(), it->second.materials);
        EXPECT_EQ(faces, it->second.faces);
        EXPECT_EQ(vertices, it->second.vertices);
    }
    fs::current_path(saved);
    EXPECT_EQ(seen, SampleTable().size()) << "a listed sample is missing from " << root;
}

// A few files checked in more detail, where a count alone would not show a wrong reading.
class MqoSampleDetail : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(DARUDU_SAMPLES_DIR) / "mqo";
        if (!fs::is_directory(root_)) GTEST_SKIP() << "sample folder " << root_ << " is not here";
        saved_ = fs::current_path();
        scene_.host = &host_;
    }
    void TearDown() override {
        if (!saved_.empty()) fs::current_path(saved_);
    }
    void Load(const std::string& name) {
        int code = 1;
        ImportMQO(scene_, (root_ / name).string(), &code);
        ASSERT_EQ(code, kMqoOk) << name;
    }
    fs::path root_, saved_;
    CSilentHost host_;
    CQuorvane scene_;
};

TEST_F(MqoSampleDetail, BinaryVerticesMakeACube) {
    Load("bvertex_binary_v11.mqo");
    ASSERT_EQ(scene_.models.size(), 1u);
    const CModel& m = scene_.models[0];
    EXPECT_EQ(m.name, "obj1");
    EXPECT_FLOAT_EQ(m.smoothAngle, 59.5f);
    for (const CVector& v : m.vertices) {
        EXPECT_FLOAT_EQ(std::abs(v.x), 100.0f);
        EXPECT_FLOAT_EQ(std::abs(v.y), 100.0f);
        EXPECT_FLOAT_EQ(std::abs(v.z), 100.0f);
    }
    EXPECT_FLOAT_EQ(m.boundsMax.x, 100.0f);
    EXPECT_FLOAT_EQ(m.boundsMin.y, -100.0f);
}

TEST_F(MqoSampleDetail, ShiftJisNamesStayWhole) {
    Load("cp932_tiny_triangle.mqo");
    ASSERT_EQ(scene_.models.size(), 1u);
    EXPECT_EQ(scene_.models[0].name, "\x8E\x4F\x8A\x70\x8C\x60");  // 三角形
    ASSERT_EQ(scene_.materials.size(), 1u);
    // Its first character's trail byte is '}', which must not end the Material chunk.
    EXPECT_EQ(scene_.materials[0].name, "\x83\x7D\x83\x65\x83\x8A\x83\x41\x83\x8B");  // マテリアル
}

TEST_F(MqoSampleDetail, LinesSetThePivot) {
    Load("edge_lines_cube.mqo");
    ASSERT_EQ(scene_.models.size(), 1u);
    const CModel& m = scene_.models[0];
    // The second of the two lines runs from vertex 9; it is the one that counts.
    ASSERT_EQ(m.vertices.size(), 11u);
    EXPECT_EQ(m.pivot, CVector(23.3450813f, 144.532791f, -216.32756f));
}

}  // namespace

// A model made on Windows names its texture by the absolute path it had there; the file sits
// beside the model and is the one loaded. The stored name stays as the file wrote it.
TEST_F(MqoSampleDetail, AWindowsTexturePathFindsTheFileBesideTheModel) {
    Load("cube_abs_texpath_thumb.mqo");
    size_t named = 0;
    for (const CMaterial& m : scene_.materials) {
        if (m.texture.rfind("C:\\Users\\", 0) != 0) continue;
        ++named;
        EXPECT_EQ(m.texture.substr(m.texture.size() - 10), "\\check.png");
        ASSERT_TRUE(m.image && m.image->data) << m.texture;
        EXPECT_EQ(m.image->width, 200);
        EXPECT_EQ(m.image->height, 200);
    }
    EXPECT_GT(named, 0u);
}
