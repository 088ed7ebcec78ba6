// The Stage3D ActionScript writer: whole files of a small scene against fixtures for both
// build targets, the reversed winding, matrix registers, textures of either target, and names
// that would not stay inside their literal or make no class name.
#include <gtest/gtest.h>

#include <memory>

#include "tests/export/EngineTestKit.h"

using namespace engine_test;

namespace {

Writer Stage3D(int keyType, int target, float scale = 1.0f) {
    return [=](CQuorvane& s, const std::string& p) { return ExportStage3D(s, p, keyType, 0, scale, target); };
}

// Textures named after ActionScript-safe files, so the Flash CS4 target has class names.
void Textured(CQuorvane& s) {
    ShortLidScene(s);
    s.materials[0].texture = "tex\\wall.png";
    s.materials[1].texture = "skin.png";
    auto image = std::make_shared<DibStream>();
    image->width = 64;
    image->height = 32;
    s.materials[1].image = image;
}

TEST(Stage3D, SmallSceneMatchesFixtures) {
    const struct {
        const char* fixture;
        Writer write;
    } cases[] = {
        {"lid_bone_cs4.as", Stage3D(1, 0)},
        {"lid_bone_flex.as", Stage3D(0, 1)},
        {"lid_static_flex.as", Stage3D(2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        Textured(s);
        TempDir dir("stage3d");
        const fs::path out = dir.path() / "Lid.as";
        ASSERT_TRUE(c.write(s, out.string())) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("stage3d") / c.fixture);
    }
}

TEST(Stage3D, WindingIsReversedAndRegistersFollowTheModel) {
    CQuorvane s;
    OneModel(s, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{{0, 1, 2}, 0, {}}});
    s.models.push_back(s.models[0]);
    s.models.push_back(s.models[0]);
    s.models[2].faces[0].indices = {0, 1, 2, 3};
    s.BuildTraversal();
    TempDir dir("stage3d");
    std::vector<std::string> bone = LinesStarting(WriteText(s, dir, "W.as", Stage3D(1, 1)), "addVertex(");
    ASSERT_EQ(bone.size(), 12u);
    EXPECT_EQ(bone[0], "addVertex(3.0000, 0.0000, 0.0000, 0.0000, 0.0000, 4, 0);");
    EXPECT_EQ(bone[1], "addVertex(2.0000, 0.0000, 0.0000, 0.0000, 0.0000, 4, 0);");
    EXPECT_EQ(bone[2], "addVertex(1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 4, 0);");
    // Third model's quadrilateral (a, b, c, d): c, b, a, a, d, c with register 12.
    const char* xs[] = {"3", "2", "1", "1", "4", "3"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bone[6 + i], std::string("addVertex(") + xs[i] + ".0000, 0.0000, 0.0000, 0.0000, 0.0000, 12, 0);");
    const std::string still = WriteText(s, dir, "W.as", Stage3D(2, 1));
    for (const std::string& l : LinesStarting(still, "addVertex(")) EXPECT_NE(l.find(", 4, 0);"), std::string::npos) << l;
    EXPECT_EQ(Count(still, "public class W extends Model3D"), 1u);
    EXPECT_EQ(still.find("addMatrix"), std::string::npos);
}

TEST(Stage3D, MatrixBlockOpensAnimationsAndFrames) {
    CQuorvane s;
    ShortLidScene(s);  // two models; animations of 3 and 2 frames
    TempDir dir("stage3d");
    std::string calls;
    for (const std::string& l : LinesStarting(WriteText(s, dir, "M.as", Stage3D(1, 1)), "addMatrix"))
        calls += l.rfind("addMatrix3", 0) == 0 ? '3' : l.rfind("addMatrix2", 0) == 0 ? '2' : 'm';
    EXPECT_EQ(calls, "32mm2mm2mm32mm2mm");
}

TEST(Stage3D, ThreeMaterialsWithFlex) {
    CQuorvane s;
    Textured(s);
    s.materials.push_back(Material("third", 2, 0, 0, 1, "c.png"));
    TempDir dir("stage3d");
    const std::string text = WriteText(s, dir, "T.as", Stage3D(1, 1));
    EXPECT_EQ(LinesStarting(text, "[Embed("),
              (std::vector<std::string>{"[Embed(source=\"wall.png\")]", "[Embed(source=\"skin.png\")]", "[Embed(source=\"c.png\")]"}));
    EXPECT_EQ(LinesStarting(text, "private static var"),
              (std::vector<std::string>{"private static var TextureImg0:Class;", "private static var TextureImg1:Class;",
                                        "private static var TextureImg2:Class;"}));
    EXPECT_EQ(Count(text, "super(3);"), 1u);
    EXPECT_EQ(LinesStarting(text, "init("),
              (std::vector<std::string>{"init(scene._context3D,texture.bitmapData,0);", "init(scene._context3D,texture.bitmapData,1);",
                                        "init(scene._context3D,texture.bitmapData,2);"}));
    EXPECT_EQ(LinesStarting(text, "texture = Bitmap("),
              (std::vector<std::string>{"texture = Bitmap(new TextureImg1());", "texture = Bitmap(new TextureImg2());"}));
}

TEST(Stage3D, FlashTexturesNameTheirClassAndSize) {
    CQuorvane s;
    Textured(s);
    TempDir dir("stage3d");
    const std::string text = WriteText(s, dir, "F.as", Stage3D(1, 0));
    // No decoded image for wall.png: no size to give.
    EXPECT_EQ(LinesStarting(text, "init("),
              (std::vector<std::string>{"init(scene._context3D,new wallTex(0,0),0);", "init(scene._context3D,new skinTex(64,32),1);"}));
    EXPECT_EQ(text.find("Embed"), std::string::npos);
    EXPECT_EQ(text.find("import flash.display.Bitmap;"), std::string::npos);
}

// Flex embeds by file name in a string; Flash CS4 makes a class name of the texture's title.
TEST(Stage3D, NamesStayInsideTheirLiteralOrBecomeStandIns) {
    CQuorvane s;
    Textured(s);
    s.materials[0].texture = "dir/a\"b\tc.png";
    TempDir dir("stage3d");
    EXPECT_EQ(LinesStarting(WriteText(s, dir, "N.as", Stage3D(1, 1)), "[Embed(")[0], "[Embed(source=\"a\\\"b\\tc.png\")]");
    // Flash CS4: a texture title that makes no class name gets a stand-in and one warning.
    SetExportWarning("");
    const fs::path out = dir.path() / "N.as";
    fs::remove(out);
    ASSERT_TRUE(Stage3D(1, 0)(s, out.string())) << LastExportError();
    EXPECT_NE(ReadFile(out).find("new a_b_cTex("), std::string::npos);
    EXPECT_NE(LastExportWarning().find("a_b_cTex"), std::string::npos) << LastExportWarning();
    for (const char* title : {"my-model.as", "9lives.as", "package.as"}) {
        CQuorvane t;
        ShortLidScene(t);
        SetExportError("");
        EXPECT_FALSE(Stage3D(1, 1)(t, (dir.path() / title).string())) << title;
        EXPECT_NE(LastExportError().find("not a valid ActionScript class name"), std::string::npos) << title;
    }
}

TEST(Stage3D, UnwritableFolderFails) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("stage3d");
    EXPECT_FALSE(Stage3D(1, 1)(s, (dir.path() / "missing" / "X.as").string()));
}

}  // namespace
