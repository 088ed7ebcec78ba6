// Vertex normals of a model whose quadrilaterals a writer has split: the sums must run over
// the faces that really use each vertex.
#include <gtest/gtest.h>

#include "export/Common.h"
#include "scene/Scene.h"

namespace {

TEST(VertexNormals, SplitQuadsKeepTheirOwnNormals) {
    // Three quads in a row, each tilted differently, so a sum over the wrong faces shows.
    CModel m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 1, -1}, {3, 1, 0.5f}};
    for (int q = 0; q < 3; ++q) {
        CFace f;
        f.indices = {q, q + 1, q + 5, q + 4};
        m.faces.push_back(f);
    }
    m.ComputeSmoothing();
    UpdateVertexNormals(m);
    const std::vector<CVertex> expected = m.vertexInfo;

    std::vector<CVertex> records = m.vertexInfo;
    for (CVertex& r : records) r.normal = CVector(9, 9, 9);
    CModel split = m;
    split.faces = TriangulatedFaces(m);
    ASSERT_EQ(split.faces.size(), 6u);
    UpdateVertexNormals(records, m);
    for (size_t v = 0; v < records.size(); ++v) EXPECT_EQ(records[v].normal, expected[v].normal) << "vertex " << v;
    // Vertex 2 belongs to quads 1 and 2 only.
    CVector sum(m.faces[1].normal.x + m.faces[2].normal.x, m.faces[1].normal.y + m.faces[2].normal.y,
                m.faces[1].normal.z + m.faces[2].normal.z);
    sum.Normalize();
    EXPECT_NEAR(records[2].normal.x, sum.x, 1e-6f);
    EXPECT_NEAR(records[2].normal.y, sum.y, 1e-6f);
    EXPECT_NEAR(records[2].normal.z, sum.z, 1e-6f);
}

}  // namespace
