// Models of other modellers' formats, read through Assimp: files our own writers made from the
// sample models come back as the parts they were (names, hierarchy, geometry, joints), files
// `assimp export` wrote and the test models Debian ships read as expected, units and axes are
// applied, and a file that cannot be used changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "document/Open.h"
#include "export/Dispatch.h"
#include "import/AssimpImport.h"
#include "import/ReadWatch.h"
#include "scene/ProjectFile.h"
#include "scene/Text.h"
#include "tests/export/ExportTestKit.h"

namespace {

namespace fs = std::filesystem;
using export_kit::LoadSample;
using export_test_files::SampleFiles;
using export_test_files::ShellQuote;
using export_test_files::TempDir;
using export_test_files::WriteFile;

const fs::path kAssimpModels = "/usr/share/assimp/models";

// What a part looks like from outside: its place in the tree, its triangles (a quad counts
// two), the distinct positions its faces use, its extent, its joint and the signed volume its
// faces enclose (which turns negative when the faces are wound the other way round).
struct Part {
    std::string name, parent;
    size_t triangles = 0, positions = 0;
    CVector lo, hi, pivot;
    double volume = 0;
};

double Det(const CVector& a, const CVector& b, const CVector& c) {
    return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
}

Part Describe(const CQuorvane& s, const CModel& m) {
    Part p;
    p.name = m.name;
    p.parent = s.IsValidModel(m.parentIndex) ? s.models[static_cast<size_t>(m.parentIndex)].name : "";
    p.pivot = m.pivot;
    std::set<std::tuple<float, float, float>> used;
    p.lo = CVector(1e30f, 1e30f, 1e30f);
    p.hi = CVector(-1e30f, -1e30f, -1e30f);
    for (const CFace& f : m.faces) {
        const size_t n = f.indices.size();
        p.triangles += n == 4 ? 2 : 1;
        for (int i : f.indices) {
            const CVector& v = m.vertices[static_cast<size_t>(i)];
            used.insert({v.x == 0 ? 0.0f : v.x, v.y == 0 ? 0.0f : v.y, v.z == 0 ? 0.0f : v.z});
            p.lo = CVector(std::min(p.lo.x, v.x), std::min(p.lo.y, v.y), std::min(p.lo.z, v.z));
            p.hi = CVector(std::max(p.hi.x, v.x), std::max(p.hi.y, v.y), std::max(p.hi.z, v.z));
        }
        const auto at = [&](size_t k) { return m.vertices[static_cast<size_t>(f.indices[k])]; };
        for (size_t k = 1; k + 1 < n; ++k) p.volume += Det(at(0), at(k), at(k + 1)) / 6.0;
    }
    p.positions = used.size();
    return p;
}

// In tree order (depth first), which a file keeps whatever order its reader lists parts in.
std::vector<Part> Parts(CQuorvane& s) {
    std::vector<Part> out;
    for (int i : s.TreeOrder()) out.push_back(Describe(s, s.models[static_cast<size_t>(i)]));
    return out;
}

float Extent(const std::vector<Part>& parts) {
    float e = 1;
    for (const Part& p : parts)
        for (float v : {p.lo.x, p.lo.y, p.lo.z, p.hi.x, p.hi.y, p.hi.z}) e = std::max(e, std::fabs(v));
    return e;
}

void ExpectNear(const CVector& a, const CVector& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The same parts in the same tree with the same geometry, within float tolerance.
void ExpectSameParts(CQuorvane& want, CQuorvane& got, bool sameNames) {
    const std::vector<Part> a = Parts(want), b = Parts(got);
    ASSERT_EQ(a.size(), b.size());
    const float tol = 2e-5f * Extent(a) + 1e-4f;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("model " + std::to_string(i) + " " + ToUtf8(a[i].name));
        if (sameNames) {
            EXPECT_EQ(b[i].name, a[i].name);
            EXPECT_EQ(b[i].parent, a[i].parent);
        } else {
            EXPECT_EQ(b[i].parent.empty(), a[i].parent.empty());
        }
        EXPECT_EQ(b[i].triangles, a[i].triangles);
        EXPECT_EQ(b[i].positions, a[i].positions);
        ExpectNear(b[i].lo, a[i].lo, tol, "lowest corner");
        ExpectNear(b[i].hi, a[i].hi, tol, "highest corner");
        ExpectNear(b[i].pivot, a[i].pivot, tol, "pivot");
        // Faces wound the other way round give the volume's opposite. A quad that is not flat
        // encloses more or less when a reader starts it at another corner (.x does), by up to
        // a tenth in the samples' bent quads.
        EXPECT_NEAR(b[i].volume, a[i].volume, 0.15 * std::fabs(a[i].volume) + 1e-3 * tol * tol * tol + 1e-6);
    }
}

// Every part turned about its own joint the same way in both scenes: the world matrices,
// and where they carry each part's corners, must agree.
void ExpectSamePose(CQuorvane& want, CQuorvane& got) {
    ASSERT_EQ(want.models.size(), got.models.size());
    const float tol = 1e-4f * Extent(Parts(want)) + 1e-4f;
    const std::vector<int> oa = want.TreeOrder(), ob = got.TreeOrder();
    ASSERT_EQ(oa.size(), ob.size());
    for (size_t k = 0; k < oa.size(); ++k) {
        for (CModel* m : {&want.models[static_cast<size_t>(oa[k])], &got.models[static_cast<size_t>(ob[k])]}) {
            CAnimation* r = RecordAt(*m, 0, 0);
            ASSERT_NE(r, nullptr);
            r->rotation = CVector(10.0f + float(k % 7) * 5, 20, float(k % 3) * 15);
            r->position = CVector(1, 2, 3);
        }
    }
    want.BuildTraversal();
    got.BuildTraversal();
    std::vector<Matrix4> wa, wb;
    std::vector<char> va, vb;
    WorldMatrices(want, 0, 0, wa, va);
    WorldMatrices(got, 0, 0, wb, vb);
    for (size_t k = 0; k < oa.size(); ++k) {
        SCOPED_TRACE("posed model " + std::to_string(k));
        const size_t a = static_cast<size_t>(oa[k]), b = static_cast<size_t>(ob[k]);
        ASSERT_TRUE(va[a] && vb[b]);
        const Part pa = Describe(want, want.models[a]), pb = Describe(got, got.models[b]);
        for (const auto& [x, y] : {std::pair{pa.lo, pb.lo}, std::pair{pa.hi, pb.hi}, std::pair{pa.pivot, pb.pivot}}) {
            float ta[3], tb[3];
            TransformCoord(wa[a], x.x, x.y, x.z, ta);
            TransformCoord(wb[b], y.x, y.y, y.z, tb);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(tb[i], ta[i], tol);
        }
    }
}

// An import moves the process into the model's folder, which the test then removes: every
// test goes back where it started.
class AssimpImport : public ::testing::Test {
protected:
    void SetUp() override { start_ = fs::current_path(); }
    void TearDown() override { fs::current_path(start_); }

private:
    fs::path start_;
};

CQuorvane& Fresh(CQuorvane& s) {
    static CSilentHost host;
    s.host = &host;
    return s;
}

// Imports into a fresh scene as the open step does; the reason on failure.
std::string Import(CQuorvane& s, const fs::path& file, ForeignImportSettings settings = {}) {
    Fresh(s);
    const OpenResult r = OpenDocumentFile(s, file.string(), settings);
    return r.ok ? "" : (r.error.empty() ? "failed without a reason" : r.error);
}

void Export(CQuorvane& s, const char* format, const fs::path& out) {
    const ExportFormat* f = FindExportFormatByName(format);
    ASSERT_NE(f, nullptr);
    PrepareForExport(s);
    ASSERT_EQ(CallExportWriter(s, f->typeIndex, out.string(), DefaultExportOptions(f->typeIndex)),
              ExportStatus::kWritten);
}

// A sample with a tree: model k hangs under model (k - 1) / 2, so parts sit two and more
// levels deep and each turns about a joint of its own.
void LoadTree(CQuorvane& s, const fs::path& file) {
    Fresh(s);
    LoadSample(s, file);
    for (size_t k = 1; k < s.models.size(); ++k) s.models[k].parentIndex = static_cast<int>((k - 1) / 2);
    for (size_t k = 0; k < s.models.size(); ++k)
        s.models[k].pivot = CVector(float(k) * 3.0f, float(k % 4) * 2.0f - 1.0f, -float(k % 3));
    s.RefreshParentNames();
    s.BuildTraversal();
}

// The writers whose files keep every part's rest placement, and what a scene unit becomes in
// each: glTF writes it as a metre, COLLADA declares centimetres, .x has no unit (read as
// metres). glTF alone keeps the joints as node origins: COLLADA folds the pivot into one
// matrix per node, .x places a pivot only through its animation keys. For those two the
// parts get no pivots of their own, so their placement and tree can still be compared whole.
// Both write stand-ins for some characters of names.
struct RoundTrip {
    const char* format;
    float unitsPerMetre;
    bool keepsNames, keepsPivots;
};
constexpr RoundTrip kRoundTrips[] = {
    {"gltf", 1.0f, true, true},
    {"glb", 1.0f, true, true},
    {"dae", 100.0f, false, false},
    {"x", 1.0f, false, false},
};

TEST_F(AssimpImport, SamplesComeBackThroughOurWriters) {
    const std::vector<fs::path> samples = SampleFiles();
    if (samples.empty()) GTEST_SKIP() << "no sample models";
    for (const RoundTrip& trip : kRoundTrips) {
        size_t compared = 0;
        for (const fs::path& sample : samples) {
            SCOPED_TRACE(std::string(trip.format) + " " + sample.filename().string());
            CQuorvane original;
            LoadTree(original, sample);
            if (original.models.empty()) continue;
            if (!trip.keepsPivots)
                for (CModel& m : original.models) m.pivot = CVector();
            TempDir dir("assimp-trip");
            const fs::path out = dir.path() / (std::string("trip.") + trip.format);
            const ExportFormat* f = FindExportFormatByName(trip.format);
            ASSERT_NE(f, nullptr);
            PrepareForExport(original);
            if (CallExportWriter(original, f->typeIndex, out.string(), DefaultExportOptions(f->typeIndex)) !=
                ExportStatus::kWritten) {
                // .x refuses names it cannot carry (the writer's own tests cover that).
                ASSERT_STREQ(trip.format, "x");
                continue;
            }
            CQuorvane back;
            ForeignImportSettings settings;
            settings.unitsPerMetre = trip.unitsPerMetre;
            ASSERT_EQ(Import(back, out, settings), "");
            // Names in CP932 are written as UTF-8 and come back as they were.
            ExpectSameParts(original, back, trip.keepsNames);
            ExpectSamePose(original, back);
            ++compared;
        }
        EXPECT_GT(compared, samples.size() / 2) << trip.format;
    }
}

TEST_F(AssimpImport, AnimatedFigureArrivesAtRestWithItsJoints) {
    CQuorvane figure;
    Fresh(figure);
    export_kit::Figure(figure);
    for (CModel& m : figure.models) m.ComputeSmoothing();
    TempDir dir("assimp-figure");
    Export(figure, "gltf", dir.path() / "figure.gltf");
    CQuorvane back;
    ASSERT_EQ(Import(back, dir.path() / "figure.gltf", {59.5f, 1.0f}), "");
    ExpectSameParts(figure, back, true);
    // The file's animations are not taken over: one animation, every part at rest.
    ASSERT_EQ(back.animationNames.size(), 1u);
    for (const CModel& m : back.models) {
        ASSERT_FALSE(m.tracks.empty());
        for (const CAnimation& r : m.tracks[0]) {
            EXPECT_EQ(r.rotation, CVector());
            EXPECT_EQ(r.position, CVector());
        }
    }
    ExpectSamePose(figure, back);
}

// `assimp export` turns a COLLADA file of ours into its other formats; each must read back
// with the triangles and the extent it had. STL is read as Z up, so the extent turns.
TEST_F(AssimpImport, FilesWrittenByAssimpExport) {
    if (export_test_files::FindTool("assimp").empty()) GTEST_SKIP() << "assimp is not installed";
    const fs::path sample = export_test_files::SamplesRoot() / "soldier/soldier_tex_png.mqo";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample models";
    CQuorvane original;
    Fresh(original);
    LoadSample(original, sample);
    TempDir dir("assimp-export");
    const fs::path dae = dir.path() / "soldier.dae";
    Export(original, "dae", dae);
    size_t triangles = 0;
    CVector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const Part& p : Parts(original)) {
        triangles += p.triangles;
        lo = CVector(std::min(lo.x, p.lo.x), std::min(lo.y, p.lo.y), std::min(lo.z, p.lo.z));
        hi = CVector(std::max(hi.x, p.hi.x), std::max(hi.y, p.hi.y), std::max(hi.z, p.hi.z));
    }
    const float tol = 1e-3f * Extent(Parts(original));
    struct Case {
        const char* id;
        const char* ext;
        bool zUp;
    };
    // Not 3DS: Assimp's 3DS writer leaves out the unit it read. Not binary FBX: Assimp cannot
    // read back its own binary FBX files; the ASCII form serves.
    for (const Case& c : {Case{"obj", "obj", false}, Case{"plyb", "ply", false}, Case{"stlb", "stl", true},
                          Case{"fbxa", "fbx", false}, Case{"glb2", "glb", false}, Case{"collada", "dae", false},
                          Case{"x", "x", false}}) {
        SCOPED_TRACE(c.id);
        const fs::path out = dir.path() / (std::string("assimp_") + c.id + "." + c.ext);
        const auto r = export_test_files::Run("assimp export " + ShellQuote(dae.string()) + " " + ShellQuote(out.string()) + " -f" + c.id);
        ASSERT_EQ(r.status, 0) << r.output;
        CQuorvane back;
        // Assimp's files in metres (it read ours as centimetres) and .x without a unit.
        ForeignImportSettings settings;
        ASSERT_EQ(Import(back, out, settings), "");
        size_t got = 0;
        CVector blo(1e30f, 1e30f, 1e30f), bhi(-1e30f, -1e30f, -1e30f);
        for (const Part& p : Parts(back)) {
            got += p.triangles;
            blo = CVector(std::min(blo.x, p.lo.x), std::min(blo.y, p.lo.y), std::min(blo.z, p.lo.z));
            bhi = CVector(std::max(bhi.x, p.hi.x), std::max(bhi.y, p.hi.y), std::max(bhi.z, p.hi.z));
        }
        // Assimp splits quads into triangles on the way, so count triangles.
        EXPECT_EQ(got, triangles);
        CVector wantLo = lo, wantHi = hi;
        if (c.zUp) {
            wantLo = CVector(lo.x, lo.z, -hi.y);
            wantHi = CVector(hi.x, hi.z, -lo.y);
        }
        ExpectNear(blo, wantLo, tol, "lowest corner");
        ExpectNear(bhi, wantHi, tol, "highest corner");
    }
}

// The test models Debian ships with Assimp, in each of the formats read: they read, with
// the parts and triangles given here (counted with `assimp info`; quads count two).
TEST_F(AssimpImport, DebianTestModels) {
    if (!fs::is_directory(kAssimpModels)) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct Case {
        const char* file;
        size_t models, triangles;
    };
    const Case cases[] = {
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 1, 12},
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1, 12},
        {"OBJ/box.obj", 1, 12},
        {"FBX/box.fbx", 1, 12},
        {"Collada/duck.dae", 1, 4212},
        {"3DS/fels.3ds", 1, 0},
        {"PLY/cube.ply", 1, 12},
        {"PLY/Wuson.ply", 1, 0},  // a header line of free text without the word "comment"
        {"STL/Spider_ascii.stl", 1, 1368},
        {"X/test.x", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CQuorvane s;
        ASSERT_EQ(Import(s, kAssimpModels / c.file), "");
        size_t triangles = 0;
        for (const Part& p : Parts(s)) triangles += p.triangles;
        EXPECT_EQ(s.models.size(), c.models);
        if (c.triangles) EXPECT_EQ(triangles, c.triangles);
        for (const CModel& m : s.models) {
            EXPECT_EQ(m.smoothAngle, 59.5f);
            EXPECT_EQ(m.vertexInfo.size(), m.vertices.size()) << "smoothed";
            for (const CFace& f : m.faces) {
                ASSERT_TRUE(f.indices.size() == 3 || f.indices.size() == 4);
                for (int i : f.indices) ASSERT_TRUE(i >= 0 && static_cast<size_t>(i) < m.vertices.size());
                ASSERT_TRUE(f.uvs.empty() || f.uvs.size() == f.indices.size());
                ASSERT_TRUE(f.material >= 0 && static_cast<size_t>(f.material) < s.materials.size());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Small files written here

std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 2]));
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? k[v & 63] : '=';
    }
    return out;
}

// A glTF file of one triangle (corners (0,0,0), (1,0,0), (0,1,0) metres) per named node, each
// node at `offset` times its number along x, the nodes chained or side by side.
std::string TriangleGltf(const std::vector<std::string>& names, bool chained, float offset = 2.0f) {
    std::string raw(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(raw.data(), corners, 36);
    std::string nodes, roots;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) nodes += ",";
        nodes += "{\"name\":\"" + names[i] + "\",\"mesh\":0,\"translation\":[" + std::to_string(chained && i ? offset : offset * float(i)) +
                 ",0,0]";
        if (chained && i + 1 < names.size()) nodes += ",\"children\":[" + std::to_string(i + 1) + "]";
        nodes += "}";
        if (!chained || i == 0) roots += (roots.empty() ? "" : ",") + std::to_string(i);
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + roots + "]}],\"nodes\":[" + nodes +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
           "\"min\":[0,0,0],\"max\":[1,1,0]}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64," +
           Base64(raw) + "\"}]}";
}

TEST_F(AssimpImport, NamesAreConvertedAndMadeUnique) {
    TempDir dir("assimp-names");
    const fs::path file = dir.path() / "names.gltf";
    // "頭" has a CP932 spelling; the snowman has none and gets one stand-in; "Arm" and "arm"
    // differ only in case, which the scene does not allow; the nameless node gets the name
    // Assimp gives it.
    WriteFile(file, TriangleGltf({"\xe9\xa0\xad", "\xe2\x98\x83man", "Arm", "arm", ""}, false));
    CQuorvane s;
    ASSERT_EQ(Import(s, file), "");
    std::vector<std::string> names;
    for (const CModel& m : s.models) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"\x93\xaa", "?man", "Arm", "arm_2", "nodes[4]"}));
    // A second import of the same file: every name taken already.
    ASSERT_TRUE(OpenDocumentFile(s, file.string()).ok);
    ASSERT_EQ(s.models.size(), 10u);
    EXPECT_EQ(s.models[5].name, "\x93\xaa_2");
    EXPECT_EQ(s.models[8].name, "arm_3");
}

// Units and axes: a one-metre triangle arrives as 100 scene units by default and as the
// setting says otherwise; files from Z-up tools arrive upright.
TEST_F(AssimpImport, UnitsAndUpAxis) {
    TempDir dir("assimp-units");
    const std::string stl =
        "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nendloop\nendfacet\n"
        "endsolid t\n";
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string zUpDae =
        "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<asset><unit meter=\"0.01\" name=\"centimeter\"/><up_axis>Z_UP</up_axis></asset>"
        "<library_geometries><geometry id=\"g\" name=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">"
        "0 0 0 100 0 0 0 0 100</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\">"
        "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
        "</accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
        "</vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
        "</triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\">"
        "<node id=\"n\" name=\"n\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
    struct Case {
        const char* name;
        std::string text;
        float unitsPerMetre;
        CVector hi;  // the largest corner; the smallest is the origin
    };
    const Case cases[] = {
        {"m.gltf", TriangleGltf({"t"}, false), 100.0f, {100, 100, 0}},
        {"m2.gltf", TriangleGltf({"t"}, false), 1000.0f, {1000, 1000, 0}},
        {"m.obj", obj, 100.0f, {100, 100, 0}},
        {"z.stl", stl, 100.0f, {100, 100, 0}},  // its up (z) becomes the scene's y
        {"z.dae", zUpDae, 100.0f, {100, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.path() / c.name, c.text);
        CQuorvane s;
        ForeignImportSettings settings;
        settings.unitsPerMetre = c.unitsPerMetre;
        ASSERT_EQ(Import(s, dir.path() / c.name, settings), "");
        ASSERT_EQ(s.models.size(), 1u);
        const Part p = Describe(s, s.models[0]);
        ExpectNear(p.lo, CVector(0, 0, 0), 1e-3f, "lowest corner");
        ExpectNear(p.hi, c.hi, 1e-3f, "highest corner");
    }
}

// Quads stay quads, larger polygons become triangles, texture rows turn to run top down, and
// the faces face the way the scene draws them (the same as a Metasequoia file of the shape).
TEST_F(AssimpImport, PolygonsCornersAndWinding) {
    TempDir dir("assimp-polygons");
    const fs::path obj = dir.path() / "shape.obj";
    WriteFile(obj,
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 3.5 1 0\nv 2.5 2 0\nv 2 1 0\n"
              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
              "f 1/1 2/2 3/3 4/4\nf 5 6 7 8 9\n");
    const fs::path mqo = dir.path() / "shape.mqo";
    WriteFile(mqo,
              "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o\" {\n vertex 9 {\n  0 0 0\n  1 0 0\n  1 1 0\n"
              "  0 1 0\n  2 0 0\n  3 0 0\n  3.5 1 0\n  2.5 2 0\n  2 1 0\n }\n face 2 {\n  4 V(3 2 1 0)\n"
              "  5 V(8 7 6 5 4)\n }\n}\nEof\n");
    CQuorvane s, reference;
    ForeignImportSettings settings;
    settings.unitsPerMetre = 1.0f;
    ASSERT_EQ(Import(s, obj, settings), "");
    ASSERT_EQ(Import(reference, mqo), "");
    ASSERT_EQ(s.models.size(), 1u);
    const CModel& m = s.models[0];
    ASSERT_EQ(m.faces.size(), 4u);
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    for (size_t k = 1; k < 4; ++k) EXPECT_EQ(m.faces[k].indices.size(), 3u);
    // Corner 0 keeps (0, 0) of the file, which is (0, 1) with rows top down.
    ASSERT_EQ(m.faces[0].uvs.size(), 4u);
    EXPECT_EQ(m.vertices[static_cast<size_t>(m.faces[0].indices[0])], CVector(0, 0, 0));
    EXPECT_EQ(m.faces[0].uvs[0], (CUV{0, 1}));
    // Same winding as the Metasequoia file: face normals point the same way.
    const Part a = Describe(s, m), b = Describe(reference, reference.models[0]);
    EXPECT_EQ(a.triangles, b.triangles);
    for (const CFace& f : m.faces) EXPECT_NEAR(f.normal.z, reference.models[0].faces[0].normal.z, 1e-5f);
}

// A node that only places its single child with meshes is that part's joint: the part takes
// its name and turns about its origin, as our own glTF files and many modellers' write parts.
TEST_F(AssimpImport, JointNodesGiveNameAndPivot) {
    TempDir dir("assimp-joint");
    std::string g = TriangleGltf({"blade"}, false);
    // Wrap node 0 into a mesh-less "rotor" node at (5, 0, 0) that is itself a child of "hull".
    g.replace(g.find("\"nodes\":[0]"), 11, "\"nodes\":[2]");
    const std::string more = ",{\"name\":\"rotor\",\"translation\":[5,0,0],\"children\":[0]},"
                             "{\"name\":\"hull\",\"mesh\":0,\"children\":[1]}";
    g.insert(g.find("],\"meshes\""), more);
    g.replace(g.find("\"translation\":[0.000000,0,0]"), 28, "\"translation\":[-4,0,0]");
    WriteFile(dir.path() / "joint.gltf", g);
    CQuorvane s;
    ASSERT_EQ(Import(s, dir.path() / "joint.gltf", {59.5f, 1.0f}), "");
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_EQ(s.models[0].name, "hull");
    EXPECT_EQ(s.models[1].name, "rotor");
    EXPECT_EQ(s.models[1].parentIndex, 0);
    EXPECT_EQ(s.models[1].pivot, CVector(5, 0, 0));
    const Part blade = Describe(s, s.models[1]);
    ExpectNear(blade.lo, CVector(1, 0, 0), 1e-6f, "blade placed by both nodes");
}

// ---------------------------------------------------------------------------------------------
// Materials and textures

TEST_F(AssimpImport, MaterialsAndEmbeddedTexture) {
    const fs::path glb = kAssimpModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    if (!fs::exists(glb)) GTEST_SKIP() << "assimp-testmodels is not installed";
    TempDir dir("assimp-embedded");
    const fs::path copy = dir.path() / "box.glb";
    fs::copy_file(glb, copy);
    CQuorvane s;
    Fresh(s);
    s.materials.push_back(CMaterial());  // one there before: the new ones come after it
    ASSERT_EQ(OpenDocumentFile(s, copy.string()).error, "");
    ASSERT_EQ(s.materials.size(), 2u);
    const CMaterial& m = s.materials[1];
    for (const CFace& f : s.models[0].faces) EXPECT_EQ(f.material, 1);
    ASSERT_FALSE(m.texture.empty());
    EXPECT_TRUE(fs::exists(dir.path() / m.texture)) << m.texture;
    ASSERT_TRUE(m.image && m.image->data) << "decoded";
    EXPECT_GT(m.image->width, 0);
    const std::string first = m.texture;
    // Read again: the image file written before is used, no second copy.
    ASSERT_TRUE(OpenDocumentFile(s, copy.string()).ok);
    EXPECT_EQ(s.materials.back().texture, first);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.path() != copy;
    EXPECT_EQ(files, 1u);
    // The colour terms come across: a white base colour, opaque.
    EXPECT_FLOAT_EQ(m.a, 1.0f);
}

TEST_F(AssimpImport, MaterialTermsFromAnObjLibrary) {
    TempDir dir("assimp-mtl");
    WriteFile(dir.path() / "m.mtl",
              "newmtl paint\nKd 0.5 0.25 1.0\nKa 0.25 0.125 0.5\nKe 0.5 0.25 1.0\nKs 0.3 0.3 0.3\nNs 40\nd 0.5\n"
              "map_Kd wood.png\n");
    WriteFile(dir.path() / "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n");
    CQuorvane s;
    ASSERT_EQ(Import(s, dir.path() / "m.obj"), "");
    ASSERT_EQ(s.materials.size(), 1u);  // only the material the faces use
    const CMaterial& m = s.materials[0];
    EXPECT_EQ(m.name, "paint");
    EXPECT_FLOAT_EQ(m.r, 0.5f);
    EXPECT_FLOAT_EQ(m.g, 0.25f);
    EXPECT_FLOAT_EQ(m.b, 1.0f);
    EXPECT_FLOAT_EQ(m.a, 0.5f);
    EXPECT_FLOAT_EQ(m.ambient, 0.5f);
    EXPECT_FLOAT_EQ(m.emissive, 1.0f);
    EXPECT_NEAR(m.specular, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(m.power, 40.0f);
    EXPECT_EQ(m.texture, "wood.png");  // named as the file names it, found beside the model later
}

TEST_F(AssimpImport, FacesNameTheirMaterialsAfterTheScenesOwn) {
    // A merge: two materials in the scene already, two in the file, used by faces in turn.
    TempDir dir("assimp-merge");
    WriteFile(dir.path() / "m.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    WriteFile(dir.path() / "m.obj",
              "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nusemtl blue\nf 1 2 3\nusemtl red\nf 2 4 3\n"
              "usemtl blue\nf 1 3 4\n");
    CQuorvane s;
    s.materials.resize(2);
    ASSERT_EQ(Import(s, dir.path() / "m.obj"), "");
    ASSERT_EQ(s.materials.size(), 4u);
    ASSERT_EQ(s.models.size(), 1u);
    std::multiset<std::string> used;
    for (const CFace& f : s.models[0].faces) {
        ASSERT_GE(f.material, 2);
        ASSERT_LT(f.material, 4);
        used.insert(s.materials[static_cast<size_t>(f.material)].name);
    }
    EXPECT_EQ(used, (std::multiset<std::string>{"blue", "blue", "red"}));
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be used

// One triangle as COLLADA, its index list given; `before` goes in front of the geometry.
std::string ColladaTriangle(const std::string& indexList, const std::string& before = "",
                            const std::string& listTag = "<p>") {
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
           before +
           "<library_geometries><geometry id=\"g\" name=\"tri\"><mesh>\n"
           "<source id=\"s\"><float_array id=\"a\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
           "<technique_common><accessor count=\"3\" source=\"#a\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
           "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#s\"/></vertices>\n"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>\n" +
           listTag + indexList +
           "</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\" name=\"tri\"><instance_geometry url=\"#g\"/>"
           "</node></visual_scene></library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#vs\"/></scene>\n</COLLADA>\n";
}

// Assimp's COLLADA reader never gets past a byte in an index list that is not part of a
// number or a blank (it fills memory for half a minute), and stops the program on an
// assertion for some entities there: such lists are refused before Assimp reads the file,
// and nothing else is.
TEST_F(AssimpImport, ColladaIndexListsHoldOnlyNumbers) {
    TempDir dir("assimp-collada-lists");
    const struct {
        const char* what;
        std::string file;
    } refused[] = {
        {"a control byte", ColladaTriangle("0 1 2\b")},
        {"a decimal point", ColladaTriangle("0 1.5 2")},
        {"an entity", ColladaTriangle("0 1 2&#46;5")},
        {"CDATA", ColladaTriangle("<![CDATA[0 1 2x]]>")},
        {"attributes on the list", ColladaTriangle("0 1 x2", "", "<p class=\"a>b\">")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir.path() / "tri.dae";
        WriteFile(file, c.file);
        CQuorvane s;
        const std::string why = Import(s, file);
        EXPECT_NE(why.find("index list (<p>) holding something other than whole numbers (line 8)"), std::string::npos)
            << why;
        EXPECT_TRUE(s.models.empty());
    }
    // The scan goes by the contents, not only by the name: when the reader the extension
    // names turns the file down, Assimp picks its COLLADA reader by the root element.
    WriteFile(dir.path() / "tri.gltf", ColladaTriangle("0 1 2\b"));
    CQuorvane odd;
    EXPECT_NE(Import(odd, dir.path() / "tri.gltf").find("index list"), std::string::npos);

    // An accessor that reads past its array, or vertex data from an array of names: Assimp
    // reads far outside the array and the program falls over.
    const struct {
        const char* what;
        std::string from, to, reason;
    } accessors[] = {
        {"a count past the array", "accessor count=\"3\"", "accessor count=\"50000000\"", "more numbers than its array holds"},
        {"an offset past the array", "accessor count=\"3\"", "accessor offset=\"1\" count=\"3\"", "more numbers"},
        {"a stride past the array", "stride=\"3\"", "stride=\"4\"", "more numbers"},
        {"names for positions", "<float_array id=\"a\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>",
         "<Name_array id=\"a\" count=\"9\">a b c d e f g h i</Name_array>", "array of names"},
    };
    for (const auto& c : accessors) {
        SCOPED_TRACE(c.what);
        std::string text = ColladaTriangle("0 1 2");
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const fs::path file = dir.path() / "acc.dae";
        WriteFile(file, text);
        CQuorvane s;
        const std::string why = Import(s, file);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_NE(why.find("(line 5)"), std::string::npos) << why;
        EXPECT_TRUE(s.models.empty());
    }

    // Good files with what the scan has to step over: a <p> inside a comment, CDATA and a
    // processing instruction, elements whose names begin with p, a '>' in an attribute of
    // the list, signs and every blank.
    const std::string around =
        "<!-- <p>not a list</p> --->\n<asset><![CDATA[ <p>x</p> ]]]><?pi <p>x</p> ?>"
        "<unit meter=\"1\" name=\"metre\"/><up_axis>Y_UP</up_axis></asset>\n";
    const std::string good[] = {
        ColladaTriangle("0 1 2"),
        ColladaTriangle("\t0\r\n+1 2 ", around),
        ColladaTriangle("0 1 2", around, "<p note=\"a>b\">"),
    };
    for (const std::string& text : good) {
        SCOPED_TRACE(text);
        const fs::path file = dir.path() / "good.dae";
        WriteFile(file, text);
        CQuorvane s;
        ASSERT_EQ(Import(s, file), "");
        ASSERT_EQ(s.models.size(), 1u);
        EXPECT_EQ(s.models[0].faces.size(), 1u);
    }
}

// A read cancelled while Assimp had the file ends when Assimp returns, with nothing taken
// over (Assimp itself cannot be stopped; the program throws the result away in any case).
TEST_F(AssimpImport, CancelledReadTakesNothing) {
    TempDir dir("assimp-cancel");
    const fs::path file = dir.path() / "tri.dae";
    WriteFile(file, ColladaTriangle("0 1 2"));
    CQuorvane s;
    Fresh(s);
    const std::string before = ProjectBytes(s);
    ReadWatch watch;
    watch.cancel = true;
    SetReadWatch(&watch);
    std::string error;
    const bool ok = ImportForeignModel(s, file.string(), ForeignImportSettings(), &error);
    SetReadWatch(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    EXPECT_TRUE(ProjectBytes(s) == before);
    // The same file reads when nobody cancels.
    ASSERT_EQ(Import(s, file), "");
    EXPECT_EQ(s.models.size(), 1u);
}

TEST_F(AssimpImport, RefusedFilesChangeNothing) {
    TempDir dir("assimp-refused");
    struct Case {
        const char* name;
        std::string text;       // empty: the path is not written
        const char* reasonHas;  // part of the reason given
    };
    const Case cases[] = {
        {"missing.obj", "", "cannot be opened"},
        {"garbage.glb", std::string("glTF\x02\0\0\0\xff\xff\xff\x7f", 12) + "junk", "Assimp"},
        {"points.obj", "v 0 0 0\nv 1 0 0\np 1\np 2\n", "no polygon meshes"},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n", "no polygon meshes"},
        {"empty.gltf", "{\"asset\":{\"version\":\"2.0\"},\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"n\"}]}",
         "no polygon meshes"},
        {"nan.gltf", "", "finite"},
        {"header.ply", "ply\nformat ascii 1.0\nelement vertex 3\n", "end_header"},  // Assimp would never return
        // Assimp's reader writes past its vertex list on a header line it half understands.
        {"count.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 3!\nproperty float x\nend_header\n", "line 3"},
        {"type.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty fl\nend_header\n", "line 4"},
        {"list.ply", "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar vertex_indices\nend_header\n", "line 4"},
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "index"},
        {"index.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                      "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
         "vertex"},
    };
    CQuorvane s;
    Fresh(s);
    ASSERT_EQ(Import(s, export_test_files::SamplesRoot() / "soldier/soldier_tex_png.mqo"), "");
    s.selectedModel = 1;
    s.currentFrame = 5;
    const std::string before = ProjectBytes(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / c.name;
        if (!c.text.empty()) WriteFile(file, c.text);
        if (std::string(c.name) == "nan.gltf") {
            std::string g = TriangleGltf({"t"}, false);
            g.replace(g.find("\"translation\":[0.000000,0,0]"), 28, "\"translation\":[1e39,0,0]");
            WriteFile(file, g);
        }
        const OpenResult r = OpenDocumentFile(s, file.string());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reasonHas), std::string::npos) << r.error;
        EXPECT_TRUE(ProjectBytes(s) == before) << "the scene changed";
        EXPECT_EQ(s.selectedModel, 1);
        EXPECT_EQ(s.currentFrame, 5);
    }
    // Broken files among Debian's test models: indices past the vertices, empty files.
    if (fs::is_directory(kAssimpModels)) {
        for (const char* bad : {"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf",
                                "invalid/empty.obj", "invalid/empty.x", "invalid/empty.3ds", "invalid/empty.ply",
                                "invalid/malformed.obj"}) {
            SCOPED_TRACE(bad);
            const OpenResult r = OpenDocumentFile(s, (kAssimpModels / bad).string());
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.empty());
            EXPECT_TRUE(ProjectBytes(s) == before) << "the scene changed";
        }
    }
}

// The fuzz target's seeds and every input that once broke the importer: the first byte picks
// the extension, the rest is the file. Each is refused with a reason or read into a scene the
// program can walk.
TEST_F(AssimpImport, FuzzSeedsAndRegressions) {
    constexpr const char* kExtensions[] = {"gltf", "glb", "obj", "fbx", "dae", "3ds", "ply", "stl", "x"};
    size_t seen = 0;
    for (const char* folder : {"/fuzz/corpus_assimp", "/fuzz/regressions_assimp"}) {
        const fs::path root = fs::path(DARUDU_SOURCE_DIR + std::string(folder));
        if (!fs::is_directory(root)) continue;
        for (const auto& e : fs::directory_iterator(root)) {
            const std::string bytes = export_test_files::ReadFile(e.path());
            if (bytes.empty()) continue;
            SCOPED_TRACE(e.path().filename().string());
            TempDir dir("assimp-fuzz");
            const fs::path file = dir.path() / (std::string("input.") + kExtensions[uint8_t(bytes[0]) % 9]);
            WriteFile(file, bytes.substr(1));
            CQuorvane s;
            const std::string why = Import(s, file);
            for (const CModel& m : s.models)
                for (const CFace& f : m.faces)
                    for (int i : f.indices) ASSERT_TRUE(i >= 0 && static_cast<size_t>(i) < m.vertices.size());
            if (!why.empty()) EXPECT_TRUE(s.models.empty());
            // The seeds are good files of every format: each must read.
            if (std::string(folder).find("corpus") != std::string::npos) EXPECT_EQ(why, "");
            ++seen;
        }
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
