// WebGL and WebGPU JavaScript: one model class for the JavaScript engine that hands it the
// materials, the distinct corner vertices, the triangle indices and, for bone models, every
// model's world matrix at every frame. The two files differ only in how the class is declared
// and indented.
#include <bit>
#include <cstdint>
#include <vector>

#include "export/Common.h"
#include "export/DistinctValues.h"
#include "export/Writers.h"
#include "export/engines/FrameMatrices.h"
#include "export/engines/SourceText.h"
#include "scene/Scene.h"

namespace {

// One distinct corner: position, normal, material, texture coordinates, model (-1 in static
// output). Two are the same when all ten values are equal, floats compared with ==.
struct ExportVertex {
    float x, y, z, nx, ny, nz;
    int material;
    float u, v;
    int model;
    bool operator==(const ExportVertex& o) const {
        return x == o.x && y == o.y && z == o.z && nx == o.nx && ny == o.ny && nz == o.nz && material == o.material &&
               u == o.u && v == o.v && model == o.model;
    }
};

// Equal floats must hash alike, and -0 equals 0.
uint64_t FloatBits(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }

struct ExportVertexHash {
    uint64_t operator()(const ExportVertex& e) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        const auto mix = [&h](uint64_t v) {
            h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51AFD7ED558CCDull;
        };
        mix(FloatBits(e.x));
        mix(FloatBits(e.y));
        mix(FloatBits(e.z));
        mix(FloatBits(e.nx));
        mix(FloatBits(e.ny));
        mix(FloatBits(e.nz));
        mix(static_cast<uint32_t>(e.material));
        mix(FloatBits(e.u));
        mix(FloatBits(e.v));
        mix(static_cast<uint32_t>(e.model));
        return h ^ (h >> 29);
    }
};

// The distinct corners in order of first use and three indices per triangle. A hash of the ten
// values finds an earlier equal corner, so the list and the indices are those a search from
// the start of the list would give, without its cost growing with the square of the corners.
void CollectVertices(const CQuorvane& scene, int keyType, float s, std::vector<ExportVertex>& vertices,
                     std::vector<int>& indices) {
    vertices.clear();
    indices.clear();
    size_t corners = 0;
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces) corners += f.indices.size() == 3 ? 3 : f.indices.size() == 4 ? 6 : 0;
    DistinctValues<ExportVertex, ExportVertexHash> distinct(corners);
    indices.reserve(corners);
    const bool bone = keyType == 0 || keyType == 1;
    for (size_t mi = 0; mi < scene.models.size(); ++mi) {
        const CModel& m = scene.models[mi];
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            static constexpr int kCorners[6] = {0, 1, 2, 2, 3, 0};
            const int count = n == 3 ? 3 : 6;
            for (int c = 0; c < count; ++c) {
                const size_t k = static_cast<size_t>(kCorners[c]);
                const int vi = f.indices[k];
                ExportVertex e{};
                if (vi >= 0 && static_cast<size_t>(vi) < m.vertices.size()) {
                    const CVector& p = m.vertices[static_cast<size_t>(vi)];
                    e.x = s * p.x;
                    e.y = s * p.y;
                    e.z = s * p.z;
                }
                if (k < f.corners.size()) {
                    e.nx = f.corners[k].normal.x;
                    e.ny = f.corners[k].normal.y;
                    e.nz = f.corners[k].normal.z;
                }
                e.material = f.material;
                const CUV uv = f.UVAt(k);
                e.u = uv.u;
                e.v = uv.v;
                e.model = bone ? static_cast<int>(mi) : -1;
                indices.push_back(static_cast<int>(distinct.Add(e).first));
            }
        }
    }
    vertices = distinct.TakeValues();
}

struct JsDialect {
    const char* indent;
    bool webgpu;
};

bool ExportJavaScript(CQuorvane& scene, const std::string& path, int keyType, float s, const JsDialect& d) {
    const std::string title = PathTitle(path);
    if (!IsSourceIdentifier(title, SourceLanguage::kJavaScript))
        return RefuseIdentifier(title, SourceLanguage::kJavaScript, "the file title");
    const std::string cls = SourceIdentifier(title, SourceLanguage::kJavaScript);
    TextWriter w;
    if (!w.Open(path)) return false;
    const std::string in = d.indent;
    const bool bone = keyType == 0 || keyType == 1;

    if (d.webgpu)
        w << "class " << cls << " extends Model3D {\n  constructor() {\n    super();\n\n";
    else
        w << "var " << cls << " = function()\n{\n\tthis.init();\n\n";

    for (const CMaterial& mat : scene.materials) {
        w << in << "this.setMaterial(";
        w.Fixed(mat.r, 3).Text(",").Fixed(mat.g, 3).Text(",").Fixed(mat.b, 3).Text(",").Fixed(mat.a, 3).Text(",");
        w.Fixed(mat.diffuse, 3).Text(",").Fixed(mat.ambient, 3).Text(",").Fixed(mat.emissive, 3).Text(",");
        w.Fixed(mat.specular, 3).Text(",").Fixed(mat.power, 2);
        if (!mat.texture.empty())
            w << ",initTexture(\"" << SourceStringBody(StoredFileName(mat.texture), SourceLanguage::kJavaScript) << "\")";
        w << ");\n";
    }
    w << "\n";

    std::vector<ExportVertex> vertices;
    std::vector<int> indices;
    CollectVertices(scene, keyType, s, vertices, indices);

    const auto vertexValues = [&w](const ExportVertex& e) {
        w.Fixed(e.x, 4).Text(",").Fixed(e.y, 4).Text(",").Fixed(e.z, 4).Text(",");
        w.Fixed(e.nx, 4).Text(",").Fixed(e.ny, 4).Text(",").Fixed(e.nz, 4).Text(",");
        w.Int(e.material).Text(",").Fixed(e.u, 4).Text(",").Fixed(e.v, 4);
    };
    const auto triangles = [&](const char* call) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            w << in << call;
            w.Int(indices[i]).Text(",").Int(indices[i + 1]).Text(",").Int(indices[i + 2]).Text(");\n");
        }
    };

    if (bone) {
        for (const ExportVertex& e : vertices) {
            w << in << "this.setB(";
            vertexValues(e);
            w << ",";
            w.Int(e.model).Text(");\n");
        }
        w << "\n";
        triangles("this.setBI(");
        if (!scene.models.empty()) {
            w << "\n";
            BuildFrameMatrices(scene, s);
            const Matrix4 identity = MatrixIdentity();
            const CModel& first = scene.models[0];
            for (size_t a = 0; a < scene.animationNames.size(); ++a) {
                const size_t frames = a < first.tracks.size() ? first.tracks[a].size() : 0;
                for (size_t f = 0; f < frames; ++f) {
                    for (const CModel& m : scene.models) {
                        // A model whose track is shorter than the first model's has no matrix
                        // at this frame; the identity keeps every group the same size.
                        const bool has = a < m.frameMatrices.size() && f < m.frameMatrices[a].size();
                        const Matrix4& M = has ? m.frameMatrices[a][f] : identity;
                        w << in << "this.setMatrix([";
                        w.MatrixValues(M, ",", 4);
                        w << "]);\n";
                    }
                    w << in << "this.setMatrix2();\n";
                }
                w << in << "this.setMatrix3();\n";
            }
            ReleaseFrameMatrices(scene);
        }
    } else {
        for (const ExportVertex& e : vertices) {
            w << in << "this.setV(";
            vertexValues(e);
            w << ");\n";
        }
        w << "\n";
        triangles("this.setI(");
    }

    w << "\n" << in << "this.initBuffers();\n";
    if (d.webgpu) {
        w << "  }\n}\n";
    } else {
        w << "};\n" << cls << (bone ? ".prototype = new BoneModel3D();\n" : ".prototype = new Model3D();\n");
    }
    return w.Close();
}

}  // namespace

bool ExportWebGL(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor) {
    return ExportJavaScript(scene, path, keyType, scaleFactor, {"\t", false});
}

bool ExportWebGPU(CQuorvane& scene, const std::string& path, int keyType, int /*useUV*/, float scaleFactor) {
    return ExportJavaScript(scene, path, keyType, scaleFactor, {"    ", true});
}
