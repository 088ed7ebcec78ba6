// Stage3D ActionScript: one model class for the Stage3D engine. Its constructor adds every
// triangle corner as its own vertex (with its model's matrix register and its material), then,
// for bone models, every model's world matrix at every frame, and sets up one texture per
// material, embedded (Flex SDK) or from a library class named after the texture (Flash CS4).
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "export/engines/FrameMatrices.h"
#include "export/engines/SourceText.h"
#include "scene/Scene.h"

bool ExportStage3D(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor,
                   int flashTarget) {
    const std::string title = PathTitle(path);
    if (!IsSourceIdentifier(title, SourceLanguage::kActionScript))
        return RefuseIdentifier(title, SourceLanguage::kActionScript, "the file title");
    const bool flex = flashTarget != 0;
    // Flash CS4 names each texture's library class after the texture file's title; a title
    // that makes no class name gets a stand-in, which the warning names.
    std::vector<std::string> textureClasses;
    if (!flex) {
        std::vector<std::string> textures, renamed;
        for (const CMaterial& mat : scene.materials) textures.push_back(mat.texture);
        textureClasses = TextureClassNames(textures, SourceLanguage::kActionScript, renamed);
        ReportStandIns("Stage3D", renamed);
    }

    TextWriter w;
    if (!w.Open(path)) return false;
    const float s = scaleFactor;
    const bool bone = keyType == 0 || keyType == 1;
    const long long materials = static_cast<long long>(scene.materials.size());

    w << "package models\n{\n";
    if (flex) w << "\timport flash.display.Bitmap;\n";
    w << "\timport vantor3d.*;\n\n";
    w << "\tpublic class " << title << (bone ? " extends BoneModel3D\n" : " extends Model3D\n") << "\t{\n";
    if (flex)
        for (long long i = 0; i < materials; ++i) {
            w << "\t\t[Embed(source=\""
              << SourceStringBody(StoredFileName(scene.materials[static_cast<size_t>(i)].texture), SourceLanguage::kActionScript)
              << "\")]\n\t\tprivate static var TextureImg";
            w.Int(i) << ":Class;\n";
        }
    w << "\n\t\tpublic function " << title << "(scene:Scene3D)\n\t\t{\n\t\t\tsuper(";
    w.Int(materials) << ");\n\n";

    // Every corner its own vertex, the winding reversed: (2, 1, 0), and (0, 3, 2) for the
    // second half of a quadrilateral.
    static constexpr int kCorners[6] = {2, 1, 0, 0, 3, 2};
    for (size_t mi = 0; mi < scene.models.size(); ++mi) {
        const CModel& m = scene.models[mi];
        const long long reg = bone ? 4 * static_cast<long long>(mi) + 4 : 4;
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            const int count = n == 3 ? 3 : 6;
            for (int c = 0; c < count; ++c) {
                const size_t k = static_cast<size_t>(kCorners[c]);
                const int vi = f.indices[k];
                const CVector p = vi >= 0 && static_cast<size_t>(vi) < m.vertices.size() ? m.vertices[static_cast<size_t>(vi)]
                                                                                          : CVector();
                const CUV uv = f.UVAt(k);
                w << "\t\t\taddVertex(";
                w.Fixed(s * p.x, 4).Text(", ").Fixed(s * p.y, 4).Text(", ").Fixed(s * p.z, 4).Text(", ");
                w.Fixed(uv.u, 4).Text(", ").Fixed(uv.v, 4).Text(", ");
                w.Int(reg).Text(", ").Int(f.material).Text(");\n");
            }
        }
    }

    if (bone && !scene.models.empty()) {
        w << "\n";
        BuildFrameMatrices(scene, s);
        const Matrix4 identity = MatrixIdentity();
        const CModel& first = scene.models[0];
        for (size_t a = 0; a < scene.animationNames.size(); ++a) {
            w << "\t\t\taddMatrix3();\n";
            const size_t frames = a < first.tracks.size() ? first.tracks[a].size() : 0;
            for (size_t f = 0; f < frames; ++f) {
                w << "\t\t\taddMatrix2();\n";
                for (const CModel& m : scene.models) {
                    // A track shorter than the first model's: the identity keeps the group whole.
                    const bool has = a < m.frameMatrices.size() && f < m.frameMatrices[a].size();
                    const Matrix4& M = has ? m.frameMatrices[a][f] : identity;
                    w << "\t\t\taddMatrix(";
                    w.MatrixValues(M, ", ", 4);
                    w << ");\n";
                }
            }
        }
        ReleaseFrameMatrices(scene);
    }
    w << "\n";

    if (flex) {
        w << "\t\t\tvar texture:Bitmap = Bitmap(new TextureImg0());\n";
        w << "\t\t\tinit(scene._context3D,texture.bitmapData,0);\n";
        for (long long i = 1; i < materials; ++i) {
            w << "\t\t\ttexture = Bitmap(new TextureImg";
            w.Int(i) << "());\n\t\t\tinit(scene._context3D,texture.bitmapData,";
            w.Int(i) << ");\n";
        }
    } else {
        for (long long i = 0; i < materials; ++i) {
            const CMaterial& mat = scene.materials[static_cast<size_t>(i)];
            // A material without a decoded image (no texture, or one that did not load) has no
            // size to give: 0 by 0.
            const long long width = mat.image ? mat.image->width : 0;
            const long long height = mat.image ? mat.image->height : 0;
            w << "\t\t\tinit(scene._context3D,new " << textureClasses[static_cast<size_t>(i)] << "(";
            w.Int(width).Text(",").Int(height).Text("),").Int(i).Text(");\n");
        }
    }
    w << "\t\t}\n\t}\n}\n";
    return w.Close();
}
