// The 3D view's arithmetic without a window: camera matrices, the pick ray, ray-triangle
// tests, handle and model picking, and what a mouse drag does to the camera or to the
// selected model's frame record. The view and the renderer call these; tests drive them
// directly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene/Math.h"
#include "scene/Model.h"
#include "scene/Records.h"

class CQuorvane;

namespace view {

inline constexpr float kNearPlane = 100.0f;
inline constexpr float kFarPlane = 10000.0f;
inline constexpr float kMinScale = 0.01f;

// View matrix of the camera record, looking at `offset` moved to the origin first:
// T(offset) S(scale) Rz Ry Rx T(position), row vectors.
Matrix4 CameraViewMatrix(const CAnimation& camera, const CVector& offset);
// Right-handed perspective with depth 0..1 at the near and far planes, as the picking
// arithmetic expects; the GL renderer remaps depth itself.
Matrix4 PerspectiveMatrix(float fieldOfViewDegrees, float width, float height);
// The same projection with OpenGL's -1..1 depth range, still for row vectors.
Matrix4 GLPerspectiveMatrix(float fieldOfViewDegrees, float width, float height);

struct Ray {
    CVector origin;
    CVector direction;  // not normalised: distances are in units of this vector
};

// What the last frame left behind for picking.
struct PickView {
    float width = 1, height = 1;  // viewport in pixels
    Matrix4 projection = MatrixIdentity();
    Matrix4 view = MatrixIdentity();
};

// The ray through window pixel (x, y) in the space of a world matrix.
Ray PickRay(const PickView& pv, float x, float y, const Matrix4& world);

// Hit when the barycentric coordinates lie inside the triangle and the distance is not
// negative; `distance` is the ray parameter.
bool RayTriangle(const Ray& ray, const CVector& a, const CVector& b, const CVector& c, float& distance);

struct Triangle {
    CVector a, b, c;
};

// Handle geometry in handle space (before the inverse camera zoom).
std::array<Triangle, 4> Arrowhead(int axis);
// 12 triangles of an axis-aligned box.
std::array<Triangle, 12> Cube(const CVector& lo, const CVector& hi);
std::array<Triangle, 12> CentreCube();
std::array<Triangle, 12> ScaleCube(int axis);
// 8 segments of 6 triangles; the X ring lies in the YZ plane, and so on.
std::array<Triangle, 48> Ring(int axis);

// First triangle hit, in order; its distance.
template <size_t N>
bool FirstHit(const Ray& ray, const std::array<Triangle, N>& tris, float& distance) {
    for (const Triangle& t : tris)
        if (RayTriangle(ray, t.a, t.b, t.c, distance)) return true;
    return false;
}

struct HandleMatrices {
    Matrix4 gizmo = MatrixIdentity();
    Matrix4 ringX = MatrixIdentity(), ringY = MatrixIdentity(), ringZ = MatrixIdentity();
};

// The handle under (x, y) for the transform mode: 0, 1, 2 for an axis, 3 for the centre cube,
// -1 for none. Move and scale take the first axis hit in X, Y, Z order; rotate takes the
// nearest ring, the earlier one on a tie.
int PickHandle(const PickView& pv, float x, float y, int transformMode, const HandleMatrices& m);

// The visible model under (x, y), tested with the world matrix each was last drawn with.
// A model's distance is that of its first face hit (quads as corners 0, 2, 3 then 0, 1, 2);
// the nearest model wins, the lower index on a tie. -1 when none.
int PickModel(const PickView& pv, float x, float y, const std::vector<CModel>& models, float* distance = nullptr);

// --- mouse drags ---

enum class DragAction { kZoom, kOrbit, kPan, kManipulate, kTouchModel, kNone };

// The first matching row of the drag table.
DragAction ClassifyDrag(bool left, bool middle, bool right, bool ctrl, int mouseMode);

// Zoom by s on every axis, never below 0.01.
void Zoom(CAnimation& camera, float s);
// Zoom step of a mouse move.
inline float DragZoomStep(float dx, float dy) { return (dx - dy) / 200.0f; }
// Pan: screen right is +x, screen down is -y.
void Pan(CAnimation& camera, float dx, float dy);
// Orbit: vertical drags tilt, horizontal drags turn (reversed while upside down); angles kept
// within -360..360.
void Orbit(CAnimation& camera, float dx, float dy);

// --- framing and zooming toward a point ---

// A sphere that holds what is to be shown, in world space.
struct Sphere {
    CVector centre;
    float radius = 0;
    bool empty = true;
};

// The bounding sphere of the models' bound boxes placed by their world matrices: the centre of
// the box around all their corners, the radius to the farthest corner. Models that are hidden,
// not reached by the traversal (`visited`) or, when `only` is not -1, not that model are left out.
Sphere ModelsSphere(const std::vector<CModel>& models, const std::vector<Matrix4>& world,
                    const std::vector<char>& visited, int only = -1);

// The camera distance frames are taken from: the one a new camera starts at.
inline constexpr float kFrameDistance = 1500.0f;
inline constexpr float kMaxScale = 10000.0f;

// Places the camera so that the sphere fills the view (the smaller of the two view angles, with
// a margin), keeping its turn: the zoom is chosen so the sphere's radius fits at kFrameDistance,
// and the position so the centre lies straight ahead at that distance. `offset` is the aiming
// offset the view draws with. An empty sphere leaves the camera as it is (false).
bool FrameSphere(CAnimation& camera, const CVector& offset, const Sphere& sphere, float fovDegrees, float width,
                 float height);

// The wheel's zoom factor: proportional steps, 1.2 per notch of 120 (a 16-bit signed delta).
float WheelZoomFactor(int delta);

// The view-space point under window pixel (x, y) at view depth `depth` (distance in front of
// the camera).
CVector ViewPointAt(const PickView& pv, float x, float y, float depth);

// Multiplies the camera's zoom by `factor` (kept within kMinScale..kMaxScale) and moves it so
// that the view-space point `fixed` stays where it is on the screen.
void ZoomTowards(CAnimation& camera, float factor, const CVector& fixed);

// The change a drag of (dx, dy) asks of the selected model, by transform mode and picked
// handle, with disabled axes zeroed. A centre-handle move follows the camera's turn.
CVector ManipulationDelta(int transformMode, int pickedHandle, float dx, float dy, const CVector& cameraRotation,
                          const int axisEnabled[3]);

// Applies a manipulation delta to the frame record, or to the camera with no record (scale
// then changes nothing). Returns the values the axis boxes show.
CVector ApplyManipulation(int transformMode, const CVector& delta, CAnimation* record, CAnimation& camera);

// --- geometry the renderer uploads ---

struct ModelVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// The model's triangles grouped by material in material order (quads split as corners 0, 1, 2
// and 2, 3, 0), with the corner normals recomputed first; `materialTriangles` gets the count
// per material. Faces of a material outside the list are left out.
std::vector<ModelVertex> ModelVertices(CModel& model, size_t materialCount);

// A coloured vertex of the grid and the handles; colour is 0xAARRGGBB.
struct LineVertex {
    float x, y, z;
    uint32_t argb;
};

inline constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u,
                          kShaftGrey = 0xFF646464u, kGridColour = 0xFF5B695Bu, kBoxWhite = 0xFFFFFFFFu;

// 45 lines: the three world axes, the two negative half axes and the grid every 50 units.
std::vector<LineVertex> GridLines();

// Handle meshes as triangle lists, then their grey shafts as a line list.
struct HandleMesh {
    std::vector<LineVertex> triangles;
    std::vector<LineVertex> lines;
};
HandleMesh MoveHandles();
HandleMesh RingHandle(int axis);
HandleMesh CentreHandle();
HandleMesh ScaleHandles();

// --- seeing the motion: onion skin and motion path ---

// The frames whose ghosts the onion skin draws around `current`: the `count` frames before and
// after it, or with `byKeys` the `count` key frames of `model` before and after it. Nearest
// first, inside 0..lastFrame, never `current` itself.
// What the view draws to show the motion: the onion skin's ghosts (how many frames or keys on
// each side, and whether of all models or the selected one) and the selected model's path.
struct MotionAids {
    bool onionSkin = false;
    int onionCount = 2;
    bool onionByKeys = false;
    bool onionAllModels = false;
    bool motionPath = false;
};
inline constexpr int kMaxOnionCount = 20;

struct OnionFrames {
    std::vector<int> before, after;
};
OnionFrames OnionSkinFrames(const CQuorvane& scene, int model, int current, int count, bool byKeys);

// The world matrix of `model` at `frame` of `animation`: its record's local matrix composed
// with its ancestors', as the hierarchy walk of WorldMatrices builds it, without walking every
// other model. Records missing from a short track are the reset pose. Parent links that loop
// end the chain where the loop closes.
Matrix4 ModelWorldMatrix(const CQuorvane& scene, int model, int animation, int frame);

// Where the pivot of `model` is in the world at every frame 0..lastFrame of the current
// animation, from the frame records as they stand (what the view shows at each frame). Empty
// for a model out of range.
std::vector<CVector> MotionPath(const CQuorvane& scene, int model);

// --- frame-rate meter ---

// A millisecond clock that never advances by more than one second between two paints, and a
// paint counter that measures the repaint rate over an interval that adapts to the rate: a
// measurement is taken after more paints than the smaller of the playback rate and twice the
// last measured rate, so an idle view measures nothing and a slow one still reports.
struct FrameMeter {
    uint32_t clockOffset = 0;  // subtracted from the system time; grows when a gap is capped
    uint32_t clockNow = 0;     // capped elapsed time at the last paint
    uint32_t meterTime = 0;    // capped elapsed time at the last measurement
    uint32_t paintCount = 0;
    uint32_t meterCount = 0;
    float measuredRate = 0;
    float rateLimit = 0;

    // Starts (or restarts) the clock at system time `nowMs`, every count back to zero.
    void Reset(uint32_t nowMs);
    // One paint at system time `nowMs`; true when it completed a measurement (measuredRate).
    bool Paint(uint32_t nowMs, float framesPerSecond);
};

}  // namespace view
