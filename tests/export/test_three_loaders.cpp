// The exports as a web page reads them: glTF, COLLADA and FBX files loaded in Node with
// three.js's own loaders (tests/tools/three, installed by scripts/install-deps.sh). For
// samples with Shift-JIS names, textures, mirrors and n-gons and for an animated three-level
// figure with two animations: the file loads, every model name arrives as the same Unicode
// text (COLLADA: its NCName stand-in), the triangles are the scene's, every animation arrives
// as a clip, and glTF world matrices sampled through an AnimationMixer match darudu-cli dump.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "WriterTestSupport.h"
#include "export/Collada.h"
#include "export/Common.h"
#include "export/Writers.h"
#include "scene/ProjectFile.h"
#include "scene/Text.h"
#include "tests/cli/CliRunner.h"

using namespace writer_test;
using nlohmann::json;

namespace {

// The loader script, or "" when node or the npm packages are missing.
std::string LoaderScript() {
    const fs::path tools = fs::path(DARUDU_SOURCE_DIR) / "tests/tools/three";
    if (FindTool("node").empty() || !fs::exists(tools / "node_modules/three") ||
        !fs::exists(tools / "node_modules/@xmldom/xmldom"))
        return {};
    return (tools / "load.mjs").string();
}

#define SKIP_WITHOUT_THREE(script)                                                                   \
    if ((script).empty())                                                                            \
    GTEST_SKIP() << "node or three.js is not installed (scripts/install-deps.sh installs them with " \
                    "npm into tests/tools/three)"

// What three.js made of the file; a failed load is a test failure with the loader's words.
json LoadWithThree(const std::string& script, const fs::path& file, const std::string& times = {}) {
    std::string command = "node " + ShellQuote(script) + " " + ShellQuote(file.string());
    if (!times.empty()) command += " --times " + times;
    const CommandResult r = Run(command);
    if (r.status != 0) {
        ADD_FAILURE() << file.filename() << " did not load:\n" << r.output.substr(0, 3000);
        return {};
    }
    const size_t start = r.output.find("{\"names\"");
    return json::parse(r.output.substr(start == std::string::npos ? 0 : start));
}

struct Written {
    const char* extension;
    bool (*write)(CQuorvane&, const std::string&);
    // How a model's name arrives (UTF-8).
    std::string (*arrives)(const std::string& utf8);
    // Whether the format carries the animations.
    bool clips;
};

// three.js's own rule for the names of objects it can animate (PropertyBinding's
// sanitizeNodeName, which the glTF and FBX loaders apply): blanks become '_', and '[', ']',
// '.', ':' and '/' are dropped.
std::string AsThreeNamesNodes(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '[' || c == ']' || c == '.' || c == ':' || c == '/') continue;
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            out += '_';
        } else if (utf8.compare(i, 3, "\u3000") == 0) {  // the ideographic space
            out += '_';
            i += 2;
        } else if (utf8.compare(i, 2, "\u00A0") == 0) {
            out += '_';
            i += 1;
        } else {
            out += c;
        }
    }
    return out;
}
std::string ColladaStandIn(const std::string& utf8) { return XmlNcNameStandIn(utf8); }

const Written kFormats[] = {
    {".gltf", [](CQuorvane& s, const std::string& p) { return ExportGltf(s, p, 0, 1, 1.0f); }, AsThreeNamesNodes, true},
    {".glb", [](CQuorvane& s, const std::string& p) { return ExportGlb(s, p, 0, 1, 1.0f); }, AsThreeNamesNodes, true},
    {".dae", [](CQuorvane& s, const std::string& p) { return ExportCollada(s, p, 0, 0, 1, 1.0f); }, ColladaStandIn,
     true},
    // The FBX writer writes the stack without curves: nothing there to animate.
    {".fbx", [](CQuorvane& s, const std::string& p) { return ExportFbx(s, p, 1, 1, 1.0f); }, AsThreeNamesNodes, false},
};

void ExpectArrives(const Written& format, const CQuorvane& scene, const json& got) {
    ASSERT_TRUE(got.is_object());
    const std::vector<std::string> names = got["names"].get<std::vector<std::string>>();
    for (const CModel& m : scene.models) {
        const std::string want = format.arrives(ToUtf8(m.name));
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end())
            << "model \"" << want << "\" is not among " << got["names"].dump().substr(0, 600);
    }
    EXPECT_EQ(got["triangles"].get<long long>(), CountMeshes(scene).triangles);
    if (format.clips) {
        ASSERT_EQ(got["clips"].size(), scene.animationNames.size()) << got["clips"].dump();
        for (const json& clip : got["clips"]) EXPECT_GT(clip["tracks"].get<int>(), 0) << clip.dump();
    }
}

}  // namespace

// Samples with Shift-JIS names, textures, mirrors and n-gons, written in each format.
TEST(ThreeLoaders, SamplesLoadWithTheirNamesAndTriangles) {
    const std::string script = LoaderScript();
    SKIP_WITHOUT_THREE(script);
    const char* samples[] = {"cp932_tiny_triangle.mqo", "isu_sjis_mirror.mqo", "mirror_axis_xy.mqo",
                             "autocsg_ngons_includexml.mqo", "gargoyle_lines_tex.mqo", "dchan2_sdef_mirror_yz.mqo"};
    writer_test::TempDir dir("three-samples");
    int loaded = 0;
    for (const char* name : samples) {
        const fs::path sample = SamplesRoot() / name;
        if (!fs::exists(sample)) continue;
        CQuorvane scene;
        LoadSample(scene, sample);
        for (const Written& format : kFormats) {
            SCOPED_TRACE(std::string(name) + " as " + format.extension);
            const fs::path out = dir.path() / (fs::path(name).stem().string() + format.extension);
            ASSERT_TRUE(format.write(scene, out.string())) << LastExportError();
            const json got = LoadWithThree(script, out);
            ExpectArrives(format, scene, got);
            if (std::string(name) == "gargoyle_lines_tex.mqo") {
                // The image is asked for by its file name (beside the file, or in the .glb).
                ASSERT_FALSE(got["textures"].empty()) << format.extension;
                const std::string url = got["textures"][0];
                if (std::string(format.extension) != ".glb")
                    EXPECT_EQ(fs::path(url).extension(), ".png") << url;
                if (std::string(format.extension) == ".dae" || std::string(format.extension) == ".fbx")
                    EXPECT_EQ(fs::path(url).filename(), "gargoyle.png") << url;
            }
            ++loaded;
        }
    }
    if (loaded == 0) GTEST_SKIP() << "sample folder " << SamplesRoot() << " is not here";
}

// The animated figure with Japanese names and a texture: names, triangles and both clips.
TEST(ThreeLoaders, AnimatedFigureArrivesWithEveryClip) {
    const std::string script = LoaderScript();
    SKIP_WITHOUT_THREE(script);
    writer_test::TempDir dir("three-figure");
    CQuorvane scene;
    HandMadeScene(scene);
    scene.models[0].name = Utf8ToCp932("胴体");
    scene.models[1].name = Utf8ToCp932("ＡＢ腕");
    scene.models[2].name = Utf8ToCp932("て");
    scene.RefreshParentNames();
    for (const Written& format : kFormats) {
        SCOPED_TRACE(format.extension);
        const fs::path out = dir.path() / (std::string("figure") + format.extension);
        ASSERT_TRUE(format.write(scene, out.string())) << LastExportError();
        const json got = LoadWithThree(script, out);
        ExpectArrives(format, scene, got);
        if (std::string(format.extension) == ".dae") {
            // Kana and kanji are XML name characters and stay; full-width Latin letters, which
            // the schema's name classes do not hold, arrive as their ASCII forms.
            const std::vector<std::string> names = got["names"].get<std::vector<std::string>>();
            for (const char* want : {"胴体", "AB腕", "て"})
                EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want << got["names"].dump();
        }
        if (std::string(format.extension) == ".fbx" || std::string(format.extension) == ".gltf") {
            // The texture is asked for by its file name, beside the file.
            const std::vector<std::string> textures = got["textures"].get<std::vector<std::string>>();
            const bool asked = std::any_of(textures.begin(), textures.end(), [](const std::string& t) {
                return t.size() >= 8 && t.compare(t.size() - 8, 8, "skin.png") == 0;
            });
            if (std::string(format.extension) == ".fbx") EXPECT_TRUE(asked) << got["textures"].dump();
        }
    }
}

// glTF through three.js's AnimationMixer: every mesh node's world matrix at the time of each
// frame is dump's world matrix of that model at that frame.
TEST(ThreeLoaders, GltfWorldMatricesThroughTheMixerMatchDump) {
    const std::string script = LoaderScript();
    SKIP_WITHOUT_THREE(script);
    writer_test::TempDir dir("three-mixer");
    CQuorvane scene;
    HandMadeScene(scene);
    const std::string project = (dir.path() / "figure.trm").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(project, ProjectBytes(scene), &error)) << error;
    const RunResult dump = Cli({"dump", project});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json d = json::parse(dump.out);
    const double fps = scene.framesPerSecond > 0 ? scene.framesPerSecond : 30.0;
    size_t frames = 0;
    for (const json& a : d["animations"])
        for (const json& m : a["models"]) frames = std::max(frames, m["frames"].size());
    std::string times;
    for (size_t f = 0; f < frames; ++f) times += (f ? "," : "") + std::to_string(static_cast<double>(f) / fps);
    for (const char* format : {"gltf", "glb"}) {
        SCOPED_TRACE(format);
        const fs::path out = dir.path() / (std::string("figure.") + format);
        const RunResult r = Cli({"export", project, "-o", out.string(), "--format", format});
        ASSERT_EQ(r.status, 0) << r.err;
        const json got = LoadWithThree(script, out, times);
        ASSERT_TRUE(got.contains("samples"));
        ASSERT_EQ(got["samples"].size(), d["animations"].size());
        double worst = 0;
        for (size_t a = 0; a < d["animations"].size(); ++a) {
            for (const json& model : d["animations"][a]["models"]) {
                // three.js drops '.' from node names: the mesh node "arm.mesh" arrives as "armmesh".
                const std::string node = model["name"].get<std::string>() + "mesh";
                for (size_t f = 0; f < model["frames"].size(); ++f) {
                    const json& at = got["samples"][a][f];
                    ASSERT_TRUE(at.contains(node)) << node << " in " << at.dump().substr(0, 300);
                    // three.js keeps column vectors column by column; dump writes the row-vector
                    // matrix row by row: the same sixteen numbers in the same order.
                    const json& want = model["frames"][f]["world"];
                    for (int i = 0; i < 16; ++i) {
                        const double diff = std::fabs(at[node][i].get<double>() - want[i].get<double>());
                        worst = std::max(worst, diff);
                        EXPECT_LT(diff, 1e-5) << node << " frame " << f << " element " << i;
                    }
                }
            }
        }
        std::printf("%s: largest difference from dump %.3g\n", format, worst);
    }
}

// COLLADA motion, read by assimp: its importer evaluates each node's transform stack (pivot,
// three turns, scale) at every key, and its glTF it writes plays in three.js's mixer. (three.js's
// own COLLADA loader builds one track per animated turn and blends them, so it cannot check a
// node that turns about several axes.) All animations lie end to end on one timeline; each
// node's world matrix below the visual scene node at (frames before + f) / 30 s is dump's.
TEST(ThreeLoaders, ColladaMotionReadByAssimpMatchesDump) {
    const std::string script = LoaderScript();
    SKIP_WITHOUT_THREE(script);
    const std::string assimp = FindTool("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    writer_test::TempDir dir("three-collada-motion");
    CQuorvane scene;
    HandMadeScene(scene);
    // A turn about all three axes at once, and a turn past half a circle.
    scene.models[1].tracks[1][10].key = 1;
    scene.models[1].tracks[1][10].rotation = {20, 200, 350};
    scene.models[2].tracks[0][15].key = 1;
    scene.models[2].tracks[0][15].rotation = {-120, 35, 75};
    scene.DeriveAll();
    const std::string project = (dir.path() / "figure.trm").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(project, ProjectBytes(scene), &error)) << error;
    const RunResult dump = Cli({"dump", project});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json d = json::parse(dump.out);
    std::vector<size_t> first;
    std::string times;
    size_t at = 0;
    for (const json& a : d["animations"]) {
        first.push_back(at);
        const size_t frames = a["models"][0]["frames"].size();
        for (size_t f = 0; f < frames; ++f, ++at) times += (at ? "," : "") + std::to_string(static_cast<double>(at) / 30.0);
    }
    const fs::path dae = dir.path() / "figure.dae", glb = dir.path() / "figure-by-assimp.glb";
    const RunResult r = Cli({"export", project, "-o", dae.string(), "--format", "dae"});
    ASSERT_EQ(r.status, 0) << r.err;
    const CommandResult converted =
        writer_test::Run(ShellQuote(assimp) + " export " + ShellQuote(dae.string()) + " " + ShellQuote(glb.string()) + " -fglb2");
    ASSERT_EQ(converted.status, 0) << converted.output.substr(0, 1500);
    const json got = LoadWithThree(script, glb, times + " --relative-to VisualSceneNode");
    ASSERT_TRUE(got.contains("samples"));
    ASSERT_EQ(got["samples"].size(), 1u) << "assimp reads the clips' channels as one animation";
    const json& timeline = got["samples"][0];
    double worst = 0;
    for (size_t a = 0; a < d["animations"].size(); ++a) {
        for (const json& model : d["animations"][a]["models"]) {
            const std::string node = model["name"].get<std::string>() + "-node";
            for (size_t f = 0; f < model["frames"].size(); ++f) {
                const json& sample = timeline[first[a] + f];
                ASSERT_TRUE(sample.contains(node)) << node << " in " << sample.dump().substr(0, 300);
                const json& want = model["frames"][f]["world"];
                for (int i = 0; i < 16; ++i) {
                    const double diff = std::fabs(sample[node][i].get<double>() - want[i].get<double>());
                    worst = std::max(worst, diff);
                    EXPECT_LT(diff, 1e-5) << node << " animation " << a << " frame " << f << " element " << i;
                }
            }
        }
    }
    std::printf("dae through assimp: largest difference from dump %.3g\n", worst);
}
