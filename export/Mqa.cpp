// Metasequoia animation (.mqa): a Metasequoia text document whose objects carry, after their
// vertices and faces, one block per animation with the object's world matrix at every frame.
// A Metasequoia reader skips those blocks as unknown chunks, so the geometry stays readable by
// any of them.
#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"

namespace {

// Local matrix of a frame record: scale, then the frame rotation, then the scaled translation.
Matrix4 MqaLocal(const CAnimation& r, float s) {
    return MatrixMultiply(MatrixMultiply(MatrixScaling(r.scale.x, r.scale.y, r.scale.z), RotationMatrix(r.rotation)),
                          MatrixTranslation(r.position.x * s, r.position.y * s, r.position.z * s));
}

// The world matrices of every model at every frame of animation k: worlds[m][i].
void AnimationWorlds(CQuorvane& scene, size_t k, float s, std::vector<std::vector<Matrix4>>& worlds) {
    std::vector<CVector> pivots(scene.models.size());
    for (size_t m = 0; m < pivots.size(); ++m) {
        const CVector& p = scene.models[m].pivot;
        pivots[m] = CVector(p.x * s, p.y * s, p.z * s);
    }
    AnimationWorldMatrices(
        scene, k, [&](int m) { return pivots[m]; },
        // The record keeps the last local matrix built from it.
        [&](CAnimation& r, int) { return r.matrix = MqaLocal(r, s); }, worlds);
}

}  // namespace

bool ExportMqa(CQuorvane& scene, const std::string& path, int useUV, float scaleFactor) {
    const MetasequoiaNames names = MakeMetasequoiaNames(scene, scene.models.size(), ".mqa");
    TextWriter w;
    if (!w.Open(path)) return false;
    const float s = scaleFactor;

    WriteMetasequoiaOpening(w, scene, names);

    // All animations' world matrices first: the walk needs every model's record at a frame,
    // and the file lists them model by model.
    std::vector<std::vector<std::vector<Matrix4>>> worlds(scene.animationNames.size());
    for (size_t k = 0; k < scene.animationNames.size(); ++k) AnimationWorlds(scene, k, s, worlds[k]);

    for (size_t mi = 0; mi < scene.models.size(); ++mi) {
        const CModel& m = scene.models[mi];
        WriteMetasequoiaObjectOpening(w, m, names.models[mi]);
        w << "\tvertex ";
        w.Int(static_cast<long long>(m.vertices.size())) << " {\n";
        for (const CVector& v : m.vertices) {
            w << "\t\t";
            w.Fixed((v.x - m.pivot.x) * s).Text(" ").Fixed((v.y - m.pivot.y) * s).Text(" ");
            w.Fixed((v.z - m.pivot.z) * s).Text("\n");
        }
        w << "\t}\n\tface ";
        w.Int(static_cast<long long>(m.faces.size())) << " {\n";
        for (const CFace& f : m.faces) {
            WriteMetasequoiaFace(w, f, 0, useUV);
        }
        w << "\t}\n";
        for (size_t k = 0; k < scene.animationNames.size(); ++k) {
            w << "\tanimation \"" << names.animations[k] << "\" {\n";
            for (const Matrix4& W : worlds[k][mi]) {
                w << "\t\t";
                w.MatrixValues(W, " ");
                w << "\n";
            }
            w << "\t}\n";
        }
        w << "}\n";
    }
    w << "Eof\n";
    return w.Close();
}
