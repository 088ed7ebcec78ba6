// The Metasequoia animation (.mqa) writer: whole files of small scenes against fixtures, the
// rules one by one, world matrices checked against the viewport's own pose walk, stand-in names,
// and every sample plus an animated figure read back by our Metasequoia reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>

#include "export/Common.h"
#include "export/Writers.h"
#include "tests/export/EngineTestKit.h"

using namespace export_kit;
using engine_test::Lines;
using engine_test::ReadBackMetasequoia;
using engine_test::ShortLidScene;

namespace {

std::string WriteMqa(CQuorvane& s, int uv, float scale) {
    TempDir dir("mqa");
    const fs::path out = dir.path() / "out.mqa";
    EXPECT_TRUE(ExportMqa(s, out.string(), uv, scale)) << LastExportError();
    return WithoutCr(ReadFile(out));
}

// The matrix rows of animation block `name` of object `object`.
std::vector<std::array<double, 16>> Matrices(const std::string& text, const std::string& object, const std::string& name) {
    // Every line starting "Object " resets inObject, so it is true only under the exact header of
    // `object`. Within it, the first tab-indented header for `name` opens the block, and the first
    // "\t}" after it ends the search. Each line in between is read as 16 whitespace-separated
    // numbers; the array starts zeroed, so a short row keeps zeros at the end.
    std::vector<std::array<double, 16>> out;
    const std::vector<std::string> lines = Lines(text);
    bool inObject = false, inBlock = false;
    for (const std::string& l : lines) {
        if (l.rfind("Object ", 0) == 0) inObject = l == "Object \"" + object + "\" {";
        if (!inObject) continue;
        if (l == "\tanimation \"" + name + "\" {") {
            inBlock = true;
            continue;
        }
        if (inBlock && l == "\t}") break;
        if (inBlock) {
            std::array<double, 16> m{};
            std::stringstream ss(l);
            for (double& v : m) ss >> v;
            out.push_back(m);
        }
    }
    return out;
}

// Absolute tolerance plus a tolerance relative to the expected value b. For b = 100 the limit is
// 1e-6 + 2e-4, about 2.01e-4.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-6f + 2e-6f * std::fabs(b); }

// The read-back scene holds the written geometry: pivot-relative, scaled positions; the same
// faces, materials and (where written) texture coordinates; models without faces are not
// objects a reader keeps.
void ExpectSameGeometry(const CQuorvane& s, const CQuorvane& back, float scale, bool uv) {
    // Material count must match exactly; only the texture's stored file name, the red channel and
    // the power are compared beyond the name.
    ASSERT_EQ(back.materials.size(), s.materials.size());
    for (size_t i = 0; i < s.materials.size(); ++i) {
        EXPECT_EQ(back.materials[i].name, s.materials[i].name);
        EXPECT_EQ(back.materials[i].texture, StoredFileName(s.materials[i].texture));
        EXPECT_TRUE(Near(back.materials[i].r, s.materials[i].r));
        EXPECT_TRUE(Near(back.materials[i].power, s.materials[i].power));
    }
    // k advances only over source models with faces, because faceless models are not read back.
    // The check after the loop then catches any extra read-back models.
    size_t k = 0;
    for (const CModel& m : s.models) {
        if (m.faces.empty()) continue;
        ASSERT_LT(k, back.models.size());
        const CModel& b = back.models[k++];
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.name, m.name);
        EXPECT_EQ(b.smoothAngle, m.smoothAngle);
        ASSERT_EQ(b.vertices.size(), m.vertices.size());
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const CVector& v = m.vertices[i];
            // Expected position is (v - pivot) * scale. For example v = (3, 2, 1), pivot (1, 2, 3)
            // and scale 2 give (4, 0, -4).
            const CVector w((v.x - m.pivot.x) * scale, (v.y - m.pivot.y) * scale, (v.z - m.pivot.z) * scale);
            ASSERT_TRUE(Near(b.vertices[i].x, w.x) && Near(b.vertices[i].y, w.y) && Near(b.vertices[i].z, w.z))
                << "vertex " << i << ": " << b.vertices[i].x << " " << b.vertices[i].y << " " << b.vertices[i].z;
        }
        ASSERT_EQ(b.faces.size(), m.faces.size());
        for (size_t f = 0; f < m.faces.size(); ++f) {
            const CFace& F = m.faces[f];
            const CFace& G = b.faces[f];
            ASSERT_EQ(std::vector<int>(G.indices.begin(), G.indices.end()), std::vector<int>(F.indices.begin(), F.indices.end()));
            ASSERT_EQ(G.material, F.material);
            // Pairs are expected only when coordinates were asked for and the face holds one per
            // corner. A quad with two pairs expects none.
            const size_t pairs = uv && F.uvs.size() >= F.indices.size() ? F.indices.size() : 0;
            ASSERT_EQ(G.uvs.size(), pairs) << "face " << f;
            for (size_t c = 0; c < pairs; ++c) ASSERT_TRUE(Near(G.uvs[c].u, F.uvs[c].u) && Near(G.uvs[c].v, F.uvs[c].v));
        }
    }
    EXPECT_EQ(k, back.models.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(MqaFiles, SmallScenesMatchTheirFixtures) {
    // One written file per case: the fixture to match, the coordinate flag and factor passed to
    // ExportMqa, and whether the lid scene keeps its animations.
    struct Case {
        const char* fixture;
        int uv;
        float scale;
        bool animations;
    } cases[] = {
        // Two animations, texture coordinates, factor 2.
        {"lid_two_animations_uv_scale2.mqa", 1, 2.0f, true},
        // No animations, no coordinates: geometry only.
        {"lid_static.mqa", 0, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CQuorvane s;
        ShortLidScene(s);
        // The static case drops the animation names and every model's tracks, so only geometry is
        // written.
        if (!c.animations) {
            s.animationNames.clear();
            for (CModel& m : s.models) m.tracks.clear();
        }
        TempDir dir("mqa");
        const fs::path out = dir.path() / "out.mqa";
        ASSERT_TRUE(ExportMqa(s, out.string(), c.uv, c.scale)) << LastExportError();
        ExpectMatchesFixture(out, FixtureDir("mqa") / c.fixture);
    }
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST(MqaRules, AVertexOnThePivotIsZeroWhateverTheFactor) {
    // The pivot and vertices[4] are the same point. The vertex header is followed by one line per
    // vertex, so the fifth line after it is vertices[4].
    for (const float scale : {1.0f, 2.5f, 100.0f}) {
        CQuorvane s;
        ShortLidScene(s);
        s.models[0].pivot = {1, 2, 3};
        s.models[0].vertices[4] = {1, 2, 3};
        const std::string text = WriteMqa(s, 0, scale);
        const std::vector<std::string> lines = Lines(text);
        const auto at = std::find(lines.begin(), lines.end(), "\tvertex 5 {");
        ASSERT_NE(at, lines.end());
        // (1 - 1) * scale is 0 for each factor, written with six decimals.
        EXPECT_EQ(*(at + 5), "\t\t0.000000 0.000000 0.000000") << scale;
    }
}

TEST(MqaRules, AStillRootAtItsPivotIsTheTranslationToThePivot) {
    CQuorvane s;
    ShortLidScene(s);
    s.models[0].pivot = {1, 2, 3};
    // Resetting every frame of base's tracks leaves the root still. Its matrix is then the
    // identity with the pivot times the factor in the last row: (1, 2, 3) * 2 = (2, 4, 6).
    for (Track& t : s.models[0].tracks)
        for (CAnimation& a : t) a.Reset();
    const std::string text = WriteMqa(s, 0, 2.0f);
    for (const char* name : {"Open", "Close"}) {
        const auto m = Matrices(text, "base", name);
        ASSERT_FALSE(m.empty());
        for (const auto& w : m)
            EXPECT_EQ(w, (std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}));
    }
}

TEST(MqaRules, TextureCoordinatesOnlyForFacesHoldingAPairPerCorner) {
    CQuorvane s;
    ShortLidScene(s);
    // Gives base's quad material 2, which the first expectation looks for as "M(2)".
    s.models[0].faces[0].material = 2;
    const std::string on = WriteMqa(s, 1, 1.0f);
    // base's quad holds no pairs, lid's triangle three, lid's quad only two.
    EXPECT_NE(on.find("\n\t\t4 V(0 1 2 3) M(2)\n"), std::string::npos);
    EXPECT_NE(on.find("\n\t\t3 V(0 1 2) M(0) UV(0.000000 0.000000 1.000000 1.000000 0.000000 1.000000)\n"), std::string::npos);
    // Lid's quad has only two pairs for four corners, so it is written without UV.
    EXPECT_NE(on.find("\n\t\t4 V(0 2 1 3) M(0)\n"), std::string::npos);
    const std::string off = WriteMqa(s, 0, 1.0f);
    // With coordinates off, no face carries UV at all.
    EXPECT_EQ(off.find("UV("), std::string::npos);
}

TEST(MqaRules, OnlyTheFileNameOfATextureIsWritten) {
    CQuorvane s;
    ShortLidScene(s);
    // Both separators appear, so the folder part is cut at '/' as well as '\'.
    s.materials[1].texture = "C:/maps\\sub/stone.bmp";
    const std::string text = WriteMqa(s, 0, 1.0f);
    EXPECT_NE(text.find(" power(5.000000) tex(\"wall.png\")\n"), std::string::npos);
    EXPECT_NE(text.find(" tex(\"stone.bmp\")\n"), std::string::npos);
}

TEST(MqaRules, WorldMatricesPlaceEveryVertexWhereTheViewportDrawsIt) {
    // The viewport's walk (WorldMatrices) takes whole vertices; the file's matrices take them
    // relative to the pivot and scaled. Both must put a vertex in the same place (times s).
    CQuorvane s;
    // Figure is the animated scene whose poses the viewport walk and the file must agree on.
    Figure(s);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const std::string text = WriteMqa(s, 0, scale);
        for (size_t k = 0; k < s.animationNames.size(); ++k)
            for (size_t mi = 0; mi < s.models.size(); ++mi) {
                const CModel& m = s.models[mi];
                const auto file = Matrices(text, m.name, s.animationNames[k]);
                ASSERT_EQ(file.size(), m.tracks[k].size());
                // Every fourth frame is checked, starting at frame 0.
                for (size_t f = 0; f < file.size(); f += 4) {
                    std::vector<Matrix4> world;
                    std::vector<char> visited;
                    WorldMatrices(s, static_cast<int>(k), static_cast<int>(f), world, visited);
                    // Vertex 6 of each model serves as the probe point.
                    const CVector& v = m.vertices[6];
                    float drawn[3];
                    TransformCoord(world[mi], v.x, v.y, v.z, drawn);
                    const double rel[4] = {(v.x - m.pivot.x) * scale, (v.y - m.pivot.y) * scale, (v.z - m.pivot.z) * scale, 1};
                    for (int c = 0; c < 3; ++c) {
                        double got = 0;
                        // The file's matrix takes a row vector: got_c = sum over r of rel[r] *
                        // M[r][c], with M's 16 numbers stored row by row.
                        for (int r = 0; r < 4; ++r) got += rel[r] * file[f][r * 4 + c];
                        // The tolerance grows with the factor, since both sides are multiplied by
                        // it.
                        EXPECT_NEAR(got, drawn[c] * scale, 2e-4 * scale) << m.name << " frame " << f << " axis " << c;
                    }
                }
            }
    }
}

TEST(MqaRules, LocalMatricesAreLeftInTheFrameRecords) {
    CQuorvane s;
    ShortLidScene(s);
    // WriteMqa takes the scene by non-const reference; the test then checks what the frame records
    // hold after export.
    WriteMqa(s, 0, 2.0f);
    const CAnimation& r = s.models[1].tracks[0][2];  // moved by (0, 1, 0), scale 2
    // Local matrix = scale, then rotation, then translation. The (0, 1, 0) move is scaled by 2 to
    // (0, 2, 0).
    EXPECT_EQ(r.matrix, MatrixMultiply(MatrixMultiply(MatrixScaling(2, 2, 2), RotationMatrix(r.rotation)),
                                       MatrixTranslation(0, 2, 0)));
}

// A name the format has no escape for is written as a stand-in that our reader takes back: a
// double quote, a line break, NUL, and a lead byte that would swallow the closing quote.
TEST(MqaNames, NamesWithoutAnEscapeAreWrittenAsStandInsAndReadBack) {
    struct Case {
        const char* what;
        void (*change)(CQuorvane&);
        // Empty strings mean the model or material name is compared against the unchanged scene,
        // or the texture is not checked.
        std::string model, material, texture;  // as read back; "" for unchanged
    } cases[] = {
        {"model", [](CQuorvane& s) { s.models[1].name = "li\"d"; }, "li_d", "", ""},
        {"model", [](CQuorvane& s) { s.models[1].name = std::string("l\nd\r\0x", 6); }, "l_d__x", "", ""},
        {"model", [](CQuorvane& s) { s.models[1].name = "lid\x81"; }, "lid_", "", ""},
        {"material", [](CQuorvane& s) { s.materials[1].name = "pl\"ain"; }, "", "pl_ain", ""},
        {"texture file", [](CQuorvane& s) { s.materials[0].texture = "dir\\wa\"ll.png"; }, "", "", "wa_ll.png"},
        {"animation", [](CQuorvane& s) { s.animationNames[1] = "Cl\"ose"; }, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorvane s;
        ShortLidScene(s);
        c.change(s);
        TempDir dir("mqa");
        const fs::path out = dir.path() / "out.mqa";
        // Clearing the warning first means the check below sees only this export's warning, which
        // must name the kind of name replaced.
        SetExportWarning("");
        ASSERT_TRUE(ExportMqa(s, out.string(), 1, 1.0f)) << LastExportError();
        EXPECT_NE(LastExportWarning().find(c.what), std::string::npos) << LastExportWarning();
        CQuorvane back;
        ASSERT_TRUE(ReadBackMetasequoia(out, back));
        ASSERT_EQ(back.models.size(), s.models.size());
        ASSERT_EQ(back.materials.size(), s.materials.size());
        // An empty expectation means the name must come back as it was set.
        EXPECT_EQ(back.models[1].name, c.model.empty() ? s.models[1].name : c.model);
        EXPECT_EQ(back.materials[1].name, c.material.empty() ? s.materials[1].name : c.material);
        if (!c.texture.empty()) EXPECT_EQ(back.materials[0].texture, c.texture);
        // Apart from the names, the same document.
        for (size_t i = 0; i < s.models.size(); ++i) s.models[i].name = back.models[i].name;
        for (size_t i = 0; i < s.materials.size(); ++i) {
            s.materials[i].name = back.materials[i].name;
            s.materials[i].texture = back.materials[i].texture;
        }
        ExpectSameGeometry(s, back, 1.0f, true);
    }
    // A quote only in the folder part of a texture path is not written, so nothing to replace.
    CQuorvane s;
    ShortLidScene(s);
    s.materials[0].texture = "odd\"folder\\wall.png";
    TempDir dir("mqa");
    SetExportWarning("");
    EXPECT_TRUE(ExportMqa(s, (dir.path() / "ok.mqa").string(), 1, 1.0f)) << LastExportError();
    EXPECT_EQ(LastExportWarning(), "");
}

// ---------------------------------------------------------------------------------------------
// Read back by our reader

TEST(MqaReadBack, TheFigureReadsBackWithTheSameGeometry) {
    CQuorvane s;
    // The same figure is written at two factors to the same path, each time read back and checked
    // against pivot-relative, scaled positions.
    Figure(s);
    TempDir dir("mqa");
    for (const float scale : {1.0f, 0.5f}) {
        const fs::path out = dir.path() / "figure.mqa";
        ASSERT_TRUE(ExportMqa(s, out.string(), 1, scale));
        CQuorvane back;
        ASSERT_TRUE(ReadBackMetasequoia(out, back)) << "the animation blocks are skipped as unknown chunks";
        ExpectSameGeometry(s, back, scale, true);
    }
}

TEST(MqaReadBack, EverySampleReadsBackWithTheSameGeometry) {
    const auto files = SampleFiles();
    // With no sample models present, the test is skipped rather than passing empty.
    if (files.empty()) GTEST_SKIP() << "no sample models at " << SamplesRoot();
    TempDir dir("mqa-samples");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CQuorvane s;
        LoadSample(s, file);
        // Each sample is written under its own stem in one shared folder.
        const fs::path out = dir.path() / (file.stem().string() + ".mqa");
        ASSERT_TRUE(ExportMqa(s, out.string(), 1, 1.0f)) << LastExportError();
        CQuorvane back;
        ASSERT_TRUE(ReadBackMetasequoia(out, back));
        // Samples are written with coordinates on and factor 1, so read-back positions are just
        // pivot-relative.
        ExpectSameGeometry(s, back, 1.0f, true);
    }
}
