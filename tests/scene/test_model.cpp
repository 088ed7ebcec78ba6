// Model geometry (normals, smoothing, bounds, outline), names and hierarchy links.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// Builds a face with only its index list filled. The normal keeps the CFace default of (0, 0, 1),
// and corner data comes only from the model's later passes, so each test here runs those passes
// itself.
CFace Face(std::initializer_list<int> idx) {
    CFace f;
    for (int i : idx) f.indices.push_back(i);
    return f;
}

TEST(Records, NormalizeAndDefaults) {
    // Normalizing the zero vector must give (0, 1, 0) rather than dividing by zero. The
    // face-normal test below relies on the same fallback for faces with no usable area.
    CVector zero;
    zero.Normalize();
    EXPECT_EQ(zero, CVector(0, 1, 0));
    CVector z2(0, 0, 2);
    z2.Normalize();
    EXPECT_EQ(z2, CVector(0, 0, 1));
    EXPECT_EQ(CFace().normal, CVector(0, 0, 1));
    // Four corners but only two coordinates, so UVAt must accept a uvs list shorter than indices.
    CFace f = Face({0, 1, 2, 3});
    f.uvs.push_back({0.5f, 0.5f});
    f.uvs.push_back({1, 1});
    EXPECT_EQ(f.UVAt(3), CUV{}) << "a corner without a coordinate uses (0, 0)";

    // A fresh material starts with diffuse and ambient at 0.8, no specular, emissive alpha 1 and
    // power 0.2. DeriveLighting then rebuilds these from r, g, b, a and specular.
    CMaterial m;
    EXPECT_FLOAT_EQ(m.d3dMaterial.diffuse[0], 0.8f);
    EXPECT_FLOAT_EQ(m.d3dMaterial.ambient[2], 0.8f);
    EXPECT_FLOAT_EQ(m.d3dMaterial.specular[0], 0);
    EXPECT_FLOAT_EQ(m.d3dMaterial.emissive[3], 1);
    EXPECT_FLOAT_EQ(m.d3dMaterial.power, 0.2f);
    m.r = 1;
    m.g = 0;
    m.b = 0;
    m.a = 0.5f;
    m.specular = 0.5f;
    // With pure red at half alpha, all four specular channels, alpha included, must come out 0.5.
    // Specular therefore takes only the specular value, and neither the colour nor the alpha.
    m.DeriveLighting();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.d3dMaterial.specular[i], 0.5f) << "grey whatever the colour";
}

TEST(Model, FaceNormals) {
    CModel m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    // Face 0 is counterclockwise in the z = 0 plane, so its normal is +z. Faces 1 to 3 give no
    // usable cross product (a straight line, two corners, vertex 7 of four), and each must fall
    // back to (0, 1, 0) as the zero vector does.
    m.faces = {Face({0, 1, 2}), Face({0, 1, 3}), Face({0, 1}), Face({7, 0, 1})};
    m.ComputeFaceNormals();
    EXPECT_EQ(m.faces[0].normal, CVector(0, 0, 1));
    EXPECT_EQ(m.faces[1].normal, CVector(0, 1, 0)) << "collinear";
    EXPECT_EQ(m.faces[2].normal, CVector(0, 1, 0)) << "two corners repeat the last";
    EXPECT_EQ(m.faces[3].normal, CVector(0, 1, 0)) << "an index outside the list is not read";
}

// Two quads meeting at a right angle along the edge x = 0..1, z = 0.
CModel Hinge(float angle) {
    // Vertices 0 to 3 form the unit square at z = 0, and face 1 stands in the y = 0 plane. The two
    // face normals meet at exactly 90 degrees, and only vertices 0 and 1 are shared.
    CModel m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}};
    m.faces = {Face({0, 1, 2, 3}), Face({0, 5, 4, 1})};
    m.smoothAngle = angle;
    // Smoothing must run before the corner normals, which are summed from the per-corner face
    // lists it builds.
    m.ComputeSmoothing();
    m.ComputeCornerNormals();
    return m;
}

TEST(Model, SmoothingFollowsTheAngle) {
    // Below 90 degrees the faces stay apart. Corner 0 (vertex 0, on the shared edge) lists only
    // its own face, so its normal is exactly the face normal.
    const CModel sharp = Hinge(89.5f);
    EXPECT_EQ(sharp.CornerFaces(sharp.faces[0].corners[0]).size(), 1u);
    EXPECT_EQ(sharp.faces[0].corners[0].normal, sharp.faces[0].normal);

    // Just above 90 degrees the edge corners take both faces, and their normal is the normalized
    // sum of the two face normals. Vertex 2 still belongs to face 0 alone.
    const CModel smooth = Hinge(90.5f);
    ASSERT_EQ(smooth.CornerFaces(smooth.faces[0].corners[0]).size(), 2u);
    CVector sum(smooth.faces[0].normal.x + smooth.faces[1].normal.x, smooth.faces[0].normal.y + smooth.faces[1].normal.y,
                smooth.faces[0].normal.z + smooth.faces[1].normal.z);
    sum.Normalize();
    EXPECT_EQ(smooth.faces[0].corners[0].normal, sum);
    EXPECT_EQ(smooth.CornerFaces(smooth.faces[0].corners[2]).size(), 1u) << "a corner off the shared edge";
    EXPECT_EQ(smooth.VertexFaces(0).size(), 2u);
    EXPECT_EQ(smooth.VertexFaces(2).size(), 1u);
}

TEST(Model, SmoothingBoundMatchesThePerPairArcCosine) {
    // Sweep the angle between two faces and the threshold around it: the test must agree with
    // theta > float(acos(double(dot))) everywhere, the boundary included.
    for (float threshold : {0.0f, 1.0f, 30.0f, 44.99f, 45.0f, 45.01f, 89.5f, 90.0f, 179.9f, 180.0f, 200.0f}) {
        // Vertex 3 swings about the x axis, so the dot of the two normals is -cos a whatever the
        // winding convention. The angle between them is 180 - deg; for example, deg 135 puts them
        // 45 degrees apart, right at the 45.0 threshold.
        for (float deg = 0; deg <= 180; deg += 0.5f) {
            CModel m;
            const float a = deg * 3.14159265f / 180.0f;
            m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, std::cos(a), std::sin(a)}};
            m.faces = {Face({0, 1, 2}), Face({1, 0, 3})};
            m.smoothAngle = threshold;
            m.ComputeSmoothing();
            const CVector& F = m.faces[0].normal;
            const CVector& G = m.faces[1].normal;
            // The terms are summed y, x, z. Float addition is not associative, so another order
            // could move a boundary case to the other side of the threshold.
            const float d = G.y * F.y + G.x * F.x + G.z * F.z;
            // acos is taken in double and rounded to float before the strict comparison. A
            // threshold of 0 never smooths, and 200 degrees is larger than any acos result, so it
            // always does.
            const bool want = threshold * kDegToRad > static_cast<float>(std::acos(static_cast<double>(d)));
            // Corner 0 of face 0 is vertex 0, which both faces name, so its list holds one face or
            // two.
            ASSERT_EQ(m.CornerFaces(m.faces[0].corners[0]).size(), want ? 2u : 1u) << threshold << " at " << deg;
        }
    }
}

TEST(Model, CornerListsMatchADirectScanAroundBusyVertices) {
    // A bumpy fan of 40 triangles around one vertex (more faces than fit a corner's bit mask),
    // plus a face that names a vertex twice.
    CModel m;
    m.vertices.push_back(CVector(0, 0, 0));
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * i / n;
        // The lift cycles 0, 0.3, 0.6 around the ring, so the normals around the centre differ
        // from face to face.
        m.vertices.push_back(CVector(std::cos(a), std::sin(a), (i % 3) * 0.3f));
    }
    // Triangle i joins ring vertices 1 + i and 1 + (i + 1) % n, so triangle 39 closes the fan with
    // vertices 40 and 1.
    for (int i = 0; i < n; ++i) m.faces.push_back(Face({0, 1 + i, 1 + (i + 1) % n}));
    m.faces.push_back(Face({0, 1, 1}));
    m.smoothAngle = 35;
    m.ComputeSmoothing();
    const float theta = m.smoothAngle * kDegToRad;
    for (size_t fi = 0; fi < m.faces.size(); ++fi) {
        const CFace& F = m.faces[fi];
        ASSERT_EQ(F.corners.size(), F.indices.size());
        for (size_t k = 0; k < F.indices.size(); ++k) {
            std::vector<int> want;
            for (int gi : m.VertexFaces(F.indices[k])) {
                const CVector& G = m.faces[gi].normal;
                const float d = G.y * F.normal.y + G.x * F.normal.x + G.z * F.normal.z;
                // A face always joins its own corner's list, even where its acos is NaN or above
                // the threshold. The expected order follows VertexFaces, so the comparison checks
                // order as well as membership.
                if (gi == static_cast<int>(fi) || theta > static_cast<float>(std::acos(static_cast<double>(d))))
                    want.push_back(gi);
            }
            const auto got = m.CornerFaces(F.corners[k]);
            EXPECT_EQ(std::vector<int>(got.begin(), got.end()), want) << "face " << fi << " corner " << k;
        }
    }
    // Vertex 0 is in all 40 fan triangles plus the extra face, giving 41.
    EXPECT_EQ(m.VertexFaces(0).size(), static_cast<size_t>(n + 1));
    // Vertex 1 is named by triangles 0 and 39 and twice by the extra face {0, 1, 1}, giving four
    // entries.
    EXPECT_EQ(m.VertexFaces(1).size(), 4u) << "the doubled vertex is listed twice";
}

// The faces smoothed into corner k of face fi, by a scan over every face around the vertex.
std::vector<int> PlainCornerList(const CModel& m, size_t fi, size_t k) {
    // F.indices[k] must be a vertex of the model; the random-grid caller checks this before
    // calling.
    const float theta = m.smoothAngle * kDegToRad;
    const CFace& F = m.faces[fi];
    std::vector<int> want;
    for (int gi : m.VertexFaces(F.indices[k])) {
        const CVector& G = m.faces[gi].normal;
        const float d = G.y * F.normal.y + G.x * F.normal.x + G.z * F.normal.z;
        if (gi == static_cast<int>(fi) || theta > static_cast<float>(std::acos(static_cast<double>(d))))
            want.push_back(gi);
    }
    return want;
}

// n triangles around vertex 0; ring vertex i is lifted by lift(i).
CModel Disc(int n, float facet, float (*lift)(int)) {
    // Vertex 0 is the centre, and ring vertex i sits at angle 2πi/n on the unit circle. Smoothing
    // is not run here, so callers can append extra faces and then call ComputeSmoothing.
    CModel m;
    m.vertices.push_back(CVector(0, 0, 0));
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * i / n;
        m.vertices.push_back(CVector(std::cos(a), std::sin(a), lift(i)));
    }
    for (int i = 0; i < n; ++i) m.faces.push_back(Face({0, 1 + i, 1 + (i + 1) % n}));
    m.smoothAngle = facet;
    return m;
}

TEST(Model, CornerListsMatchThePlainScanOnRandomGrids) {
    // Grids of triangles and quads folded at random, so that some vertices have every face
    // smoothed into every corner and others do not, with flat and degenerate faces, a face
    // naming a vertex twice and one naming a vertex the model lacks, at several crease angles.
    uint32_t seed = 7;
    // Steps the seed as a linear congruential generator and drops its low eight bits before the
    // modulo. Seed 7 therefore always builds the same grids, so a failure repeats.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (const float facet : {0.0f, 10.0f, 45.0f, 59.5f, 90.0f, 180.0f}) {
        for (int round = 0; round < 3; ++round) {
            CModel m;
            const int w = 9, h = 7;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // About one vertex in three is raised to a multiple of 0.4 up to 1.6; next(5)
                    // = 3 gives 1.2. next(5) = 0 leaves even a chosen vertex flat.
                    const float z = next(3) == 0 ? static_cast<float>(next(5)) * 0.4f : 0.0f;
                    m.vertices.push_back(CVector(static_cast<float>(x), static_cast<float>(y), z));
                }
            for (int y = 0; y + 1 < h; ++y)
                for (int x = 0; x + 1 < w; ++x) {
                    // a is the cell's lower-left vertex, b its right neighbour, c the diagonal and
                    // d the one above. With w = 9, the cell at x = 2, y = 1 gives a = 11, b = 12,
                    // c = 21, d = 20.
                    const int a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
                    // A coin flip keeps the cell as one quad or splits it along the a-c diagonal.
                    // This mixes three- and four-corner faces around shared vertices.
                    if (next(2))
                        m.faces.push_back(Face({a, b, c, d}));
                    else {
                        m.faces.push_back(Face({a, b, c}));
                        m.faces.push_back(Face({a, c, d}));
                    }
                }
            m.faces.push_back(Face({0, 1, 1}));          // degenerate, vertex 1 twice
            m.faces.push_back(Face({2, 3, w * h + 5}));  // a vertex the model lacks
            m.smoothAngle = facet;
            m.ComputeSmoothing();
            for (size_t fi = 0; fi < m.faces.size(); ++fi) {
                const CFace& F = m.faces[fi];
                ASSERT_EQ(F.corners.size(), F.indices.size());
                for (size_t k = 0; k < F.indices.size(); ++k) {
                    const auto got = m.CornerFaces(F.corners[k]);
                    // w * h is 63, so the last face's index 68 is not a vertex. That corner must
                    // list no faces, not even its own, and the plain scan is skipped for it.
                    const std::vector<int> want = F.indices[k] < w * h ? PlainCornerList(m, fi, k) : std::vector<int>{};
                    ASSERT_EQ(std::vector<int>(got.begin(), got.end()), want)
                        << "facet " << facet << " round " << round << " face " << fi << " corner " << k;
                    // When a corner takes every face around its vertex, the kVertexList bit must
                    // be set in its list field.
                    if (!want.empty() && want.size() == m.VertexFaces(F.indices[k]).size())
                        EXPECT_TRUE(F.corners[k].list & CModel::kVertexList)
                            << "facet " << facet << " round " << round << " face " << fi << " corner " << k
                            << ": a corner taking every face around its vertex keeps no copy of the vertex's list";
                }
            }
        }
    }
}

TEST(Model, CrowdedVertexListsMatchThePlainScanAndAreSharedWhenEqual) {
    struct Case {
        const char* what;
        int faces;
        float facet;
        float (*lift)(int);
        bool sharedList;  // every corner at the centre lists every face
    };
    // Only the flat disc at 59.5 degrees expects one list shared by the centre corners. The other
    // cases break that by turning smoothing off, by lifting halves or sectors differently, by
    // varying every normal, or by placing a vertex at NaN.
    const Case cases[] = {
        {"flat", 6000, 59.5f, [](int) { return 0.0f; }, true},
        {"flat, smoothing off", 6000, 0.0f, [](int) { return 0.0f; }, false},
        {"half flat, half a shallow cone", 3000, 59.5f, [](int i) { return i < 1500 ? 0.0f : 0.4f; }, false},
        {"flat and cone sectors that stay apart", 3000, 10.0f, [](int i) { return (i / 500) % 2 ? 0.5f : 0.0f; }, false},
        {"bumpy: every normal different", 300, 35.0f, [](int i) { return (i % 3) * 0.3f; }, false},
        {"a ring vertex at NaN", 300, 59.5f, [](int i) { return i == 7 ? std::nanf("") : 0.0f; }, false},
    };
    for (const Case& c : cases) {
        CModel m = Disc(c.faces, c.facet, c.lift);
        m.faces.push_back(Face({0, 1, 1}));  // names a ring vertex twice
        m.faces.push_back(Face({0, 0, 2}));  // and the centre twice
        // Smoothing runs only after the two extra faces are appended, so they are part of the
        // vertex lists being checked.
        m.ComputeSmoothing();
        for (size_t fi = 0; fi < m.faces.size(); ++fi) {
            const CFace& F = m.faces[fi];
            ASSERT_EQ(F.corners.size(), F.indices.size()) << c.what;
            for (size_t k = 0; k < F.indices.size(); ++k) {
                const auto got = m.CornerFaces(F.corners[k]);
                // The plain scan's comparison is false whenever the dot is NaN. A face with a NaN
                // normal may therefore sit only in its own corner lists, and the stored lists must
                // agree.
                ASSERT_EQ(std::vector<int>(got.begin(), got.end()), PlainCornerList(m, fi, k))
                    << c.what << ": face " << fi << " corner " << k;
            }
        }
        if (c.sharedList) {
            // With about 6000 faces around the centre, a separate copy for each centre corner
            // would need some 36 million pool entries, far above eight per face. The bound can
            // only pass if those corners share one stored list.
            EXPECT_LT(m.cornerFacePool.size(), 8 * m.faces.size()) << c.what << ": one stored list for the centre, not one per corner";
            m.ComputeCornerNormals();
            // The flat fan winds counterclockwise in z = 0, so each fan face normal is +z. The
            // centre, corner 0 of every fan face, must normalize to exactly (0, 0, 1).
            EXPECT_EQ(m.faces[0].corners[0].normal, CVector(0, 0, 1)) << c.what;
            EXPECT_EQ(m.faces[c.faces / 2].corners[0].normal, CVector(0, 0, 1)) << c.what;
        }
    }
}

TEST(Model, CornerNormalsOfSharedListsEqualTheirSums) {
    // A disc whose halves smooth together: the corners at the centre share one list, and the
    // normal each gets must be that of summing its list, whichever corner asked first.
    CModel m = Disc(400, 59.5f, [](int i) { return i < 200 ? 0.0f : 0.3f; });
    m.ComputeSmoothing();
    m.ComputeCornerNormals();
    // Every 37th face, from 0 to 370, is checked. The sum is built in CornerFaces order and
    // compared exactly, so a different summing order would show as a failure.
    for (size_t fi = 0; fi < m.faces.size(); fi += 37)
        for (const CCorner& c : m.faces[fi].corners) {
            CVector sum;
            for (int gi : m.CornerFaces(c)) {
                sum.x += m.faces[gi].normal.x;
                sum.y += m.faces[gi].normal.y;
                sum.z += m.faces[gi].normal.z;
            }
            sum.Normalize();
            EXPECT_EQ(c.normal, sum) << "face " << fi;
        }
}

TEST(Model, BoundsAndOutline) {
    CModel m;
    // Bits 0, 1 and 2 of i pick -1 or 1 for x, y and z, giving the eight corners of a cube two
    // units wide.
    for (int i = 0; i < 8; ++i) m.vertices.push_back(CVector(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    m.ComputeBounds();
    EXPECT_EQ(m.boundsMin, CVector(-1, -1, -1));
    EXPECT_EQ(m.boundsMax, CVector(1, 1, 1));
    m.BuildOutline();
    EXPECT_EQ(m.boxLines[0].x, 1);
    EXPECT_EQ(m.boxLines[1].x, -1);
    EXPECT_EQ(m.boxLines[1].y, 1);
    EXPECT_EQ(m.boxLines[23].color, 0xFFFFFFFFu);
    EXPECT_EQ(m.boxLines[5].nz, 1.0f);

    CModel empty;
    // The stale maximum set here must be cleared, because with no vertices ComputeBounds sets the
    // bound to the zero vector instead of keeping the old value.
    empty.boundsMax = CVector(9, 9, 9);
    empty.ComputeBounds();
    EXPECT_EQ(empty.boundsMax, CVector());
}

TEST(Model, CopyLeavesScratchBehind) {
    CModel m;
    m.name = "a";
    m.vertices = {{1, 2, 3}};
    m.pivotMatrix = MatrixTranslation(1, 2, 3);
    m.frameMatrices.resize(2);
    // A copy carries the name and geometry but starts with an empty frameMatrices, however many
    // the source held.
    const CModel c(m);
    EXPECT_EQ(c.name, "a");
    EXPECT_EQ(c.vertices.size(), 1u);
    EXPECT_TRUE(c.frameMatrices.empty());
}

TEST(Names, CaseInsensitiveCompareKeepsDoubleByteCharactersWhole) {
    // 0x83 0x41 and 0x83 0x61 are two different katakana; a byte-wise fold would call them equal.
    EXPECT_FALSE(MbsIEqual("\x83\x41", "\x83\x61"));
    EXPECT_TRUE(MbsIEqual("Body", "bODY"));
    // Folding also covers these double-byte letters, so their two cases must compare equal.
    EXPECT_TRUE(MbsIEqual("\x82\x60", "\x82\x81")) << "full-width A and a";
    EXPECT_FALSE(MbsIEqual("ab", "abc"));
    EXPECT_LT(MbsICmp("a", "b"), 0);
    // A letter after a double-byte character is still folded, while the pair itself is compared
    // whole. This is why the next check keeps the two strings apart.
    EXPECT_EQ(MbsFold("\x83\x41X"), MbsFold("\x83\x41x"));
    EXPECT_NE(MbsFold("\x83\x41"), MbsFold("\x83\x61"));
    EXPECT_EQ(ToUtf8("\x83\x41"), "\xE3\x82\xA2");
}

// Matching ignores case. The first holder keeps its name, and later holders take suffixes from the
// highest down, skipping suffixes already present. In the A, a_3, A, A, a_2 row, _2 and _3 are
// taken, so the last A becomes A_4 and the middle one A_5.
TEST(Names, MakeNamesUniqueKeepsTheFirstHolder) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"Body", "body", "BODY"}, {"Body", "body_3", "BODY_2"}},
        {{"A", "A", "A"}, {"A", "A_3", "A_2"}},
        {{"A", "A_2", "A_2"}, {"A", "A_2", "A_2_2"}},
        {{"x", "y"}, {"x", "y"}},
        // Suffixed names already in the list, spelled in either case, are stepped over.
        {{"A", "a_3", "A", "A", "a_2"}, {"A", "a_3", "A_5", "A_4", "a_2"}},
        {{"a", "A", "a", "A"}, {"a", "A_4", "a_3", "A_2"}},
        {{"m", "m_2", "m", "m_3", "m", "M_2"}, {"m", "m_2", "m_5", "m_3", "m_4", "M_2_2"}},
        // A trailing lead byte takes the separator into its character; the numbers still count.
        {{"\x83", "\x83", "\x83"}, {"\x83", "\x83_3", "\x83_2"}},
    };
    // Models and materials receive the same names and follow the same rule, so each output row is
    // checked on both lists.
    for (auto& c : cases) {
        CQuorvane s;
        for (auto& n : c.in) {
            s.models.emplace_back();
            s.models.back().name = n;
            s.materials.emplace_back();
            s.materials.back().name = n;
        }
        s.MakeNamesUnique();
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(s.models[i].name, c.out[i]);
            EXPECT_EQ(s.materials[i].name, c.out[i]);
        }
    }
}

// Many holders of one name: the earliest keeps it and the others count down from the end, as
// for a short list (the rule is the same whatever the count).
TEST(Names, ManyHoldersOfOneNameAreNumberedFromTheEnd) {
    const size_t count = 20000;
    CQuorvane s;
    s.models.resize(count);
    s.materials.resize(count);
    for (size_t i = 0; i < count; ++i) {
        s.models[i].name = i % 2 ? "part" : "PART";
        s.materials[i].name = "mat";
    }
    s.MakeNamesUnique();
    // The first keeps its name, the last holder gets _2 and the second gets _20000. Each suffix
    // keeps its holder's own spelling, part or PART by parity.
    EXPECT_EQ(s.models[0].name, "PART");
    EXPECT_EQ(s.models[count - 1].name, "part_2");
    EXPECT_EQ(s.models[1].name, "part_" + std::to_string(count));
    EXPECT_EQ(s.materials[0].name, "mat");
    // Material i takes count - i + 1, so i = 1 gets mat_20000 and i = 19999 gets mat_2.
    for (size_t i = 1; i < count; ++i)
        ASSERT_EQ(s.materials[i].name, "mat_" + std::to_string(count - i + 1)) << i;
}

TEST(Names, RenamedParentsAreFollowed) {
    CQuorvane s;
    s.models.resize(3);
    s.models[0].name = "A";
    s.models[1].name = "A";
    s.models[2].name = "C";
    s.models[2].parentIndex = 1;
    s.MakeNamesUnique();
    // Model 1 is renamed A_2, and its child's parentName must follow the index to that new name,
    // not to the first A.
    EXPECT_EQ(s.models[2].parentName, "A_2");
}

TEST(Hierarchy, DeleteReResolvesLinksByName) {
    CQuorvane s;
    s.models.resize(4);
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) s.models[i].name = names[i];
    s.models[1].parentIndex = 0;
    s.models[2].parentIndex = 1;
    s.models[3].parentIndex = 0;
    // Parent names are set from the indices before the deletion, which re-resolves the links by
    // those names.
    s.RefreshParentNames();
    s.selectedModel = 1;
    s.currentFrame = 12;
    s.undoNames.push_back("A");
    // Deleting B shifts C and D down by one. C loses its parent and shows <NULL>, while D's index
    // moves from 3 to 2 but still resolves to A at 0. The selection is cleared and the frame reset
    // to 0.
    s.DeleteSelectedModel();
    ASSERT_EQ(s.models.size(), 3u);
    EXPECT_EQ(s.models[0].parentIndex, kNoModel);
    EXPECT_EQ(s.models[1].name, "C");
    EXPECT_EQ(s.models[1].parentIndex, kNoModel) << "its parent is gone";
    EXPECT_EQ(s.models[1].parentName, "<NULL>");
    EXPECT_EQ(s.models[2].parentIndex, 0) << "D still points at A";
    EXPECT_EQ(s.selectedModel, kNoModel);
    EXPECT_EQ(s.currentFrame, 0);
    ASSERT_EQ(s.UndoLabels(), std::vector<int>{kStepDeleteModel}) << "the deletion can be undone";

    s.animationNames = {"one", "two"};
    s.animationCount = 2;
    // Three more deletions of model 0 empty the list. Deleting the last model must reset the
    // animation names to the single Animation_0.
    for (int i = 0; i < 3; ++i) {
        s.selectedModel = 0;
        s.DeleteSelectedModel();
    }
    EXPECT_EQ(s.animationNames, std::vector<std::string>{"Animation_0"}) << "the last model takes the animations";
    s.selectedModel = 0;
    s.DeleteSelectedModel();  // nothing selected that exists: nothing happens
}

TEST(Hierarchy, NameQueriesSkipTheSelection) {
    CQuorvane s;
    s.models.resize(2);
    s.models[0].name = "Arm";
    s.models[1].name = "Leg";
    s.selectedModel = 0;
    // The selected model is left out of the check, so its own name in another case is free, while
    // another model's name matches without regard to case.
    EXPECT_FALSE(s.ModelNameTaken("ARM"));
    EXPECT_TRUE(s.ModelNameTaken("leg"));
    s.materials.resize(1);
    s.selectedMaterial = -1;
    EXPECT_TRUE(s.MaterialNameTaken("nomaterial"));
}

}  // namespace
