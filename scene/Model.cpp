#include "scene/Model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "scene/Archive.h"
#include "scene/Parallel.h"
#include "scene/Text.h"

DARUDU_IMPLEMENT_SERIAL(CModel)

namespace {
// Below this many faces per core a model is not worth splitting.
constexpr size_t kFacesPerChunk = 50000;
// A vertex with more faces than this is smoothed by groups of equal normals.
constexpr uint32_t kBusyVertex = 32;
// Corner lists at least this long are looked up before they are summed again.
constexpr uint32_t kLongCornerList = 16;
}  // namespace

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
    vertexFacePool = o.vertexFacePool;
    cornerFacePool = o.cornerFacePool;
    hasChild = o.hasChild;
    hasNextSibling = o.hasNextSibling;
    copiedPose = o.copiedPose;
    return *this;
}

namespace {

// The normal of one face: the first three corners (a missing one repeats the last), (0, 1, 0)
// for a degenerate face or one that names a vertex the model lacks.
CVector FaceNormal(const CFace& f, const std::vector<CVector>& vertices) {
    const int nv = static_cast<int>(vertices.size());
    const size_t n = f.indices.size();
    if (n == 0) return CVector(0, 1, 0);
    int idx[3];
    for (size_t k = 0; k < 3; ++k) idx[k] = f.indices[k < n ? k : n - 1];
    if (idx[0] < 0 || idx[0] >= nv || idx[1] < 0 || idx[1] >= nv || idx[2] < 0 || idx[2] >= nv)
        return CVector(0, 1, 0);
    const CVector& p0 = vertices[idx[0]];
    const CVector& p1 = vertices[idx[1]];
    const CVector& p2 = vertices[idx[2]];
    const CVector a(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
    const CVector b(p0.x - p2.x, p0.y - p2.y, p0.z - p2.z);
    CVector c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    c.Normalize();
    return c;
}

}  // namespace

void CModel::ComputeFaceNormals() {
    ParallelChunks(faces.size(), ChunkCount(faces.size(), kFacesPerChunk), [&](size_t, size_t begin, size_t end) {
        for (size_t fi = begin; fi < end; ++fi) faces[fi].normal = FaceNormal(faces[fi], vertices);
    });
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

// Upper limit of the face numbers held for the corners of one model (1 GiB of them).
constexpr uint64_t kMaxCornerFaces = uint64_t(1) << 28;

bool SmoothsInto(float theta, float dot) { return theta > static_cast<float>(std::acos(static_cast<double>(dot))); }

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

// The smoothing test for a face with normal G at a corner of a face with normal N.
bool Smooths(const CVector& G, const CVector& N, float bound) {
    const float d = G.y * N.y + G.x * N.x + G.z * N.z;
    return d >= bound && d <= 1.0f;
}

std::array<uint32_t, 3> NormalBits(const CVector& n) {
    std::array<uint32_t, 3> b;
    std::memcpy(b.data(), &n.x, 4);
    std::memcpy(b.data() + 1, &n.y, 4);
    std::memcpy(b.data() + 2, &n.z, 4);
    return b;
}

// Set bits of a row; std::popcount is a library call on the baseline instruction set.
uint32_t CountBits(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Points the corners of face f at vertex v at one list (see CModel::CornerFaces).
void Point(CFace& f, int v, uint32_t list) {
    for (size_t k = 0; k < f.indices.size(); ++k)
        if (f.indices[k] == v) f.corners[k].list = list;
}

// Works out the corner lists around one vertex at a time (see CModel::ComputeSmoothing), keeping
// its scratch from one vertex to the next.
class CornerListBuilder {
public:
    CornerListBuilder(const std::vector<CVector>& normals, float bound) : normals_(normals), bound_(bound) {}

    // How many entries the corner lists at a vertex with these faces take in the pool, their
    // counts included.
    uint64_t Count(std::span<const int> around) {
        Group(around);
        uint64_t total = 0;
        for (uint32_t g = 0; g < groups_; ++g) {
            const uint64_t shared = Row(g);
            total += selfPasses_ ? shared + 1 : (shared + 1) * distinct_[g] + size_[g];
        }
        return total;
    }

    // Writes the corner lists at vertex v into the pool from `at` on (Count(around) entries)
    // and points the corners of the faces around v at them.
    void Fill(int v, std::span<const int> around, std::vector<CFace>& faces, int* pool, uint32_t at) {
        Group(around);
        const size_t m = around.size();
        for (uint32_t g = 0; g < groups_; ++g) {
            Row(g);
            if (selfPasses_) {
                // One list for every corner of the group.
                const uint32_t first = at++;
                for (size_t j = 0; j < m; ++j)
                    if (pass_[groupOf_[j]]) pool[at++] = around[j];
                pool[first] = static_cast<int>(at - first - 1);
                for (size_t j = 0; j < m; ++j)
                    if (groupOf_[j] == g && (j == 0 || around[j] != around[j - 1])) Point(faces[around[j]], v, first);
                continue;
            }
            // A normal that fails against itself (NaN, or a dot product rounded above 1): each
            // face's list is the other groups' passing faces with the face itself in its place.
            passing_.clear();
            for (size_t j = 0; j < m; ++j)
                if (pass_[groupOf_[j]]) passing_.push_back(static_cast<uint32_t>(j));
            for (size_t j = 0; j < m; ++j) {
                if (groupOf_[j] != g || (j > 0 && around[j] == around[j - 1])) continue;
                size_t last = j + 1;  // a face naming v twice is listed twice, side by side
                while (last < m && around[last] == around[j]) ++last;
                const uint32_t first = at++;
                const auto split = std::lower_bound(passing_.begin(), passing_.end(), static_cast<uint32_t>(j));
                for (auto p = passing_.begin(); p != split; ++p) pool[at++] = around[*p];
                for (size_t r = j; r < last; ++r) pool[at++] = around[r];
                for (auto p = split; p != passing_.end(); ++p) pool[at++] = around[*p];
                pool[first] = static_cast<int>(at - first - 1);
                Point(faces[around[j]], v, first);
            }
        }
    }

private:
    // Sorts the faces around the vertex into groups of bit-identical normals.
    void Group(std::span<const int> around) {
        const size_t m = around.size();
        groupOf_.resize(m);
        rep_.clear();
        size_.clear();
        distinct_.clear();
        if (m <= 16) {
            for (size_t j = 0; j < m; ++j) {
                const std::array<uint32_t, 3> bits = NormalBits(normals_[around[j]]);
                uint32_t g = 0;
                while (g < rep_.size() && NormalBits(normals_[rep_[g]]) != bits) ++g;
                if (g == rep_.size()) Add(around[j]);
                groupOf_[j] = g;
            }
        } else {
            keyed_.resize(m);
            for (size_t j = 0; j < m; ++j) keyed_[j] = {NormalBits(normals_[around[j]]), static_cast<uint32_t>(j)};
            std::sort(keyed_.begin(), keyed_.end());
            for (size_t i = 0; i < m; ++i) {
                if (i == 0 || keyed_[i].first != keyed_[i - 1].first) Add(around[keyed_[i].second]);
                groupOf_[keyed_[i].second] = static_cast<uint32_t>(rep_.size() - 1);
            }
        }
        groups_ = static_cast<uint32_t>(rep_.size());
        for (size_t j = 0; j < m; ++j) {
            ++size_[groupOf_[j]];
            if (j == 0 || around[j] != around[j - 1]) ++distinct_[groupOf_[j]];
        }
    }
    void Add(int face) {
        rep_.push_back(face);
        size_.push_back(0);
        distinct_.push_back(0);
    }

    // Which groups smooth into a corner of a face of group g; returns how many faces they hold.
    uint64_t Row(uint32_t g) {
        pass_.resize(groups_);
        const CVector& N = normals_[rep_[g]];
        uint64_t shared = 0;
        for (uint32_t h = 0; h < groups_; ++h) {
            pass_[h] = Smooths(normals_[rep_[h]], N, bound_);
            if (pass_[h]) shared += size_[h];
        }
        selfPasses_ = pass_[g] != 0;
        return shared;
    }

    const std::vector<CVector>& normals_;
    const float bound_;
    uint32_t groups_ = 0;
    bool selfPasses_ = false;
    std::vector<uint32_t> groupOf_;  // per face around the vertex
    std::vector<int> rep_;           // per group: a face with its normal
    std::vector<uint32_t> size_;     // per group: faces around the vertex (doubles counted)
    std::vector<uint32_t> distinct_; // per group: distinct faces
    std::vector<uint8_t> pass_;
    std::vector<uint32_t> passing_;
    std::vector<std::pair<std::array<uint32_t, 3>, uint32_t>> keyed_;
};

}  // namespace

void CModel::ComputeSmoothing(bool alongside) {
    try {
        BuildCornerLists(alongside);
    } catch (...) {
        for (CFace& f : faces)
            for (CCorner& c : f.corners) c = CCorner();
        vertexInfo.clear();
        vertexFacePool.clear();
        cornerFacePool.clear();
        throw;
    }
}

void CModel::BuildCornerLists(bool alongside) {
    const float theta = smoothAngle * kDegToRad;
    const float bound = SmoothingBound(theta);
    const uint32_t nv = static_cast<uint32_t>(vertices.size());
    auto valid = [nv](int v) { return v >= 0 && static_cast<uint32_t>(v) < nv; };

    // Faces per vertex, in face order (a face naming a vertex twice is listed twice). Each
    // chunk of faces counts its own uses of every vertex, so the chunks can fill their parts
    // of each vertex's list side by side and the order still follows the faces. The face
    // normals are worked out in the same pass, into the faces and side by side: the scan
    // further down visits the faces around each vertex in no particular memory order, and
    // whole face records would mostly miss the cache.
    const size_t chunks = alongside ? 1 : ChunkCount(faces.size(), kFacesPerChunk);
    std::vector<std::vector<uint32_t>> uses(chunks, std::vector<uint32_t>(nv, 0));
    std::vector<CVector> normals(faces.size());
    ParallelChunks(faces.size(), chunks, [&](size_t chunk, size_t begin, size_t end) {
        std::vector<uint32_t>& mine = uses[chunk];
        for (size_t fi = begin; fi < end; ++fi) {
            CFace& f = faces[fi];
            for (int vi : f.indices)
                if (valid(vi)) ++mine[vi];
            normals[fi] = f.normal = FaceNormal(f, vertices);
            f.corners.assign(f.indices.size(), CCorner());
        }
    });
    vertexInfo.assign(nv, CVertex());
    uint64_t total = 0;
    for (uint32_t v = 0; v < nv; ++v) {
        vertexInfo[v].first = static_cast<uint32_t>(total);
        for (size_t c = 0; c < chunks; ++c) {
            const uint32_t n = uses[c][v];
            uses[c][v] = static_cast<uint32_t>(total);  // where this chunk's part starts
            total += n;
        }
        vertexInfo[v].count = static_cast<uint32_t>(total - vertexInfo[v].first);
    }
    vertexFacePool.assign(total, 0);
    ParallelChunks(faces.size(), chunks, [&](size_t chunk, size_t begin, size_t end) {
        std::vector<uint32_t>& at = uses[chunk];
        for (size_t fi = begin; fi < end; ++fi)
            for (int vi : faces[fi].indices)
                if (valid(vi)) vertexFacePool[at[vi]++] = static_cast<int>(fi);
    });
    uses.clear();
    uses.shrink_to_fit();

    // A face G is smoothed into corner k of face F when G is F, or when the angle between
    // their normals is below the threshold. Most vertices have a handful of faces; they are
    // worked out one vertex at a time, so each one's faces, tests and lists stay together in
    // the cache. Busy vertices (more faces than a bit mask holds) go through
    // CornerListBuilder, which stores the list shared by many corners once; their lists follow
    // the others in the pool.
    //
    // The test is symmetric (the same products summed in the same order), so each pair of faces
    // around a vertex is tested once: row j of the vertex (kept beside its faces, in the same
    // place of a pool of the same size) holds bit i when face around[i] is smoothed into the
    // corner of face around[j] there. A face naming the vertex twice is listed twice, side by
    // side; its corners take the row of the first.
    //
    // A corner into which every face around its vertex is smoothed points at the vertex's list
    // (see CornerFaces). The first pass counts the other corners' lists, so the pool is sized
    // exactly and a large model does not grow it by doubling; the second writes each vertex's
    // lists side by side, after the empty list the pool starts with.
    auto busy = [&](int v) { return vertexInfo[v].count > kBusyVertex; };
    auto passes = [&](size_t fi, int gi) {
        return gi == static_cast<int>(fi) || Smooths(normals[gi], normals[fi], bound);
    };
    // The row of a corner that takes every one of the `m` faces around its vertex.
    auto fullRow = [](size_t m) {
        // At most kBusyVertex (32) faces: the shift stays within the mask.
        return m == 32 ? ~0u : (1u << m) - 1;
    };
    const size_t vertexChunks = alongside ? 1 : ChunkCount(nv, kFacesPerChunk);
    std::vector<uint32_t> rows(vertexFacePool.size());
    std::vector<uint32_t> own(nv, 0);  // per vertex: faces in its corners' own lists
    ParallelChunks(nv, vertexChunks, [&](size_t, size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            if (busy(static_cast<int>(v))) continue;
            const std::span<const int> around = VertexFaces(v);
            uint32_t* row = rows.data() + vertexInfo[v].first;
            for (size_t i = 0; i < around.size(); ++i) row[i] = 1u << i;
            for (size_t i = 1; i < around.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (passes(static_cast<size_t>(around[i]), around[j])) {
                        row[i] |= 1u << j;
                        row[j] |= 1u << i;
                    }
            for (size_t j = 0; j < around.size(); ++j) {
                if (j > 0 && around[j] == around[j - 1]) continue;  // shares the first one's list
                if (row[j] != fullRow(around.size())) own[v] += CountBits(row[j]) + 1;  // the list and its count
            }
        }
    });
    // Where each vertex's lists start in the pool; the busy vertices' lists come last.
    std::vector<int> busyVertices;
    uint64_t listed = 1;
    for (uint32_t v = 0; v < nv; ++v) {
        if (busy(static_cast<int>(v))) busyVertices.push_back(static_cast<int>(v));
        const uint32_t size = own[v];
        own[v] = static_cast<uint32_t>(listed);  // used only when the pool fits in 31 bits
        listed += size;
    }
    std::vector<uint64_t> busyAt(busyVertices.size() + 1, listed);
    {
        CornerListBuilder b(normals, bound);
        for (size_t i = 0; i < busyVertices.size(); ++i)
            busyAt[i + 1] = busyAt[i] + b.Count(VertexFaces(busyVertices[i]));
    }
    const uint64_t cornerTotal = busyAt.back();
    if (cornerTotal > kMaxCornerFaces) {
        // Only a pathological mesh (tens of thousands of faces around one vertex, with normals
        // that differ) gets here: its corner lists would not fit in memory, so it is shaded flat.
        cornerFacePool.assign(1, 0);
        for (size_t fi = 0; fi < faces.size(); ++fi)
            for (CCorner& c : faces[fi].corners) {
                c.list = static_cast<uint32_t>(cornerFacePool.size());
                cornerFacePool.push_back(1);
                cornerFacePool.push_back(static_cast<int>(fi));
            }
        return;
    }
    cornerFacePool.assign(cornerTotal, 0);
    // Faces around different vertices may be the same face, but each vertex writes only its
    // own corners of it.
    ParallelChunks(nv, vertexChunks, [&](size_t, size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            if (busy(static_cast<int>(v))) continue;
            const std::span<const int> around = VertexFaces(v);
            const uint32_t* row = rows.data() + vertexInfo[v].first;
            uint32_t at = own[v];
            for (size_t j = 0; j < around.size(); ++j) {
                if (j > 0 && around[j] == around[j - 1]) continue;  // Point set it with the first
                if (row[j] == fullRow(around.size())) {
                    Point(faces[around[j]], static_cast<int>(v), static_cast<uint32_t>(v) | kVertexList);
                    continue;
                }
                const uint32_t first = at++;
                for (uint32_t bits = row[j]; bits != 0; bits &= bits - 1)
                    cornerFacePool[at++] = around[std::countr_zero(bits)];
                cornerFacePool[first] = static_cast<int>(at - first - 1);
                Point(faces[around[j]], static_cast<int>(v), first);
            }
        }
    });
    rows.clear();
    rows.shrink_to_fit();
    CornerListBuilder b(normals, bound);
    for (size_t i = 0; i < busyVertices.size(); ++i)
        b.Fill(busyVertices[i], VertexFaces(busyVertices[i]), faces, cornerFacePool.data(),
               static_cast<uint32_t>(busyAt[i]));
}

void CModel::ComputeCornerNormals() {
    ParallelChunks(faces.size(), ChunkCount(faces.size(), kFacesPerChunk), [this](size_t, size_t begin, size_t end) {
        // Corners around a busy vertex often share one long list (see ComputeSmoothing); its
        // normal is summed once. A list is known by its number in the corner records.
        std::unordered_map<uint32_t, CVector> sharedLists;
        for (size_t fi = begin; fi < end; ++fi)
            for (CCorner& c : faces[fi].corners) {
                const std::span<const int> list = CornerFaces(c);
                const bool longList = list.size() >= kLongCornerList;
                if (longList) {
                    const auto known = sharedLists.find(c.list);
                    if (known != sharedLists.end()) {
                        c.normal = known->second;
                        continue;
                    }
                }
                CVector sum;
                for (int gi : list) {
                    const CVector& n = faces[gi].normal;
                    sum.x += n.x;
                    sum.y += n.y;
                    sum.z += n.z;
                }
                sum.Normalize();
                c.normal = sum;
                if (longList) sharedLists.emplace(c.list, sum);
            }
    });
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
        throw CArchiveException("model \"" + ToUtf8(name) + "\" claims more vertices or faces than the file holds");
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
