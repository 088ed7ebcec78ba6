// The pieces our Metasequoia-based formats share: the opening of the text document (the fixed
// scene chunk and the material chunk), the object opening, the face lines and the names the
// quoted strings cannot hold. The bone-animation document starts exactly like the animation
// document, so that any Metasequoia reader takes both.
#include <string>

#include "export/Common.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

std::string MetasequoiaStandIn(std::string_view name) {
    auto breaks = [](unsigned char c) { return c == '"' || c == '\r' || c == '\n' || c == '\0'; };
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            if (i + 1 < name.size() && IsTrailByte(static_cast<unsigned char>(name[i + 1]))) {
                out += name[i];
                out += name[++i];
            } else {
                out += '_';  // the byte after it (if any) is looked at on its own
            }
        } else {
            out += breaks(c) ? '_' : name[i];
        }
    }
    return out;
}

}  // namespace

MetasequoiaNames MakeMetasequoiaNames(const CQuorvane& scene, size_t namedModels, std::string_view format) {
    MetasequoiaNames n;
    std::vector<std::string> renamed, materials, textures, models;
    for (const CMaterial& mat : scene.materials) {
        materials.push_back(mat.name);
        textures.push_back(StoredFileName(mat.texture));
    }
    for (size_t m = 0; m < namedModels && m < scene.models.size(); ++m) models.push_back(scene.models[m].name);
    n.materials = StandInNames(materials, MetasequoiaStandIn, "material", renamed);
    n.textures = StandInNames(textures, MetasequoiaStandIn, "texture file", renamed, false);
    n.models = StandInNames(models, MetasequoiaStandIn, "model", renamed);
    n.animations = StandInNames(scene.animationNames, MetasequoiaStandIn, "animation", renamed);
    ReportStandIns(format, renamed);
    return n;
}

void WriteMetasequoiaOpening(TextWriter& w, const CQuorvane& scene, const MetasequoiaNames& names) {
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
    for (size_t j = 0; j < scene.materials.size(); ++j) {
        const CMaterial& mat = scene.materials[j];
        w << "\t\"" << names.materials[j] << "\" shader(3) col(";
        w.Fixed(mat.r).Text(" ").Fixed(mat.g).Text(" ").Fixed(mat.b).Text(" ").Fixed(mat.a).Text(") dif(");
        w.Fixed(mat.diffuse).Text(") amb(").Fixed(mat.ambient).Text(") emi(").Fixed(mat.emissive).Text(") spc(");
        w.Fixed(mat.specular).Text(") power(").Fixed(mat.power).Text(")");
        if (!mat.texture.empty()) w << " tex(\"" << names.textures[j] << "\")";
        w << "\n";
    }
    w << "}\n";
}

void WriteMetasequoiaObjectOpening(TextWriter& w, const CModel& model, std::string_view name) {
    w << "Object \"" << name << "\" {\n\tvisible 15\n\tlocking 1\n\tshading 1\n\tfacet ";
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
