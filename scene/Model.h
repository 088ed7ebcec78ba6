// A rigid part of the animated figure: mesh, pivot, parent link, visibility and one track of
// frame records per animation, with the geometry derived from the mesh.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "scene/Records.h"

inline constexpr int kNoModel = -10000;
inline constexpr const char* kNoParentName = "<NULL>";

// One vertex of the selection outline: position, normal and colour.
struct OutlineVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
};

class CModel : public CObject {
    DARUDU_DECLARE_SERIAL(CModel)
public:
    CModel();
    CModel(const CModel& o);
    CModel& operator=(const CModel& o);
    CModel(CModel&&) noexcept = default;
    CModel& operator=(CModel&&) noexcept = default;
    // The project file's model record. Loading checks every count against what is left of the
    // file and every stored index against its list before it is used.
    void Serialize(CArchive& ar) override;

    void ComputeFaceNormals();
    // `alongside`: the caller has other work running beside it (a reader smoothing one object
    // while it reads the next), so the work stays on the calling thread instead of being split
    // over the cores as well, where the threads would only compete for them. When it fails
    // (out of memory) every corner is left with an empty list and the vertex lists empty, so
    // that nothing points into lists half made, and the exception is passed on.
    void ComputeSmoothing(bool alongside = false);
    void ComputeCornerNormals();
    void ComputeBounds();
    void BuildOutline();

    int id = 0;
    std::string name;
    int parentIndex = kNoModel;
    std::string parentName = kNoParentName;
    CVector pivot;
    std::vector<CVector> vertices;
    std::vector<CFace> faces;
    std::vector<Track> tracks;
    int visible = 1;
    float smoothAngle = 0.0f;
    int mirrorAxis = 0;
    CAnimation copiedPose;
    CVector boundsMax;
    CVector boundsMin;
    std::vector<CVertex> vertexInfo;
    // The face numbers that vertexInfo and the corner records point into. A corner's `list` is
    // kVertexList with a vertex number when every face around that vertex is smoothed into the
    // corner (most corners of a smooth model), so that the vertex's list is not stored again;
    // otherwise it is where the corner's list starts in cornerFacePool: a count, then that many
    // face numbers. The pool starts with an empty list, the one of a corner not yet smoothed.
    static constexpr uint32_t kVertexList = 0x80000000u;
    std::vector<int> vertexFacePool;
    std::vector<int> cornerFacePool;
    std::span<const int> VertexFaces(size_t vertex) const {
        const CVertex& v = vertexInfo[vertex];
        return {vertexFacePool.data() + v.first, v.count};
    }
    std::span<const int> CornerFaces(const CCorner& corner) const {
        if (corner.list & kVertexList) return VertexFaces(corner.list & ~kVertexList);
        if (corner.list >= cornerFacePool.size()) return {};
        return {cornerFacePool.data() + corner.list + 1, static_cast<size_t>(cornerFacePool[corner.list])};
    }
    std::array<OutlineVertex, 24> boxLines{};
    std::vector<int> materialTriangles;
    RenderRef vertexBuffer;
    Matrix4 pivotMatrix{};
    Matrix4 worldMatrix{};
    std::vector<std::vector<Matrix4>> frameMatrices;
    int inTree = 0;
    uint8_t hasChild = 0;
    uint8_t hasNextSibling = 0;

private:
    void BuildCornerLists(bool alongside);  // ComputeSmoothing's work
};
