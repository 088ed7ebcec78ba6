// Camera matrices, the pick ray, handle and model picking, the drag arithmetic of the 3D view
// and its frame-rate meter, all without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "viewport/ViewMath.h"

using namespace view;

namespace {

CAnimation DefaultCamera() {
    CAnimation c;
    c.position = {0, 0, -1500};
    return c;
}

PickView MakeView(const CAnimation& camera, float w = 400, float h = 300, float fov = 20) {
    PickView pv;
    pv.width = w;
    pv.height = h;
    pv.projection = PerspectiveMatrix(fov, w, h);
    pv.view = CameraViewMatrix(camera, {});
    return pv;
}

// Window pixel of a world point.
void Project(const PickView& pv, const CVector& p, float& x, float& y) {
    float out[3];
    TransformCoord(MatrixMultiply(pv.view, pv.projection), p.x, p.y, p.z, out);
    x = (out[0] + 1) / 2 * pv.width;
    y = (1 - out[1]) / 2 * pv.height;
}

Matrix4 Rows(float r0x, float r0y, float r0z, float r1x, float r1y, float r1z, float r2x, float r2y, float r2z) {
    Matrix4 m = MatrixIdentity();
    m(0, 0) = r0x, m(0, 1) = r0y, m(0, 2) = r0z;
    m(1, 0) = r1x, m(1, 1) = r1y, m(1, 2) = r1z;
    m(2, 0) = r2x, m(2, 1) = r2y, m(2, 2) = r2z;
    return m;
}

}  // namespace

TEST(ViewMatrices, ProjectionAspectAndClipPlanes) {
    const Matrix4 p = PerspectiveMatrix(20, 400, 300);
    EXPECT_NEAR(p(1, 1) / p(0, 0), 4.0f / 3.0f, 1e-5);
    EXPECT_NEAR(p(1, 1), 1.0f / std::tan(10.0f * kDegToRad), 1e-4);
    float out[3];
    TransformCoord(p, 0, 0, -100, out);
    EXPECT_NEAR(out[2], 0.0f, 1e-6);  // near plane
    TransformCoord(p, 0, 0, -10000, out);
    EXPECT_NEAR(out[2], 1.0f, 1e-6);  // far plane
    const Matrix4 g = GLPerspectiveMatrix(20, 400, 300);
    TransformCoord(g, 0, 0, -100, out);
    EXPECT_NEAR(out[2], -1.0f, 1e-5);
    TransformCoord(g, 0, 0, -10000, out);
    EXPECT_NEAR(out[2], 1.0f, 1e-5);
    EXPECT_EQ(g(0, 0), p(0, 0));
}

TEST(ViewMatrices, OffsetScaleRotationThenPosition) {
    CAnimation cam = DefaultCamera();
    cam.scale = {2, 2, 2};
    cam.rotation = {0, 90, 0};
    // The offset brings (10, 0, 0) to the origin, which then only moves by the position.
    float out[3];
    TransformCoord(CameraViewMatrix(cam, {-10, 0, 0}), 10, 0, 0, out);
    EXPECT_NEAR(out[0], 0, 1e-4);
    EXPECT_NEAR(out[2], -1500, 1e-3);
    // Scaled before turning: x = 1 becomes 2 and is turned 90 degrees about y onto -z.
    TransformCoord(CameraViewMatrix(cam, {}), 1, 0, 0, out);
    EXPECT_NEAR(out[0], 0, 1e-4);
    EXPECT_NEAR(out[2], -1502, 1e-3);
}

TEST(RayTriangle, Cases) {
    const CVector a{-1, -1, 0}, b{1, -1, 0}, c{0, 1, 0};
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float distance;
    } cases[] = {
        {"straight through the middle", {{0, 0, 10}, {0, 0, -1}}, true, 10},
        {"distance in units of the direction", {{0, 0, 10}, {0, 0, -2}}, true, 5},
        {"from behind the face also hits", {{0, 0, -4}, {0, 0, 1}}, true, 4},
        {"outside the edges", {{2, 0, 10}, {0, 0, -1}}, false, 0},
        {"triangle behind the origin", {{0, 0, 10}, {0, 0, 1}}, false, 0},
        {"parallel to the plane", {{0, 0, 1}, {1, 0, 0}}, false, 0},
        {"origin on the plane", {{0, 0, 0}, {0, 0, -1}}, true, 0},
    };
    for (const Case& k : cases) {
        float d = -1;
        EXPECT_EQ(RayTriangle(k.ray, a, b, c, d), k.hit) << k.name;
        if (k.hit) EXPECT_NEAR(d, k.distance, 1e-5) << k.name;
    }
}

TEST(PickRay, CentrePixelLooksDownTheCameraAxis) {
    const PickView pv = MakeView(DefaultCamera());
    const Ray r = PickRay(pv, 200, 150, MatrixIdentity());
    EXPECT_NEAR(r.origin.z, 1500, 1e-2);
    float d = 0;
    ASSERT_TRUE(RayTriangle(r, {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, d));
    EXPECT_NEAR(d, 1500, 1e-1);
}

TEST(PickRay, PassesThroughProjectedPointInModelSpace) {
    CAnimation cam = DefaultCamera();
    cam.rotation = {20, 10, 0};
    cam.scale = {1.5f, 1.5f, 1.5f};
    const PickView pv = MakeView(cam, 640, 480, 30);
    const Matrix4 world = MatrixMultiply(MatrixRotationY(0.5f), MatrixTranslation(30, -20, 5));
    const CVector local{12, 7, -3};
    float wp[3];
    TransformCoord(world, local.x, local.y, local.z, wp);
    float x, y;
    Project(pv, {wp[0], wp[1], wp[2]}, x, y);
    const Ray r = PickRay(pv, x, y, world);
    // The point lies on the ray: the offset from the origin is parallel to the direction.
    const CVector o{local.x - r.origin.x, local.y - r.origin.y, local.z - r.origin.z};
    const float t = (o.x * r.direction.x + o.y * r.direction.y + o.z * r.direction.z) /
                    (r.direction.x * r.direction.x + r.direction.y * r.direction.y + r.direction.z * r.direction.z);
    EXPECT_GT(t, 0);
    EXPECT_NEAR(r.origin.x + t * r.direction.x, local.x, 0.05);
    EXPECT_NEAR(r.origin.y + t * r.direction.y, local.y, 0.05);
    EXPECT_NEAR(r.origin.z + t * r.direction.z, local.z, 0.05);
}

TEST(HandleGeometry, RingsLieInTheirPlanes) {
    for (int axis = 0; axis < 3; ++axis) {
        for (const Triangle& t : Ring(axis)) {
            for (const CVector& p : {t.a, t.b, t.c}) {
                const float v[3] = {p.x, p.y, p.z};
                const float along = v[axis], r = std::hypot(v[(axis + 1) % 3], v[(axis + 2) % 3]);
                const bool inner = std::fabs(r - 80) < 1e-3 && along == 0;
                const bool outer = std::fabs(r - 87.5f) < 1e-3 && std::fabs(std::fabs(along) - 3) < 1e-6;
                EXPECT_TRUE(inner || outer) << axis;
            }
        }
    }
}

TEST(PickHandle, Table) {
    const PickView pv = MakeView(DefaultCamera());
    const Matrix4 I = MatrixIdentity();
    // Every ring laid onto the Z ring's place, facing the camera.
    const Matrix4 xOntoZ = Rows(0, 0, 1, 1, 0, 0, 0, 1, 0), yOntoZ = Rows(1, 0, 0, 0, 0, 1, 0, 1, 0);
    // Small shifts towards the eye, so that the same pixel still lands on the ring's band.
    const Matrix4 nearer = MatrixTranslation(0, 0, 20), nearest = MatrixTranslation(0, 0, 40);
    const float a = 22.5f * kDegToRad;
    const CVector onRing{77 * std::cos(a), 77 * std::sin(a), 0};
    struct Case {
        const char* name;
        int mode;
        CVector point;
        HandleMatrices m;
        int expected;
    } cases[] = {
        {"move: X arrowhead", 0, {90, 0, 0}, {I, I, I, I}, 0},
        {"move: Y arrowhead", 0, {0, 90, 0}, {I, I, I, I}, 1},
        {"move: Z arrowhead covers the centre cube", 0, {0, 0, 0}, {I, I, I, I}, 2},
        {"move: empty space", 0, {300, 300, 0}, {I, I, I, I}, -1},
        {"move: the gizmo matrix is used", 0, {45, 0, 0}, {MatrixScaling(0.5f, 0.5f, 0.5f), I, I, I}, 0},
        {"move: shaft alone is not a handle", 0, {60, 0, 0}, {I, I, I, I}, -1},
        {"scale: X cube", 2, {85, 0, 0}, {I, I, I, I}, 0},
        {"scale: Y cube", 2, {0, 85, 0}, {I, I, I, I}, 1},
        {"scale: Z cube in front of the centre", 2, {0, 0, 0}, {I, I, I, I}, 2},
        {"rotate: a ring seen edge-on covers the centre", 1, {0, 0, 0}, {I, I, I, I}, 0},
        {"rotate: Z ring face-on", 1, onRing, {I, I, I, I}, 2},
        {"rotate: nearer X ring", 1, onRing, {I, MatrixMultiply(xOntoZ, nearer), yOntoZ, I}, 0},
        {"rotate: nearer Y ring", 1, onRing, {I, xOntoZ, MatrixMultiply(yOntoZ, nearer), I}, 1},
        {"rotate: nearest ring wins over order", 1, onRing,
         {I, MatrixMultiply(xOntoZ, nearer), yOntoZ, nearest}, 2},
        {"rotate: empty space", 1, {300, 300, 0}, {I, I, I, I}, -1},
        {"unknown mode: centre cube still counts", 5, {0, 0, 0}, {I, I, I, I}, 3},
    };
    for (const Case& k : cases) {
        float x, y;
        Project(pv, k.point, x, y);
        EXPECT_EQ(PickHandle(pv, x, y, k.mode, k.m), k.expected) << k.name;
    }
    // Seen at an angle no ring passes over the centre: the centre cube answers.
    CAnimation turned = DefaultCamera();
    turned.rotation = {20, 10, 0};
    const PickView tv = MakeView(turned);
    float x, y;
    Project(tv, {0, 0, 0}, x, y);
    EXPECT_EQ(PickHandle(tv, x, y, 1, {I, I, I, I}), 3);
    Project(tv, {0, 0, 83}, x, y);
    EXPECT_NE(PickHandle(tv, x, y, 1, {I, I, I, I}), 3);
}

namespace {

// A square quad of half-size h at depth z (world), corners counter-clockwise from (-h, -h).
CModel Square(float z, float h = 50) {
    CModel m;
    m.vertices = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
    CFace f;
    f.indices = {0, 1, 2, 3};
    m.faces.push_back(f);
    m.worldMatrix = MatrixIdentity();
    return m;
}

// Copies of a model do not carry the matrix it was last drawn with: set it in place.
void Place(std::vector<CModel>& models) {
    for (CModel& m : models) m.worldMatrix = MatrixIdentity();
}

}  // namespace

TEST(PickModel, NearestVisibleModelFirstFaceAndTies) {
    const PickView pv = MakeView(DefaultCamera());
    float x, y;
    Project(pv, {0, 0, 0}, x, y);

    std::vector<CModel> models = {Square(0), Square(100), Square(-100)};
    Place(models);
    float d = 0;
    EXPECT_EQ(PickModel(pv, x, y, models, &d), 1);  // z = 100 is nearest to the eye at +1500
    EXPECT_NEAR(d, 1400, 0.5);

    models[1].visible = 0;
    EXPECT_EQ(PickModel(pv, x, y, models), 0);

    // Equal distances: the lower index.
    std::vector<CModel> twins = {Square(-100), Square(0), Square(0)};
    Place(twins);
    EXPECT_EQ(PickModel(pv, x, y, twins), 1);

    // A model's distance is its first face hit, not its nearest one.
    std::vector<CModel> order = {Square(-200), Square(0)};
    Place(order);
    CModel& first = order[0];
    first.vertices.push_back({-50, -50, 300});
    first.vertices.push_back({50, -50, 300});
    first.vertices.push_back({0, 50, 300});
    CFace tri;
    tri.indices = {4, 5, 6};
    first.faces.push_back(tri);
    EXPECT_EQ(PickModel(pv, x, y, order), 1);

    // The world matrix the model was drawn with moves it out of the ray.
    std::vector<CModel> moved = {Square(0)};
    moved[0].worldMatrix = MatrixTranslation(500, 0, 0);
    EXPECT_EQ(PickModel(pv, x, y, moved), -1);
    Project(pv, {500, 0, 0}, x, y);
    EXPECT_EQ(PickModel(pv, x, y, moved), 0);
}

TEST(PickModel, QuadHalvesAndBadFaces) {
    const PickView pv = MakeView(DefaultCamera());
    // A non-planar quad: corner 1 lifted. Both halves (0, 2, 3) and (0, 1, 2) are tested.
    std::vector<CModel> m = {Square(0)};
    Place(m);
    m[0].vertices[1].z = 200;
    float x, y, d = 0;
    Project(pv, {-25, 25, 0}, x, y);  // inside corners 0, 2, 3
    EXPECT_EQ(PickModel(pv, x, y, m, &d), 0);
    EXPECT_NEAR(d, 1500, 0.5);
    Project(pv, {25, -25, 0}, x, y);  // inside corners 0, 1, 2 only
    EXPECT_EQ(PickModel(pv, x, y, m, &d), 0);
    EXPECT_LT(d, 1500);

    std::vector<CModel> broken = {Square(0)};
    Place(broken);
    broken[0].faces[0].indices = {0, 1, 9, 3};  // a vertex number out of range
    CFace two;
    two.indices = {0, 1};
    broken[0].faces.push_back(two);
    Project(pv, {0, 0, 0}, x, y);
    EXPECT_EQ(PickModel(pv, x, y, broken), -1);
}

TEST(DragTable, FirstMatchingRow) {
    using A = DragAction;
    struct Case {
        bool left, middle, right, ctrl;
        int mode;
        A action;
    } cases[] = {
        {true, false, true, false, 2, A::kZoom},     {true, false, true, true, 0, A::kZoom},
        {false, false, true, true, 2, A::kOrbit},    {true, false, false, true, 2, A::kPan},
        {false, true, false, false, 2, A::kPan},     {true, false, false, false, 0, A::kPan},
        {false, false, true, false, 1, A::kOrbit},   {true, false, false, false, 2, A::kManipulate},
        {true, false, false, false, 1, A::kTouchModel}, {false, false, false, false, 0, A::kNone},
        {false, false, false, true, 2, A::kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ClassifyDrag(k.left, k.middle, k.right, k.ctrl, k.mode), k.action)
            << k.left << k.middle << k.right << k.ctrl << " mode " << k.mode;
}

TEST(CameraDrags, PanZoomWheelOrbit) {
    CAnimation cam = DefaultCamera();
    Pan(cam, 10, 0);
    Pan(cam, 0, 10);
    EXPECT_EQ(cam.position, (CVector{10, -10, -1500}));

    Zoom(cam, DragZoomStep(20, 0));
    EXPECT_NEAR(cam.scale.x, 1.1f, 1e-6);
    Zoom(cam, -20);
    EXPECT_EQ(cam.scale, (CVector{0.01f, 0.01f, 0.01f}));

    cam.rotation = {80, 0, 0};
    Orbit(cam, 5, 0);
    EXPECT_EQ(cam.rotation.y, 5);
    Orbit(cam, 0, 20);  // now upside down: horizontal drags turn the other way
    Orbit(cam, 5, 0);
    EXPECT_EQ(cam.rotation, (CVector{100, 0, 0}));
    cam.rotation = {365, -358, 0};
    Orbit(cam, -5, 5);
    EXPECT_EQ(cam.rotation, (CVector{10, -3, 0}));
}

TEST(Manipulation, DeltaTable) {
    const int all[3] = {1, 1, 1}, noY[3] = {1, 0, 1};
    const CVector front{0, 0, 0}, side{0, 90, 0};
    struct Case {
        const char* name;
        int mode, handle;
        float dx, dy;
        CVector cam;
        const int* axes;
        CVector expected;
    } cases[] = {
        {"move X", 0, 0, 4, -2, front, all, {6, 0, 0}},
        {"move Y", 0, 1, 4, -2, front, all, {0, 6, 0}},
        {"move Z", 0, 2, 4, -2, front, all, {0, 0, 2}},
        {"move centre from the front", 0, 3, 5, 5, front, all, {5, -5, 0}},
        {"move centre from the side", 0, 3, 5, 5, side, all, {0, -5, 5}},
        {"rotate X", 1, 0, 4, -2, front, all, {1, 0, 0}},
        {"rotate Y", 1, 1, 4, -2, front, all, {0, 3, 0}},
        {"rotate Y with Y unchecked", 1, 1, 4, -2, front, noY, {0, 0, 0}},
        {"rotate Z", 1, 2, 4, -2, front, all, {0, 0, -3}},
        {"rotate centre", 1, 3, 4, -2, front, all, {-1, 2, 0}},
        {"scale X", 2, 0, 4, -6, front, all, {0.5f, 0, 0}},
        {"scale centre", 2, 3, 4, -6, front, all, {0.5f, 0.5f, 0.5f}},
        {"scale centre with Y unchecked", 2, 3, 4, -6, front, noY, {0.5f, 0, 0.5f}},
        {"no handle", 0, -1, 4, -2, front, all, {0, 0, 0}},
        {"unknown handle", 1, 7, 4, -2, front, all, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        const CVector v = ManipulationDelta(k.mode, k.handle, k.dx, k.dy, k.cam, k.axes);
        EXPECT_NEAR(v.x, k.expected.x, 1e-5) << k.name;
        EXPECT_NEAR(v.y, k.expected.y, 1e-5) << k.name;
        EXPECT_NEAR(v.z, k.expected.z, 1e-5) << k.name;
    }
}

TEST(Manipulation, AppliesToRecordOrCamera) {
    CAnimation cam = DefaultCamera(), rec;
    EXPECT_EQ(ApplyManipulation(0, {1, 2, 3}, &rec, cam), (CVector{1, 2, 3}));
    EXPECT_EQ(ApplyManipulation(0, {1, 0, 0}, nullptr, cam), (CVector{1, 0, -1500}));
    rec.rotation = {350, 0, 0};
    EXPECT_EQ(ApplyManipulation(1, {20, 0, 0}, &rec, cam), (CVector{370, 0, 0}));  // no wrapping
    EXPECT_EQ(ApplyManipulation(1, {5, 0, 0}, nullptr, cam).x, 5);
    EXPECT_EQ(ApplyManipulation(2, {-5, 0.5f, 0}, &rec, cam), (CVector{0.01f, 1.5f, 1}));
    EXPECT_EQ(ApplyManipulation(2, {1, 1, 1}, nullptr, cam), (CVector{}));
    EXPECT_EQ(cam.scale, (CVector{1, 1, 1}));
    rec.key = 1;
    ApplyManipulation(0, {1, 1, 1}, &rec, cam);
    EXPECT_EQ(rec.key, 1);
}

TEST(RenderGeometry, ModelVerticesGroupedByMaterial) {
    CModel m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    CFace t1, quad, t2, stray;
    t1.indices = {0, 1, 2};
    t1.material = 0;
    quad.indices = {0, 1, 2, 3};
    quad.material = 1;
    quad.uvs = {{0.5f, 0.5f}, {1, 0}};  // only two UVs: corners 2 and 3 get (0, 0)
    t2.indices = {2, 3, 0};
    t2.material = 0;
    stray.indices = {0, 1, 2};
    stray.material = 7;  // no such material: neither written nor counted
    m.faces = {t1, quad, t2, stray};
    const std::vector<ModelVertex> v = ModelVertices(m, 2);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(m.materialTriangles, (std::vector<int>{2, 2}));
    // Material 0 first: t1 then t2; then the quad as 0, 1, 2 and 2, 3, 0.
    EXPECT_EQ(v[3].x, 1);
    EXPECT_EQ(v[3].y, 1);
    const int quadCorners[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[6 + k].x, m.vertices[quadCorners[k]].x) << k;
        EXPECT_EQ(v[6 + k].y, m.vertices[quadCorners[k]].y) << k;
    }
    EXPECT_EQ(v[6].u, 0.5f);
    EXPECT_EQ(v[7].u, 1.0f);
    EXPECT_EQ(v[8].u, 0.0f);
    EXPECT_EQ(v[10].v, 0.0f);
}

TEST(RenderGeometry, FixedBufferSizes) {
    EXPECT_EQ(GridLines().size(), 90u);
    const HandleMesh move = MoveHandles(), ring = RingHandle(1), centre = CentreHandle(), scale = ScaleHandles();
    EXPECT_EQ(move.triangles.size() + move.lines.size(), 78u);
    EXPECT_EQ(ring.triangles.size() + ring.lines.size(), 146u);
    EXPECT_EQ(centre.triangles.size(), 36u);
    EXPECT_EQ(scale.triangles.size() + scale.lines.size(), 150u);
    EXPECT_EQ(ring.lines[1].y, 93);
}

TEST(FrameMeter, FirstPaintMeasuresAndLongPausesCountAsOneSecond) {
    FrameMeter m;
    m.Reset(5000);
    ASSERT_TRUE(m.Paint(5500, 30));  // rateLimit 0: the very first paint measures
    EXPECT_FLOAT_EQ(m.measuredRate, 999.0f / 500);
    EXPECT_FLOAT_EQ(m.rateLimit, 2 * 999.0f / 500);
    // A 10-second pause moves the clock by one second, and the offset takes up the rest.
    m.Paint(15500, 30);
    EXPECT_EQ(m.clockNow, 1500u);
    EXPECT_EQ(m.clockOffset, 14000u);
    m.Paint(14000 + 1600, 30);
    EXPECT_EQ(m.clockNow, 1600u);
    // A wrapping system clock is only a difference.
    FrameMeter w;
    w.Reset(0xFFFFFF00u);
    w.Paint(0x10u, 30);
    EXPECT_EQ(w.clockNow, 0x110u);
}

TEST(FrameMeter, IntervalFollowsPlaybackRateAndTwiceTheMeasuredRate) {
    // 30 frames per second on a view that keeps up: 31 paints over 1033 ms.
    FrameMeter m;
    m.Reset(0);
    ASSERT_TRUE(m.Paint(10, 30));
    int measuredAt = 0;
    for (int k = 1; k <= 31 && !measuredAt; ++k)
        if (m.Paint(10 + k * 1033 / 31, 30)) measuredAt = k;
    EXPECT_EQ(measuredAt, 31);
    EXPECT_NEAR(m.measuredRate, 29.98f, 0.01f);

    // At 1000 frames per second a view measured at 10 paints per second is measured again
    // after 20 more paints, not 1001.
    FrameMeter f;
    f.Reset(0);
    ASSERT_TRUE(f.Paint(100, 1000));
    EXPECT_NEAR(f.rateLimit, 19.98f, 1e-4);
    int paints = 0;
    while (!f.Paint(100 + 100 * ++paints, 1000) && paints < 2000) {
    }
    EXPECT_EQ(paints, 20);  // more than trunc(19.98) = 19 paints since the last measurement
}

// ---------------------------------------------------------------------------------------------
// Framing and zooming toward the cursor

namespace {

CModel BoxModel(const CVector& lo, const CVector& hi) {
    CModel m;
    m.boundsMin = lo;
    m.boundsMax = hi;
    return m;
}

// Window pixel and view depth of a world point seen by `camera` in a w x h view.
struct Seen {
    float x, y, depth;
};
Seen See(const CAnimation& camera, const CVector& p, float w, float h, float fov = 20, const CVector& offset = {}) {
    PickView pv;
    pv.width = w;
    pv.height = h;
    pv.projection = PerspectiveMatrix(fov, w, h);
    pv.view = CameraViewMatrix(camera, offset);
    float v[3];
    TransformCoord(pv.view, p.x, p.y, p.z, v);
    Seen s;
    Project(pv, p, s.x, s.y);
    s.depth = -v[2];
    return s;
}

}  // namespace

TEST(Navigation, TheSphereOfTheShownModels) {
    std::vector<CModel> models = {BoxModel({-1, -1, -1}, {1, 1, 1}), BoxModel({0, 0, 0}, {2, 2, 2}),
                                  BoxModel({-500, -500, -500}, {500, 500, 500})};
    models[2].visible = 0;
    std::vector<Matrix4> world = {MatrixIdentity(), MatrixTranslation(100, 0, 0), MatrixIdentity()};
    std::vector<char> visited = {1, 1, 1};
    Sphere all = ModelsSphere(models, world, visited);
    ASSERT_FALSE(all.empty);
    EXPECT_NEAR(all.centre.x, 50.5f, 1e-4);  // x from -1 to 102; the hidden giant is left out
    EXPECT_NEAR(all.radius, std::sqrt(51.5f * 51.5f + 1.5f * 1.5f * 2), 1e-3);
    const Sphere one = ModelsSphere(models, world, visited, 1);
    EXPECT_NEAR(one.centre.x, 101.0f, 1e-4);
    EXPECT_NEAR(one.radius, std::sqrt(3.0f), 1e-4);
    visited = {0, 0, 1};
    EXPECT_TRUE(ModelsSphere(models, world, visited).empty) << "models the walk never reached";
    EXPECT_TRUE(ModelsSphere({}, {}, {}).empty);
}

TEST(Navigation, FramingFillsTheViewWhateverTheSizeTurnOrShape) {
    struct Case {
        float radius;
        CVector centre, turn;
        float w, h;
    };
    const Case cases[] = {
        {5000, {0, 0, 0}, {20, 10, 0}, 800, 600},       // a big model that opened as a dot
        {0.5f, {3, -2, 1}, {20, 10, 0}, 800, 600},      // a small one that opened too close
        {120, {1000, 50, -300}, {-45, 200, 30}, 300, 900},  // a narrow window, turned camera
        {80, {0, 0, 0}, {0, 0, 0}, 1600, 200},          // a wide one
    };
    for (const Case& k : cases) {
        CAnimation cam = DefaultCamera();
        cam.rotation = k.turn;
        cam.scale = {7, 7, 7};
        Sphere s;
        s.centre = k.centre;
        s.radius = k.radius;
        s.empty = false;
        const CVector offset{10, 20, 30};
        ASSERT_TRUE(FrameSphere(cam, offset, s, 20, k.w, k.h));
        EXPECT_EQ(cam.rotation, k.turn) << "framing keeps the turn";
        const Seen c = See(cam, k.centre, k.w, k.h, 20, offset);
        EXPECT_NEAR(c.x, k.w / 2, 0.01f * k.w);
        EXPECT_NEAR(c.y, k.h / 2, 0.01f * k.h);
        EXPECT_NEAR(c.depth, kFrameDistance, 1.0f);
        EXPECT_GT(c.depth - k.radius * cam.scale.x, kNearPlane) << "nothing in front of the near plane";
        // Points on the sphere along the view's own axes land inside the window, and the widest
        // of them reaches most of the way to its edge.
        Matrix4 v = CameraViewMatrix(cam, offset), inv;
        ASSERT_TRUE(MatrixInverse(v, inv));
        float reach = 0;
        for (int axis = 0; axis < 2; ++axis)
            for (float sign : {-1.0f, 1.0f}) {
                float dir[3] = {inv(axis, 0), inv(axis, 1), inv(axis, 2)};
                const float n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
                const CVector p{k.centre.x + sign * dir[0] / n * k.radius, k.centre.y + sign * dir[1] / n * k.radius,
                                k.centre.z + sign * dir[2] / n * k.radius};
                const Seen e = See(cam, p, k.w, k.h, 20, offset);
                EXPECT_GE(e.x, 0);
                EXPECT_LE(e.x, k.w);
                EXPECT_GE(e.y, 0);
                EXPECT_LE(e.y, k.h);
                reach = std::max({reach, std::fabs(e.x - k.w / 2) / (k.w / 2), std::fabs(e.y - k.h / 2) / (k.h / 2)});
            }
        EXPECT_GT(reach, 0.75f) << "radius " << k.radius << " fills the view";
    }
    CAnimation cam = DefaultCamera();
    EXPECT_FALSE(FrameSphere(cam, {}, Sphere{}, 20, 800, 600));
    EXPECT_EQ(cam.position, (CVector{0, 0, -1500})) << "nothing to frame leaves the camera";
}

TEST(Navigation, TheWheelZoomsInProportionalStepsTowardTheCursor) {
    EXPECT_NEAR(WheelZoomFactor(120), 1.2f, 1e-6);
    EXPECT_NEAR(WheelZoomFactor(0xFF88), 1 / 1.2f, 1e-6);  // a 16-bit delta of -120
    EXPECT_NEAR(WheelZoomFactor(60), std::sqrt(1.2f), 1e-6);

    const float w = 640, h = 480;
    CAnimation cam = DefaultCamera();
    cam.rotation = {20, 10, 0};
    PickView pv;
    pv.width = w;
    pv.height = h;
    pv.projection = PerspectiveMatrix(20, w, h);
    // The world point under pixel (500, 100) at the depth of the origin stays under it.
    pv.view = CameraViewMatrix(cam, {});
    const CVector fixed = ViewPointAt(pv, 500, 100, 1500);
    Matrix4 inv;
    ASSERT_TRUE(MatrixInverse(pv.view, inv));
    float wp[3];
    TransformCoord(inv, fixed.x, fixed.y, fixed.z, wp);
    for (int notch : {120, 120, -360, 600}) {
        ZoomTowards(cam, WheelZoomFactor(notch), fixed);
        const Seen s = See(cam, {wp[0], wp[1], wp[2]}, w, h);
        EXPECT_NEAR(s.x, 500, 0.05f);
        EXPECT_NEAR(s.y, 100, 0.05f);
    }
    // Six notches out and six back in return to where they started; out never collapses the
    // scene to the zoom floor.
    CAnimation c2 = DefaultCamera();
    for (int i = 0; i < 6; ++i) ZoomTowards(c2, WheelZoomFactor(-120), {0, 0, -1500});
    EXPECT_NEAR(c2.scale.x, std::pow(1.2f, -6.0f), 1e-5);
    for (int i = 0; i < 6; ++i) ZoomTowards(c2, WheelZoomFactor(120), {0, 0, -1500});
    EXPECT_NEAR(c2.scale.x, 1.0f, 1e-5);
    EXPECT_NEAR(c2.position.z, -1500, 0.01f);
    // The zoom stays within its bounds, and the fixed point still holds at the bound.
    for (int i = 0; i < 200; ++i) ZoomTowards(c2, WheelZoomFactor(-120), {0, 0, -1500});
    EXPECT_NEAR(c2.scale.x, kMinScale, 1e-7);
    ZoomTowards(c2, 0.0f, {0, 0, 0});
    ZoomTowards(c2, std::nanf(""), {0, 0, 0});
    EXPECT_NEAR(c2.scale.x, kMinScale, 1e-7) << "a factor that is no factor changes nothing";
}
