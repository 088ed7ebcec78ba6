// Pose matrices and the world-matrix walk.
#include "scene/Scene.h"

// Angles are in degrees. The product is built Z, then X, then Y, in the same left-to-right order
// LocalMatrix uses to chain its steps.
Matrix4 RotationMatrix(const CVector& d) {
    const Matrix4 rz = MatrixRotationZ(d.z * kDegToRad);
    const Matrix4 rx = MatrixRotationX(d.x * kDegToRad);
    const Matrix4 ry = MatrixRotationY(d.y * kDegToRad);
    return MatrixMultiply(MatrixMultiply(rz, rx), ry);
}

// Negating the Y and Z angles while keeping X is what mirroring x, or flipping both y and z, does
// to a rotation, so both mirrored local matrices share this.
Matrix4 MirroredRotationMatrix(const CVector& d) {
    const Matrix4 rz = MatrixRotationZ(-d.z * kDegToRad);
    const Matrix4 rx = MatrixRotationX(d.x * kDegToRad);
    const Matrix4 ry = MatrixRotationY(-d.y * kDegToRad);
    return MatrixMultiply(MatrixMultiply(rz, rx), ry);
}

// Moves pivot q to the origin, scales, rotates, then moves to position plus q, so the pivot stays
// fixed: with q=(1,0,0), scale 2 and zero position, (2,0,0) becomes (1,0,0), then (2,0,0), then
// (3,0,0). Only translations are multiplied by s; the result is also kept in r.matrix.
Matrix4 LocalMatrix(CAnimation& r, const CVector& q, float s) {
    const Matrix4 toPivot = MatrixTranslation(-s * q.x, -s * q.y, -s * q.z);
    const Matrix4 scale = MatrixScaling(r.scale.x, r.scale.y, r.scale.z);
    const Matrix4 back = MatrixTranslation((r.position.x + q.x) * s, (r.position.y + q.y) * s, (r.position.z + q.z) * s);
    r.matrix = MatrixMultiply(MatrixMultiply(MatrixMultiply(toPivot, scale), RotationMatrix(r.rotation)), back);
    return r.matrix;
}

// There is no pivot term here, and the position's y and z are negated to match the mirrored
// rotation.
Matrix4 LocalMatrixFlipYZ(CAnimation& r, float s) {
    const Matrix4 scale = MatrixScaling(r.scale.x, r.scale.y, r.scale.z);
    const Matrix4 move = MatrixTranslation(s * r.position.x, -s * r.position.y, -s * r.position.z);
    r.matrix = MatrixMultiply(MatrixMultiply(scale, MirroredRotationMatrix(r.rotation)), move);
    return r.matrix;
}

Matrix4 LocalMatrixMirrorX(CAnimation& r, float s) {
    const Matrix4 scale = MatrixScaling(r.scale.x, r.scale.y, r.scale.z);
    const Matrix4 move = MatrixTranslation(-s * r.position.x, s * r.position.y, s * r.position.z);
    r.matrix = MatrixMultiply(MatrixMultiply(scale, MirroredRotationMatrix(r.rotation)), move);
    return r.matrix;
}

Matrix4 PivotMatrixFlipYZ(CModel& m, float s) {
    m.pivotMatrix = MatrixTranslation(s * m.pivot.x, -s * m.pivot.y, -s * m.pivot.z);
    return m.pivotMatrix;
}

Matrix4 PivotMatrixMirrorX(CModel& m, float s) {
    m.pivotMatrix = MatrixTranslation(-s * m.pivot.x, s * m.pivot.y, s * m.pivot.z);
    return m.pivotMatrix;
}

Matrix4 RotationTranslationMatrix(const CAnimation& r, float s) {
    return MatrixMultiply(RotationMatrix(r.rotation),
                          MatrixTranslation(s * r.position.x, s * r.position.y, s * r.position.z));
}

// Models the traversal list never enters keep identity with visited 0.
void WorldMatrices(CQuorvane& scene, int animation, int frame, std::vector<Matrix4>& world,
                   std::vector<char>& visited) {
    const size_t n = scene.models.size();
    world.assign(n, MatrixIdentity());
    visited.assign(n, 0);
    // A stack of its own, not the scene's: the window draws with this while a worker may be
    // copying the scene, and a copy reads every field of it.
    MatrixStack stack;
    CAnimation rest;
    for (const TraversalEntry& e : scene.traversalList) {
        if (e.op == kOpBegin) {
            stack.LoadIdentity();
        } else if (e.op == kOpEnter) {
            // The push comes before the validity check, so the kOpLeave of a skipped entry still
            // has a level to pop.
            stack.Push();
            if (!scene.IsValidModel(e.model)) continue;  // a list older than the model list
            CModel& m = scene.models[e.model];
            // A model with no record for this frame is posed at rest. rest is reset each time
            // because LocalMatrix writes its matrix into it.
            CAnimation* r = RecordAt(m, animation, frame);
            if (!r) {
                rest.Reset();
                r = &rest;
            }
            stack.MultMatrixLocal(LocalMatrix(*r, m.pivot, 1.0f));
            world[e.model] = stack.Top();
            visited[e.model] = 1;
        } else if (e.op == kOpLeave) {
            stack.Pop();
        } else {
            // Any other op ends the walk, and later models stay at identity.
            break;
        }
    }
}
