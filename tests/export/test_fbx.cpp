// The FBX ASCII writer: whole files of small scenes compared byte for byte with the files in
// tests/fixtures/export/fbx, the edge cases of the format, and, where assimp is installed,
// every sample and a hand-made animated figure read back.
#include <gtest/gtest.h>

#include "WriterTestSupport.h"
#include "export/Common.h"
#include "export/Writers.h"

using namespace writer_test;

namespace {

// A triangle holding one texture coordinate pair, a quadrilateral holding all four, and a
// pentagon, which the file leaves out; one corner normal of length 0. One textured and one
// plain material.
void MeshScene(CQuorvane& s) {
    CMaterial skin = MakeMaterial("skin", 0, "tex\\skin.png");
    skin.r = 1.0f, skin.g = 0.5f, skin.b = 0.25f, skin.a = 0.5f, skin.diffuse = 0.8f;
    s.materials = {skin, MakeMaterial("plain", 1)};
    CModel m = MakeModel("tri", 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, 0}},
                         {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 4, 3}}, 0, {1, 2, 3});
    m.faces[0].uvs = {CUV{0.25f, 0.75f}};
    m.faces[1].uvs = {CUV{0, 0}, CUV{1, 0}, CUV{1, 1}, CUV{0, 1}};
    m.faces[1].material = 1;
    m.faces[1].corners[2].normal = CVector(0, 0, 0);
    m.faces[0].corners[0].normal = CVector(0, 3, 4);
    s.models = {m};
}

// Two models, no materials: every face's material index is still written as stored.
void TwoModelScene(CQuorvane& s) {
    s.models = {MakeModel("first", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0),
                MakeModel("second", 9, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 2, 1}}, 0)};
    s.models[1].parentIndex = 0;
    s.RefreshParentNames();
}

// Textured materials exported without texture coordinates.
void TexturedScene(CQuorvane& s) {
    s.materials = {MakeMaterial("wood", 0, "wood.bmp"), MakeMaterial("plain", 1),
                   MakeMaterial("stone", 2, "C:\\maps\\stone.png")};
    CModel m = MakeModel("box", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}}, 0);
    m.faces[1].material = 2;
    s.models = {m};
}

struct FixtureCase {
    const char* fixture;  // file name under tests/fixtures/export/fbx
    void (*build)(CQuorvane&);
    int keyType, useUV;
    float scale;
};

const FixtureCase kFixtureCases[] = {
    {"mesh_textured.fbx", MeshScene, 1, 1, 1.0f},
    {"two_models_no_materials.fbx", TwoModelScene, 1, 1, 1.0f},
    {"textured_useuv0.fbx", TexturedScene, 1, 0, 1.0f},
};

// The file as written, with the folder it was written to (which the header records)
// replaced by "<folder>" so that the fixtures do not depend on where the tests run.
std::string ExportText(void (*build)(CQuorvane&), int keyType, int useUV, float scale) {
    TempDir dir("fbx");
    CQuorvane scene;
    build(scene);
    const fs::path out = dir.path() / "scene.fbx";
    EXPECT_TRUE(ExportFbx(scene, out.string(), keyType, useUV, scale)) << LastExportError();
    std::string text = ReadFile(out);
    const std::string folder = dir.path().string();
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<folder>");
    return text;
}

}  // namespace

TEST(Fbx, FilesMatchTheirFixtures) {
    for (const FixtureCase& c : kFixtureCases) {
        SCOPED_TRACE(c.fixture);
        const std::string text = ExportText(c.build, c.keyType, c.useUV, c.scale);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'))
            << "CR LF line ends";
        TempDir dir("fbx-normalised");
        WriteFile(dir.path() / c.fixture, text);
        ExpectMatchesFixture(dir.path() / c.fixture, FixtureDir("fbx") / c.fixture);
    }
}

TEST(Fbx, KeyTypeAndScaleChangeNothing) {
    const std::string base = ExportText(MeshScene, 1, 1, 1.0f);
    EXPECT_EQ(ExportText(MeshScene, 0, 1, 100.0f), base);
    EXPECT_EQ(ExportText(MeshScene, 2, 1, 0.01f), base);
}

TEST(Fbx, TheDestinationPathIsTheDocumentUrl) {
    TempDir dir("fbx");
    CQuorvane scene;
    TwoModelScene(scene);
    const std::string path = (dir.path() / "a b.fbx").string();
    ASSERT_TRUE(ExportFbx(scene, path, 1, 1, 1.0f));
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\t\t\tP: \"DocumentUrl\", \"KString\", \"Url\", \"\", \"" + path + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\tP: \"SrcDocumentUrl\", \"KString\", \"Url\", \"\", \"" + path + "\"\r\n"),
              std::string::npos);
}

// The format's strings are UTF-8: names are converted from CP932, a double quote inside one is
// "&quot;", and each texture takes its file from a video clip linked to it.
TEST(Fbx, NamesAreUtf8AndTexturesHaveTheirVideoClip) {
    TempDir dir("fbx");
    CQuorvane scene;
    const std::string arm = Utf8ToCp932("右腕"), mat = Utf8ToCp932("肌"), tex = Utf8ToCp932("画像\\肌.png");
    scene.materials = {MakeMaterial(mat, 0, tex)};
    scene.models = {MakeModel(arm, 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0),
                    MakeModel("a\x81\"b", 7, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0)};
    const fs::path out = dir.path() / "names.fbx";
    ASSERT_TRUE(ExportFbx(scene, out.string(), 1, 1, 1.0f));
    const std::string text = ReadFile(out);
    const std::string file = "画像\\肌.png";
    EXPECT_NE(text.find("\tModel: 210000006, \"Model::右腕\", \"Mesh\" {\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tModel: 210000007, \"Model::a\uFFFD&quot;b\", \"Mesh\" {\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tMaterial: 280000000, \"Material::肌\", \"\" {\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tTexture: 290000000, \"" + file + "\", \"\" {\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tTextureName: \"Texture::" + file + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tFileName: \"" + file + "\"\r\n\t\tRelativeFilename: \"" + file + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tVideo: 300000000, \"Video::" + file + "\", \"Clip\" {\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tFilename: \"" + file + "\"\r\n\t\tRelativeFilename: \"" + file + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tC: \"OO\",300000000,290000000\r\n"), std::string::npos);
    // Arrays as the format's own writer lays them out: no comma after the last value.
    EXPECT_NE(text.find("\t\tPolygonVertexIndex: *3 {\r\n\t\t\ta: 2,1,-1\r\n\t\t}\r\n"), std::string::npos);
    EXPECT_EQ(text.find(",\r\n\t\t}"), std::string::npos);
    EXPECT_EQ(text.find(",\r\n\t\t\t}"), std::string::npos);
    // The quote no longer ends the name early, so the file reads.
    const std::string assimp = FindTool("assimp");
    if (!assimp.empty()) {
        const AssimpInfo info = ReadAssimpInfo(assimp, out);
        EXPECT_TRUE(info.ok) << info.raw.substr(0, 1500);
        EXPECT_EQ(info.nodes, 3);
    }
}

TEST(Fbx, ManyModelsKeepTheirIdsAndCounts) {
    TempDir dir("fbx");
    CQuorvane scene;
    scene.materials = {MakeMaterial("m", 0, "m.png")};
    for (int i = 0; i < 12; ++i)
        scene.models.push_back(MakeModel("part" + std::to_string(i), 6 + i, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    const fs::path out = dir.path() / "many.fbx";
    ASSERT_TRUE(ExportFbx(scene, out.string(), 1, 1, 1.0f));
    const std::string text = ReadFile(out);
    // 5 + M + X + 14 N
    EXPECT_NE(text.find("Definitions:  {\r\n\tVersion: 100\r\n\tCount: 175\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tObjectType: \"AnimationCurveNode\" {\r\n\t\tCount: 36\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tObjectType: \"AnimationCurve\" {\r\n\t\tCount: 108\r\n"), std::string::npos);
    EXPECT_NE(text.find("\tC: \"OP\",276000017,260000017, \"d|X\"\r\n"), std::string::npos) << "S curve X of model 17";
    EXPECT_NE(text.find("\tC: \"OP\",275000017,250000017, \"d|Z\"\r\n"), std::string::npos) << "R curve Z of model 17";
    size_t poses = 0;
    for (size_t at = text.find("\tPose: 256199904,"); at != std::string::npos; at = text.find("\tPose: 256199904,", at + 1))
        ++poses;
    EXPECT_EQ(poses, 12u);
}

TEST(Fbx, AFolderThatCannotTakeTheFileFails) {
    CQuorvane scene;
    TwoModelScene(scene);
    EXPECT_FALSE(ExportFbx(scene, "/nonexistent-folder/for/sure/out.fbx", 1, 1, 1.0f));
    EXPECT_FALSE(LastExportError().empty());
}

// ---------------------------------------------------------------------------------------------
// Read back by assimp

namespace {

// Every model hangs from the root, in storage order, under its name as stored; the stack has
// no curves, so there is nothing for a reader to animate.
void ExpectAssimpReads(const std::string& assimp, const CQuorvane& scene, const fs::path& file) {
    const AssimpInfo info = ReadAssimpInfo(assimp, file);
    ASSERT_TRUE(info.ok) << file.filename() << ":\n" << info.raw.substr(0, 2000);
    std::vector<std::pair<int, std::string>> tree = {{0, "RootNode"}};
    for (const CModel& m : scene.models) tree.emplace_back(1, ToUtf8(m.name));
    const MeshCounts counts = CountMeshes(scene);
    EXPECT_EQ(info.nodes, static_cast<long long>(scene.models.size()) + 1);
    EXPECT_EQ(info.tree, tree);
    EXPECT_EQ(info.meshes, counts.meshes);
    EXPECT_EQ(info.faces, counts.polygons);
    EXPECT_EQ(info.animations, 0);
}

}  // namespace

TEST(Fbx, SamplesReadBack) {
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    const std::vector<fs::path> samples = SampleFiles();
    if (samples.empty()) GTEST_SKIP() << "sample folder " << SamplesRoot() << " is not here";
    TempDir dir("fbx-samples");
    for (const fs::path& sample : samples) {
        const std::string rel = sample.lexically_relative(SamplesRoot()).generic_string();
        SCOPED_TRACE(rel);
        CQuorvane scene;
        LoadSample(scene, sample);
        const fs::path out = dir.path() / "sample.fbx";
        ASSERT_TRUE(ExportFbx(scene, out.string(), 1, 1, 1.0f)) << LastExportError();
        ExpectAssimpReads(assimp, scene, out);
    }
}

TEST(Fbx, HandMadeFigureReadsBack) {
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    TempDir dir("fbx-figure");
    CQuorvane scene;
    HandMadeScene(scene);
    const fs::path out = dir.path() / "figure.fbx";
    ASSERT_TRUE(ExportFbx(scene, out.string(), 1, 1, 1.0f)) << LastExportError();
    ExpectAssimpReads(assimp, scene, out);
    const AssimpInfo info = ReadAssimpInfo(assimp, out);
    const std::vector<std::pair<int, std::string>> tree = {{0, "RootNode"}, {1, "body"}, {1, "arm"}, {1, "hand"}};
    EXPECT_EQ(info.tree, tree);
    EXPECT_EQ(info.meshes, 3);
    EXPECT_EQ(info.faces, 18);
    // assimp finds the texture through the video clip: its material, written out again, maps
    // the image by its file name.
    const CommandResult r = writer_test::Run(ShellQuote(assimp) + " export " + ShellQuote(out.string()) + " " +
                                ShellQuote((dir.path() / "figure.obj").string()));
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 1500);
    EXPECT_NE(ReadFile(dir.path() / "figure.mtl").find("map_Kd skin.png"), std::string::npos);
}
