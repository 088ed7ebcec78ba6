// TRBA bone animation: one skinned mesh in the Metasequoia text layout. All models merge into
// a single object whose vertices carry the number of the model they came from as their bone;
// after the object, one BoneAnimation chunk per animation gives every bone's world matrix at
// every frame. A Metasequoia reader skips those chunks and still finds the whole mesh.
#include <string>

#include "export/Common.h"
#include "export/Writers.h"
#include "export/engines/FrameMatrices.h"
#include "scene/Scene.h"

namespace {

// Releases the frame matrices however the writer leaves.
struct FrameMatricesHeld {
    CQuorvane& scene;
    ~FrameMatricesHeld() { ReleaseFrameMatrices(scene); }
};

}  // namespace

bool ExportTrba(CQuorvane& scene, const std::string& path, int useUV, float scaleFactor) {
    // The object takes the first model's name alone.
    const MetasequoiaNames names = MakeMetasequoiaNames(scene, 1, ".trba");
    TextWriter w;
    if (!w.Open(path)) return false;
    const float s = scaleFactor;

    WriteMetasequoiaOpening(w, scene, names);

    if (!scene.models.empty()) {
        const CModel& first = scene.models[0];
        WriteMetasequoiaObjectOpening(w, first, names.models[0]);

        size_t vertices = 0, faces = 0;
        for (const CModel& m : scene.models) {
            vertices += m.vertices.size();
            faces += m.faces.size();
        }
        w << "\tvertex ";
        w.Int(static_cast<long long>(vertices)) << " {\n";
        for (size_t bone = 0; bone < scene.models.size(); ++bone)
            for (const CVector& v : scene.models[bone].vertices) {
                w << "\t\t";
                w.Fixed(s * v.x).Text(" ").Fixed(s * v.y).Text(" ").Fixed(s * v.z).Text(" B(");
                w.Int(static_cast<long long>(bone)) << ")\n";
            }
        w << "\t}\n";

        // The count holds every face; faces other than triangles and quadrilaterals have no line.
        w << "\tface ";
        w.Int(static_cast<long long>(faces)) << " {\n";
        long long offset = 0;
        for (const CModel& m : scene.models) {
            for (const CFace& f : m.faces) {
                WriteMetasequoiaFace(w, f, offset, useUV);
            }
            offset += static_cast<long long>(m.vertices.size());
        }
        w << "\t}\n}\n";

        if (!scene.animationNames.empty()) {
            BuildFrameMatrices(scene, s);
            const FrameMatricesHeld held{scene};
            for (size_t a = 0; a < scene.animationNames.size(); ++a) {
                w << "BoneAnimation \"" << names.animations[a] << "\" {\n";
                for (const CModel& m : scene.models) {
                    w << "\tbone {\n";
                    if (a < m.frameMatrices.size())
                        for (const Matrix4& W : m.frameMatrices[a]) {
                            w << "\t\t";
                            w.MatrixValues(W, " ", 4);
                            w << "\n";
                        }
                    w << "\t}\n";
                }
                w << "}\n";
            }
        }
    }
    w << "Eof\n";
    return w.Close();
}
