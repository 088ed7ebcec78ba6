// The i-appli figure (.bac) and motion (.tra) writer: whole files of a small scene against
// fixtures, the motion file's path, bone order and vertex numbering, axis and roll of turns,
// refused names, neither file replaced when the motion file fails, and every sample written with
// the counts it should have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "export/Common.h"
#include "export/Writers.h"
#include "tests/export/EngineTestKit.h"

using namespace export_kit;
using engine_test::Lines;

namespace {

// "A" (a triangle, pivot (1, 2, 3)) carrying "B" (a quad and a two-corner face that the
// polygon list leaves out), and a second root "C" with one vertex and no faces. Two
// materials, the first half transparent. One animation of three frames, every record a key:
// B turns half about Y at 1, then moves and is scaled unevenly at 2; a second animation that
// the motion file must not describe.
void BoneScene(CQuorvane& s) {
    CMaterial red = Material("red", 0, 1.0f, 0.0f, 0.0f);
    red.a = 0.5f;
    s.materials = {red, Material("blue", 1, 0.0f, 0.0f, 1.0f)};
    s.models.clear();
    s.models.push_back(Model("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}}, {1, 2, 3}));
    s.models.push_back(Model("B", {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{{0, 1, 2, 3}, 1, {}}, {{0, 1}, 1, {}}},
                             {0, 0, 1}, 0));
    s.models.push_back(Model("C", {{2, 2, 2}}, {}));
    s.RefreshParentNames();
    s.animationNames = {"walk", "other"};
    s.animationCount = 2;
    s.lastFrame = 2;
    for (CModel& m : s.models) {
        m.tracks = {Track(3), Track(2)};
        for (Track& t : m.tracks)
            for (CAnimation& a : t) a.key = 1;
        for (CAnimation& a : m.tracks[1]) a.position = {7, 7, 7};
    }
    s.models[1].tracks[0][1].rotation = {0, 90, 0};
    s.models[1].tracks[0][2].position = {1, 2, 3};
    s.models[1].tracks[0][2].scale = {2, 1, 0.5f};
    s.BuildTraversal();
}

// The values of one key track of one bone in a motion file.
std::vector<double> Keys(const std::string& tra, const std::string& bone, const std::string& header) {
    std::vector<double> out;
    const std::vector<std::string> lines = Lines(tra);
    bool inBone = false, inTrack = false;
    for (const std::string& l : lines) {
        if (l.rfind("( name \"", 0) == 0) inBone = l == "( name \"" + bone + "_bone\" )";
        if (!inBone) continue;
        if (l == header) {
            inTrack = true;
            continue;
        }
        if (inTrack && l == "\t)") break;
        if (inTrack) out.push_back(std::atof(l.substr(l.rfind('\t') + 1).c_str()));
    }
    return out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(BacFiles, SmallSceneMatchesItsFixtures) {
    struct Case {
        int keyType;
        float scale;
        const char* figure;
        const char* motion;  // null: no motion file
    } cases[] = {
        {0, 2.0f, "bones_keys_scale2.bac", "bones_keys_scale2.tra"},
        {2, 1.0f, "bones_nothing.bac", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        CQuorvane s;
        BoneScene(s);
        TempDir dir("bac");
        const fs::path out = dir.path() / "robot.bac";
        ASSERT_TRUE(ExportBac(s, out.string(), c.keyType, c.scale)) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("bac") / c.figure);
        if (c.motion)
            ExpectMatchesFixture(dir.path() / "robot.tra", FixtureDir("bac") / c.motion);
        else
            EXPECT_FALSE(fs::exists(dir.path() / "robot.tra"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.motion ? 2 : 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(BacRules, TheMotionFileReplacesTheExtensionOfTheLastComponentOnly) {
    struct Case {
        const char* figure;
        const char* motion;
    } cases[] = {
        {"D:\\m\\robot.bac", "D:\\m\\robot.tra"},
        {"D:\\m.old\\robot", "D:\\m.old\\robot.tra"},
        {"/m.old/robot", "/m.old/robot.tra"},
        {"robot.v2.bac", "robot.v2.tra"},
        {"robot", "robot.tra"},
        {"dir/.bac", "dir/.tra"},
        // Paths are UTF-8: the last bytes of ボ and フ (0x9C, 0x95) start nothing.
        {"out/\u30ED\u30DC.bac", "out/\u30ED\u30DC.tra"},
        {"out/\u30D5.d/robot", "out/\u30D5.d/robot.tra"},
        {"\u30D5.bac", "\u30D5.tra"},
    };
    for (const Case& c : cases) EXPECT_EQ(MotionFilePath(c.figure), c.motion) << c.figure;
}

TEST(BacRules, BonesAndPolygonsNumberVerticesAcrossModelsInTreeOrder) {
    // Stored as child first: the walk still enters the parent first, and the numbering,
    // bones and flags follow the walk.
    CQuorvane s;
    s.materials = {Material("m", 0, 1, 1, 1)};
    s.models.push_back(Model("B", {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{{0, 1, 2}, 0, {}}}, {}, 1));
    s.models.push_back(Model("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{2, 1, 0}, 0, {}}}));
    s.RefreshParentNames();
    s.BuildTraversal();
    TempDir dir("bac");
    const fs::path out = dir.path() / "o.bac";
    ASSERT_TRUE(ExportBac(s, out.string(), 2, 1.0f));
    const std::string text = WithoutCr(ReadFile(out));
    const size_t a = text.find("( name \"A_bone\" )"), b = text.find("( name \"B_bone\" )");
    ASSERT_NE(a, std::string::npos);
    ASSERT_LT(a, b);
    EXPECT_NE(text.find("( name \"A_bone\" )\n\t\t( hasChild true )\n\t\t( hasBrother false )"), std::string::npos);
    EXPECT_NE(text.find("( name \"B_bone\" )\n\t\t( hasChild false )\n\t\t( hasBrother false )"), std::string::npos);
    EXPECT_NE(text.find("( vertexIndices\n\t\t\t0 1 2 \n\t\t)"), std::string::npos);
    EXPECT_NE(text.find("( vertexIndices\n\t\t\t3 4 5 \n\t\t)"), std::string::npos);
    EXPECT_NE(text.find("\t( face 0 ( i3 2 1 0 ) ( i3 -1 -1 -1 )  )\n\t( face 0 ( i3 3 4 5 ) ( i3 -1 -1 -1 )  )\n"),
              std::string::npos);
}

TEST(BacRules, TurnsBecomeAUnitAxisAndARollInDegrees) {
    struct Case {
        CVector rotation;
        double x, y, z, roll;
    } cases[] = {
        {{0, 90, 0}, 0, 1, 0, 90},
        {{90, 0, 0}, 1, 0, 0, 90},
        {{0, 0, -45}, 0, 0, -1, 45},
        // Beyond a half turn the turn keeps its way round.
        {{0, 270, 0}, 0, 1, 0, 270},
        // No turn: no axis, no roll.
        {{0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z);
        CQuorvane s;
        BoneScene(s);
        s.models[0].tracks[0][0].rotation = c.rotation;
        TempDir dir("bac");
        ASSERT_TRUE(ExportBac(s, (dir.path() / "t.bac").string(), 0, 1.0f));
        const std::string tra = WithoutCr(ReadFile(dir.path() / "t.tra"));
        const char* headers[] = {"( rotate.x ", "( rotate.y ", "( rotate.z ", "( roll "};
        const double expected[] = {c.x, c.y, c.z, c.roll};
        for (int k = 0; k < 4; ++k) {
            const std::vector<double> keys = Keys(tra, "A", headers[k]);
            ASSERT_EQ(keys.size(), 3u);
            EXPECT_NEAR(keys[0], expected[k], k == 3 ? 2e-3 : 1e-5) << headers[k];
        }
    }
}

TEST(BacRules, TheMotionDescribesTheFirstAnimationWhateverIsCurrent) {
    CQuorvane s;
    BoneScene(s);
    s.currentAnimation = 1;
    TempDir dir("bac");
    ASSERT_TRUE(ExportBac(s, (dir.path() / "t.bac").string(), 0, 1.0f));
    const std::string tra = WithoutCr(ReadFile(dir.path() / "t.tra"));
    EXPECT_NE(tra.find("( totalFrame 3 )"), std::string::npos);
    EXPECT_EQ(Keys(tra, "C", "( translate.x "), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(tra.find("7.000000"), std::string::npos);
}

TEST(BacRules, NoModelsNoMotionFile) {
    CQuorvane s;
    s.materials = {Material("m", 0, 1, 1, 1)};
    s.BuildTraversal();
    TempDir dir("bac");
    ASSERT_TRUE(ExportBac(s, (dir.path() / "e.bac").string(), 0, 1.0f));
    EXPECT_FALSE(fs::exists(dir.path() / "e.tra"));
    const std::string text = WithoutCr(ReadFile(dir.path() / "e.bac"));
    EXPECT_NE(text.find("( Bones \n) ; Bones.\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST(BacFailures, ADoubleQuoteInAWrittenNameIsRefusedBeforeAnyFile) {
    struct Case {
        const char* what;
        void (*change)(CQuorvane&);
    } cases[] = {
        {"model name", [](CQuorvane& s) { s.models[1].name = "B\""; }},
        {"material name", [](CQuorvane& s) { s.materials[0].name = "r\"ed"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        BoneScene(s);
        c.change(s);
        TempDir dir("bac");
        EXPECT_FALSE(ExportBac(s, (dir.path() / "q.bac").string(), 0, 1.0f));
        EXPECT_TRUE(fs::is_empty(dir.path()));
        EXPECT_NE(LastExportError().find(c.what), std::string::npos) << LastExportError();
    }
}

// The pair replaces the old pair whole or not at all: a motion file that cannot take its place
// (a folder of its name is in the way, so the figure was already moved in) puts the old figure
// back, and no temporary is left.
TEST(BacFailures, NeitherFileIsReplacedWhenTheMotionFileCannotBeMade) {
    CQuorvane s;
    BoneScene(s);
    TempDir dir("bac");
    { std::ofstream(dir.path() / "robot.bac") << "old figure"; }
    fs::create_directory(dir.path() / "robot.tra");  // in the way of the motion file
    EXPECT_FALSE(ExportBac(s, (dir.path() / "robot.bac").string(), 0, 1.0f));
    EXPECT_EQ(ReadFile(dir.path() / "robot.bac"), "old figure");
    EXPECT_TRUE(fs::is_directory(dir.path() / "robot.tra"));
    EXPECT_NE(LastExportError().find("robot.tra"), std::string::npos) << LastExportError();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"robot.bac", "robot.tra"}));

    // Without an old figure, none is left behind either.
    fs::remove(dir.path() / "robot.bac");
    EXPECT_FALSE(ExportBac(s, (dir.path() / "robot.bac").string(), 0, 1.0f));
    EXPECT_FALSE(fs::exists(dir.path() / "robot.bac"));

    EXPECT_FALSE(ExportBac(s, (dir.path() / "missing" / "robot.bac").string(), 0, 1.0f));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// ---------------------------------------------------------------------------------------------
// Samples

TEST(BacSamples, EverySampleWritesItsVerticesFacesAndBones) {
    const auto files = SampleFiles();
    if (files.empty()) GTEST_SKIP() << "no sample models at " << SamplesRoot();
    TempDir dir("bac-samples");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CQuorvane s;
        LoadSample(s, file);
        const fs::path out = dir.path() / (file.stem().string() + ".bac");
        ASSERT_TRUE(ExportBac(s, out.string(), 0, 1.0f)) << LastExportError();
        size_t vertices = 0, faces = 0;
        for (const CModel& m : s.models) {
            vertices += m.vertices.size();
            for (const CFace& f : m.faces) faces += f.indices.size() == 3 || f.indices.size() == 4;
        }
        const std::string bac = ReadFile(out);
        EXPECT_EQ(Count(bac, "( pnt "), vertices);
        EXPECT_EQ(Count(bac, "( vct "), vertices);
        EXPECT_EQ(Count(bac, "( face "), faces);
        EXPECT_EQ(Count(bac, "\t( bone\r\n"), s.models.size());
        EXPECT_EQ(Count(bac, "("), Count(bac, ")"));
        if (s.models.empty()) continue;
        fs::path tra = out;
        tra.replace_extension(".tra");
        const std::string motion = ReadFile(tra);
        EXPECT_EQ(Count(motion, "( bone \r\n"), s.models.size());
        EXPECT_EQ(Count(motion, "("), Count(motion, ")"));
        EXPECT_EQ(motion.find("nan"), std::string::npos);
    }
}
