#include "export/engines/FrameMatrices.h"

#include <algorithm>

#include "export/Common.h"
#include "scene/Scene.h"

Matrix4 EngineLocalMatrix(CAnimation& r, const CVector& pivot, float s) {
    const float qx = s * pivot.x, qy = s * pivot.y, qz = s * pivot.z;
    const Matrix4 toPivot = MatrixTranslation(-qx, -qy, -qz);
    const Matrix4 scale = MatrixScaling(r.scale.x, r.scale.y, r.scale.z);
    const Matrix4 back = MatrixTranslation(r.position.x + qx, r.position.y + qy, r.position.z + qz);
    r.matrix = MatrixMultiply(MatrixMultiply(MatrixMultiply(toPivot, scale), FrameRotationMatrix(r.rotation)), back);
    return r.matrix;
}

void BuildFrameMatrices(CQuorvane& scene, float s) {
    const size_t n = scene.models.size();
    const size_t animations = scene.animationNames.size();
    for (CModel& m : scene.models) {
        m.frameMatrices.assign(animations, {});
        for (size_t a = 0; a < animations && a < m.tracks.size(); ++a)
            m.frameMatrices[a].assign(m.tracks[a].size(), MatrixIdentity());
    }
    if (n == 0) return;

    // The local matrix of a model at a frame its track does not hold.
    std::vector<Matrix4> rest(n);
    for (size_t m = 0; m < n; ++m) {
        CAnimation still;
        rest[m] = EngineLocalMatrix(still, scene.models[m].pivot, s);
    }

    MatrixStack& stack = scene.transformStack;
    for (size_t a = 0; a < animations; ++a) {
        size_t frames = 0;
        for (const CModel& m : scene.models)
            if (a < m.tracks.size()) frames = std::max(frames, m.tracks[a].size());
        for (size_t f = 0; f < frames; ++f) {
            // One walk serves every model at this frame: each model's matrix is read when the
            // walk leaves it, so a per-model walk would only repeat the same products.
            while (stack.Depth() > 1) stack.Pop();
            stack.LoadIdentity();
            for (const TraversalEntry& e : scene.traversalList) {
                if (e.op == kOpBegin) {
                    stack.LoadIdentity();
                } else if (e.op == kOpEnter) {
                    stack.Push();
                    // A list older than the model list still pushes and pops in step.
                    if (!scene.IsValidModel(e.model)) continue;
                    CModel& model = scene.models[e.model];
                    if (a < model.tracks.size() && f < model.tracks[a].size())
                        stack.MultMatrixLocal(EngineLocalMatrix(model.tracks[a][f], model.pivot, s));
                    else
                        stack.MultMatrixLocal(rest[e.model]);
                } else if (e.op == kOpLeave) {
                    if (scene.IsValidModel(e.model)) {
                        CModel& model = scene.models[e.model];
                        if (a < model.frameMatrices.size() && f < model.frameMatrices[a].size())
                            model.frameMatrices[a][f] = stack.Top();
                    }
                    stack.Pop();
                }
            }
        }
    }
    while (stack.Depth() > 1) stack.Pop();
    stack.LoadIdentity();
}

void ReleaseFrameMatrices(CQuorvane& scene) {
    for (CModel& m : scene.models) std::vector<std::vector<Matrix4>>().swap(m.frameMatrices);
}
