// The pieces our Metasequoia-based formats share: the opening of the text document (the fixed
// scene chunk and the material chunk), the object opening, the face lines and the names the
// quoted strings cannot hold. The bone-animation document starts exactly like the animation
// document, so that any Metasequoia reader takes both.
#include <string>

#include "export/Common.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

bool Refuse(const std::string& what, const std::string& name) {
    SetExportError("the " + what + " \"" + ToUtf8(name) + "\" holds a double quote, which a Metasequoia file cannot carry");
    return true;
}

}  // namespace

bool RefuseUnquotableMetasequoiaNames(const CQuorvane& scene, size_t namedModels) {
    for (const CMaterial& mat : scene.materials) {
        if (HasDoubleQuote(mat.name)) return Refuse("material name", mat.name);
        if (HasDoubleQuote(PathFileName(mat.texture))) return Refuse("texture file name", mat.texture);
    }
    for (size_t m = 0; m < namedModels && m < scene.models.size(); ++m)
        if (HasDoubleQuote(scene.models[m].name)) return Refuse("model name", scene.models[m].name);
    for (const std::string& a : scene.animationNames)
        if (HasDoubleQuote(a)) return Refuse("animation name", a);
    return false;
}

void WriteMetasequoiaOpening(TextWriter& w, const CQuorvane& scene) {
    w << "Metasequoia Document\nFormat Text Ver 1.0\n\n"
         "Scene {\n"
         "\tpos 0.0000 0.0000 1500.0000\n"
         "\tlookat 0.0000 0.0000 0.0000\n"
         "\thead -0.5236\n"
         "\tpich 0.5236\n"
         "\tortho 0\n"
         "\tzoom2 5.0000\n"
         "\tamb 0.250 0.250 0.250\n"
         "}\n";
    w << "Material ";
    w.Int(static_cast<long long>(scene.materials.size())) << " {\n";
    for (const CMaterial& mat : scene.materials) {
        w << "\t\"" << mat.name << "\" shader(3) col(";
        w.Fixed(mat.r).Text(" ").Fixed(mat.g).Text(" ").Fixed(mat.b).Text(" ").Fixed(mat.a).Text(") dif(");
        w.Fixed(mat.diffuse).Text(") amb(").Fixed(mat.ambient).Text(") emi(").Fixed(mat.emissive).Text(") spc(");
        w.Fixed(mat.specular).Text(") power(").Fixed(mat.power).Text(")");
        if (!mat.texture.empty()) w << " tex(\"" << PathFileName(mat.texture) << "\")";
        w << "\n";
    }
    w << "}\n";
}

void WriteMetasequoiaObjectOpening(TextWriter& w, const CModel& model) {
    w << "Object \"" << model.name << "\" {\n\tvisible 15\n\tlocking 1\n\tshading 1\n\tfacet ";
    w.Fixed(model.smoothAngle) << "\n\tcolor 0.898 0.498 0.698\n\tcolor_type 0\n";
}

void WriteMetasequoiaFace(TextWriter& w, const CFace& f, long long vertexOffset, bool useUV) {
    const size_t n = f.indices.size();
    if (n != 3 && n != 4) return;
    w << (n == 3 ? "\t\t3 V(" : "\t\t4 V(");
    for (size_t c = 0; c < n; ++c) {
        if (c) w << " ";
        w.Int(vertexOffset + f.indices[c]);
    }
    w << ") M(";
    w.Int(f.material) << ")";
    if (useUV && f.uvs.size() >= n) {
        w << " UV(";
        for (size_t c = 0; c < n; ++c) {
            if (c) w << " ";
            w.Fixed(f.uvs[c].u).Text(" ").Fixed(f.uvs[c].v);
        }
        w << ")";
    }
    w << "\n";
}
