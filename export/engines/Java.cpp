// Java source for the Kinesto3D and Marevo3D engines: one model class, named after the file,
// whose constructor hands the engine base class a flat vertex list (every triangle its own
// three vertices), a triangle index list, one texture coordinate pair per index and, for bone
// models, every model's world matrix at every frame. The two engines differ only in the
// package imported and in the decimals of the matrix lines.
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "export/engines/FrameMatrices.h"
#include "export/engines/SourceText.h"
#include "scene/Scene.h"

namespace {

struct JavaEngine {
    const char* importLine;
    int matrixDecimals;
};

bool ExportJavaEngine(CQuorvane& scene, const std::string& path, int keyType, float s, const JavaEngine& engine) {
    const std::string title = PathTitle(path);
    if (!IsSourceIdentifier(title, SourceLanguage::kJava))
        return RefuseIdentifier(title, SourceLanguage::kJava, "the file title");
    TextWriter w;
    if (!w.Open(path)) return false;
    const bool bone = keyType != 2;
    const size_t animations = scene.animationNames.size();

    w << "package com.quillon.models;\n\n" << engine.importLine;
    const std::string cls = SourceIdentifier(title, SourceLanguage::kJava);
    w << "public class " << cls << (bone ? " extends BoneModel3D\n" : " extends Model3D\n");
    w << "{\n\tpublic " << cls << "()\n\t{\n\t\tsuper();\n\n\t\taddVerteices();\n\t\taddIndices();\n\t\taddUVs();\n";
    if (bone && !scene.models.empty())
        for (size_t a = 0; a < animations; ++a) {
            w << "\t\taddA3();\n";
            for (size_t m = 0; m < scene.models.size(); ++m) {
                w << "\t\taddA2();\n\t\taddAnimations";
                w.Int(static_cast<long long>(a)).Text("_").Int(static_cast<long long>(m)).Text("();\n");
            }
        }
    w << "\t\tinit();\n\t}\n";

    // Vertices by corner: a triangle writes 0, 1, 2; a quadrilateral 0, 1, 2 and 2, 3, 0.
    static constexpr int kVertexCorners[6] = {0, 1, 2, 2, 3, 0};
    w << "\tprivate void addVerteices()\n\t{\n";
    for (size_t mi = 0; mi < scene.models.size(); ++mi) {
        const CModel& m = scene.models[mi];
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            const int count = n == 3 ? 3 : 6;
            for (int c = 0; c < count; ++c) {
                const int vi = f.indices[static_cast<size_t>(kVertexCorners[c])];
                const CVector p = vi >= 0 && static_cast<size_t>(vi) < m.vertices.size() ? m.vertices[static_cast<size_t>(vi)]
                                                                                          : CVector();
                w << (bone ? "\t\taddB(" : "\t\taddV(");
                w.Fixed(s * p.x).Text(", ").Fixed(s * p.y).Text(", ").Fixed(s * p.z);
                if (bone) {
                    // The second half of a quadrilateral has always been written without the
                    // blank before the model number.
                    w << (c >= 3 ? "," : ", ");
                    w.Int(static_cast<long long>(mi));
                }
                w << ");\n";
            }
        }
    }
    w << "\t}\n\n";

    w << "\tprivate void addIndices()\n\t{\n";
    long long next = 0;
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            for (size_t t = 0; t < (n == 3 ? 1u : 2u); ++t) {
                w << "\t\taddI(";
                w.Int(next).Text(", ").Int(next + 2).Text(", ").Int(next + 1).Text(");\n");
                next += 3;
            }
        }
    w << "\t}\n\n";

    // One pair per index, in index order: (0, 2, 1) and, for a quadrilateral, (2, 0, 3).
    static constexpr int kIndexCorners[6] = {0, 2, 1, 2, 0, 3};
    w << "\tprivate void addUVs()\n\t{\n";
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            const int count = n == 3 ? 3 : 6;
            for (int c = 0; c < count; ++c) {
                const CUV uv = f.UVAt(static_cast<size_t>(kIndexCorners[c]));
                w << "\t\t\taddUV(";
                w.Fixed(uv.u).Text(", ").Fixed(uv.v).Text(");\n");
            }
        }
    w << "\t}\n\n";

    if (bone && animations > 0) {
        BuildFrameMatrices(scene, s);
        for (size_t a = 0; a < animations; ++a)
            for (size_t mi = 0; mi < scene.models.size(); ++mi) {
                const CModel& m = scene.models[mi];
                w << "\n\tprivate void addAnimations";
                w.Int(static_cast<long long>(a)).Text("_").Int(static_cast<long long>(mi)).Text("()\n\t{\n");
                if (a < m.frameMatrices.size())
                    for (const Matrix4& M : m.frameMatrices[a]) {
                        w << "\t\taddA(";
                        w.MatrixValues(M, ", ", engine.matrixDecimals);
                        w << ");\n";
                    }
                w << "\t}\n";
            }
        ReleaseFrameMatrices(scene);
    }
    w << "}\n";
    return w.Close();
}

}  // namespace

bool ExportJava(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor) {
    return ExportJavaEngine(scene, path, keyType, scaleFactor, {"import com.quillon.kinesto3d.*;\n\n", 6});
}

bool ExportMarevo3D(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor) {
    return ExportJavaEngine(scene, path, keyType, scaleFactor, {"import com.quillon.marevo3d.*;\n\n", 4});
}
