// DirectX text (.x): one frame per model, nested as the hierarchy is, each with its mesh, and one
// AnimationSet per animation built from the key frames. The file declares no templates; readers
// know the standard ones. Z is mirrored (and normals turned to match) because the format's
// consumers are left-handed.
#include <unordered_map>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

bool HasPivot(const CModel& m) { return m.pivot.x != 0.0f || m.pivot.y != 0.0f || m.pivot.z != 0.0f; }

class XWriter {
public:
    XWriter(CQuorvane& scene, TextWriter& out, int keyType, int textureQuality, int useUV, int speed, float scale)
        : scene_(scene), w_(out), keyType_(keyType), textureQuality_(textureQuality), useUV_(useUV), speed_(speed),
          s_(scale) {}

    void Write() {
        w_ << "xof 0303txt 0032\n\n";
        const bool nested = keyType_ == 0;
        for (const TraversalEntry& e : scene_.traversalList) {
            if (!scene_.IsValidModel(e.model)) continue;
            const CModel& m = scene_.models[e.model];
            if (e.op == kOpEnter) {
                if (!nested) {
                    w_ << "Frame " << m.name << " {\n";
                } else if (HasPivot(m)) {
                    w_ << "Frame " << m.name << "Pivot {\n";
                    w_ << "\tFrame " << m.name << " {\n";
                    w_ << "\tFrame " << m.name << "Pivot2 {\n";
                    w_ << "\tFrame " << m.name << "Pivot3 {\n";
                } else {
                    w_ << "Frame " << m.name << " {\n";
                }
                if (textureQuality_ == 0)
                    SharedVertexMesh(m);
                else
                    PerCornerMesh(m);
                if (!nested || HasPivot(m)) w_ << "\t}\n";
            } else if (e.op == kOpLeave && nested) {
                if (HasPivot(m))
                    w_ << "\t}\n\t}\n}\n";
                else
                    w_ << "}\n";
            }
        }
        if (!nested) return;
        for (size_t k = 0; k < scene_.animationNames.size(); ++k) {
            w_ << "\nAnimationSet " << scene_.animationNames[k] << " {\n";
            for (const CModel& m : scene_.models) {
                if (HasPivot(m)) PivotAnimations(m);
                ModelAnimation(m, k);
            }
            w_ << "}\n";
        }
    }

private:
    // Positions relative to the pivot, scaled, Z mirrored.
    void Position(const CVector& v, const CVector& pivot) {
        w_.Fixed((v.x - pivot.x) * s_).Text(";");
        w_.Fixed((v.y - pivot.y) * s_).Text(";");
        w_.Fixed(-((v.z - pivot.z) * s_)).Text(";,\n");
    }
    void Normal(const CVector& n) {
        w_.Fixed(-n.x).Text(";");
        w_.Fixed(-n.y).Text(";");
        w_.Fixed(n.z).Text(";,\n");
    }
    void FaceLine(const char* indent, const CFace& f, int first = -1) {
        const size_t n = f.indices.size();
        if (n != 3 && n != 4) return;
        w_ << indent << (n == 3 ? "3;" : "4;");
        for (size_t k = 0; k < n; ++k) {
            if (k) w_ << ",";
            w_.Int(first < 0 ? f.indices[k] : first + static_cast<int>(k));
        }
        w_ << ";,\n";
    }

    void SharedVertexMesh(const CModel& m) {
        const int V = static_cast<int>(m.vertices.size());
        const int F = static_cast<int>(m.faces.size());
        w_ << "\t\tMesh Mesh_" << m.name << " {\n";
        w_ << "\t\t\t";
        w_.Int(V) << ";\n";
        for (const CVector& v : m.vertices) {
            w_ << "\t\t\t\t";
            Position(v, m.pivot);
        }
        w_ << "\n\t\t\t";
        w_.Int(F) << ";\n";
        for (const CFace& f : m.faces) FaceLine("\t\t\t", f);
        w_ << "\n\t\t\tMeshNormals {\n\t\t\t\t";
        w_.Int(V) << ";\n";
        // A record missing from the adjacency (never the case after an import) counts as up.
        for (int i = 0; i < V; ++i) {
            w_ << "\t\t\t\t";
            Normal(static_cast<size_t>(i) < m.vertexInfo.size() ? m.vertexInfo[i].normal : CVector(0, 1, 0));
        }
        w_ << "\n\t\t\t\t";
        w_.Int(F) << ";\n";
        for (const CFace& f : m.faces) FaceLine("\t\t\t\t", f);
        w_ << "\t\t\t}\n\n";
        const bool textured = MaterialList(m);
        if (useUV_ && textured) {
            w_ << "\t\t\tMeshTextureCoords {\n\t\t\t\t";
            w_.Int(V) << ";\n";
            // The first corner (in face order) that uses each vertex and has a coordinate pair:
            // one pass over the faces instead of a search per vertex.
            std::vector<const CUV*> first(V, nullptr);
            for (const CFace& f : m.faces) {
                const size_t n = std::min(f.uvs.size(), f.indices.size());
                for (size_t k = 0; k < n; ++k) {
                    const int vi = f.indices[k];
                    if (vi >= 0 && vi < V && !first[vi]) first[vi] = &f.uvs[k];
                }
            }
            for (int i = 0; i < V; ++i) {
                w_ << "\t\t\t\t";
                if (first[i]) {
                    w_.Fixed(first[i]->u).Text(";").Fixed(first[i]->v).Text(";,\n");
                } else {
                    w_ << "0.000000;0.000000;,\n";
                }
            }
            w_ << "\t\t\t}\n";
        }
        w_ << "\t\t}\n";
    }

    void PerCornerMesh(const CModel& m) {
        const int F = static_cast<int>(m.faces.size());
        long long C = 0;
        for (const CFace& f : m.faces) C += static_cast<long long>(f.indices.size());
        const int V = static_cast<int>(m.vertices.size());
        w_ << "\t\tMesh Mesh_" << m.name << " {\n\t\t\t";
        w_.Int(C) << ";\n";
        for (const CFace& f : m.faces)
            for (const int vi : f.indices) {
                w_ << "\t\t\t\t";
                // An index outside the vertex list (the reader does not check them) writes the
                // origin rather than reading outside the list.
                Position(vi >= 0 && vi < V ? m.vertices[vi] : m.pivot, m.pivot);
            }
        w_ << "\n\t\t\t";
        w_.Int(F) << ";\n";
        int t = 0;
        for (const CFace& f : m.faces) {
            FaceLine("\t\t\t", f, t);
            t += static_cast<int>(f.indices.size());
        }
        w_ << "\n\t\t\tMeshNormals {\n\t\t\t\t";
        w_.Int(C) << ";\n";
        for (const CFace& f : m.faces)
            for (size_t k = 0; k < f.indices.size(); ++k) {
                w_ << "\t\t\t\t";
                Normal(k < f.corners.size() ? f.corners[k].normal : f.normal);
            }
        w_ << "\n\t\t\t\t";
        w_.Int(F) << ";\n";
        t = 0;
        for (const CFace& f : m.faces) {
            FaceLine("\t\t\t\t", f, t);
            t += static_cast<int>(f.indices.size());
        }
        w_ << "\t\t\t}\n\n";
        const bool textured = MaterialList(m);
        if (useUV_ && textured) {
            w_ << "\t\t\tMeshTextureCoords {\n\t\t\t\t";
            w_.Int(C) << ";\n";
            for (const CFace& f : m.faces) {
                const size_t n = std::min(f.uvs.size(), f.indices.size());
                for (size_t k = 0; k < n; ++k) {
                    w_ << "\t\t\t\t";
                    w_.Fixed(f.uvs[k].u).Text(";").Fixed(f.uvs[k].v).Text(";,\n");
                }
                for (size_t k = n; k < f.indices.size(); ++k) w_ << "\t\t\t\t0.000000;0.000000;,\n";
            }
            w_ << "\t\t\t}\n";
        }
        w_ << "\t\t}\n";
    }

    // The mesh's material list; true when a Material block named a texture.
    bool MaterialList(const CModel& m) {
        std::vector<int> ids;
        std::vector<int> slot(m.faces.size());
        std::unordered_map<int, int> position;
        int lastId = 0, lastSlot = -1;  // faces of one material mostly come in runs
        for (size_t fi = 0; fi < m.faces.size(); ++fi) {
            const int id = m.faces[fi].material;
            if (lastSlot < 0 || id != lastId) {
                auto [it, added] = position.try_emplace(id, static_cast<int>(ids.size()));
                if (added) ids.push_back(id);
                lastId = id;
                lastSlot = it->second;
            }
            slot[fi] = lastSlot;
        }
        w_ << "\t\t\tMeshMaterialList {\n\t\t\t\t";
        w_.Int(static_cast<long long>(ids.size())) << ";\n\t\t\t\t";
        w_.Int(static_cast<long long>(m.faces.size())) << ";\n";
        for (const int k : slot) {
            w_ << "\t\t\t\t";
            w_.Int(k) << ",\n";
        }
        bool textured = false;
        for (const int id : ids) {
            const CMaterial* mat = FindMaterial(id);
            if (!mat) continue;
            w_ << "\t\t\t\tMaterial {\n\t\t\t\t\t";
            w_.Fixed(mat->diffuse * mat->r).Text(";").Fixed(mat->diffuse * mat->g).Text(";");
            w_.Fixed(mat->diffuse * mat->b).Text(";").Fixed(mat->a).Text(";;\n\t\t\t\t\t");
            w_.Fixed(mat->power).Text(";\n\t\t\t\t\t");
            w_.Fixed(mat->specular).Text(";").Fixed(mat->specular).Text(";").Fixed(mat->specular).Text(";;\n\t\t\t\t\t");
            w_.Fixed(mat->emissive * mat->r).Text(";").Fixed(mat->emissive * mat->g).Text(";");
            w_.Fixed(mat->emissive * mat->b).Text(";;\n");
            if (!mat->texture.empty()) {
                w_ << "\t\t\t\t\tTextureFilename {\n\t\t\t\t\t\t\"" << mat->texture << "\";\n\t\t\t\t\t}\n";
                textured = true;
            }
            w_ << "\t\t\t\t}\n";
        }
        w_ << "\t\t\t}\n\n";
        return textured;
    }

    const CMaterial* FindMaterial(int id) const {
        for (const CMaterial& mat : scene_.materials)
            if (mat.id == id) return &mat;
        return nullptr;
    }

    void PivotKey(const CModel& m, float sign, const char* frameSuffix) {
        w_ << "\n\tAnimation {\n\t\tAnimationKey {\n\t\t\t2;\n\t\t\t1;\n\t\t\t0; 3; ";
        w_.Fixed(sign * (m.pivot.x * s_)).Text(", ");
        w_.Fixed(sign * (m.pivot.y * s_)).Text(", ");
        w_.Fixed(-sign * (m.pivot.z * s_)).Text(";;,\n");
        w_ << "\t\t}\n\t\t{ " << m.name << frameSuffix << " }\n\t}\n";
    }

    void PivotAnimations(const CModel& m) {
        PivotKey(m, 1.0f, "Pivot");
        PivotKey(m, -1.0f, "Pivot2");
        PivotKey(m, 1.0f, "Pivot3");
    }

    void ModelAnimation(const CModel& m, size_t k) {
        static const Track kEmpty;
        const Track& track = k < m.tracks.size() ? m.tracks[k] : kEmpty;
        long long N = 0;
        for (const CAnimation& a : track) N += a.key ? 1 : 0;
        auto keyHeader = [&](const char* type) {
            w_ << "\t\tAnimationKey {\n\t\t\t" << type << ";\n\t\t\t";
            w_.Int(N) << ";\n";
        };
        auto time = [&](size_t j) { w_ << "\t\t\t"; w_.Int(static_cast<long long>(j) * speed_); };

        w_ << "\n\tAnimation {\n";
        keyHeader("0");
        for (size_t j = 0; j < track.size(); ++j) {
            if (!track[j].key) continue;
            const Quaternion q = QuaternionFromMatrix(RotationMatrix(track[j].rotation));
            time(j);
            w_ << "; 4; ";
            w_.Fixed(q.w).Text(", ").Fixed(q.x).Text(", ").Fixed(q.y).Text(", ").Fixed(-q.z).Text(";;,\n");
        }
        w_ << "\t\t}\n";

        // Scale keys only for a track that starts scaled and changes scale later on.
        bool scaled = false;
        if (!track.empty() && !(track[0].scale == CVector(1, 1, 1)))
            for (size_t j = 1; j < track.size() && !scaled; ++j) scaled = !(track[j].scale == track[0].scale);
        if (scaled) {
            keyHeader("1");
            for (size_t j = 0; j < track.size(); ++j) {
                if (!track[j].key) continue;
                const CVector& sc = track[j].scale;
                time(j);
                w_ << "; 3; ";
                w_.Fixed(sc.x).Text(", ").Fixed(sc.y).Text(", ").Fixed(sc.z).Text(";;,\n");
            }
            w_ << "\t\t}\n";
        }

        keyHeader("2");
        for (size_t j = 0; j < track.size(); ++j) {
            if (!track[j].key) continue;
            const CVector& p = track[j].position;
            time(j);
            w_ << "; 3; ";
            w_.Fixed(p.x * s_).Text(", ").Fixed(p.y * s_).Text(", ").Fixed(-(p.z * s_)).Text(";;,\n");
        }
        w_ << "\t\t}\n\t\t{ " << m.name << " }\n\t}\n";
    }

    CQuorvane& scene_;
    TextWriter& w_;
    int keyType_, textureQuality_, useUV_, speed_;
    float s_;
};

// What a .x reader cannot take back: its names end at a blank or at any of { } ; , (also when
// that byte is the second half of a double-byte character, as in some CP932 names), and its
// strings end at the next double quote, with no escape for either. Such a name is refused
// before anything is written, so no file comes out that no reader could take apart.
bool NameBreaksX(std::string_view name) {
    if (name.empty()) return true;
    for (const char c : name)
        switch (c) {
            case ' ': case '\t': case '\r': case '\n': case '\v': case '\f':
            case '{': case '}': case ';': case ',': case '"':
                return true;
            default: break;
        }
    return false;
}

bool Refuse(const std::string& what, const std::string& name, const char* why) {
    SetExportError(what + " \"" + ToUtf8(name) + "\" " + why);
    return true;
}

bool RefuseUnwritableNames(const CQuorvane& scene, int keyType) {
    constexpr const char* kName = "cannot be a .x frame name (it is empty or holds a blank, a double quote or one of { } ; ,)";
    for (const CModel& m : scene.models)
        if (NameBreaksX(m.name)) return Refuse("the model name", m.name, kName);
    if (keyType == 0)
        for (const std::string& a : scene.animationNames)
            if (!a.empty() && NameBreaksX(a)) return Refuse("the animation name", a, kName);
    // Only the textures of materials some face uses get written.
    std::vector<const CMaterial*> quoted;
    for (const CMaterial& mat : scene.materials)
        if (HasDoubleQuote(mat.texture)) quoted.push_back(&mat);
    if (quoted.empty()) return false;
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces)
            for (const CMaterial* mat : quoted)
                if (f.material == mat->id)
                    return Refuse("the texture file name", mat->texture,
                                  ("of material \"" + ToUtf8(mat->name) + "\" holds a double quote, which a .x string cannot carry").c_str());
    return false;
}

}  // namespace

bool ExportX(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV, int speed,
             float scaleFactor) {
    for (CModel& m : scene.models) UpdateVertexNormals(m);
    if (RefuseUnwritableNames(scene, keyType)) return false;
    TextWriter out;
    if (!out.Open(path)) return false;
    XWriter(scene, out, keyType, textureQuality, useUV, speed, scaleFactor).Write();
    return out.Close();
}
