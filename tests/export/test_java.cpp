// The Kinesto3D and Marevo3D Java writers: whole files of a small scene against fixtures, the
// flat geometry and the method nesting, class names that Java would refuse, and every file
// compiled by javac against stub classes of the two engines.
#include <gtest/gtest.h>

#include "tests/export/EngineTestKit.h"

using namespace engine_test;

namespace {

// The four writers differ only in the third argument: 1 yields a bone class extending BoneModel3D
// with addB and addA calls, 2 a static class extending Model3D without them; the last argument is
// the position scale, here 1.
const Writer kJavaBone = [](CQuorvane& s, const std::string& p) { return ExportJava(s, p, 1, 0, 1.0f); };
const Writer kJavaStatic = [](CQuorvane& s, const std::string& p) { return ExportJava(s, p, 2, 0, 1.0f); };
const Writer kMarevoBone = [](CQuorvane& s, const std::string& p) { return ExportMarevo3D(s, p, 1, 0, 1.0f); };
const Writer kMarevoStatic = [](CQuorvane& s, const std::string& p) { return ExportMarevo3D(s, p, 2, 0, 1.0f); };

TEST(JavaWriters, SmallSceneMatchesFixtures) {
    const struct {
        const char* fixture;
        Writer write;
    } cases[] = {
        {"Lid_kinesto3d_bone.java", kJavaBone},
        {"Lid_kinesto3d_static.java", kJavaStatic},
        {"Lid_marevo3d_bone.java", kMarevoBone},
        {"Lid_marevo3d_static.java", kMarevoStatic},
    };
    // Each case builds its own scene and temporary folder, so no output from one writer can reach
    // the next comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        ShortLidScene(s);
        TempDir dir("java");
        // Every case writes Lid.java, because the class name comes from the file title and the
        // fixtures all declare Lid.
        const fs::path out = dir.path() / "Lid.java";
        ASSERT_TRUE(c.write(s, out.string())) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("java") / c.fixture);
    }
}

TEST(JavaWriters, ClassIsNamedAfterTheFileTitle) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("java");
    // The title Robot comes from the file name without its .java suffix, and names both the class
    // and its constructor exactly once.
    const std::string text = WriteText(s, dir, "Robot.java", kJavaBone);
    EXPECT_EQ(Count(text, "public class Robot extends BoneModel3D"), 1u);
    EXPECT_EQ(Count(text, "public Robot()"), 1u);
}

// A triangle then a quadrilateral in the first model, a quadrilateral in the third.
void ThreeModels(CQuorvane& s) {
    // The first model has four vertices: a triangle with a UV pair per corner, then a
    // quadrilateral with none.
    OneModel(s, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}},
             {{{0, 1, 2}, 0, {{0.5f, 0.25f}, {1, 0}, {0, 1}}}, {{0, 1, 2, 3}, 0, {}}});
    // The second model has one vertex and no faces, so it adds no index, bone or UV lines.
    s.models.push_back(Model("second", {{0, 0, 0}}, {}));
    s.models.push_back(Model("third", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{{0, 1, 2, 3}, 0, {}}}));
    for (CModel& m : s.models) m.tracks = {Track(1)};
    s.RefreshParentNames();
    s.BuildTraversal();
}

// Geometry is flat: each corner gets its own index, so the triangle and the two triangles of each
// quadrilateral give 1 + 2 + 2 = 5 addI lines and 15 corners, written in the order first, third,
// second.
TEST(JavaWriters, FlatGeometryByCorner) {
    CQuorvane s;
    ThreeModels(s);
    TempDir dir("java");
    const std::string bone = WriteText(s, dir, "Flat.java", kJavaBone);
    EXPECT_EQ(LinesStarting(bone, "addI("),
              (std::vector<std::string>{"addI(0, 2, 1);", "addI(3, 5, 4);", "addI(6, 8, 7);", "addI(9, 11, 10);",
                                        "addI(12, 14, 13);"}));
    // The first model contributes 3 + 6 = 9 corners, so the third model's six corners start at
    // index 9 and carry bone 2, its position in the model list.
    const std::vector<std::string> b = LinesStarting(bone, "addB(");
    ASSERT_EQ(b.size(), 15u);
    // Third model's quadrilateral: corners a, b, c, c, d, a; the last three without the blank.
    EXPECT_EQ(std::vector<std::string>(b.begin() + 9, b.end()),
              (std::vector<std::string>{"addB(1.000000, 0.000000, 0.000000, 2);", "addB(2.000000, 0.000000, 0.000000, 2);",
                                        "addB(3.000000, 0.000000, 0.000000, 2);", "addB(3.000000, 0.000000, 0.000000,2);",
                                        "addB(4.000000, 0.000000, 0.000000,2);", "addB(1.000000, 0.000000, 0.000000,2);"}));
    // One pair per index: corners 0, 2, 1 of the triangle; a quadrilateral without pairs gives zeros.
    const std::vector<std::string> uv = LinesStarting(bone, "addUV(");
    ASSERT_EQ(uv.size(), 15u);
    // The triangle's corners 0, 2, 1 take the pairs (0.5, 0.25), (0, 1) and (1, 0) in that order;
    // the fourth line is the first corner of the pairless quadrilateral.
    EXPECT_EQ(std::vector<std::string>(uv.begin(), uv.begin() + 4),
              (std::vector<std::string>{"addUV(0.500000, 0.250000);", "addUV(0.000000, 1.000000);", "addUV(1.000000, 0.000000);",
                                        "addUV(0.000000, 0.000000);"}));
    // From index 3 on, all twelve remaining corners lack pairs and must be zero.
    for (size_t i = 3; i < uv.size(); ++i) EXPECT_EQ(uv[i], "addUV(0.000000, 0.000000);");
    // Scale 2 doubles the written positions.
    const std::string scaled = WriteText(s, dir, "Flat.java", [](CQuorvane& sc, const std::string& p) {
        return ExportJava(sc, p, 2, 0, 2.0f);
    });
    // The first vertex (1, 2, 3) times scale 2 gives (2, 4, 6); the static mode is used, since
    // addV appears there too.
    EXPECT_EQ(LinesStarting(scaled, "addV(")[0], "addV(2.000000, 4.000000, 6.000000);");
}

TEST(JavaWriters, StaticOutputHasNoAnimation) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("java");
    // Both engines' static writers must extend Model3D and write vertices, yet no bone lines and
    // nothing starting with addA.
    for (const Writer& w : {kJavaStatic, kMarevoStatic}) {
        const std::string text = WriteText(s, dir, "S.java", w);
        EXPECT_EQ(Count(text, "public class S extends Model3D"), 1u);
        EXPECT_EQ(Count(text, "addB("), 0u);
        EXPECT_GT(Count(text, "addV("), 0u);
        EXPECT_EQ(text.find("addA"), std::string::npos);
    }
}

TEST(JavaWriters, AnimationThenModelNesting) {
    CQuorvane s;
    // Figure holds three models and two animations, so each animation expects one addA3 followed
    // by an addA2 and a per-model method call for every model.
    Figure(s);  // three models, animations of 31 and 21 frames
    TempDir dir("java");
    const std::string text = WriteText(s, dir, "Fig.java", kJavaBone);
    std::vector<std::string> calls;
    for (const std::string& l : Lines(text))
        if (l.rfind("\t\taddA3();", 0) == 0 || l.rfind("\t\taddA2();", 0) == 0 || l.rfind("\t\taddAnimations", 0) == 0)
            calls.push_back(l.substr(2));
    std::vector<std::string> expected;
    for (int a = 0; a < 2; ++a) {
        expected.push_back("addA3();");
        for (int m = 0; m < 3; ++m) {
            expected.push_back("addA2();");
            expected.push_back("addAnimations" + std::to_string(a) + "_" + std::to_string(m) + "();");
        }
    }
    EXPECT_EQ(calls, expected);
    // The methods in the same order, each with its model's frames.
    std::vector<std::pair<std::string, size_t>> methods;
    for (const std::string& l : Lines(text)) {
        // substr(14) drops the tab and "private void " so the method name with its parentheses
        // remains.
        if (l.rfind("\tprivate void addAnimations", 0) == 0) methods.emplace_back(l.substr(14), 0);
        // Each two-tab addA line is counted against the most recent method header, which relies on
        // a header coming before any such line.
        if (l.rfind("\t\taddA(", 0) == 0) ++methods.back().second;
    }
    const std::vector<std::pair<std::string, size_t>> expectedMethods = {
        {"addAnimations0_0()", 31}, {"addAnimations0_1()", 31}, {"addAnimations0_2()", 31},
        {"addAnimations1_0()", 21}, {"addAnimations1_1()", 21}, {"addAnimations1_2()", 21}};
    EXPECT_EQ(methods, expectedMethods);
}

TEST(JavaWriters, MatrixDecimalsDifferByEngine) {
    CQuorvane s;
    OneModel(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}});
    // Scaling x by 0.5 on the first frame of the first track makes the first addA argument 0.5, to
    // show each engine's decimal count.
    s.models[0].tracks[0][0].scale = {0.5f, 1, 1};
    TempDir dir("java");
    // Kinesto3D writes six decimals: "addA(" plus "0.500000" plus the comma is 14 characters;
    // Marevo3D writes four, giving 12.
    EXPECT_EQ(LinesStarting(WriteText(s, dir, "M.java", kJavaBone), "addA(")[0].substr(0, 14), "addA(0.500000,");
    EXPECT_EQ(LinesStarting(WriteText(s, dir, "M.java", kMarevoBone), "addA(")[0].substr(0, 12), "addA(0.5000,");
}

TEST(JavaWriters, TitleThatIsNoJavaIdentifierIsRefused) {
    // Bytes that are no UTF-8 text (a CP932 name) make no identifier either.
    for (const char* name : {"my-model.java", "2Robot.java", "class.java", "null.java", "_.java", "a b.java", "\x83\x5C.java"}) {
        SCOPED_TRACE(name);
        for (const Writer& w : {kJavaBone, kMarevoStatic}) {
            CQuorvane s;
            ShortLidScene(s);
            TempDir dir("java");
            const fs::path out = dir.path() / name;
            // Clearing the error first ensures the message checked below comes from this call.
            SetExportError("");
            EXPECT_FALSE(w(s, out.string()));
            EXPECT_NE(LastExportError().find("not a valid Java class name"), std::string::npos) << LastExportError();
            // A refused title must leave no file behind, not even an empty one.
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(JavaWriters, UnwritableFolderFails) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("java");
    // The parent folder "missing" does not exist, so the write must fail rather than create it.
    EXPECT_FALSE(kJavaBone(s, (dir.path() / "missing" / "X.java").string()));
}

// ---------------------------------------------------------------------------------------------
// javac against the stub engine classes

TEST(JavaWriters, GeneratedSourceCompilesAgainstBothEngines) {
    const std::string javac = FindTool("javac");
    // Without javac the whole compile test is skipped instead of failing.
    if (javac.empty()) GTEST_SKIP() << "javac is not installed (scripts/install-deps.sh installs it)";
    const struct {
        const char* title;
        const char* engine;
        Writer write;
    } cases[] = {{"KinestoBone", "kinesto3d", kJavaBone},
                 {"KinestoStill", "kinesto3d", kJavaStatic},
                 {"MarevoBone", "marevo3d", kMarevoBone},
                 {"MarevoStill", "marevo3d", kMarevoStatic},
                 // A Japanese title is a Java class name, written as \u escapes in an ASCII file.
                 {"\u30ED\u30DC\u52D5\u4F5C", "kinesto3d", kJavaBone}};
    // One Figure scene is built once and written by all five cases.
    CQuorvane figure;
    Figure(figure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir("javac");
        const fs::path out = dir.path() / (std::string(c.title) + ".java");
        ASSERT_TRUE(c.write(figure, out.string())) << LastExportError();
        // Each engine has its own stub Model3D and BoneModel3D, compiled together with the
        // generated file.
        const fs::path stubs = ToolsDir() / "java" / "com/quillon" / c.engine;
        const CommandResult r = export_kit::Run(
            // The file names are UTF-8, as the system gives them.
            "LC_ALL=C.UTF-8 " + ShellQuote(javac) + " -nowarn -encoding ISO-8859-1 -d " + ShellQuote((dir.path() / "classes").string()) + " " +
            ShellQuote(out.string()) + " " + ShellQuote((stubs / "Model3D.java").string()) + " " +
            ShellQuote((stubs / "BoneModel3D.java").string()));
        EXPECT_EQ(r.status, 0) << r.output;
        // javac places the class under folders matching its package, so the class file's path
        // confirms the package com.quillon.models and the class name taken from the title.
        EXPECT_TRUE(fs::exists(dir.path() / "classes/com/quillon/models" / (std::string(c.title) + ".class")));
    }
}

}  // namespace
