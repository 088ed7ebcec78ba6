/*
 * Pure math and mesh building for the 3D view, kept free of OpenGL: camera view and projection
 * matrices, pick rays and ray–triangle tests, handle shapes, camera moves driven by mouse drags,
 * model vertex buffers, the frame-rate meter, and the onion-skin and motion-path frames. Picking
 * takes the PickView the last frame left, turns a pixel into a ray in a model's or handle's local
 * space with PickRay, and tests that ray against the same triangle tables (Arrowhead, Ring,
 * ScaleCube, CentreCube) that MoveHandles, RingHandle and ScaleHandles turn into drawn meshes, so
 * what is drawn is what is hit. The camera helpers all edit one CAnimation's position, rotation
 * and scale in place. CameraViewMatrix, FrameSphere and ZoomTowards share one rule: the position
 * is the last factor, so it adds straight onto a point already scaled and turned.
 */
#include "viewport/ViewMath.h"

#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace view {

// The product is built in this order: the aiming offset, then scale, then the Z, Y and X turns
// (given in degrees), then the camera position. Because the position comes last, FrameSphere and
// ZoomTowards can place a point on screen by editing the position alone.
Matrix4 CameraViewMatrix(const CAnimation& camera, const CVector& offset) {
    const CVector& r = camera.rotation;
    Matrix4 v = MatrixTranslation(offset.x, offset.y, offset.z);
    v = MatrixMultiply(v, MatrixScaling(camera.scale.x, camera.scale.y, camera.scale.z));
    v = MatrixMultiply(v, MatrixRotationZ(r.z * kDegToRad));
    v = MatrixMultiply(v, MatrixRotationY(r.y * kDegToRad));
    v = MatrixMultiply(v, MatrixRotationX(r.x * kDegToRad));
    return MatrixMultiply(v, MatrixTranslation(camera.position.x, camera.position.y, camera.position.z));
}

// yScale is the cotangent of half the field of view; for 90 degrees it is 1. A zero height falls
// back to an aspect of 1. p(2,3) = -1 copies -z into w for a camera looking down -z. glDepth maps
// depth from near to far onto [-1, 1] as OpenGL wants; otherwise it maps onto [0, 1].
static Matrix4 Perspective(float fovDegrees, float width, float height, bool glDepth) {
    const float yScale = 1.0f / std::tan(fovDegrees * kDegToRad / 2.0f);
    const float aspect = height > 0 ? width / height : 1.0f;
    Matrix4 p{};
    p(0, 0) = yScale / aspect;
    p(1, 1) = yScale;
    p(2, 3) = -1.0f;
    const float zn = kNearPlane, zf = kFarPlane;
    if (glDepth) {
        p(2, 2) = (zf + zn) / (zn - zf);
        p(3, 2) = 2.0f * zn * zf / (zn - zf);
    } else {
        p(2, 2) = zf / (zn - zf);
        p(3, 2) = zn * zf / (zn - zf);
    }
    return p;
}

Matrix4 PerspectiveMatrix(float fov, float width, float height) { return Perspective(fov, width, height, false); }
Matrix4 GLPerspectiveMatrix(float fov, float width, float height) { return Perspective(fov, width, height, true); }

// The pixel is mapped to the view-space direction (qx, qy, -1). The centre pixel gives qx = 0, and
// the left edge gives -1 / projection(0,0). The sign of y is flipped because screen rows grow
// downward. The inverse of world * view carries that direction into the model's local space. The
// eye, at the view-space origin, lands on the inverse's translation row, and that becomes the ray
// origin.
Ray PickRay(const PickView& pv, float x, float y, const Matrix4& world) {
    const float qx = (2.0f * x / pv.width - 1.0f) / pv.projection(0, 0);
    const float qy = -(2.0f * y / pv.height - 1.0f) / pv.projection(1, 1);
    Matrix4 n;
    // A singular world * view matrix leaves the ray in view space rather than failing.
    if (!MatrixInverse(MatrixMultiply(world, pv.view), n)) n = MatrixIdentity();
    Ray ray;
    ray.direction = {qx * n(0, 0) + qy * n(1, 0) - n(2, 0), qx * n(0, 1) + qy * n(1, 1) - n(2, 1),
                     qx * n(0, 2) + qy * n(1, 2) - n(2, 2)};
    ray.origin = {n(3, 0), n(3, 1), n(3, 2)};
    return ray;
}

static CVector Sub(const CVector& a, const CVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static CVector Cross(const CVector& a, const CVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The returned distance is measured in units of the direction's own length, which is not
// normalised. It is only comparable between hits made with the same ray.
bool RayTriangle(const Ray& ray, const CVector& a, const CVector& b, const CVector& c, float& distance) {
    // Moeller-Trumbore, both faces: a ray parallel to the plane never hits.
    const CVector e1 = Sub(b, a), e2 = Sub(c, a);
    const CVector p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // The sign of det is never checked, so triangles are hit from either side whatever their
    // winding.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const CVector t = Sub(ray.origin, a);
    const float u = Dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const CVector q = Cross(t, e1);
    const float v = Dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float d = Dot(e2, q) * inv;
    if (d < 0.0f) return false;
    distance = d;
    return true;
}

// Component `axis` of a point built from (along, side1, side2) so that one table serves all
// three axes: X uses (a, s1, s2), Y (s1, a, s2), Z (s1, s2, a).
static CVector Axial(int axis, float along, float s1, float s2) {
    switch (axis) {
        case 0: return {along, s1, s2};
        case 1: return {s1, along, s2};
        default: return {s1, s2, along};
    }
}

// A closed four-sided pyramid. Its apex sits 100 units along the axis and its base is a triangle
// at 80, where the grey shafts end.
std::array<Triangle, 4> Arrowhead(int axis) {
    const CVector apex = Axial(axis, 100, 0, 0);
    const CVector b1 = Axial(axis, 80, 0, 10), b2 = Axial(axis, 80, -8, -5), b3 = Axial(axis, 80, 8, -5);
    return {{{apex, b2, b1}, {apex, b1, b3}, {apex, b3, b2}, {b1, b2, b3}}};
}

// Corner index bits select hi or lo per axis: corner 5 (bits 1 and 4) is (hi.x, lo.y, hi.z). Each
// entry of q is one side's quad in winding order, split into (q0, q1, q2) and (q2, q3, q0).
std::array<Triangle, 12> Cube(const CVector& lo, const CVector& hi) {
    // Corners numbered by bits: 1 = x high, 2 = y high, 4 = z high.
    CVector k[8];
    for (int i = 0; i < 8; ++i) k[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    // Two triangles per side, wound the same way seen from outside.
    static const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::array<Triangle, 12> out;
    for (int s = 0; s < 6; ++s) {
        out[2 * s] = {k[q[s][0]], k[q[s][1]], k[q[s][2]]};
        out[2 * s + 1] = {k[q[s][2]], k[q[s][3]], k[q[s][0]]};
    }
    return out;
}

// Handle 3 for PickHandle: a cube 10 units across, centred on the handle origin.
std::array<Triangle, 12> CentreCube() { return Cube({-5, -5, -5}, {5, 5, 5}); }

// A 10 by 10 block running from 80 to 90 along the axis, just past the shaft's end.
std::array<Triangle, 12> ScaleCube(int axis) { return Cube(Axial(axis, 80, -5, -5), Axial(axis, 90, 5, 5)); }

// A coarse octagonal tube with a triangular cross-section: 8 steps of 45 degrees, with 3 edges per
// step joined by 2 triangles each, gives 48 triangles. Step 8 lands on the same angle as step 0,
// so the ring closes.
std::array<Triangle, 48> Ring(int axis) {
    // Cross-section at angle a: inner point at radius 80 in the plane, two outer points at
    // radius 87.5 three units either side of the plane.
    auto section = [axis](int step, CVector out[3]) {
        const float a = step * 45.0f * kDegToRad, c = std::cos(a), s = std::sin(a);
        out[0] = Axial(axis, 0, 80 * c, 80 * s);
        out[1] = Axial(axis, 3, 87.5f * c, 87.5f * s);
        out[2] = Axial(axis, -3, 87.5f * c, 87.5f * s);
    };
    std::array<Triangle, 48> tris;
    int n = 0;
    for (int step = 0; step < 8; ++step) {
        CVector p[3], q[3];
        section(step, p);
        section(step + 1, q);
        for (int e = 0; e < 3; ++e) {
            // f wraps to 0 after edge 2, joining the last corner of the section back to the first.
            const int f = (e + 1) % 3;
            tris[n++] = {p[e], q[e], q[f]};
            tris[n++] = {q[f], p[f], p[e]};
        }
    }
    return tris;
}

// The result is 0 to 2 for an axis handle, 3 for the centre cube, or -1 for no hit. Mode 0 is move
// and mode 2 is scale: both share the gizmo matrix and return the first axis hit in X, Y, Z order.
// Mode 1 is rotate: each ring has its own matrix, and the nearest hit among the rings wins.
int PickHandle(const PickView& pv, float x, float y, int transformMode, const HandleMatrices& m) {
    float d = 0;
    if (transformMode == 0) {
        const Ray ray = PickRay(pv, x, y, m.gizmo);
        for (int axis = 0; axis < 3; ++axis)
            if (FirstHit(ray, Arrowhead(axis), d)) return axis;
    } else if (transformMode == 1) {
        const Matrix4* rings[3] = {&m.ringX, &m.ringY, &m.ringZ};
        int best = -1;
        float bestDistance = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (FirstHit(PickRay(pv, x, y, *rings[axis]), Ring(axis), d) && (best < 0 || d < bestDistance)) {
                best = axis;
                bestDistance = d;
            }
        }
        if (best >= 0) return best;
    } else if (transformMode == 2) {
        const Ray ray = PickRay(pv, x, y, m.gizmo);
        for (int axis = 0; axis < 3; ++axis)
            if (FirstHit(ray, ScaleCube(axis), d)) return axis;
    }
    // The centre cube is tried only after no axis handle was hit, and it is tried in every mode,
    // including an unknown one.
    if (FirstHit(PickRay(pv, x, y, m.gizmo), CentreCube(), d)) return 3;
    return -1;
}

// Only models whose visible flag is exactly 1 are tested, each with a ray in its own local space.
// Quads are split into two triangles. Faces with another corner count are skipped. A corner index
// out of range makes its triangle miss. distance is written only when some model was hit.
int PickModel(const PickView& pv, float x, float y, const std::vector<CModel>& models, float* distance) {
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < static_cast<int>(models.size()); ++i) {
        const CModel& model = models[i];
        if (model.visible != 1) continue;
        const Ray ray = PickRay(pv, x, y, model.worldMatrix);
        const int nv = static_cast<int>(model.vertices.size());
        auto corner = [&](const CFace& f, int k, CVector& out) {
            const int v = f.indices[k];
            if (v < 0 || v >= nv) return false;
            out = model.vertices[v];
            return true;
        };
        auto tri = [&](const CFace& f, int i0, int i1, int i2, float& d) {
            CVector a, b, c;
            return corner(f, i0, a) && corner(f, i1, b) && corner(f, i2, c) && RayTriangle(ray, a, b, c, d);
        };
        for (const CFace& f : model.faces) {
            float d = 0;
            bool hit = false;
            if (f.indices.size() == 4)
                hit = tri(f, 0, 2, 3, d) || tri(f, 0, 1, 2, d);
            else if (f.indices.size() == 3)
                hit = tri(f, 0, 1, 2, d);
            if (!hit) continue;
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
            // Each model stops at its first face hit in face order, so the distance compared is
            // that face's, not necessarily the model's nearest.
            break;
        }
    }
    if (distance && best >= 0) *distance = bestDistance;
    return best;
}

// The tests run in priority order. Left and right together zoom before anything else. With ctrl
// held, left in mouse mode 2 pans rather than manipulates. A plain right drag orbits in every
// mode.
DragAction ClassifyDrag(bool left, bool middle, bool right, bool ctrl, int mouseMode) {
    if (left && right) return DragAction::kZoom;
    if (ctrl && right) return DragAction::kOrbit;
    if (ctrl && left) return DragAction::kPan;
    if (middle) return DragAction::kPan;
    if (mouseMode == 0 && left) return DragAction::kPan;
    if (right) return DragAction::kOrbit;
    if (mouseMode == 2 && left) return DragAction::kManipulate;
    if (mouseMode == 1 && left) return DragAction::kTouchModel;
    return DragAction::kNone;
}

void Zoom(CAnimation& camera, float s) { camera.AddScale(s, s, s); }

// dy is negated because screen rows grow downward; depth is left alone.
void Pan(CAnimation& camera, float dx, float dy) { camera.AddPosition(dx, -dy, 0); }

// The box corners of each counted model are put through its world matrix. A model is skipped if it
// is invisible, unvisited, lacks a world matrix or visited flag, or is not `only` when `only` >=
// 0. The centre is the middle of the box around all kept corners, and the radius is the farthest
// kept corner from it. This encloses every kept corner, though it is not the smallest such sphere.
Sphere ModelsSphere(const std::vector<CModel>& models, const std::vector<Matrix4>& world,
                    const std::vector<char>& visited, int only) {
    Sphere s;
    CVector lo, hi;
    std::vector<CVector> corners;
    for (size_t i = 0; i < models.size(); ++i) {
        const CModel& m = models[i];
        if (only >= 0 && static_cast<int>(i) != only) continue;
        if (!m.visible || i >= world.size() || i >= visited.size() || !visited[i]) continue;
        for (int k = 0; k < 8; ++k) {
            const float x = k & 1 ? m.boundsMax.x : m.boundsMin.x;
            const float y = k & 2 ? m.boundsMax.y : m.boundsMin.y;
            const float z = k & 4 ? m.boundsMax.z : m.boundsMin.z;
            float out[3];
            TransformCoord(world[i], x, y, z, out);
            // A corner that a degenerate world matrix turns into NaN or infinity is dropped, so it
            // cannot poison the box.
            if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) continue;
            const CVector c(out[0], out[1], out[2]);
            // The first kept corner seeds lo and hi before the min and max run.
            if (corners.empty()) lo = hi = c;
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
            corners.push_back(c);
        }
    }
    if (corners.empty()) return s;
    s.empty = false;
    s.centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    for (const CVector& c : corners) {
        const float dx = c.x - s.centre.x, dy = c.y - s.centre.y, dz = c.z - s.centre.z;
        s.radius = std::max(s.radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return s;
}

bool FrameSphere(CAnimation& camera, const CVector& offset, const Sphere& sphere, float fovDegrees, float width,
                 float height) {
    if (sphere.empty) return false;
    const float halfV = fovDegrees * kDegToRad / 2.0f;
    const float aspect = height > 0 && width > 0 ? width / height : 1.0f;
    const float halfH = std::atan(std::tan(halfV) * aspect);
    // A tenth of the view left free around the sphere.
    const float fits = kFrameDistance * std::sin(std::min(halfV, halfH)) * 0.9f;
    const float s = sphere.radius > 0 ? std::clamp(fits / sphere.radius, kMinScale, kMaxScale) : 1.0f;
    camera.scale = {s, s, s};
    camera.position = {0, 0, 0};
    // With the position zeroed, c is the sphere's centre after offset, scale and turns.
    // Subtracting it and pushing back by kFrameDistance sets the centre at (0, 0,
    // -kFrameDistance), straight ahead.
    const Matrix4 v = CameraViewMatrix(camera, offset);
    float c[3];
    TransformCoord(v, sphere.centre.x, sphere.centre.y, sphere.centre.z, c);
    camera.position = {-c[0], -c[1], -kFrameDistance - c[2]};
    return true;
}

// A factor of 1.2 per 120 units of delta: 240 gives 1.44 and -120 about 0.833. The cast to short
// keeps only the low 16 bits, read as signed.
float WheelZoomFactor(int delta) { return std::pow(1.2f, static_cast<short>(delta) / 120.0f); }

// This uses the same pixel mapping as PickRay, scaled out to a view-space point at the given depth
// in front of the eye. The centre pixel gives (0, 0, -depth).
CVector ViewPointAt(const PickView& pv, float x, float y, float depth) {
    const float qx = (2.0f * x / pv.width - 1.0f) / pv.projection(0, 0);
    const float qy = -(2.0f * y / pv.height - 1.0f) / pv.projection(1, 1);
    return {qx * depth, qy * depth, -depth};
}

// Nothing changes unless the current scale is positive and the factor is finite and positive. The
// clamp can shrink the step, so k is the ratio actually applied. Example: fixed z = -100, position
// z = 0, k = 2 gives a new position z of 100. The scaled part doubles from -100 to -200, and -200
// + 100 = -100 keeps the point in place.
void ZoomTowards(CAnimation& camera, float factor, const CVector& fixed) {
    const float before = camera.scale.x;
    if (!(before > 0) || !std::isfinite(factor) || factor <= 0) return;
    const float after = std::clamp(before * factor, kMinScale, kMaxScale);
    const float k = after / before;
    // A point v = p * (zoomed turn) + position keeps its place when the zoomed part grows by k
    // and the position makes up the difference.
    CVector& p = camera.position;
    p = {fixed.x - k * (fixed.x - p.x), fixed.y - k * (fixed.y - p.y), fixed.z - k * (fixed.z - p.z)};
    // All three scale components are multiplied by k rather than set to `after`, so any uneven
    // scale keeps its proportions.
    camera.scale = {camera.scale.x * k, camera.scale.y * k, camera.scale.z * k};
}

// Brings an angle back within [-360, 360]: 370 becomes 10 and -725 becomes -5. Exactly 360 is
// kept.
static float WrapAngle(float a) {
    while (a < -360.0f) a += 360.0f;
    while (a > 360.0f) a -= 360.0f;
    return a;
}

void Orbit(CAnimation& camera, float dx, float dy) {
    const float ax = std::fabs(camera.rotation.x);
    // While the camera is tipped past vertical (|x| between 90 and 270, judged before this drag's
    // dy is added), the horizontal turn is reversed so the scene still follows the mouse.
    const float h = (ax > 90.0f && ax < 270.0f) ? -dx : dx;
    camera.rotation.x = WrapAngle(camera.rotation.x + dy);
    camera.rotation.y = WrapAngle(camera.rotation.y + h);
    camera.rotation.z = WrapAngle(camera.rotation.z);
}

// Maps a mouse delta onto axes. Move handles along X and Y take dx - dy and Z takes dx + dy, so
// diagonal drags work. The centre move uses the camera's X and Y turns, giving (dx, -dy, 0) for an
// unturned camera. Rotation takes half the delta. Scale takes (dx - dy) / 20, so dx = 10 and dy =
// -10 give 1. An unknown mode or handle gives zero. axisEnabled needs three entries.
CVector ManipulationDelta(int transformMode, int pickedHandle, float dx, float dy, const CVector& cameraRotation,
                          const int axisEnabled[3]) {
    CVector v;
    switch (transformMode) {
        case 0:
            if (pickedHandle == 0) v.x = dx - dy;
            else if (pickedHandle == 1) v.y = dx - dy;
            else if (pickedHandle == 2) v.z = dx + dy;
            else if (pickedHandle == 3) {
                const float rx = cameraRotation.x * kDegToRad, ry = cameraRotation.y * kDegToRad;
                v = {std::cos(ry) * dx, -std::cos(rx) * dy, std::sin(rx) * dy + std::sin(ry) * dx};
            }
            break;
        case 1:
            if (pickedHandle == 0) v.x = (dx + dy) / 2;
            else if (pickedHandle == 1) v.y = (dx - dy) / 2;
            else if (pickedHandle == 2) v.z = (dy - dx) / 2;
            else if (pickedHandle == 3) v = {dy / 2, dx / 2, 0};
            break;
        case 2: {
            const float s = (dx - dy) / 20;
            if (pickedHandle == 0) v.x = s;
            else if (pickedHandle == 1) v.y = s;
            else if (pickedHandle == 2) v.z = s;
            else if (pickedHandle == 3) v = {s, s, s};
            break;
        }
        default: break;
    }
    if (!axisEnabled[0]) v.x = 0;
    if (!axisEnabled[1]) v.y = 0;
    if (!axisEnabled[2]) v.z = 0;
    return v;
}

// With no record, move and rotate act on the camera instead, but scale does nothing. The return
// value is whatever the Add call returns, or a zero vector when nothing was applied.
CVector ApplyManipulation(int transformMode, const CVector& v, CAnimation* record, CAnimation& camera) {
    switch (transformMode) {
        case 0: return (record ? *record : camera).AddPosition(v.x, v.y, v.z);
        case 1: return (record ? *record : camera).AddRotation(v.x, v.y, v.z);
        case 2: return record ? record->AddScale(v.x, v.y, v.z) : CVector{};
        default: return {};
    }
}

}  // namespace view

namespace view {

// Corner normals are recomputed first. Then one flat triangle list is emitted with materials in
// order 0 to materialCount - 1, and materialTriangles[m] records each material's triangle count so
// draws can take consecutive ranges. Example: material 0 with one triangle and one quad has 3
// triangles, so material 1 starts at vertex 9. Faces whose material is out of range or that have
// neither 3 nor 4 corners emit nothing.
std::vector<ModelVertex> ModelVertices(CModel& model, size_t materialCount) {
    model.ComputeCornerNormals();
    model.materialTriangles.assign(materialCount, 0);
    std::vector<ModelVertex> out;
    size_t total = 0;
    // This counts every face whatever its material, an upper bound used only to reserve space.
    for (const CFace& f : model.faces) total += f.indices.size() == 4 ? 6 : f.indices.size() == 3 ? 3 : 0;
    out.reserve(total);
    const int nv = static_cast<int>(model.vertices.size());
    auto corner = [&](const CFace& f, int k) {
        ModelVertex v{};
        const int i = f.indices[k];
        // A bad vertex index leaves the position at zero; a corner without normal data leaves the
        // normal at zero.
        if (i >= 0 && i < nv) v.x = model.vertices[i].x, v.y = model.vertices[i].y, v.z = model.vertices[i].z;
        if (k < static_cast<int>(f.corners.size()))
            v.nx = f.corners[k].normal.x, v.ny = f.corners[k].normal.y, v.nz = f.corners[k].normal.z;
        const CUV uv = f.UVAt(k);
        v.u = uv.u;
        v.v = uv.v;
        out.push_back(v);
    };
    for (size_t m = 0; m < materialCount; ++m) {
        int triangles = 0;
        for (const CFace& f : model.faces) {
            if (f.material != static_cast<int>(m)) continue;
            if (f.indices.size() == 3) {
                for (int k : {0, 1, 2}) corner(f, k);
                triangles += 1;
            } else if (f.indices.size() == 4) {
                for (int k : {0, 1, 2, 2, 3, 0}) corner(f, k);
                triangles += 2;
            }
        }
        model.materialTriangles[m] = triangles;
    }
    return out;
}

static void Line(std::vector<LineVertex>& out, const CVector& a, const CVector& b, uint32_t c) {
    out.push_back({a.x, a.y, a.z, c});
    out.push_back({b.x, b.y, b.z, c});
}

// The positive axes are drawn 600 long in colour, and the negative X and Z halves in grid colour;
// no line is drawn below the ground. Grid lines run every 50 units across [-500, 500] on the y = 0
// plane, skipping 0 where the axis lines already lie: 20 per direction, 45 lines in all, 90
// vertices.
std::vector<LineVertex> GridLines() {
    std::vector<LineVertex> out;
    Line(out, {0, 0, 0}, {600, 0, 0}, kRed);
    Line(out, {0, 0, 0}, {0, 600, 0}, kGreen);
    Line(out, {0, 0, 0}, {0, 0, 600}, kBlue);
    Line(out, {-500, 0, 0}, {0, 0, 0}, kGridColour);
    Line(out, {0, 0, -500}, {0, 0, 0}, kGridColour);
    for (int g = -500; g <= 500; g += 50)
        if (g != 0) Line(out, {float(g), 0, -500}, {float(g), 0, 500}, kGridColour);
    for (int h = -500; h <= 500; h += 50)
        if (h != 0) Line(out, {-500, 0, float(h)}, {500, 0, float(h)}, kGridColour);
    return out;
}

// Flattens triangles into triangle-list vertices of a single colour.
template <size_t N>
static void Tris(std::vector<LineVertex>& out, const std::array<Triangle, N>& tris, uint32_t c) {
    for (const Triangle& t : tris)
        for (const CVector& p : {t.a, t.b, t.c}) out.push_back({p.x, p.y, p.z, c});
}

static const uint32_t kAxisColours[3] = {kRed, kGreen, kBlue};

// These end at 80, where the arrowheads and scale cubes begin.
static void Shafts(std::vector<LineVertex>& out) {
    Line(out, {0, 0, 0}, {80, 0, 0}, kShaftGrey);
    Line(out, {0, 0, 0}, {0, 80, 0}, kShaftGrey);
    Line(out, {0, 0, 0}, {0, 0, 80}, kShaftGrey);
}

// Built from the very tables PickHandle tests, so the drawn shape and the hit shape agree.
HandleMesh MoveHandles() {
    HandleMesh h;
    for (int axis = 0; axis < 3; ++axis) Tris(h.triangles, Arrowhead(axis), kAxisColours[axis]);
    Tris(h.triangles, CentreCube(), kYellow);
    Shafts(h.lines);
    return h;
}

// One mesh per ring, because each ring is picked with its own matrix (ringX, ringY, ringZ). The
// line reaches 93, past the ring's outer radius of 87.5.
HandleMesh RingHandle(int axis) {
    HandleMesh h;
    Tris(h.triangles, Ring(axis), kAxisColours[axis]);
    Line(h.lines, {0, 0, 0}, Axial(axis, 93, 0, 0), kShaftGrey);
    return h;
}

HandleMesh CentreHandle() {
    HandleMesh h;
    Tris(h.triangles, CentreCube(), kYellow);
    return h;
}

HandleMesh ScaleHandles() {
    HandleMesh h;
    for (int axis = 0; axis < 3; ++axis) Tris(h.triangles, ScaleCube(axis), kAxisColours[axis]);
    Tris(h.triangles, CentreCube(), kYellow);
    Shafts(h.lines);
    return h;
}

}  // namespace view

namespace view {

// The whole meter is replaced by one constructed from nowMs, which drops all counts and the rate
// limit.
void FrameMeter::Reset(uint32_t nowMs) { *this = FrameMeter{nowMs}; }

// Returns true when a new measuredRate was taken. That happens once more than n paints have passed
// since the last measurement, where n is the current rate capped at twice the last measured rate.
// Example: 60 fps with a limit of 120 gives n = 60; on the 61st paint, a span of 1000 ms gives 61
// * 999 / 1000, about 60.94.
bool FrameMeter::Paint(uint32_t nowMs, float framesPerSecond) {
    ++paintCount;
    // Unsigned arithmetic throughout: the system millisecond count may wrap.
    uint32_t t = nowMs - clockOffset;
    // A gap of more than a second, or a clock that went backward (which shows as a huge unsigned
    // difference), is cut to exactly 1000 ms. clockOffset absorbs the rest, so later paints
    // continue from there.
    if (t - clockNow > 1000u) {
        clockOffset = nowMs - clockNow - 1000u;
        t = clockNow + 1000u;
    }
    clockNow = t;
    uint32_t n = framesPerSecond > 0 ? static_cast<uint32_t>(framesPerSecond) : 0u;
    if (static_cast<float>(n) > rateLimit) n = static_cast<uint32_t>(rateLimit);
    if (paintCount - meterCount <= n) return false;
    const uint32_t frames = paintCount - meterCount;
    meterCount = paintCount;
    // A span of 0 ms would give an unbounded rate: it counts as 1 ms.
    const uint32_t span = std::max(t - meterTime, 1u);
    meterTime = t;
    measuredRate = static_cast<float>(frames) * 999.0f / static_cast<float>(span);
    rateLimit = 2.0f * measuredRate;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Onion skin and motion path

OnionFrames OnionSkinFrames(const CQuorvane& s, int model, int current, int count, bool byKeys) {
    OnionFrames out;
    if (count <= 0 || s.lastFrame < 0) return out;
    if (!byKeys) {
        for (int k = 1; k <= count; ++k) {
            if (current - k >= 0) out.before.push_back(current - k);
            if (current + k <= s.lastFrame) out.after.push_back(current + k);
        }
        return out;
    }
    if (!s.IsValidModel(model)) return out;
    auto isKey = [&](int f) {
        const CAnimation* r = RecordAt(s.models[model], s.currentAnimation, f);
        return r && r->key != 0;
    };
    // The min lets a current frame past the end still find keys from the last frame downward.
    for (int f = std::min(current - 1, s.lastFrame); f >= 0 && static_cast<int>(out.before.size()) < count; --f)
        if (isKey(f)) out.before.push_back(f);
    for (int f = std::max(current + 1, 0); f <= s.lastFrame && static_cast<int>(out.after.size()) < count; ++f)
        if (isKey(f)) out.after.push_back(f);
    return out;
}

// The walk stops at an invalid parent index or at a model already seen, so a parent loop cannot
// spin forever. A frame with no record uses a default pose.
Matrix4 ModelWorldMatrix(const CQuorvane& s, int model, int animation, int frame) {
    Matrix4 world = MatrixIdentity();
    // Child first: world = local(model) * local(parent) * ... * local(top), as the walk's stack
    // composes it.
    std::vector<char> seen(s.models.size(), 0);
    while (s.IsValidModel(model) && !seen[model]) {
        seen[model] = 1;
        const CModel& m = s.models[model];
        const CAnimation* r = RecordAt(m, animation, frame);
        CAnimation pose = r ? *r : CAnimation();
        world = MatrixMultiply(world, LocalMatrix(pose, m.pivot, 1.0f));
        model = m.parentIndex;
    }
    return world;
}

// One point per frame from 0 to lastFrame in the current animation: the model's pivot carried into
// the world. Each frame walks the full parent chain again.
std::vector<CVector> MotionPath(const CQuorvane& s, int model) {
    std::vector<CVector> out;
    if (!s.IsValidModel(model) || s.lastFrame < 0) return out;
    const CVector& pivot = s.models[model].pivot;
    out.reserve(static_cast<size_t>(s.lastFrame) + 1);
    for (int f = 0; f <= s.lastFrame; ++f) {
        float p[3];
        TransformCoord(ModelWorldMatrix(s, model, s.currentAnimation, f), pivot.x, pivot.y, pivot.z, p);
        out.emplace_back(p[0], p[1], p[2]);
    }
    return out;
}

}  // namespace view
