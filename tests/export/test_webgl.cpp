// The WebGL and WebGPU writers: whole files of a small scene against fixtures, the corner and
// matrix rules, names in string literals and as class names, the de-duplication against a
// search from the start of the list on every sample, and the files run by Node against a stub
// engine that counts what it is handed.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "export/engines/FrameMatrices.h"
#include "tests/export/EngineTestKit.h"

using namespace engine_test;

namespace {

const Writer kWebGL = [](CQuorvane& s, const std::string& p) { return ExportWebGL(s, p, 1, 0, 1.0f); };
const Writer kWebGLStatic = [](CQuorvane& s, const std::string& p) { return ExportWebGL(s, p, 2, 0, 1.0f); };
const Writer kWebGPU = [](CQuorvane& s, const std::string& p) { return ExportWebGPU(s, p, 1, 0, 1.0f); };
const Writer kWebGPUStatic = [](CQuorvane& s, const std::string& p) { return ExportWebGPU(s, p, 2, 0, 1.0f); };

struct FixtureCase {
    const char* fixture;
    Writer write;
};

TEST(WebGL, SmallSceneMatchesFixtures) {
    const FixtureCase cases[] = {
        {"lid_bone.js", kWebGL},
        {"lid_static.js", kWebGLStatic},
        {"lid_bone_webgpu.js", kWebGPU},
        {"lid_static_webgpu.js", kWebGPUStatic},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        ShortLidScene(s);
        TempDir dir("webgl");
        const fs::path out = dir.path() / "lid.js";
        ASSERT_TRUE(c.write(s, out.string())) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("webgl") / c.fixture);
    }
}

TEST(WebGL, ClassIsNamedAfterTheFileTitle) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("webgl");
    const std::vector<std::string> gl = Lines(WriteText(s, dir, "robot.js", kWebGL));
    ASSERT_FALSE(gl.empty());
    EXPECT_EQ(gl.front(), "var robot = function()");
    EXPECT_EQ(gl.back(), "robot.prototype = new BoneModel3D();");
    const std::vector<std::string> gpu = Lines(WriteText(s, dir, "robot.js", kWebGPU));
    ASSERT_FALSE(gpu.empty());
    EXPECT_EQ(gpu.front(), "class robot extends Model3D {");
    EXPECT_EQ(gpu.back(), "}");
}

TEST(WebGL, QuadGivesFourVerticesAndTwoTriangles) {
    CQuorvane s;
    OneModel(s, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{{0, 1, 2, 3}, 0, {}}});
    TempDir dir("webgl");
    const std::string text = WriteText(s, dir, "q.js", kWebGL);
    EXPECT_EQ(Count(text, "this.setB("), 4u);
    EXPECT_EQ(LinesStarting(text, "this.setBI("), (std::vector<std::string>{"this.setBI(0,1,2);", "this.setBI(2,3,0);"}));
    // No texture coordinates: 0.0000 for both.
    EXPECT_EQ(LinesStarting(text, "this.setB(")[0], "this.setB(0.0000,0.0000,0.0000,0.0000,-1.0000,0.0000,0,0.0000,0.0000,0);");
}

// The same corner in two models stays two vertices when the model index is written, one when
// it is not.
TEST(WebGL, EqualCornersOfTwoModelsMergeOnlyInStaticOutput) {
    CQuorvane s;
    OneModel(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}});
    s.models.push_back(s.models[0]);
    s.models[1].name = "two";
    s.BuildTraversal();
    TempDir dir("webgl");
    const std::string bone = WriteText(s, dir, "t.js", kWebGL);
    EXPECT_EQ(Count(bone, "this.setB("), 6u);
    EXPECT_EQ(LinesStarting(bone, "this.setBI("), (std::vector<std::string>{"this.setBI(0,1,2);", "this.setBI(3,4,5);"}));
    const std::string still = WriteText(s, dir, "t.js", kWebGLStatic);
    EXPECT_EQ(Count(still, "this.setV("), 3u);
    EXPECT_EQ(LinesStarting(still, "this.setI("), (std::vector<std::string>{"this.setI(0,1,2);", "this.setI(0,1,2);"}));
}

// -0 and 0 are the same value: a search from the start would merge them, so the hash must too.
TEST(WebGL, NegativeZeroIsTheSameCornerAsZero) {
    CQuorvane s;
    OneModel(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}}, {{{0, 1, 2}, 0, {}}, {{3, 1, 2}, 0, {}}});
    TempDir dir("webgl");
    const std::string text = WriteText(s, dir, "z.js", kWebGLStatic);
    EXPECT_EQ(Count(text, "this.setV("), 3u);
    EXPECT_EQ(LinesStarting(text, "this.setI(")[1], "this.setI(0,1,2);");
}

TEST(WebGL, TextureIsNamedByItsFileName) {
    CQuorvane s;
    ShortLidScene(s);
    s.materials[0].texture = "tex\\skin.bmp";
    TempDir dir("webgl");
    const std::string text = WriteText(s, dir, "t.js", kWebGL);
    EXPECT_EQ(LinesStarting(text, "this.setMaterial(")[0],
              "this.setMaterial(1.000,0.000,0.000,1.000,0.800,0.600,0.500,0.250,5.00,initTexture(\"skin.bmp\"));");
    EXPECT_EQ(LinesStarting(text, "this.setMaterial(")[1], "this.setMaterial(0.500,0.500,0.500,1.000,0.800,0.600,0.500,0.250,5.00);");
}

// The scale multiplies positions and pivots; the key translation moves the model as it stands.
TEST(WebGL, ScaleFactorLeavesKeyTranslationsAlone) {
    CQuorvane s;
    OneModel(s, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{{0, 1, 2}, 0, {}}});
    s.models[0].tracks[0][0].position = {10, 0, 0};
    TempDir dir("webgl");
    const std::string text = WriteText(s, dir, "s.js", [](CQuorvane& sc, const std::string& p) {
        return ExportWebGL(sc, p, 1, 0, 2.0f);
    });
    EXPECT_EQ(LinesStarting(text, "this.setB(")[0].substr(0, 30), "this.setB(2.0000,0.0000,0.0000");
    EXPECT_EQ(LinesStarting(text, "this.setMatrix(["),
              (std::vector<std::string>{"this.setMatrix([1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,"
                                        "0.0000,1.0000,0.0000,10.0000,0.0000,0.0000,1.0000]);"}));
}

TEST(WebGL, OneMatrixGroupPerFrameAndOneCloserPerAnimation) {
    CQuorvane s;
    LidScene(s, 61);
    TempDir dir("webgl");
    for (const Writer& w : {kWebGL, kWebGPU}) {
        const std::string text = WriteText(s, dir, "g.js", w);
        EXPECT_EQ(Count(text, "this.setMatrix(["), 122u);
        EXPECT_EQ(Count(text, "this.setMatrix2();"), 61u);
        EXPECT_EQ(Count(text, "this.setMatrix3();"), 1u);
        // Two matrices, then the frame's closer.
        const std::vector<std::string> lines = LinesStarting(text, "this.setMatrix");
        for (size_t i = 0; i < lines.size() - 1; ++i)
            EXPECT_EQ(lines[i].rfind("this.setMatrix2", 0) == 0, i % 3 == 2) << i;
    }
}

TEST(WebGL, StaticSceneWithoutModels) {
    CQuorvane s;
    s.materials = {Material("m", 0, 1, 0.5f, 0.25f)};
    s.animationNames = {"a"};
    TempDir dir("webgl");
    EXPECT_EQ(WriteText(s, dir, "e.js", kWebGLStatic),
              "var e = function()\n{\n\tthis.init();\n\n"
              "\tthis.setMaterial(1.000,0.500,0.250,1.000,0.800,0.600,0.500,0.250,5.00);\n\n\n\n"
              "\tthis.initBuffers();\n};\ne.prototype = new Model3D();\n");
    EXPECT_EQ(WriteText(s, dir, "e.js", kWebGPUStatic),
              "class e extends Model3D {\n  constructor() {\n    super();\n\n"
              "    this.setMaterial(1.000,0.500,0.250,1.000,0.800,0.600,0.500,0.250,5.00);\n\n\n\n"
              "    this.initBuffers();\n  }\n}\n");
}

// A texture name is data from the model file: it must stay inside its string literal, with one
// meaning whatever encoding the file is read in. Printable ASCII is written as it is, quote,
// backslash and controls escaped, everything else converted from CP932 and written as \uXXXX
// (so no raw byte of a double-byte character can sit next to an escape).
TEST(WebGL, TextureNamesStayInsideTheirStringLiteral) {
    struct Case {
        std::string texture, written;
    } cases[] = {
        {"plain.png", "plain.png"},
        {"a\"b.png", "a\\\"b.png"},
        {"x\");alert(1);(\".png", "x\\\");alert(1);(\\\".png"},
        {"tab\there.png", "tab\\there.png"},
        {"line\nbreak.png", "line\\nbreak.png"},
        {"\x83\x5C.png", "\\u30BD.png"},   // a double-byte character ending in 0x5C
        {"\x95\x5C\");x(\"", "\\u8868\\\");x(\\\""},  // 表 then a quote
        {"\xB1.png", "\\uFF71.png"},       // a half-width katakana
        {"lead\x83", "lead\\uFFFD"},        // a lead byte with nothing after it
        {"lead\x83\".png", "lead\\uFFFD\\\".png"},
        {"ctl\x1B.png", "ctl\\x1B.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CQuorvane s;
        OneModel(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 0, {}}});
        s.materials[0].texture = "dir/" + c.texture;
        TempDir dir("webgl");
        const std::string text = WriteText(s, dir, "n.js", kWebGL);
        const std::vector<std::string> lines = LinesStarting(text, "this.setMaterial(");
        if (c.texture.find('\n') != std::string::npos) {
            // The escaped name keeps the line whole.
            ASSERT_EQ(lines.size(), 1u);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "this.setMaterial(1.000,1.000,1.000,1.000,0.800,0.600,0.500,0.250,5.00,initTexture(\"" +
                                c.written + "\"));");
    }
}

TEST(WebGL, TitleThatIsNoIdentifierIsRefused) {
    for (const char* name : {"my-model.js", "3d.js", "class.js", "with space.js", "caf\xE9.js", ".js"}) {
        SCOPED_TRACE(name);
        for (const Writer& w : {kWebGL, kWebGPU}) {
            CQuorvane s;
            ShortLidScene(s);
            TempDir dir("webgl");
            const fs::path out = dir.path() / name;
            SetExportError("");
            EXPECT_FALSE(w(s, out.string()));
            EXPECT_NE(LastExportError().find("not a valid JavaScript class name"), std::string::npos) << LastExportError();
            EXPECT_FALSE(fs::exists(out));
        }
    }
    for (const char* name : {"_model.js", "$m.js", "Robot2.js", "\u30ED\u30DC.js", "\uFF21\uFF22.js"}) {
        CQuorvane s;
        ShortLidScene(s);
        TempDir dir("webgl");
        EXPECT_TRUE(kWebGL(s, (dir.path() / name).string())) << name << ": " << LastExportError();
    }
}

TEST(WebGL, UnwritableFolderFails) {
    CQuorvane s;
    ShortLidScene(s);
    TempDir dir("webgl");
    EXPECT_FALSE(kWebGL(s, (dir.path() / "missing" / "x.js").string()));
    EXPECT_FALSE(kWebGPU(s, (dir.path() / "missing" / "x.js").string()));
}

// ---------------------------------------------------------------------------------------------
// The de-duplication against the plain search on real models

struct Corner {
    float v[6];
    int material;
    float u, w;
    int model;
    bool operator==(const Corner& o) const {
        for (int i = 0; i < 6; ++i)
            if (v[i] != o.v[i]) return false;
        return material == o.material && u == o.u && w == o.w && model == o.model;
    }
};

// The list and indices of a search from the start of the list, in the writer's number format.
void Reference(const CQuorvane& s, std::vector<std::string>& vertices, std::vector<std::string>& triangles) {
    std::vector<Corner> list;
    std::vector<int> indices;
    for (size_t mi = 0; mi < s.models.size(); ++mi) {
        const CModel& m = s.models[mi];
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            static const int order[6] = {0, 1, 2, 2, 3, 0};
            for (int c = 0; c < (n == 3 ? 3 : 6); ++c) {
                const size_t k = static_cast<size_t>(order[c]);
                const CVector& p = m.vertices[static_cast<size_t>(f.indices[k])];
                const CVector& q = f.corners[k].normal;
                const CUV uv = f.UVAt(k);
                const Corner e{{p.x, p.y, p.z, q.x, q.y, q.z}, f.material, uv.u, uv.v, static_cast<int>(mi)};
                size_t at = 0;
                while (at < list.size() && !(list[at] == e)) ++at;
                if (at == list.size()) list.push_back(e);
                indices.push_back(static_cast<int>(at));
            }
        }
    }
    for (const Corner& e : list) {
        std::string l = "this.setB(";
        for (int i = 0; i < 6; ++i) l += FormatFixed(e.v[i], 4) + ",";
        l += std::to_string(e.material) + "," + FormatFixed(e.u, 4) + "," + FormatFixed(e.w, 4) + "," +
             std::to_string(e.model) + ");";
        vertices.push_back(l);
    }
    for (size_t i = 0; i < indices.size(); i += 3)
        triangles.push_back("this.setBI(" + std::to_string(indices[i]) + "," + std::to_string(indices[i + 1]) + "," +
                            std::to_string(indices[i + 2]) + ");");
}

TEST(WebGL, SamplesDeduplicateAsASearchFromTheStartWould) {
    const std::vector<fs::path> files = SampleFiles();
    if (files.empty()) GTEST_SKIP() << "no sample models in " << SamplesRoot();
    size_t checked = 0;
    for (const fs::path& file : files) {
        CQuorvane s;
        LoadSample(s, file);
        size_t corners = 0;
        for (const CModel& m : s.models)
            for (const CFace& f : m.faces) corners += f.indices.size() == 4 ? 6 : f.indices.size() == 3 ? 3 : 0;
        if (corners == 0 || corners > 60000) continue;  // the reference search is quadratic
        SCOPED_TRACE(file.filename().string());
        std::vector<std::string> vertices, triangles;
        Reference(s, vertices, triangles);
        TempDir dir("webgl");
        const std::string text = WriteText(s, dir, "sample.js", kWebGL);
        EXPECT_EQ(LinesStarting(text, "this.setB("), vertices);
        EXPECT_EQ(LinesStarting(text, "this.setBI("), triangles);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// ---------------------------------------------------------------------------------------------
// Node: syntax check and a run against the stub engine

struct NodeCounts {
    std::map<std::string, long long> n;
    std::string raw;
};

NodeCounts RunStub(const std::string& node, const fs::path& file, const std::string& cls) {
    NodeCounts c;
    const CommandResult r = export_kit::Run(ShellQuote(node) + " " + ShellQuote((ToolsDir() / "js_engine_stub.js").string()) + " " +
                                ShellQuote(file.string()) + " " + cls);
    c.raw = r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    // {"init":1,"materials":2,...}: numbers only are read.
    size_t at = 0;
    while ((at = r.output.find('"', at)) != std::string::npos) {
        const size_t end = r.output.find('"', at + 1);
        if (end == std::string::npos) break;
        const std::string key = r.output.substr(at + 1, end - at - 1);
        at = end + 1;
        if (at < r.output.size() && r.output[at] == ':' && at + 1 < r.output.size() &&
            (std::isdigit(static_cast<unsigned char>(r.output[at + 1])) || r.output[at + 1] == '-'))
            c.n[key] = std::atoll(r.output.c_str() + at + 1);
    }
    return c;
}

class WebGLNode : public ::testing::Test {
protected:
    void SetUp() override {
        node_ = FindTool("node");
        if (node_.empty()) GTEST_SKIP() << "node is not installed (scripts/install-deps.sh installs it)";
    }
    std::string node_;
};

TEST_F(WebGLNode, FilesPassTheSyntaxCheckAndHandOverWhatTheSceneHolds) {
    struct Case {
        const char* name;
        int keyType;
        bool webgpu;
    } cases[] = {{"glbone", 1, false}, {"glstatic", 2, false}, {"gpubone", 1, true}, {"gpustatic", 2, true}};
    CQuorvane s;
    Figure(s);
    s.materials[0].texture = "say \"hi\".png";  // escaped, and still one string
    long long triangles = 0, frames = 0;
    for (const CModel& m : s.models)
        for (const CFace& f : m.faces) triangles += f.indices.size() == 4 ? 2 : f.indices.size() == 3 ? 1 : 0;
    for (const Track& t : s.models[0].tracks) frames += static_cast<long long>(t.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("webgl-node");
        const fs::path out = dir.path() / (std::string(c.name) + ".js");
        ASSERT_TRUE(c.webgpu ? ExportWebGPU(s, out.string(), c.keyType, 0, 1.0f) : ExportWebGL(s, out.string(), c.keyType, 0, 1.0f));
        const std::string text = WithoutCr(ReadFile(out));
        const CommandResult check = export_kit::Run(ShellQuote(node_) + " --check " + ShellQuote(out.string()));
        EXPECT_EQ(check.status, 0) << check.output;
        const NodeCounts n = RunStub(node_, out, c.name);
        const bool bone = c.keyType != 2;
        const long long vertices = static_cast<long long>(Count(text, bone ? "this.setB(" : "this.setV("));
        EXPECT_GT(vertices, 0);
        EXPECT_EQ(n.n.at("materials"), 2) << n.raw;
        EXPECT_EQ(n.n.at("textures"), 1) << n.raw;
        EXPECT_NE(n.raw.find(R"("textureNames":["say \"hi\".png"])"), std::string::npos) << n.raw;
        EXPECT_EQ(n.n.at(bone ? "boneVertices" : "vertices"), vertices) << n.raw;
        EXPECT_EQ(n.n.at(bone ? "vertices" : "boneVertices"), 0) << n.raw;
        EXPECT_EQ(n.n.at(bone ? "boneTriangles" : "triangles"), triangles) << n.raw;
        EXPECT_EQ(n.n.at("maxIndex"), vertices - 1) << n.raw;
        EXPECT_EQ(n.n.at("matrices"), bone ? frames * 3 : 0) << n.raw;
        EXPECT_EQ(n.n.at("matrix2"), bone ? frames : 0) << n.raw;
        EXPECT_EQ(n.n.at("matrix3"), bone ? 2 : 0) << n.raw;
        EXPECT_EQ(n.n.at("initBuffers"), 1) << n.raw;
        if (bone) EXPECT_EQ(n.n.at("maxModel"), 2) << n.raw;
        // WebGL builds its prototype from the engine's model object; WebGPU constructs Model3D.
        EXPECT_EQ(n.n.at(c.webgpu ? "model" : (bone ? "boneModel" : "model")), 1) << n.raw;
        EXPECT_EQ(n.n.at("init"), c.webgpu ? 0 : 1) << n.raw;
    }
}

// A Japanese file title is a JavaScript identifier (written as \u escapes, so the file is
// ASCII), and a name holding 表 (second byte 0x5C) before a quote arrives in the engine as the
// same text instead of ending its literal.
TEST_F(WebGLNode, UnicodeTitlesAndHostileTextureNamesStayData) {
    CQuorvane s;
    Figure(s);
    s.materials[0].texture = "\x95\x5C\");globalThis.pwned=1;(\"\x83\x5C.png";
    for (const bool webgpu : {false, true}) {
        SCOPED_TRACE(webgpu);
        TempDir dir("webgl-node");
        const fs::path out = dir.path() / "\u30ED\u30DC.js";
        ASSERT_TRUE(webgpu ? ExportWebGPU(s, out.string(), 1, 0, 1.0f) : ExportWebGL(s, out.string(), 1, 0, 1.0f))
            << LastExportError();
        const std::string text = ReadFile(out);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << "the file is ASCII";
        const NodeCounts n = RunStub(node_, out, "\u30ED\u30DC");
        const std::string want = "\"textureNames\":[\"\u8868\\\");globalThis.pwned=1;(\\\"\u30BD.png\"]";
        EXPECT_NE(n.raw.find(want), std::string::npos) << n.raw;
    }
}

}  // namespace
