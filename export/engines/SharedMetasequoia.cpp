// The opening of a Metasequoia text document as our Metasequoia-based formats write it: the
// fixed scene chunk and the material chunk. The bone-animation document starts exactly like
// the animation document, so that any Metasequoia reader takes both.
#include "export/Common.h"
#include "scene/Scene.h"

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
