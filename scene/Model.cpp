#include "scene/Model.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "scene/Archive.h"

DARUDU_IMPLEMENT_SERIAL(CModel)

CModel::CModel() = default;

CModel::CModel(const CModel& o) : CObject() { *this = o; }

CModel& CModel::operator=(const CModel& o) {
    if (this == &o) return *this;
    // The outline, the exporters' pivot and frame matrices and the last drawn world matrix are
    // scratch of the model they were made for and are not copied.
    id = o.id;
    name = o.name;
    parentIndex = o.parentIndex;
    parentName = o.parentName;
    vertices = o.vertices;
    faces = o.faces;
    materialTriangles = o.materialTriangles;
    tracks = o.tracks;
    pivot = o.pivot;
    boundsMax = o.boundsMax;
    boundsMin = o.boundsMin;
    mirrorAxis = o.mirrorAxis;
    smoothAngle = o.smoothAngle;
    vertexBuffer = o.vertexBuffer;
    visible = o.visible;
    inTree = o.inTree;
    vertexInfo = o.vertexInfo;
    hasChild = o.hasChild;
    hasNextSibling = o.hasNextSibling;
    copiedPose = o.copiedPose;
    return *this;
}

void CModel::ComputeFaceNormals() {
    const int nv = static_cast<int>(vertices.size());
    for (CFace& f : faces) {
        const size_t n = f.indices.size();
        if (n == 0) {
            f.normal = CVector(0, 1, 0);
            continue;
        }
        // A face with fewer than three corners repeats its last one.
        int idx[3];
        for (size_t k = 0; k < 3; ++k) idx[k] = f.indices[k < n ? k : n - 1];
        if (idx[0] < 0 || idx[0] >= nv || idx[1] < 0 || idx[1] >= nv || idx[2] < 0 || idx[2] >= nv) {
            f.normal = CVector(0, 1, 0);
            continue;
        }
        const CVector& p0 = vertices[idx[0]];
        const CVector& p1 = vertices[idx[1]];
        const CVector& p2 = vertices[idx[2]];
        const CVector a(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
        const CVector b(p0.x - p2.x, p0.y - p2.y, p0.z - p2.z);
        CVector c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        c.Normalize();
        f.normal = c;
    }
}

namespace {

// Floats ordered as signed integers, so a bisection can walk them in value order.
int32_t FloatKey(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits >= 0 ? bits : -(bits & 0x7FFFFFFF);
}
float KeyFloat(int32_t key) {
    const int32_t bits = key >= 0 ? key : ((-key) | static_cast<int32_t>(0x80000000u));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool SmoothsInto(float theta, float dot) {
    return theta > static_cast<float>(std::acos(static_cast<double>(dot)));
}

// The smallest dot product d in [-1, 1] for which a face is smoothed into a corner. The test
// "theta > float(acos(double(d)))" only grows truer as d grows, so comparing the dot product
// with this bound gives the same answer as the arc cosine per face pair, at a fraction of the
// cost. Returns 2 (no face passes) when even d = 1 fails.
float SmoothingBound(float theta) {
    if (!SmoothsInto(theta, 1.0f)) return 2.0f;
    int32_t lo = FloatKey(-1.0f), hi = FloatKey(1.0f);
    if (SmoothsInto(theta, -1.0f)) return -1.0f;
    while (hi - lo > 1) {  // invariant: fails at lo, passes at hi
        const int32_t mid = lo + (hi - lo) / 2;
        if (SmoothsInto(theta, KeyFloat(mid)))
            hi = mid;
        else
            lo = mid;
    }
    return KeyFloat(hi);
}

}  // namespace

void CModel::ComputeSmoothing() {
    const float theta = smoothAngle * kDegToRad;
    const float bound = SmoothingBound(theta);
    const int nv = static_cast<int>(vertices.size());

    vertexInfo.resize(vertices.size());
    for (CVertex& v : vertexInfo) v.faces.clear();
    for (size_t fi = 0; fi < faces.size(); ++fi)
        for (int vi : faces[fi].indices)
            if (vi >= 0 && vi < nv) vertexInfo[vi].faces.push_back(static_cast<int>(fi));
    for (CFace& f : faces) {
        f.corners.resize(f.indices.size());
        for (CVertex& c : f.corners) c.faces.clear();
    }
    ComputeFaceNormals();

    for (size_t fi = 0; fi < faces.size(); ++fi) {
        CFace& F = faces[fi];
        for (size_t k = 0; k < F.indices.size(); ++k) {
            const int v = F.indices[k];
            if (v < 0 || v >= nv) continue;
            auto& list = F.corners[k].faces;
            for (int gi : vertexInfo[v].faces) {
                if (gi == static_cast<int>(fi)) {
                    list.push_back(gi);
                    continue;
                }
                const CVector& G = faces[gi].normal;
                const float d = G.y * F.normal.y + G.x * F.normal.x + G.z * F.normal.z;
                if (d >= bound && d <= 1.0f) list.push_back(gi);
            }
        }
    }
}

void CModel::ComputeCornerNormals() {
    for (CFace& f : faces)
        for (CVertex& c : f.corners) {
            CVector sum;
            for (int gi : c.faces) {
                if (gi < 0 || gi >= static_cast<int>(faces.size())) continue;
                const CVector& n = faces[gi].normal;
                sum.x += n.x;
                sum.y += n.y;
                sum.z += n.z;
            }
            sum.Normalize();
            c.normal = sum;
        }
}

void CModel::ComputeBounds() {
    if (vertices.empty()) {
        // Nothing to bound: an empty box at the origin.
        boundsMax = boundsMin = CVector();
        return;
    }
    boundsMax = boundsMin = vertices[0];
    for (const CVector& v : vertices) {
        if (v.x > boundsMax.x) boundsMax.x = v.x;
        if (v.y > boundsMax.y) boundsMax.y = v.y;
        if (v.z > boundsMax.z) boundsMax.z = v.z;
        if (v.x < boundsMin.x) boundsMin.x = v.x;
        if (v.y < boundsMin.y) boundsMin.y = v.y;
        if (v.z < boundsMin.z) boundsMin.z = v.z;
    }
}

void CModel::BuildOutline() {
    const float X = boundsMax.x, Y = boundsMax.y, Z = boundsMax.z;
    const float x = boundsMin.x, y = boundsMin.y, z = boundsMin.z;
    const float pts[24][3] = {
        {X, Y, Z}, {x, Y, Z}, {X, Y, Z}, {X, y, Z}, {X, Y, Z}, {X, Y, z}, {x, Y, z}, {X, Y, z},
        {x, Y, z}, {x, Y, Z}, {x, Y, z}, {x, y, z}, {X, y, z}, {x, y, z}, {X, y, z}, {X, y, Z},
        {X, y, z}, {X, Y, z}, {x, y, Z}, {x, y, z}, {x, y, Z}, {X, y, Z}, {x, y, Z}, {x, Y, Z},
    };
    for (int i = 0; i < 24; ++i) boxLines[i] = {pts[i][0], pts[i][1], pts[i][2], 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
}

void CModel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(id);
        ar.WriteString(name);
        ar.WriteInt(parentIndex);
        ar.WriteString(parentName);
        ar.WriteCount(static_cast<uint32_t>(vertices.size()));
        ar.WriteCount(static_cast<uint32_t>(faces.size()));
        ar.WriteCount(static_cast<uint32_t>(tracks.size()));
        for (Track& t : tracks) {
            ar.WriteCount(static_cast<uint32_t>(t.size()));
            for (CAnimation& r : t) r.Serialize(ar);
        }
        ar.WriteInt(visible);
        ar.WriteFloat(smoothAngle);
        pivot.Serialize(ar);
        for (CVector& v : vertices) v.Serialize(ar);
        for (CFace& f : faces) f.Serialize(ar);
        return;
    }
    id = ar.ReadInt();
    name = ar.ReadString();
    parentIndex = ar.ReadInt();
    parentName = ar.ReadString();
    // Minimum sizes: a vertex 12 bytes, a face 24 (normal, material, two counts), a track 4.
    const uint32_t nv = ar.ReadCountOf(12, "vertices");
    const uint32_t nf = ar.ReadCountOf(24, "faces");
    const uint32_t nk = ar.ReadCountOf(4, "tracks");
    tracks.assign(nk, Track());
    for (Track& t : tracks) {
        const uint32_t n = ar.ReadCountOf(40, "frames");
        if (n == 0) {
            // An empty track (a model imported while another animation was current) comes
            // back as ten frames of the reset pose.
            t.assign(10, CAnimation());
            continue;
        }
        t.resize(n);
        for (CAnimation& r : t) r.Serialize(ar);
    }
    visible = ar.ReadInt();
    smoothAngle = ar.ReadFloat();
    pivot.Serialize(ar);
    if (nv > ar.Remaining() / 12 || nf > ar.Remaining() / 24)
        throw CArchiveException("model \"" + name + "\" claims more vertices or faces than the file holds");
    vertices.resize(nv);
    for (CVector& v : vertices) v.Serialize(ar);
    faces.resize(nf);
    for (CFace& f : faces) f.Serialize(ar);
    // A face that names a vertex the model does not have is dropped: drawing or exporting it
    // would read outside the vertex list.
    std::erase_if(faces, [nv](const CFace& f) {
        for (int i : f.indices)
            if (i < 0 || static_cast<uint32_t>(i) >= nv) return true;
        return false;
    });
}
