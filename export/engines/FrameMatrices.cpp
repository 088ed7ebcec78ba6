#include "export/engines/FrameMatrices.h"

#include "export/Common.h"
#include "scene/Scene.h"

Matrix4 EngineLocalMatrix(CAnimation& r, const CVector& pivot, float s) {
    const float qx = s * pivot.x, qy = s * pivot.y, qz = s * pivot.z;
    const Matrix4 toPivot = MatrixTranslation(-qx, -qy, -qz);
    const Matrix4 scale = MatrixScaling(r.scale.x, r.scale.y, r.scale.z);
    const Matrix4 back = MatrixTranslation(r.position.x + qx, r.position.y + qy, r.position.z + qz);
    r.matrix = MatrixMultiply(MatrixMultiply(MatrixMultiply(toPivot, scale), RotationMatrix(r.rotation)), back);
    return r.matrix;
}

void BuildFrameMatrices(CQuorvane& scene, float s) {
    const size_t animations = scene.animationNames.size();
    for (CModel& m : scene.models) m.frameMatrices.assign(animations, {});
    // The local matrices turn about the pivot themselves: the walk adds no pivot offsets.
    const auto local = [&](CAnimation& r, int m) {
        return EngineLocalMatrix(r, scene.models[static_cast<size_t>(m)].pivot, s);
    };
    std::vector<std::vector<Matrix4>> worlds;
    for (size_t a = 0; a < animations; ++a) {
        AnimationWorldMatrices(scene, a, {}, local, worlds);
        for (size_t m = 0; m < scene.models.size(); ++m) scene.models[m].frameMatrices[a] = std::move(worlds[m]);
    }
}

void ReleaseFrameMatrices(CQuorvane& scene) {
    for (CModel& m : scene.models) std::vector<std::vector<Matrix4>>().swap(m.frameMatrices);
}
