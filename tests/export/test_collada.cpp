// The COLLADA writer: whole documents of small scenes compared byte for byte with the files in
// tests/fixtures/export/collada, the edge cases of the format one by one, the XML name rules,
// and, where the tools are installed, every sample and a hand-made animated figure checked by
// the schema (xmllint), by DAEValidator (links, unique ids and sids) and by assimp.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "WriterTestSupport.h"
#include "export/Collada.h"
#include "export/Common.h"
#include "export/Writers.h"

using namespace writer_test;

namespace {

// Fills the whole tm with one fixed moment so the created and modified stamps repeat from run to
// run; the empty braces zero the fields not set. tm_year counts from 1900 and tm_mon from zero, so
// 2024 - 1900 and 4 become the "2024-05-06T07:08:09" that CreationTimeInTheSchemaForm looks for.
// Returning true tells the writer the time can be used.
bool FixedClock(std::tm& t) {
    t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    return true;
}

// Reports failure without touching the tm; CreationTimeInTheSchemaForm expects empty created and
// modified elements from it.
bool BrokenClock(std::tm&) { return false; }

// Every test here writes the same time, unless it says otherwise.
class Collada : public ::testing::Test {
protected:
    // Tests written with TEST rather than TEST_F (the name tests) get no fixed clock. Clearing it
    // in TearDown puts back the library clock, so a clock a test swaps in, such as BrokenClock,
    // goes no further than that test.
    void SetUp() override { SetColladaClock(&FixedClock); }
    void TearDown() override { SetColladaClock(nullptr); }
};

// key = 1 makes the record a key, so the pose shows up as a keyed sample in the channels the
// writer builds.
CAnimation Pose(CVector p, CVector r, CVector s) {
    CAnimation a;
    a.position = p;
    a.rotation = r;
    a.scale = s;
    a.key = 1;
    return a;
}

// Scene names are held in CP932 (ExpectedTree turns them back with ToUtf8), so literals written
// here in UTF-8 are converted before they go into a scene.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

// One textured triangle holding a single texture coordinate pair, pivot off the origin, two
// frames with every kind of change; an unused second material.
void TriangleScene(CQuorvane& s) {
    // The texture path keeps its folder and backslash; the writer names textures by file name
    // only, as ControlCharactersAndOddFileNamesKeepTheDocumentValid shows with "tex\\100%.png".
    CMaterial skin = MakeMaterial("skin", 0, "tex\\skin.png");
    skin.r = 1.0f, skin.g = 0.5f, skin.b = 0.25f, skin.a = 0.5f;
    skin.diffuse = 0.8f, skin.ambient = 0.6f, skin.emissive = 0.1f, skin.specular = 0.2f;
    s.materials = {skin, MakeMaterial("plain", 1)};
    // The last argument is the pivot {1, 2, 3}, which keeps the node's pivot translate off zero.
    CModel tri = MakeModel("tri", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0, {1, 2, 3});
    // One pair for three corners: the face has fewer texture coordinates than corners, and the
    // fixture pins down what the writer does with it.
    tri.faces[0].uvs = {CUV{0.25f, 0.75f}};
    // One animation of two frames; the second frame then changes position, rotation and scale
    // together.
    GiveTracks(tri, {2});
    tri.tracks[0][1] = Pose({1, 2, 3}, {10, 20, 30}, {2, 3, 4});
    s.models = {tri};
    s.animationNames = {"Animation_0"};
    s.BuildTraversal();
}

// A textured quadrilateral exported without texture coordinates, in a scene without animations.
void QuadScene(CQuorvane& s) {
    s.materials = {MakeMaterial("wood", 0, "wood.bmp")};
    // The quad has four texture coordinates, but its fixture row exports with useUV 0, so the
    // fixture shows what is left out when they are unused.
    CModel quad = MakeModel("quad", 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, 0);
    quad.faces[0].uvs = {CUV{0, 0}, CUV{1, 0}, CUV{1, 1}, CUV{0, 1}};
    s.models = {quad};
    // No animation names and no tracks: the fixture holds a document without clips.
    s.animationNames.clear();
    s.BuildTraversal();
}

// body > arm > hand, each turning about its own pivot, over two animations of 2 and 1 frames.
void HierarchyScene(CQuorvane& s) {
    CMaterial red = MakeMaterial("red", 0);
    red.r = 1.0f, red.g = 0.0f, red.b = 0.0f;
    s.materials = {red};
    s.models = {MakeModel("body", 6, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, 0, {0, 1, 0}),
                MakeModel("arm", 7, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, {{0, 1, 2}}, 0, {1, 1, 0}),
                MakeModel("hand", 8, {{2, 1, 0}, {3, 1, 0}, {2, 2, 0}}, {{0, 1, 2}}, 0, {2, 1, 0})};
    // The parent indices are set first, then RefreshParentNames, then BuildTraversal, so that the
    // walk the writer follows is built from the current parents.
    s.models[1].parentIndex = 0;
    s.models[2].parentIndex = 1;
    s.RefreshParentNames();
    s.animationNames = {"walk", "wave"};
    s.animationCount = 2;
    // Each model gets an animation of two frames and one of one frame; then body moves along z in
    // frame 1 of "walk", arm turns 90 about z there, and hand turns about y and stretches along x
    // in "wave".
    for (CModel& m : s.models) GiveTracks(m, {2, 1});
    s.models[0].tracks[0][1] = Pose({0, 0, 1}, {0, 0, 0}, {1, 1, 1});
    s.models[1].tracks[0][1] = Pose({0, 0, 0}, {0, 0, 90}, {1, 1, 1});
    s.models[2].tracks[1][0] = Pose({0, 0, 0}, {0, 90, 0}, {2, 1, 1});
    s.BuildTraversal();
}

// A material but no models and no BuildTraversal, so the traversal list stays empty.
void NoModelScene(CQuorvane& s) { s.materials = {MakeMaterial("lonely", 0)}; }

// Leaves the scene as constructed; used where only the document's frame and header matter.
void EmptyScene(CQuorvane&) {}

// Names that are no XML names, or hold characters XML reserves, and two names whose ids would
// meet (the model "body" and the material "body-lib").
void NamesScene(CQuorvane& s) {
    // Model "body" gets the geometry id "body-lib" (compare "bare-lib"), the same as this
    // material's name, so the writer has to keep the two ids apart. The other material's name and
    // texture path hold a colon, a space, an ampersand and non-ASCII text, converted to CP932.
    s.materials = {MakeMaterial(Sjis("mat:1"), 0, Sjis("C:\\maps\\画像 1&2.png")), MakeMaterial("body-lib", 1)};
    s.models = {MakeModel("a<b&c\"d", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0),
                MakeModel(Sjis("▼腕"), 7, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 1),
                MakeModel(Sjis("ＡＢ"), 8, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0),
                MakeModel("body", 9, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 1)};
    // Only the first two models get texture coordinates, so faces with and without them are in one
    // document.
    s.models[1].faces[0].uvs = {CUV{0, 0}, CUV{1, 0}, CUV{0, 1}};
    s.models[0].faces[0].uvs = s.models[1].faces[0].uvs;
    s.models[1].parentIndex = 0;
    s.RefreshParentNames();
    s.animationNames = {"run&jump"};
    // One animation of one frame per model, under a name holding an ampersand that must appear
    // escaped in the clip.
    for (CModel& m : s.models) GiveTracks(m, {1});
    s.BuildTraversal();
}

// One row per fixture; keyType, useUV and scale go straight to ExportCollada, and scale multiplies
// positions, as ScaleChannelHoldsTheRatioWhateverTheFactor shows.
struct FixtureCase {
    const char* fixture;  // file name under tests/fixtures/export/collada
    const char* title;    // the exported file's name without ".dae"
    void (*build)(CQuorvane&);
    int keyType, useUV;
    float scale;
};

// The hierarchy scene appears once for each key type 0, 1 and 2; the title "my scene" holds a
// space, and the file title also names the visual scene.
const FixtureCase kFixtureCases[] = {
    {"triangle_uv_scale2_k0.dae", "triangle", TriangleScene, 0, 1, 2.0f},
    {"quad_useuv0_no_animations_k0.dae", "quad", QuadScene, 0, 0, 1.0f},
    {"hierarchy_k0.dae", "hierarchy", HierarchyScene, 0, 1, 1.0f},
    {"hierarchy_k1.dae", "hierarchy", HierarchyScene, 1, 1, 1.0f},
    {"hierarchy_k2.dae", "hierarchy", HierarchyScene, 2, 1, 1.0f},
    {"no_models_k0.dae", "nothing", NoModelScene, 0, 1, 1.0f},
    {"no_models_k1.dae", "nothing", NoModelScene, 1, 1, 1.0f},
    {"empty_k2.dae", "empty", EmptyScene, 2, 1, 1.0f},
    {"names_k0.dae", "my scene", NamesScene, 0, 1, 1.0f},
    {"names_k1.dae", "my scene", NamesScene, 1, 1, 1.0f},
};

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros only work in functions
// returning void. The file is read before the TempDir goes out of scope.
std::string Export(const std::function<void(CQuorvane&)>& build, int keyType, int useUV, float scale,
                   const std::string& title = "scene") {
    TempDir dir("collada");
    CQuorvane scene;
    build(scene);
    const fs::path out = dir.path() / (title + ".dae");
    EXPECT_TRUE(ExportCollada(scene, out.string(), keyType, 0, useUV, scale)) << LastExportError();
    return ReadFile(out);
}

// The text between `open` and the next `close` after the first occurrence of `open`.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    // With open missing, it returns a marker that fails any comparison and names the tag. With
    // close missing, b is npos, the length comes out huge and substr stops at the end, giving the
    // rest of the text. Example: "<a>x</a>" with "<a>" and "<" gives a = 0, b = 4 and substr(3, 1)
    // = "x".
    const size_t a = text.find(open);
    if (a == std::string::npos) return "<missing " + open + ">";
    const size_t b = text.find(close, a + open.size());
    return text.substr(a + open.size(), b - a - open.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// XML names

TEST(ColladaNames, NcNameClassesOfXml10FourthEdition) {
    // Letters of any script, ideographs and "_" may start a name; digits, "-" and "." may only
    // follow. "ー" is refused on its own but accepted after letters as in "カタカナー". A colon is
    // refused, as NCNames have none, and so are full-width Latin letters, half-width kana,
    // reserved XML characters, control characters and bytes that are no UTF-8.
    for (const char* ok : {"a", "_a", "a-b.c_d9", "腕", "ひらがな", "カタカナー", "右手2", "Ωμέγα", "Жук", "〇"})
        EXPECT_TRUE(IsXmlNcName(ok)) << ok;
    for (const char* bad : {"", "1a", "-a", ".a", "a:b", "a b", "a(b)", "a[0]", "▼腕", "ＡＢ", "・", "ｱｲ", "ー",
                            "a<b", "a&b", "a\"b", "\xff", "a\xe8\x85", "①", "a\x1b", "\x01"})
        EXPECT_FALSE(IsXmlNcName(bad)) << bad;
}

// Each character that may not stay becomes "_", one per bad byte; a character allowed only after
// the first gets "_" before it ("1st" becomes "_1st"); empty input becomes "_". The literal
// "a\xff" "b" is split so that the b is not read as part of the hex escape.
TEST(ColladaNames, StandInsKeepWhatMayStay) {
    const std::pair<const char*, const char*> cases[] = {
        {"arm", "arm"},     {"▼腕", "_腕"},       {"a:b", "a_b"}, {"1st", "_1st"},
        {"-x", "_-x"},      {"", "_"},           {"a\xff" "b", "a_b"}, {"a<b&c\"d", "a_b_c_d"},
        {"ー", "_ー"},      {"目(左)", "目_左_"}, {"esc\x1b", "esc_"},
        // Full-width Latin letters and digits and half-width kana keep their letters through
        // their compatibility forms.
        {"ＡＢ", "AB"},     {"目（２）", "目_2_"}, {"ｱｲ", "アイ"}, {"１号", "_1号"}, {"ＡＢ\xff", "AB_"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(XmlNcNameStandIn(in), want) << in;
        EXPECT_TRUE(IsXmlNcName(XmlNcNameStandIn(in))) << in;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole documents

TEST_F(Collada, DocumentsMatchTheirFixtures) {
    // Each case writes into its own folder, so the same title can return without one file
    // overwriting another.
    for (const FixtureCase& c : kFixtureCases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir("collada");
        CQuorvane scene;
        c.build(scene);
        const fs::path out = dir.path() / (std::string(c.title) + ".dae");
        ASSERT_TRUE(ExportCollada(scene, out.string(), c.keyType, 0, c.useUV, c.scale)) << LastExportError();
        const std::string text = ReadFile(out);
        // The first LF must follow a CR; together with equal counts of CR and LF this expects CR
        // LF line ends throughout.
        EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CR LF line ends";
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
        // The byte comparison covers everything else, including the stamps fixed by FixedClock.
        ExpectMatchesFixture(out, FixtureDir("collada") / c.fixture);
    }
}

// ---------------------------------------------------------------------------------------------
// Edge cases

TEST_F(Collada, AnimationsLieEndToEndAtThirtyFramesASecond) {
    // Two animations of 30 and 20 frames lie end to end as 50 samples at 1/30 s: the first clip
    // runs from 0 to 29/30 = 0.966667, the second from frame 30 = 1.000000 to frame 49 = 1.633333.
    const std::string doc = Export(
        [](CQuorvane& s) {
            s.materials = {MakeMaterial("m", 0)};
            s.models = {MakeModel("box", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})};
            s.animationNames = {"first", "second"};
            GiveTracks(s.models[0], {30, 20});
            s.BuildTraversal();
        },
        0, 0, 1.0f);
    const std::string times =
        Between(doc, "<float_array id=\"Animation_box-node_Translate-input-array\" count=\"50\">", "</float_array>");
    // Each value is printed with six decimals and followed by a space, so 18 characters are the
    // first two samples and the last 18 the last two.
    EXPECT_EQ(times.substr(0, 18), "0.000000 0.033333 ");
    EXPECT_EQ(times.substr(times.size() - 18), "1.600000 1.633333 ");
    // One space after each value: 50 spaces mean 50 samples.
    EXPECT_EQ(std::count(times.begin(), times.end(), ' '), 50);
    // Every clip instantiates every channel, each a leaf animation with its own id.
    for (const char* clip : {"<animation_clip id=\"first-AnimationClip\" start=\"0.000000\" end=\"0.966667\">\r\n",
                             "<animation_clip id=\"second-AnimationClip\" start=\"1.000000\" end=\"1.633333\">\r\n"}) {
        SCOPED_TRACE(clip);
        const std::string body = Between(doc, clip, "</animation_clip>");
        // Five channels per node: translate, an angle for each of the three rotation axes, and
        // scale.
        for (const char* ch : {"Translate", "RotX.ANGLE", "RotY.ANGLE", "RotZ.ANGLE", "Scale"}) {
            const std::string id = std::string("Animation_box-node_") + ch;
            EXPECT_NE(body.find("<instance_animation url=\"#" + id + "\"/>"), std::string::npos) << id;
            EXPECT_NE(doc.find("\t\t<animation id=\"" + id + "\">\r\n\t\t\t<source "), std::string::npos) << id;
        }
        // The body starts after the clip line's CR LF, so five line ends mean exactly the five
        // instance_animation lines.
        EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 5);
    }
    // The test expects every animation element to carry an id.
    EXPECT_EQ(doc.find("<animation>"), std::string::npos) << "no animation without an id";
}

// At scale 100, positions, the pivot and translate keys grow: key {1, 2, 3} becomes 100 200 300
// and vertex (1, 0, 0) becomes 100 0 0, while the scale key {2, 1, 0.5} is written unchanged.
TEST_F(Collada, ScaleChannelHoldsTheRatioWhateverTheFactor) {
    const std::string doc = Export(
        [](CQuorvane& s) {
            s.materials = {MakeMaterial("m", 0)};
            s.models = {MakeModel("box", 6, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}, 0, {1, 1, 1})};
            GiveTracks(s.models[0], {1});
            s.models[0].tracks[0][0] = Pose({1, 2, 3}, {0, 0, 0}, {2, 1, 0.5f});
            s.BuildTraversal();
        },
        0, 0, 100.0f);
    EXPECT_EQ(Between(doc, "<float_array id=\"Animation_box-node_Scale-output-array\" count=\"3\">", "<"),
              "2.000000 1.000000 0.500000 ");
    EXPECT_EQ(Between(doc, "<float_array id=\"Animation_box-node_Translate-output-array\" count=\"3\">", "<"),
              "100.000000 200.000000 300.000000 ");
    EXPECT_EQ(Between(doc, "<translate sid=\"Pivot\">", "<"), "100.000000 100.000000 100.000000");
    EXPECT_EQ(Between(doc, "<float_array id=\"box-lib-positions-array\" count=\"9\">", "<"),
              "100.000000 0.000000 0.000000 0.000000 100.000000 0.000000 0.000000 0.000000 100.000000 ");
}

// The schema's dateTime form has no time zone; FixedClock's moment appears in both created and
// modified.
TEST_F(Collada, CreationTimeInTheSchemaForm) {
    const std::string doc = Export(EmptyScene, 0, 0, 1.0f);
    EXPECT_NE(doc.find("\t\t<created>2024-05-06T07:08:09</created>\r\n\t\t<modified>2024-05-06T07:08:09</modified>\r\n"),
              std::string::npos);
    // Swapped within the test; the fixture's TearDown clears it again.
    SetColladaClock(&BrokenClock);
    const std::string without = Export(EmptyScene, 0, 0, 1.0f);
    EXPECT_NE(without.find("\t\t<created></created>\r\n\t\t<modified></modified>\r\n"), std::string::npos);
}

TEST_F(Collada, TheLibraryClockGivesTodaysDate) {
    // nullptr inside the fixture puts back the library clock; the back reference \1 requires
    // modified to repeat created exactly.
    SetColladaClock(nullptr);
    const std::string doc = Export(EmptyScene, 0, 0, 1.0f);
    const std::regex form("<created>(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})</created>\r\n\t\t<modified>\\1</modified>");
    EXPECT_TRUE(std::regex_search(doc, form)) << Between(doc, "<created>", "</modified>");
}

TEST_F(Collada, EveryIdIsUniqueAndEveryReferenceFindsOne) {
    for (const int keyType : {0, 2}) {
        SCOPED_TRACE(keyType);
        const std::string doc = Export(NamesScene, keyType, 1, 1.0f);
        std::set<std::string> ids;
        // The leading space keeps sid attributes out. A failed insert means a repeated id, and
        // every id must itself be an NCName.
        const std::regex id(" id=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(doc.begin(), doc.end(), id); it != std::sregex_iterator(); ++it) {
            const std::string v = (*it)[1];
            EXPECT_TRUE(ids.insert(v).second) << "repeated id " << v;
            EXPECT_TRUE(IsXmlNcName(v)) << v;
        }
        // All ids are gathered before references are checked, so a reference may come before the
        // element it names.
        const std::regex ref("(?:url|source|target)=\"#([^\"]*)\"");
        for (auto it = std::sregex_iterator(doc.begin(), doc.end(), ref); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(ids.count((*it)[1])) << "dangling reference " << (*it)[1];
    }
}

// BuildTraversal is not called: the hand-written list names models 5 and 3, which do not exist,
// enters model 0 twice and never leaves the second time. Model 0 is entered twice, so the test
// expects two nodes opened and both closed, with no node for the other entries.
TEST_F(Collada, NodesStayBalancedOverAStaleTraversalList) {
    const std::string doc = Export(
        [](CQuorvane& s) {
            s.materials = {MakeMaterial("m", 0)};
            s.models = {MakeModel("only", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})};
            GiveTracks(s.models[0], {1});
            // A list written for more models than there are, then one that never leaves.
            s.traversalList = {{kOpBegin, 0}, {kOpEnter, 5}, {kOpEnter, 0}, {kOpLeave, 0}, {kOpLeave, 5},
                               {kOpLeave, 3}, {kOpEnter, 0}, {kOpEnd, 0}};
        },
        0, 0, 1.0f);
    size_t open = 0, close = 0;
    for (size_t at = doc.find("<node "); at != std::string::npos; at = doc.find("<node ", at + 1)) ++open;
    for (size_t at = doc.find("</node>"); at != std::string::npos; at = doc.find("</node>", at + 1)) ++close;
    EXPECT_EQ(open, 2u);
    EXPECT_EQ(close, 2u);
}

// With no material the instance_geometry binds nothing, no triangles element is written and no
// material library appears.
TEST_F(Collada, AModelWithoutMaterialsHasNoBinding) {
    const std::string doc = Export(
        [](CQuorvane& s) {
            s.models = {MakeModel("bare", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0)};
            GiveTracks(s.models[0], {1});
            s.BuildTraversal();
        },
        2, 1, 1.0f);
    EXPECT_NE(doc.find("\t\t\t\t<instance_geometry url=\"#bare-lib\">\r\n\t\t\t\t</instance_geometry>\r\n"), std::string::npos);
    EXPECT_EQ(doc.find("<triangles"), std::string::npos);
    EXPECT_EQ(doc.find("library_materials"), std::string::npos);
}

// An export into a folder that cannot be reached returns false and leaves a message in
// LastExportError.
TEST_F(Collada, AFolderThatCannotTakeTheFileFails) {
    CQuorvane scene;
    HierarchyScene(scene);
    EXPECT_FALSE(ExportCollada(scene, "/nonexistent-folder/for/sure/out.dae", 0, 0, 1, 1.0f));
    EXPECT_FALSE(LastExportError().empty());
}

// ---------------------------------------------------------------------------------------------
// Outside readers

namespace {

// Each field holds a tool's path, or is empty when the tool is missing, and an empty field skips
// that group of checks. xmllint is cleared when the schema file is missing, and DAEValidator is
// also looked for in one fixed extra place.
struct Tools {
    std::string xmllint, validator, assimp;
    Tools() {
        xmllint = FindTool("xmllint");
        if (!xmllint.empty() && !fs::exists(ColladaSchemaDir() / "collada_schema_1_4_1.xsd")) {
            std::printf("the COLLADA schema is not in %s: schema checks skipped\n", ColladaSchemaDir().c_str());
            xmllint.clear();
        }
        validator = FindTool("DAEValidator", {"/usr/lib/opencollada/DAEValidator"});
        assimp = FindTool("assimp");
    }
};

// xmllint against the COLLADA 1.4.1 schema, offline through the catalog of its import; all
// files in one run, since compiling the schema costs more than checking a document.
void ExpectSchemaValid(const Tools& tools, const std::vector<fs::path>& files) {
    // XML_CATALOG_FILES points the schema's import at a local copy, and with --nonet the check
    // never fetches anything from the network.
    const fs::path schema = ColladaSchemaDir() / "collada_schema_1_4_1.xsd";
    std::string command = "XML_CATALOG_FILES=" + ShellQuote((ColladaSchemaDir() / "catalog.xml").string()) + " " +
                          ShellQuote(tools.xmllint) + " --nonet --noout --schema " + ShellQuote(schema.string());
    for (const fs::path& f : files) command += " " + ShellQuote(f.string());
    const CommandResult r = Run(command);
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 3000);
    // xmllint prints " validates" once per valid file, so the count must equal the number of files
    // as well as the status being 0.
    size_t valid = 0;
    for (size_t at = r.output.find(" validates"); at != std::string::npos; at = r.output.find(" validates", at + 1))
        ++valid;
    EXPECT_EQ(valid, files.size()) << r.output.substr(0, 3000);
}

// DAEValidator's link, id and sid checks. The documents name their textures by file name
// only, and the textures are not copied beside them, so an unresolved image file is expected.
void ExpectCoherent(const Tools& tools, const fs::path& file) {
    const CommandResult r = Run(ShellQuote(tools.validator) + " " + ShellQuote(file.string()) +
                                " --check-links --check-unique-ids --check-unique-sids");
    std::stringstream lines(r.output);
    std::string line, complaints;
    while (std::getline(lines, line)) {
        // Progress and summary lines, and blank lines, are skipped; every other line is a
        // complaint.
        if (line.rfind("Processing", 0) == 0 || line.rfind("Checking", 0) == 0 || line.rfind("Processed", 0) == 0 ||
            line.rfind("Validation ", 0) == 0 || line.empty())
            continue;
        if (line.find("Can't resolve file:") != std::string::npos) {
            // Only an unresolved file with an image extension is let pass; any other unresolved
            // file is still a complaint. The regex is static, so it is compiled once.
            static const std::regex image("\\.(png|jpg|jpeg|bmp|tga|psd|gif|dds)$", std::regex::icase);
            if (std::regex_search(line, image)) continue;
        }
        complaints += line + "\n";
    }
    EXPECT_TRUE(complaints.empty()) << file.filename() << ":\n" << complaints.substr(0, 2000);
}

// The node tree assimp should find: the visual scene, then the models as nested nodes in the
// walk's order (key type 0) or flat in storage order (1 and 2), named by their ids.
std::vector<std::pair<int, std::string>> ExpectedTree(const CQuorvane& scene, int keyType) {
    // Entries are (depth, name), with the visual scene at depth 0.
    std::vector<std::pair<int, std::string>> tree = {{0, "VisualSceneNode"}};
    auto nodeName = [&](int m) { return XmlNcNameStandIn(ToUtf8(scene.models[m].name)) + "-node"; };
    if (keyType == 0) {
        // The depth rises before an entered model is recorded and falls on each leave; for
        // HierarchyScene this gives body at 1, arm at 2 and hand at 3.
        int depth = 0;
        for (const TraversalEntry& e : scene.traversalList) {
            if (e.op == kOpEnter) tree.emplace_back(++depth, nodeName(e.model));
            if (e.op == kOpLeave) --depth;
        }
    } else {
        // Key types 1 and 2 expect every model at depth 1 in storage order, whatever the parents.
        for (size_t m = 0; m < scene.models.size(); ++m) tree.emplace_back(1, nodeName(static_cast<int>(m)));
    }
    return tree;
}

void ExpectAssimpReads(const Tools& tools, const CQuorvane& scene, const fs::path& file, int keyType) {
    const AssimpInfo info = ReadAssimpInfo(tools.assimp, file);
    if (scene.models.empty()) {
        // A document without models has no scene to instantiate; assimp calls that empty.
        EXPECT_FALSE(info.ok) << info.raw.substr(0, 500);
        EXPECT_NE(info.raw.find("File came out empty"), std::string::npos) << info.raw.substr(0, 500);
        return;
    }
    ASSERT_TRUE(info.ok) << file.filename() << ":\n" << info.raw.substr(0, 2000);
    const MeshCounts counts = CountMeshes(scene);
    // One node per model plus the visual scene node.
    EXPECT_EQ(info.nodes, static_cast<long long>(scene.models.size()) + 1);
    EXPECT_EQ(info.tree, ExpectedTree(scene, keyType));
    EXPECT_EQ(info.meshes, counts.meshes);
    // Faces are compared with CountMeshes' count of triangles.
    EXPECT_EQ(info.faces, counts.triangles);
    // Every clip refers to the one animation element, which assimp reads as one animation.
    EXPECT_EQ(info.animations, keyType == 0 ? 1 : 0);
}

}  // namespace

// The test runs while any one of the three tools is found; each missing one is reported and its
// checks are skipped.
TEST_F(Collada, SamplesValidateAndReadBack) {
    const Tools tools;
    if (tools.xmllint.empty() && tools.validator.empty() && tools.assimp.empty())
        GTEST_SKIP() << "none of xmllint (libxml2-utils), DAEValidator (opencollada-tools), assimp (assimp-utils) installed";
    const std::vector<fs::path> samples = SampleFiles();
    if (samples.empty()) GTEST_SKIP() << "sample folder " << SamplesRoot() << " is not here";
    if (tools.xmllint.empty()) std::printf("xmllint (libxml2-utils) is not installed: schema checks skipped\n");
    if (tools.validator.empty()) std::printf("DAEValidator (opencollada-tools) is not installed: its checks skipped\n");
    if (tools.assimp.empty()) std::printf("assimp (assimp-utils) is not installed: read-back checks skipped\n");
    TempDir dir("collada-samples");
    std::vector<fs::path> written;
    for (const fs::path& sample : samples) {
        // The stem turns folder separators into "_" and drops the last four characters, so
        // "x/y.abc" becomes "x_y" and samples in different folders get different file names.
        const std::string rel = sample.lexically_relative(SamplesRoot()).generic_string();
        SCOPED_TRACE(rel);
        CQuorvane scene;
        LoadSample(scene, sample);
        std::string stem = rel;
        std::replace(stem.begin(), stem.end(), '/', '_');
        stem = stem.substr(0, stem.size() - 4);
        // Each sample is written with key types 0 and 2; assimp only reads the key type 0
        // document.
        for (const int keyType : {0, 2}) {
            const fs::path out = dir.path() / (stem + "_k" + std::to_string(keyType) + ".dae");
            ASSERT_TRUE(ExportCollada(scene, out.string(), keyType, 0, 1, 1.0f)) << LastExportError();
            written.push_back(out);
            if (!tools.validator.empty()) ExpectCoherent(tools, out);
            if (!tools.assimp.empty() && keyType == 0) ExpectAssimpReads(tools, scene, out, keyType);
        }
    }
    // All written documents go to xmllint in one run.
    if (!tools.xmllint.empty()) ExpectSchemaValid(tools, written);
}

TEST_F(Collada, HandMadeFigureValidatesAndReadsBack) {
    const Tools tools;
    if (tools.xmllint.empty() && tools.validator.empty() && tools.assimp.empty())
        GTEST_SKIP() << "none of xmllint (libxml2-utils), DAEValidator (opencollada-tools), assimp (assimp-utils) installed";
    TempDir dir("collada-figure");
    CQuorvane scene;
    HandMadeScene(scene);
    for (const int keyType : {0, 1, 2}) {
        SCOPED_TRACE(keyType);
        const fs::path out = dir.path() / ("figure_k" + std::to_string(keyType) + ".dae");
        // Key type 1 is left out of the schema and DAEValidator checks, but assimp reads all
        // three, at scale 100.
        ASSERT_TRUE(ExportCollada(scene, out.string(), keyType, 0, 1, 100.0f)) << LastExportError();
        if (keyType != 1) {
            if (!tools.xmllint.empty()) ExpectSchemaValid(tools, {out});
            if (!tools.validator.empty()) ExpectCoherent(tools, out);
        }
        if (!tools.assimp.empty()) {
            ExpectAssimpReads(tools, scene, out, keyType);
            // For key type 0 the nested tree, three meshes and 36 faces are expected exactly.
            if (keyType == 0) {
                const AssimpInfo info = ReadAssimpInfo(tools.assimp, out);
                const std::vector<std::pair<int, std::string>> tree = {
                    {0, "VisualSceneNode"}, {1, "body-node"}, {2, "arm-node"}, {3, "hand-node"}};
                EXPECT_EQ(info.tree, tree);
                EXPECT_EQ(info.meshes, 3);
                EXPECT_EQ(info.faces, 36);
            }
        }
    }
}

// Characters XML cannot hold (ESC, NUL, bytes that are no UTF-8) and texture names the
// schema's anyURI refuses as they are: every document stays well-formed, the schema's forms stay valid, and the texture keeps
// naming its file (percent-encoded).
TEST_F(Collada, ControlCharactersAndOddFileNamesKeepTheDocumentValid) {
    const Tools tools;
    TempDir dir("collada-odd");
    CQuorvane scene;
    HandMadeScene(scene);
    // The length argument keeps the NUL and what follows it; a plain literal would end at the NUL.
    // The literal is split so "dy" is not read as part of the hex escape.
    scene.models[0].name = std::string("bo\x1b" "dy\0x", 7);
    scene.models[1].name = "a\r\nb";
    // The length 5 keeps "alk" after the NUL.
    scene.animationNames[0] = std::string("w\0alk", 5);
    scene.materials = {MakeMaterial("skin", 0, "tex\\100%.png"), MakeMaterial("odd", 1, "]]>#?.png")};
    // Points one face at the second material, so its odd texture name is written too.
    scene.models[2].faces[0].material = 1;
    std::vector<fs::path> strict;
    for (const int keyType : {0, 1, 2}) {
        SCOPED_TRACE(keyType);
        // A file title that is no UTF-8 (a CP932 file name) names the visual scene too.
        const fs::path out = dir.path() / ("odd\x83_k" + std::to_string(keyType) + ".dae");
        ASSERT_TRUE(ExportCollada(scene, out.string(), keyType, 0, 1, 1.0f)) << LastExportError();
        const std::string doc = ReadFile(out);
        EXPECT_EQ(doc.find('\x1b'), std::string::npos);
        EXPECT_EQ(doc.find('\0'), std::string::npos);
        // The texture keeps only its file name, percent-encoded: "%" becomes %25, and "]]>#?" each
        // become their own escape.
        EXPECT_NE(doc.find("<init_from>100%25.png</init_from>"), std::string::npos);
        EXPECT_NE(doc.find("<init_from>%5D%5D%3E%23%3F.png</init_from>"), std::string::npos);
        if (!tools.xmllint.empty()) {
            // Every key type, 1 included, must at least be well-formed XML.
            const CommandResult r = writer_test::Run(ShellQuote(tools.xmllint) + " --noout " + ShellQuote(out.string()));
            EXPECT_EQ(r.status, 0) << r.output;
        }
        if (keyType != 1) strict.push_back(out);
    }
    if (!tools.xmllint.empty()) ExpectSchemaValid(tools, strict);
    if (!tools.assimp.empty()) {
        // strict[0] is the key type 0 document.
        const AssimpInfo info = ReadAssimpInfo(tools.assimp, strict[0]);
        EXPECT_TRUE(info.ok) << info.raw.substr(0, 1500);
    }
}
