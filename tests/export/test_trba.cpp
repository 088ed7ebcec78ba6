// The TRBA bone-animation writer: whole files of small scenes against fixtures, the merged
// numbering and bone numbers, texture coordinates, matrices against the viewport's pose walk,
// stand-in names, Save As and darudu-cli, and every sample plus an animated figure read back by
// our own Metasequoia reader as one object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <cmath>
#include <sstream>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "export/Writers.h"
#include "tests/export/EngineTestKit.h"

using namespace export_kit;
using engine_test::ReadBackMetasequoia;

namespace {

// "body" (four vertices: a quad with its pairs, a triangle with only two pairs and a
// two-corner face) carrying "arm" (a triangle with its pairs, pivot (1, 0, 0)). Two textured
// and plain materials. Animation "walk" of two frames (arm turned and moved at 1) and "idle"
// of one (body moved by (10, 0, 0)).
void BoneScene(CQuorvane& s) {
    s.materials = {Material("skin", 0, 1.0f, 0.8f, 0.6f, "maps\\skin.png"), Material("cloth", 1, 0.2f, 0.3f, 0.9f)};
    s.models.clear();
    s.models.push_back(Model("body", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                             {{{0, 1, 2, 3}, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                              {{0, 2, 3}, 1, {{0.5f, 0.5f}, {0.25f, 0.75f}}},
                              {{0, 1}, 1, {}}}));
    s.models.push_back(Model("arm", {{1, 0, 0}, {2, 0, 0}, {2, 1, 1}}, {{{0, 1, 2}, 0, {{0, 0}, {1, 0}, {1, 1}}}}, {1, 0, 0}, 0));
    s.models[1].smoothAngle = 30.0f;
    s.RefreshParentNames();
    s.animationNames = {"walk", "idle"};
    s.animationCount = 2;
    for (CModel& m : s.models) {
        m.tracks = {Track(2), Track(1)};
        for (Track& t : m.tracks)
            for (CAnimation& a : t) a.key = 1;
    }
    s.models[1].tracks[0][1].rotation = {0, 0, 90};
    s.models[1].tracks[0][1].position = {0, 1, 0};
    s.models[0].tracks[1][0].position = {10, 0, 0};
    s.BuildTraversal();
}

std::string Write(CQuorvane& s, int uv, float scale) {
    TempDir dir("trba");
    const fs::path out = dir.path() / "out.trba";
    EXPECT_TRUE(ExportTrba(s, out.string(), uv, scale)) << LastExportError();
    return WithoutCr(ReadFile(out));
}

// The matrix lines of bone `bone` in chunk `animation`.
std::vector<std::array<double, 16>> BoneMatrices(const std::string& text, const std::string& animation, size_t bone) {
    std::vector<std::array<double, 16>> out;
    std::stringstream lines(text);
    bool inChunk = false, inBone = false;
    size_t seen = 0;
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("BoneAnimation ", 0) == 0) inChunk = l == "BoneAnimation \"" + animation + "\" {";
        if (!inChunk) continue;
        if (l == "\tbone {") {
            inBone = seen++ == bone;
            continue;
        }
        if (l == "\t}") inBone = false;
        if (!inBone) continue;
        std::array<double, 16> m{};
        std::stringstream ss(l);
        for (double& v : m) ss >> v;
        out.push_back(m);
    }
    return out;
}

// The one object read back holds every model's vertices (scaled, in place) and every face of
// three or four corners, renumbered.
void ExpectMergedMesh(const CQuorvane& s, const CQuorvane& back, float scale) {
    ASSERT_EQ(back.models.size(), 1u);
    const CModel& b = back.models[0];
    EXPECT_EQ(b.name, s.models[0].name);
    size_t vertices = 0, faces = 0;
    for (const CModel& m : s.models) {
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            ASSERT_LT(vertices + i, b.vertices.size());
            const CVector& got = b.vertices[vertices + i];
            const CVector& v = m.vertices[i];
            ASSERT_NEAR(got.x, v.x * scale, 1e-5 + 1e-6 * std::fabs(v.x * scale));
            ASSERT_NEAR(got.y, v.y * scale, 1e-5 + 1e-6 * std::fabs(v.y * scale));
            ASSERT_NEAR(got.z, v.z * scale, 1e-5 + 1e-6 * std::fabs(v.z * scale));
        }
        for (const CFace& f : m.faces) faces += f.indices.size() == 3 || f.indices.size() == 4;
        vertices += m.vertices.size();
    }
    EXPECT_EQ(b.vertices.size(), vertices);
    EXPECT_EQ(b.faces.size(), faces);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(TrbaFiles, SmallScenesMatchTheirFixtures) {
    struct Case {
        const char* fixture;
        int uv;
        float scale;
        void (*change)(CQuorvane&);
    } cases[] = {
        {"bones_uv_scale2.trba", 1, 2.0f, [](CQuorvane&) {}},
        {"bones_no_animations.trba", 0, 1.0f,
         [](CQuorvane& s) {
             s.animationNames.clear();
             for (CModel& m : s.models) m.tracks.clear();
         }},
        {"no_models.trba", 1, 1.0f, [](CQuorvane& s) {
             s.models.clear();
             s.BuildTraversal();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        BoneScene(s);
        c.change(s);
        TempDir dir("trba");
        const fs::path out = dir.path() / "out.trba";
        ASSERT_TRUE(ExportTrba(s, out.string(), c.uv, c.scale)) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("trba") / c.fixture);
    }
}

TEST(TrbaFiles, SaveAsAndTheCommandLineWriteTheSameFile) {
    CQuorvane s;
    BoneScene(s);
    TempDir dir("trba");
    ExportOptions o = DefaultExportOptions(12);
    o.useUV = 1;
    ASSERT_EQ(CallExportWriter(s, 12, (dir.path() / "a.trba").string(), o), ExportStatus::kWritten);
    EXPECT_EQ(WithoutCr(ReadFile(dir.path() / "a.trba")), Write(s, 1, o.scaleFactor));

    const fs::path cube = fs::path(DARUDU_SOURCE_DIR) / "examples/cube.mqo";
    const fs::path out = dir.path() / "cube.trba";
    const CommandResult r = export_kit::Run(ShellQuote(DARUDU_CLI) + " export " + ShellQuote(cube.string()) + " -o " +
                                ShellQuote(out.string()) + " --format trba --scale 2");
    ASSERT_EQ(r.status, 0) << r.output;
    CQuorvane back;
    ASSERT_TRUE(ReadBackMetasequoia(out, back));
    CQuorvane original;
    LoadSample(original, cube);
    ExpectMergedMesh(original, back, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(TrbaRules, ModelsMergeIntoOneObjectNumberedOnFromTheModelsBefore) {
    CQuorvane s;
    BoneScene(s);
    s.models[0].vertices.resize(8);
    s.models[1].faces[0].indices = {0, 1, 2};
    const std::string text = Write(s, 0, 1.0f);
    EXPECT_NE(text.find("Object \"body\" {\n\tvisible 15\n\tlocking 1\n\tshading 1\n\tfacet 59.500000\n"), std::string::npos);
    EXPECT_NE(text.find("\tvertex 11 {\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t2.000000 1.000000 1.000000 B(1)\n\t}\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t3 V(8 9 10) M(0)\n"), std::string::npos);
    // The two-corner face counts but has no line.
    EXPECT_NE(text.find("\tface 4 {\n\t\t4 V(0 1 2 3) M(0)\n\t\t3 V(0 2 3) M(1)\n\t\t3 V(8 9 10) M(0)\n\t}\n"), std::string::npos);
}

TEST(TrbaRules, TextureCoordinatesOnlyWithThePairsOfEveryCorner) {
    CQuorvane s;
    BoneScene(s);
    const std::string on = Write(s, 1, 1.0f);
    EXPECT_NE(on.find("\t\t4 V(0 1 2 3) M(0) UV(0.000000 0.000000 1.000000 0.000000 1.000000 1.000000 0.000000 1.000000)\n"),
              std::string::npos);
    EXPECT_NE(on.find("\t\t3 V(0 2 3) M(1)\n"), std::string::npos) << "two pairs for three corners";
    EXPECT_EQ(Write(s, 0, 1.0f).find("UV("), std::string::npos);
}

TEST(TrbaRules, ARootAtRestIsTheIdentityWhateverItsPivotAndKeysAreNotScaled) {
    CQuorvane s;
    BoneScene(s);
    s.models[0].pivot = {3, 4, 5};
    const std::string text = Write(s, 0, 2.0f);
    const std::array<double, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& m : BoneMatrices(text, "walk", 0)) EXPECT_EQ(m, identity);
    std::array<double, 16> moved = identity;
    moved[12] = 10;
    EXPECT_EQ(BoneMatrices(text, "idle", 0), (std::vector<std::array<double, 16>>{moved}));
    EXPECT_NE(text.find("\n\t\t1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 "
                        "10.0000 0.0000 0.0000 1.0000\n"),
              std::string::npos)
        << "four decimals, the translation in the last row";
}

TEST(TrbaRules, MatricesAreTheViewportsWorldMatrices) {
    CQuorvane s;
    Figure(s);
    const std::string text = Write(s, 0, 1.0f);
    for (size_t a = 0; a < s.animationNames.size(); ++a)
        for (size_t mi = 0; mi < s.models.size(); ++mi) {
            const auto file = BoneMatrices(text, s.animationNames[a], mi);
            ASSERT_EQ(file.size(), s.models[mi].tracks[a].size());
            for (size_t f = 0; f < file.size(); ++f) {
                std::vector<Matrix4> world;
                std::vector<char> visited;
                WorldMatrices(s, static_cast<int>(a), static_cast<int>(f), world, visited);
                for (int k = 0; k < 16; ++k)
                    ASSERT_NEAR(file[f][k], world[mi].m[k / 4][k % 4], 6e-5) << s.models[mi].name << " frame " << f;
            }
        }
    for (const CModel& m : s.models) EXPECT_TRUE(m.frameMatrices.empty()) << "released after writing";
}

TEST(TrbaNames, AWrittenNameWithoutAnEscapeIsAStandIn) {
    struct Case {
        const char* what;
        void (*change)(CQuorvane&);
        bool renamed;
    } cases[] = {
        {"model", [](CQuorvane& s) { s.models[0].name = "bo\"dy"; }, true},
        {"model", [](CQuorvane& s) { s.models[0].name = "bo\ndy"; }, true},
        {"material", [](CQuorvane& s) { s.materials[1].name = "clo\"th"; }, true},
        {"texture file", [](CQuorvane& s) { s.materials[0].texture = "maps\\sk\"in.png"; }, true},
        {"animation", [](CQuorvane& s) { s.animationNames[1] = "id\x81"; }, true},
        // Names the file does not hold.
        {"second model", [](CQuorvane& s) { s.models[1].name = "ar\"m"; }, false},
        {"texture folder", [](CQuorvane& s) { s.materials[0].texture = "ma\"ps\\skin.png"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        BoneScene(s);
        c.change(s);
        TempDir dir("trba");
        const fs::path out = dir.path() / "q.trba";
        SetExportWarning("");
        ASSERT_TRUE(ExportTrba(s, out.string(), 1, 1.0f)) << LastExportError();
        if (c.renamed)
            EXPECT_NE(LastExportWarning().find(c.what), std::string::npos) << LastExportWarning();
        else
            EXPECT_EQ(LastExportWarning(), "");
        CQuorvane back;
        EXPECT_TRUE(ReadBackMetasequoia(out, back));
    }
}

// ---------------------------------------------------------------------------------------------
// Read back by our reader

TEST(TrbaReadBack, TheFigureAndEverySampleReadBackAsOneObject) {
    TempDir dir("trba-read");
    {
        CQuorvane s;
        Figure(s);
        const fs::path out = dir.path() / "figure.trba";
        ASSERT_TRUE(ExportTrba(s, out.string(), 1, 0.5f));
        CQuorvane back;
        ASSERT_TRUE(ReadBackMetasequoia(out, back)) << "the bone numbers and animation chunks are skipped";
        ExpectMergedMesh(s, back, 0.5f);
        EXPECT_EQ(back.materials.size(), s.materials.size());
    }
    const auto files = SampleFiles();
    if (files.empty()) GTEST_SKIP() << "no sample models at " << SamplesRoot();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CQuorvane s;
        LoadSample(s, file);
        if (s.models.empty()) continue;
        const fs::path out = dir.path() / (file.stem().string() + ".trba");
        ASSERT_TRUE(ExportTrba(s, out.string(), 1, 1.0f)) << LastExportError();
        CQuorvane back;
        ASSERT_TRUE(ReadBackMetasequoia(out, back));
        ExpectMergedMesh(s, back, 1.0f);
    }
}
