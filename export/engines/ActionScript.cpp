// ActionScript 3 model class for the Flash engine (package plexa3d): the constructor feeds the
// engine plain triangle corners and their texture coordinates and, for rigid-body output, one
// world matrix per model per frame of every animation, then hands it the first material's
// texture. The engine's space has Y and Z turned over (a half turn about X) against ours.
// Two builds: Flash CS4 takes the texture as a library symbol named after the file, the Flex
// SDK embeds the file.
#include <algorithm>
#include <string>
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "export/engines/SourceText.h"
#include "scene/Scene.h"

namespace {

constexpr int kMatrixKeys = 1;

// Corner order of the triangles of a face: a quadrilateral (0, 1, 2, 3) is cut along 0-2.
const std::vector<int>& TriangleCorners(size_t cornerCount) {
    static const std::vector<int> kTriangle = {0, 1, 2}, kQuad = {0, 1, 2, 2, 3, 0}, kNone;
    return cornerCount == 3 ? kTriangle : cornerCount == 4 ? kQuad : kNone;
}

bool HasTextureImage(const CQuorvane& scene) { return !scene.materials.empty() && scene.materials[0].image; }

// The world matrices of every model at every frame of animation a, in the engine's space:
// worlds[m][f].
void AnimationWorlds(CQuorvane& scene, size_t a, float s, std::vector<std::vector<Matrix4>>& worlds) {
    std::vector<CVector> pivots(scene.models.size());
    for (size_t m = 0; m < pivots.size(); ++m) {
        const Matrix4 q = PivotMatrixFlipYZ(scene.models[m], s);
        pivots[m] = CVector(q.m[3][0], q.m[3][1], q.m[3][2]);
    }
    AnimationWorldMatrices(
        scene, a, [&](int m) { return pivots[m]; }, [&](CAnimation& r, int) { return LocalMatrixFlipYZ(r, s); },
        worlds);
}

// A position in the engine's space.
void Flipped(TextWriter& w, float x, float y, float z, float s) {
    w.Fixed(s * x).Text(", ").Fixed(-(s * y)).Text(", ").Fixed(-(s * z));
}

}  // namespace

bool ExportActionScript(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor,
                        int flashTarget) {
    const float s = scaleFactor;
    const bool rigid = keyType == kMatrixKeys;
    const std::string title = PathTitle(path);
    const char* base = rigid ? "RigidBody3D" : "Model3D";

    // A class the compiler would refuse is refused here, before any file exists.
    if (!IsSourceIdentifier(title, SourceLanguage::kActionScript))
        return RefuseIdentifier(title, SourceLanguage::kActionScript, "the file title");
    if (title == base) {
        SetExportError("the file title \"" + title + "\" names the engine class it would extend");
        return false;
    }
    const bool textured = HasTextureImage(scene);
    const CMaterial* first = scene.materials.empty() ? nullptr : &scene.materials[0];
    std::string symbol;
    if (textured && flashTarget == 0) {
        // The library symbol of the texture is a class named after the file; a file title
        // that makes no class name gets a stand-in, which the warning names.
        std::vector<std::string> renamed;
        symbol = TextureClassNames({first->texture}, SourceLanguage::kActionScript, renamed)[0];
        ReportStandIns("ActionScript", renamed);
    }

    TextWriter w;
    if (!w.Open(path)) return false;

    w << "package models\n{\n\timport flash.display.Sprite;\n\timport flash.display.Bitmap;\n\timport plexa3d.*;\n\n";
    w << "\tpublic class " << title << " extends " << base << "\n\t{\n";
    if (flashTarget == 1 && textured) {
        w << "\t\t//テクスチャ画像\n";
        w << "\t\t[Embed(source=\"" << SourceStringBody(StoredFileName(first->texture), SourceLanguage::kActionScript)
          << "\")]\n";
        w << "\t\tprivate static var TextureImg:Class;\n\n";
    }
    w << "\t\tpublic function " << title << "(sprite:Sprite = null):void\n\t\t{\n\t\t\tsuper(sprite);\n\n";

    w << "\t\t\t//頂点\n";
    for (const CModel& m : scene.models) {
        if (rigid) w << "\t\t\taddVertex2();\n";
        const CVector origin = rigid ? m.pivot : CVector();
        for (const CFace& f : m.faces)
            for (const int k : TriangleCorners(f.indices.size())) {
                const CVector& v = m.vertices[f.indices[k]];
                w << "\t\t\taddVertex(";
                Flipped(w, v.x - origin.x, v.y - origin.y, v.z - origin.z, s);
                w << ");\n";
            }
    }

    w << "\n\t\t\t//テクスチャUV座標\n";
    for (const CModel& m : scene.models) {
        if (rigid) w << "\t\t\taddUV2();\n";
        for (const CFace& f : m.faces)
            for (const int k : TriangleCorners(f.indices.size())) {
                const CUV uv = f.UVAt(static_cast<size_t>(k));
                w << "\t\t\taddUV(";
                w.Fixed(uv.u).Text(", ").Fixed(uv.v).Text(");\n");
            }
    }

    if (rigid) {
        w << "\n\t\t\t//アニメーション\n";
        std::vector<std::vector<Matrix4>> worlds;
        for (size_t a = 0; a < scene.animationNames.size(); ++a) {
            AnimationWorlds(scene, a, s, worlds);
            w << "\t\t\taddMatrix3();\n";
            for (size_t m = 0; m < scene.models.size(); ++m) {
                w << "\t\t\taddMatrix2();\n";
                for (const Matrix4& W : worlds[m]) {
                    w << "\t\t\taddMatrix(";
                    w.MatrixValues(W, ", ");
                    w << ");\n";
                }
            }
        }
    }

    w << "\n\t\t\t//初期化\n";
    if (flashTarget == 0) {
        if (!textured) {
            w << "\t\t\tinit(null);\n";
        } else {
            w << "\t\t\tinit(new " << symbol << "(";
            w.Int(first->image->width).Text(",").Int(first->image->height).Text("));\n");
        }
    } else if (flashTarget == 1) {
        if (!textured)
            w << "\t\t\tinit(null);\n";
        else
            w << "\t\t\tvar texture:Bitmap = Bitmap(new TextureImg());\n\t\t\tinit(texture.bitmapData);\n";
    }
    w << "\t\t}\n\t}\n}\n";
    return w.Close();
}
