// The shared writer pieces: the options table, the CR LF text output and its number
// formatting (checked against the C library itself), the path parts, vertex normals, the frame
// rotation matrix, the world-matrix walk and the quad split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "export/Common.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Formats through the C library's own snprintf with the same precision argument, so every
// FormatFixed result is compared against what printf would print.
std::string Printf(double v, int decimals) {
    // 512 bytes leave room for the longest case here: about 1.8e308 has 309 integer digits, plus a
    // sign, a point, nine decimals and the terminator.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A fresh folder per test, removed at the end.
class TempDir {
public:
    TempDir() {
        // The process id keeps parallel test binaries apart, and the counter keeps several folders
        // within one process apart.
        path_ = fs::temp_directory_path() / ("darudu-common-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter_++));
        // Clears anything left at this path by an earlier run that happened to get the same
        // process id.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // directory_iterator gives no particular order, so the names are sorted before tests
        // compare them with fixed lists.
        for (auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Options

TEST(ExportOptionsTable, DefaultsPerTypeIndex) {
    // Each brace list fills the ExportOptions members in their declaration order, and the checks
    // below compare the fields in that same order; type 5, for example, is the only row with speed
    // 150.
    struct Row {
        int type;
        ExportOptions o;
    } rows[] = {
        {2, {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f}},   {3, {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 1.0f}},
        {4, {0, 0, 0, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f}},      {5, {0, -1, 150, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f}},
        {6, {0, -1, 0, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f}},     {7, {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f}},
        {8, {1, -3, 0, 0, -1, 1, -1, 1.0f, 0.0f, 0.0f}},   {9, {1, -3, 0, 0, -1, 1, -1, 1.0f, 1.0f, 1.0f}},
        {10, {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f}},   {11, {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f}},
        {12, {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f}},   {13, {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f}},
    };
    // SCOPED_TRACE adds the type index to any failure message, so a wrong row can be told apart
    // from the others.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const ExportOptions d = DefaultExportOptions(r.type);
        EXPECT_EQ(d.keyType, r.o.keyType);
        EXPECT_EQ(d.keyTypeMode, r.o.keyTypeMode);
        EXPECT_EQ(d.speed, r.o.speed);
        EXPECT_EQ(d.textureQuality, r.o.textureQuality);
        EXPECT_EQ(d.textureQualityMode, r.o.textureQualityMode);
        EXPECT_EQ(d.useUV, r.o.useUV);
        EXPECT_EQ(d.uvMode, r.o.uvMode);
        EXPECT_EQ(d.scaleFactor, r.o.scaleFactor);
        EXPECT_EQ(d.flashTarget, r.o.flashTarget);
        EXPECT_EQ(d.flashEnabled, r.o.flashEnabled);
    }
}

// Indices outside the export types get a null record and all-zero defaults, including a scale
// factor of 0.
TEST(ExportOptionsTable, OutsideTheExportTypesThereIsNoRecord) {
    for (int t : {-1, 0, 1, 16, 100}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(RunExportOptions(t), nullptr);
        const ExportOptions d = DefaultExportOptions(t);
        EXPECT_EQ(d.keyType, 0);
        EXPECT_EQ(d.keyTypeMode, 0);
        EXPECT_EQ(d.speed, 0);
        EXPECT_EQ(d.scaleFactor, 0.0f);
    }
}

// RunExportOptions hands out one lasting record per type, so a change made through the pointer
// stays visible to later calls for the same type only.
TEST(ExportOptionsTable, EachFormatKeepsItsOwnRecordForTheRun) {
    ExportOptions* x = RunExportOptions(5);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(RunExportOptions(5), x) << "the same record every time";
    // The record outlives this test, so the copy is written back at the end and later tests in the
    // same process see the defaults again.
    const ExportOptions saved = *x;
    x->speed = 42;
    EXPECT_EQ(RunExportOptions(5)->speed, 42);
    // Each index in the range is dereferenced, so every export type must have a record; none of
    // them may show the 42 written into type 5.
    for (int t = kFirstExportType; t <= kLastExportType; ++t)
        if (t != 5) EXPECT_NE(RunExportOptions(t)->speed, 42) << t;
    // DefaultExportOptions builds from the fixed table rather than from the run record, so the
    // change above leaves it at 150.
    EXPECT_EQ(DefaultExportOptions(5).speed, 150) << "the defaults never change";
    *x = saved;
}

// ---------------------------------------------------------------------------------------------
// Text output

TEST(TextWriterNumbers, FixedMatchesPrintfInTheCLocale) {
    // Signed zeros, values exactly halfway at zero decimals (0.5, 1.5, 2.5), values near the sixth
    // decimal and huge magnitudes test the rounding and the long integer part.
    std::vector<double> values = {0.0,       -0.0,       1.0,        -1.0,      0.5,          1.5,      2.5,
                                  0.0000005, -0.0000005, 0.00000049, 123456789, 1e20,         -1e-20,   0.1,
                                  0.125,     1.0 / 3.0,  2.0 / 3.0,  1e300,     -1.7976931e308, 4.35e-7};
    // Every float is widened exactly, so random floats cover the values the writers see.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> small(-2.0f, 2.0f);
    std::uniform_real_distribution<float> big(-1e6f, 1e6f);
    // Random bit patterns reach magnitudes the uniform ranges never produce; memcpy reinterprets
    // the int as a float.
    std::uniform_int_distribution<int> bits(0, 0x7F7FFFFF);
    for (int i = 0; i < 3000; ++i) {
        values.push_back(small(rng));
        values.push_back(big(rng));
        int b = bits(rng);
        float f;
        std::memcpy(&f, &b, sizeof f);
        values.push_back(f);
        // The negated copy covers the sign half, since the bit range drawn only yields
        // non-negative floats.
        values.push_back(-static_cast<double>(f));
    }
    for (double v : values)
        for (int d : {0, 1, 3, 6, 9}) {
            // ASSERT stops at the first mismatch, so one broken precision does not print tens of
            // thousands of failures.
            ASSERT_EQ(FormatFixed(v, d), Printf(v, d)) << v << " with " << d << " decimals";
        }
}

TEST(TextWriterNumbers, NonFiniteValuesAsPrintfWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // FormatFixed without a precision must behave like six decimals, and infinities and NaNs,
    // signed or not, must come out with exactly the text the C library prints.
    for (double v : {inf, -inf, nan, -nan}) EXPECT_EQ(FormatFixed(v), Printf(v, 6));
}

// Traced: "a\nb", "\n\n" and "c" become "a\r\nb\r\n\r\nc", Int(-42) adds "-42", Fixed(-0.0) keeps
// its sign as "-0.000000", and Fixed(1.0 / 3.0, 3) gives "0.333".
TEST(TextWriterFile, LineEndsBecomeCrLfAndTheFileAppearsOnlyOnClose) {
    TempDir dir;
    const fs::path target = dir.path() / "out.txt";
    TextWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    w << "a\nb" << std::string("\n\n") << "c";
    w.Int(-42).Text(" ");
    w.Fixed(-0.0).Text(" ").Fixed(1.0 / 3.0, 3).Text("\n");
    w.Text("\xE3\x81\x82\n");  // multi-byte text passes through
    // Output goes to a temporary file beside the target; only a successful Close puts it at the
    // target name.
    EXPECT_FALSE(fs::exists(target)) << "nothing at the target before Close";
    ASSERT_EQ(dir.Names().size(), 1u) << "one temporary file beside it";
    // rfind with position 0 can only match at the start, so this checks that the temporary name
    // begins with kTempPrefix.
    EXPECT_EQ(dir.Names()[0].rfind(kTempPrefix, 0), 0u);
    const std::string expect = "a\r\nb\r\n\r\nc-42 -0.000000 0.333\r\n\xE3\x81\x82\r\n";
    // BytesWritten counts the bytes after each LF has become CR LF, and is already final before
    // Close.
    EXPECT_EQ(w.BytesWritten(), expect.size());
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadAll(target), expect);
    // After Close the temporary file is gone and only the target remains.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
}

TEST(TextWriterFile, LargeOutputGoesThroughTheBufferIntact) {
    TempDir dir;
    const fs::path target = dir.path() / "big.txt";
    TextWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    std::string expect;
    // 300000 lines give 1688890 digits plus 600000 line-end bytes, 2288890 bytes in all, many
    // times the size of a small write buffer.
    for (int i = 0; i < 300000; ++i) {
        w.Int(i).Text("\n");
        expect += std::to_string(i) + "\r\n";
    }
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadAll(target), expect);
}

TEST(TextWriterFile, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const fs::path target = dir.path() / "out.x";
    { std::ofstream(target) << "an older and much longer file than the new one\n"; }
    TextWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    w << "new\n";
    ASSERT_TRUE(w.Close());
    // The old file is longer than the new one, so any leftover tail would show up here.
    EXPECT_EQ(ReadAll(target), "new\r\n");
}

TEST(TextWriterFile, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const fs::path target = dir.path() / "keep.dae";
    { std::ofstream(target) << "good"; }
    {
        TextWriter w;
        ASSERT_TRUE(w.Open(target.string()));
        // The writer goes out of scope without Close, which must discard the temporary file and
        // leave the old target untouched.
        w << "half a file";
    }
    EXPECT_EQ(ReadAll(target), "good");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.dae"});
}

TEST(TextWriterFile, AFolderThatDoesNotExistFailsWithAReason) {
    TempDir dir;
    const fs::path target = dir.path() / "missing" / "out.x";
    TextWriter w;
    std::string why;
    // The optional second argument receives the reason for the failure.
    EXPECT_FALSE(w.Open(target.string(), &why));
    EXPECT_FALSE(why.empty());
    // The failure is also recorded in the global last-error text, which names the full target
    // path.
    EXPECT_NE(LastExportError().find(target.string()), std::string::npos) << LastExportError();
    // Close after a failed Open returns false.
    EXPECT_FALSE(w.Close());
}

// ---------------------------------------------------------------------------------------------
// Paths

// Paths as the system gives them (UTF-8) and file names stored in the scene (CP932): each is
// split by its own encoding.
TEST(PathParts, FileNameAndTitle) {
    struct Case {
        const char* path;
        const char* name;
        const char* title;
    } common[] = {
        {"", "", ""},
        {"model.x", "model.x", "model"},
        {"/tmp/out/model.x", "model.x", "model"},
        {"C:\\data\\tex.bmp", "tex.bmp", "tex"},
        {"a/b\\c.d.e", "c.d.e", "c.d"},
        {"folder.v2/file", "file", "file"},
        {"folder/", "", ""},
        {"folder\\", "", ""},
        {"/tmp/.hidden", ".hidden", ""},
        {"noext.", "noext.", "noext"},
    },
      utf8[] = {
          // ボ and フ end in bytes a CP932 scan takes for lead bytes.
          {"out/\u30ED\u30DC.dae", "\u30ED\u30DC.dae", "\u30ED\u30DC"},
          {"out/\u30D5/Robot.java", "Robot.java", "Robot"},
          {"out/\u30ED\u30DC.bac", "\u30ED\u30DC.bac", "\u30ED\u30DC"},
      },
      cp932[] = {
          // 0x95 0x5C is one double-byte character whose second byte is a backslash.
          {"dir\\\x95\x5C.bmp", "\x95\x5C.bmp", "\x95\x5C"},
          {"\x95\x5C\x95\x5C", "\x95\x5C\x95\x5C", "\x95\x5C\x95\x5C"},
      };
    // The shared cases must give the same answer from both the system-path and the stored-name
    // functions: both separators split, only the last dot of the final part counts, a leading dot
    // leaves an empty title, and a trailing dot stays in the name but not in the title.
    for (const Case& c : common) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathFileName(c.path), c.name);
        EXPECT_EQ(PathTitle(c.path), c.title);
        EXPECT_EQ(StoredFileName(c.path), c.name);
        EXPECT_EQ(StoredTitle(c.path), c.title);
    }
    for (const Case& c : utf8) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathFileName(c.path), c.name);
        EXPECT_EQ(PathTitle(c.path), c.title);
    }
    // The second CP932 case has no separator and no dot, so the name and the title are the whole
    // string.
    for (const Case& c : cp932) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StoredFileName(c.path), c.name);
        EXPECT_EQ(StoredTitle(c.path), c.title);
    }
}

// Stand-ins: a name that needs none keeps its place, a fixed one never takes a kept name and
// stays unique, and each renamed name is listed once.
TEST(StandIns, FixedNamesAreUniqueAndListed) {
    // The fixer maps '!' to '_', so "a!" and "x!.png" need fixing while "a_", "b" and "y.png" pass
    // as they are.
    const auto fix = [](std::string_view s) {
        std::string out(s);
        std::replace(out.begin(), out.end(), '!', '_');
        return out;
    };
    std::vector<std::string> renamed;
    // Traced: "a!" fixes to "a_", which is kept by the second entry, so it takes "a__2"; the
    // repeated "a!" takes "a__3"; "a_" and "b" keep their places, giving two renames.
    const std::vector<std::string> got = StandInNames({"a!", "a_", "a!", "b"}, fix, "model", renamed);
    EXPECT_EQ(got, (std::vector<std::string>{"a__2", "a_", "a__3", "b"}));
    EXPECT_EQ(renamed.size(), 2u);
    renamed.clear();
    // With the last argument false, equal inputs share one fixed name: both "x!.png" become
    // "x_.png", and the rename is listed once.
    const std::vector<std::string> files = StandInNames({"x!.png", "x!.png", "y.png"}, fix, "texture", renamed, false);
    EXPECT_EQ(files, (std::vector<std::string>{"x_.png", "x_.png", "y.png"}));
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0], "texture \"x!.png\" as \"x_.png\"");
    // The warning text is global and persists across calls, so it is cleared before checking that
    // an empty list adds nothing.
    SetExportWarning("");
    ReportStandIns(".x", {});
    EXPECT_EQ(LastExportWarning(), "");
    ReportStandIns(".x", renamed);
    EXPECT_NE(LastExportWarning().find("x_.png"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

// Two triangles sharing an edge, folded at a right angle, and a vertex no face uses.
CModel FoldedModel() {
    // Face a lies in the z = 0 plane and face b in the y = 0 plane; vertices 0 and 1 belong to
    // both, 2 and 3 to one each, and 4 to none.
    CModel m;
    m.name = "fold";
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
    CFace a, b;
    a.indices = {0, 1, 2};
    b.indices = {0, 3, 1};
    m.faces = {a, b};
    // The test reads the face normals after this call, so they must be set here before
    // UpdateVertexNormals uses them.
    m.ComputeSmoothing();
    return m;
}

}  // namespace

TEST(VertexNormals, SumOfFaceNormalsNormalisedOrUpForUnusedVertices) {
    CModel m = FoldedModel();
    const CVector na = m.faces[0].normal, nb = m.faces[1].normal;
    UpdateVertexNormals(m);
    ASSERT_EQ(m.vertexInfo.size(), 5u);
    // The expected normal of a shared vertex is the plain sum of its face normals scaled to unit
    // length.
    const float len = std::sqrt((na.x + nb.x) * (na.x + nb.x) + (na.y + nb.y) * (na.y + nb.y) +
                                (na.z + nb.z) * (na.z + nb.z));
    EXPECT_NEAR(m.vertexInfo[0].normal.x, (na.x + nb.x) / len, 1e-6f);
    EXPECT_NEAR(m.vertexInfo[0].normal.y, (na.y + nb.y) / len, 1e-6f);
    EXPECT_NEAR(m.vertexInfo[0].normal.z, (na.z + nb.z) / len, 1e-6f);
    EXPECT_EQ(m.vertexInfo[2].normal, na) << "a vertex of one face takes that face's normal";
    EXPECT_EQ(m.vertexInfo[3].normal, nb);
    // A vertex with no face has nothing to sum and gets the up vector (0, 1, 0).
    EXPECT_EQ(m.vertexInfo[4].normal, CVector(0, 1, 0)) << "no face: up";
}

// The same triangle wound both ways has opposite face normals whose sum is zero and cannot be
// normalised, so every vertex falls back to up.
TEST(VertexNormals, OpposedFacesCancelToUp) {
    CModel m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    CFace a, b;
    a.indices = {0, 1, 2};
    b.indices = {0, 2, 1};
    m.faces = {a, b};
    m.ComputeSmoothing();
    // A copy of the corners from before the update, to show UpdateVertexNormals writes only
    // vertexInfo.
    const auto corners = m.faces[0].corners;
    UpdateVertexNormals(m);
    for (const CVertex& v : m.vertexInfo) EXPECT_EQ(v.normal, CVector(0, 1, 0));
    ASSERT_EQ(m.faces[0].corners.size(), corners.size());
    for (size_t k = 0; k < corners.size(); ++k) EXPECT_EQ(m.faces[0].corners[k].normal, corners[k].normal) << "corners untouched";
}

TEST(FrameRotation, ZThenXThenYInDegrees) {
    const Matrix4 m = RotationMatrix(CVector(30, 40, 50));
    const Matrix4 expect = MatrixMultiply(MatrixMultiply(MatrixRotationZ(50 * kDegToRad), MatrixRotationX(30 * kDegToRad)),
                                          MatrixRotationY(40 * kDegToRad));
    // Exact equality: RotationMatrix must perform the same float multiplications in the same order
    // as this product, not merely give an equal rotation.
    EXPECT_EQ(m, expect);
    // Yaw 90: +x goes to -z.
    float out[3];
    // With row vectors, the Y rotation of 90 degrees sends (1, 0, 0) to (0, 0, -1).
    TransformCoord(RotationMatrix(CVector(0, 90, 0)), 1, 0, 0, out);
    EXPECT_NEAR(out[0], 0, 1e-6f);
    EXPECT_NEAR(out[2], -1, 1e-6f);
}

namespace {

// root (pivot 1,0,0) > child (pivot 0,2,0); a third model outside the list.
CQuorvane WalkScene() {
    CQuorvane s;
    s.models.resize(3);
    s.models[0].name = "root";
    s.models[0].pivot = CVector(1, 0, 0);
    s.models[1].name = "child";
    s.models[1].pivot = CVector(0, 2, 0);
    s.models[1].parentIndex = 0;
    s.models[2].name = "outside";
    // Begin and End bracket the walk; model 0 is entered, model 1 is entered and left inside it,
    // and model 2 never appears.
    s.traversalList = {{kOpBegin, 0}, {kOpEnter, 0}, {kOpEnter, 1}, {kOpLeave, 1}, {kOpLeave, 0}, {kOpEnd, 0}};
    return s;
}

void ExpectMapsTo(const Matrix4& m, CVector in, CVector want) {
    float out[3];
    TransformCoord(m, in.x, in.y, in.z, out);
    EXPECT_NEAR(out[0], want.x, 1e-5f);
    EXPECT_NEAR(out[1], want.y, 1e-5f);
    EXPECT_NEAR(out[2], want.z, 1e-5f);
}

}  // namespace

TEST(WorldWalk, EachModelTurnsAboutItsPivotAndCarriesItsChildren) {
    CQuorvane s = WalkScene();
    // The root turns 90 degrees about Z; the child moves by (0, 0, 3).
    WalkInput in;
    in.pivotOffset = [&](int m) { return s.models[m].pivot; };
    // Root: a quarter turn about Z; child: a pure translation by (0, 0, 3).
    in.local = [&](int m) {
        return m == 0 ? RotationMatrix(CVector(0, 0, 90)) : MatrixTranslation(0, 0, 3);
    };
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrixWalk(s, in, world, visited);
    // visited marks only the models the list enters.
    EXPECT_EQ(visited, (std::vector<char>{1, 1, 0}));
    // W applies to pivot-relative positions: the root's pivot itself stays where it is.
    ExpectMapsTo(world[0], {0, 0, 0}, {1, 0, 0});
    // Traced: pivot-relative (1, 0, 0) plus the pivot is (2, 0, 0); minus the pivot gives (1, 0,
    // 0), the quarter turn gives (0, 1, 0), adding the pivot back gives (1, 1, 0).
    ExpectMapsTo(world[0], {1, 0, 0}, {1, 1, 0});
    // The child's pivot (0, 2, 0), moved by (0, 0, 3), then turned about (1, 0, 0) by the root.
    ExpectMapsTo(world[1], {0, 0, 0}, {-1, -1, 3});
    EXPECT_EQ(world[2], MatrixIdentity()) << "a model outside the walk keeps the identity";
    // Balanced Enter and Leave entries return the shared transform stack to one identity entry.
    EXPECT_EQ(s.transformStack.Depth(), 1u);
    EXPECT_EQ(s.transformStack.Top(), MatrixIdentity());
}

TEST(WorldWalk, TheOperationsAreThoseOfTheStackInOrder) {
    // Byte-exact output depends on the very float operations, so the walk's result must be the
    // product built up step by step, not an algebraically equal shortcut.
    CQuorvane s = WalkScene();
    const Matrix4 l0 = MatrixMultiply(MatrixScaling(1.5f, 1, 1), RotationMatrix(CVector(10, 20, 30)));
    const Matrix4 l1 = RotationMatrix(CVector(-5, 7, 11));
    WalkInput in;
    in.pivotOffset = [&](int m) { return s.models[m].pivot; };
    in.local = [&](int m) { return m == 0 ? l0 : l1; };
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrixWalk(s, in, world, visited);
    // Translation by the pivot, or by its negative when sign is -1.
    auto T = [](CVector q, float sign) { return MatrixTranslation(sign * q.x, sign * q.y, sign * q.z); };
    // Entering a model pushes T(-pivot) · local · T(pivot) · parent top; with row vectors the
    // leftmost factor applies first.
    auto enter = [&](const Matrix4& top, CVector q, const Matrix4& l) {
        return MatrixMultiply(T(q, -1), MatrixMultiply(l, MatrixMultiply(T(q, 1), top)));
    };
    const Matrix4 top0 = enter(MatrixIdentity(), s.models[0].pivot, l0);
    const Matrix4 top1 = enter(top0, s.models[1].pivot, l1);
    // A world matrix is T(pivot) · top, so it takes pivot-relative positions.
    EXPECT_EQ(world[1], MatrixMultiply(T(s.models[1].pivot, 1), top1));
    EXPECT_EQ(world[0], MatrixMultiply(T(s.models[0].pivot, 1), top0));
}

TEST(WorldWalk, WithoutPivotOffsetsOnlyTheLocalMatricesAreMultiplied) {
    CQuorvane s = WalkScene();
    const Matrix4 l0 = MatrixMultiply(MatrixScaling(1.5f, 1, 1), RotationMatrix(CVector(10, 20, 30)));
    const Matrix4 l1 = MatrixMultiply(RotationMatrix(CVector(-5, 7, 11)), MatrixTranslation(0.1f, 0.2f, 0.3f));
    WalkInput in;
    // pivotOffset is left unset here, so the walk uses neither pivot term.
    in.local = [&](int m) { return m == 0 ? l0 : l1; };
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrixWalk(s, in, world, visited);
    EXPECT_EQ(visited, (std::vector<char>{1, 1, 0}));
    const Matrix4 top0 = MatrixMultiply(l0, MatrixIdentity());
    EXPECT_EQ(world[0], top0);
    // Without pivots, each top is local · parent top and the world matrix is that top itself.
    EXPECT_EQ(world[1], MatrixMultiply(l1, top0));
    EXPECT_EQ(world[2], MatrixIdentity());
}

// One walk per frame: each model's slots follow its own track, and a model lacking a frame
// rests (a default record) at it while its children go on.
TEST(WorldWalk, AnimationWorldMatricesFollowEachTrack) {
    CQuorvane s = WalkScene();
    s.animationNames = {"a"};
    s.animationCount = 1;
    // Tracks of one, three and two frames; only frame 0 of the root and frame 2 of the child have
    // non-default positions.
    s.models[0].tracks = {Track(1)};
    s.models[1].tracks = {Track(3)};
    s.models[2].tracks = {Track(2)};
    s.models[0].tracks[0][0].position = {5, 0, 0};
    s.models[1].tracks[0][2].position = {0, 1, 0};
    std::vector<std::pair<int, CVector>> seen;
    std::vector<std::vector<Matrix4>> worlds;
    // The empty third argument adds no pivot terms; the expected products below contain none.
    AnimationWorldMatrices(
        s, 0, {},
        [&](CAnimation& r, int m) {
            seen.emplace_back(m, r.position);
            return MatrixTranslation(r.position.x, r.position.y, r.position.z);
        },
        worlds);
    ASSERT_EQ(worlds.size(), 3u);
    // Each model gets one world matrix per frame of its own track, whatever the other tracks'
    // lengths.
    EXPECT_EQ(worlds[0].size(), 1u);
    EXPECT_EQ(worlds[1].size(), 3u);
    EXPECT_EQ(worlds[2].size(), 2u) << "a model outside the walk still gets its slots";
    EXPECT_EQ(worlds[1][0],
              MatrixMultiply(MatrixTranslation(0, 0, 0), MatrixMultiply(MatrixTranslation(5, 0, 0), MatrixIdentity())));
    // At frame 2 the root's track has ended, so its record is a default at the origin: the child's
    // world matrix holds only its own (0, 1, 0), translation being in row 3.
    EXPECT_EQ(worlds[1][2].m[3][0], 0.0f) << "the root rests at the frames its track lacks";
    EXPECT_EQ(worlds[1][2].m[3][1], 1.0f);
    EXPECT_EQ(worlds[2][1], MatrixIdentity());
    // Only the models the walk enters have their local matrix built: two per frame.
    EXPECT_EQ(seen.size(), 6u);
    // Three frames with two entered models each give six local-matrix calls, none for model 2.
    for (const auto& [m, p] : seen) EXPECT_NE(m, 2);
}

TEST(WorldWalk, StaleEntriesAndResetsKeepTheStackInStep) {
    CQuorvane s = WalkScene();
    // Model 7 does not exist, so its Enter and Leave must change nothing; the second Begin resets
    // the stack before model 1 is entered.
    s.traversalList = {{kOpBegin, 0}, {kOpEnter, 7}, {kOpEnter, 0}, {kOpLeave, 0}, {kOpLeave, 7},
                       {kOpBegin, 0}, {kOpEnter, 1}, {kOpLeave, 1}, {kOpEnd, 0}};
    WalkInput in;
    in.pivotOffset = [](int) { return CVector(); };
    in.local = [](int m) { return MatrixTranslation(static_cast<float>(m + 1), 0, 0); };
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrixWalk(s, in, world, visited);
    // Model 7 is out of range and leaves no mark in visited.
    EXPECT_EQ(visited, (std::vector<char>{1, 1, 0}));
    // Model 0 keeps only its own translation by 1, as model 7 added nothing beneath it.
    EXPECT_EQ(world[0], MatrixTranslation(1, 0, 0));
    // Model 1 gets its own translation by 2, not 1 + 2 = 3, because the reset removed model 0 from
    // the stack.
    EXPECT_EQ(world[1], MatrixTranslation(2, 0, 0)) << "the reset cut the child loose";
}

TEST(Triangulation, QuadsSplitWithTheirTextureCoordinates) {
    CModel m;
    m.vertices.resize(6);
    CFace tri, quad, quadShort, penta;
    tri.indices = {0, 1, 2};
    tri.uvs = {{0.1f, 0.2f}};
    tri.material = 4;
    quad.indices = {0, 1, 2, 3};
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad.material = 2;
    quad.normal = CVector(0, 1, 0);
    quadShort.indices = {2, 3, 4, 5};
    quadShort.uvs = {{0.5f, 0.5f}, {0.25f, 0.25f}};
    penta.indices = {0, 1, 2, 3, 4};
    // The pentagon comes before the short quad, so the output order also shows that dropped faces
    // leave no gap.
    m.faces = {tri, quad, penta, quadShort};
    const std::vector<CFace> out = TriangulatedFaces(m);
    ASSERT_EQ(out.size(), 5u) << "triangle, two halves, no pentagon, two halves";
    EXPECT_EQ(std::vector<int>(out[0].indices.begin(), out[0].indices.end()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(out[0].material, 4);
    EXPECT_EQ(out[0].uvs.size(), 1u);
    EXPECT_EQ(std::vector<int>(out[1].indices.begin(), out[1].indices.end()), (std::vector<int>{0, 1, 2}));
    // A quad a, b, c, d splits into a, b, c and a, c, d, each corner keeping its texture pair,
    // material and face normal.
    EXPECT_EQ(std::vector<int>(out[2].indices.begin(), out[2].indices.end()), (std::vector<int>{0, 2, 3}));
    ASSERT_EQ(out[1].uvs.size(), 3u);
    ASSERT_EQ(out[2].uvs.size(), 3u);
    EXPECT_EQ(out[1].uvs[2], (CUV{1, 1}));
    EXPECT_EQ(out[2].uvs[0], (CUV{0, 0}));
    EXPECT_EQ(out[2].uvs[1], (CUV{1, 1}));
    EXPECT_EQ(out[2].uvs[2], (CUV{0, 1}));
    for (int k : {1, 2}) {
        EXPECT_EQ(out[k].material, 2);
        EXPECT_EQ(out[k].normal, CVector(0, 1, 0));
    }
    // The short quad has pairs only for corners a and b; the first half (2, 3, 4) keeps both.
    EXPECT_EQ(out[3].uvs.size(), 2u) << "the first half keeps the pairs there are";
    ASSERT_EQ(out[4].uvs.size(), 1u) << "corner a's pair; c and d have none";
    EXPECT_EQ(out[4].uvs[0], (CUV{0.5f, 0.5f}));
    // The second half (2, 4, 5) takes corner a's pair only, as c and d have none.
    EXPECT_EQ(std::vector<int>(out[4].indices.begin(), out[4].indices.end()), (std::vector<int>{2, 4, 5}));
}
