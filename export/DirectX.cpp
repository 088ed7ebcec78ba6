// DirectX text (.x): one frame per model, nested as the hierarchy is, each with its mesh, and one
// AnimationSet per animation built from the key frames. The file declares no templates; readers
// know the standard ones. Z is mirrored (and normals turned to match) because the format's
// consumers are left-handed.
#include <unordered_map>
#include <unordered_set>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// The names as written: stand-ins where a name cannot be written as it is.
struct XNames {
    // Each list is indexed like its scene list: models like scene.models, animations like
    // scene.animationNames, textures like scene.materials, so a position found in the scene finds
    // its written name here.
    std::vector<std::string> models, animations, textures;
};

// Any nonzero component counts; such a model gets three extra frames around its mesh and three
// fixed pivot animations in every animation set.
bool HasPivot(const CModel& m) { return m.pivot.x != 0.0f || m.pivot.y != 0.0f || m.pivot.z != 0.0f; }

// Holds only references to the scene, the output and the names, so all three must outlive it;
// ExportX builds and uses it within one expression.
class XWriter {
public:
    XWriter(CQuorvane& scene, TextWriter& out, int keyType, int textureQuality, int useUV, int speed, float scale,
            const XNames& names)
        : scene_(scene), w_(out), keyType_(keyType), textureQuality_(textureQuality), useUV_(useUV), speed_(speed),
          s_(scale), names_(names) {}

    // Frames follow the traversal list, so nesting comes from the pairing of enter and leave
    // entries; with keyType_ other than 0 each frame closes right after its mesh, leaving every
    // frame a flat sibling, and no animation sets are written.
    void Write() {
        w_ << "xof 0303txt 0032\n\n";
        const bool nested = keyType_ == 0;
        for (const TraversalEntry& e : scene_.traversalList) {
            // An invalid model is skipped on both its enter and its leave, so opening and closing
            // braces stay paired.
            if (!scene_.IsValidModel(e.model)) continue;
            const CModel& m = scene_.models[e.model];
            const std::string& name = Name(m);
            if (e.op == kOpEnter) {
                if (!nested) {
                    w_ << "Frame " << name << " {\n";
                } else if (HasPivot(m)) {
                    w_ << "Frame " << name << "Pivot {\n";
                    w_ << "\tFrame " << name << " {\n";
                    w_ << "\tFrame " << name << "Pivot2 {\n";
                    w_ << "\tFrame " << name << "Pivot3 {\n";
                } else {
                    w_ << "Frame " << name << " {\n";
                }
                // textureQuality_ 0 shares one vertex list across faces; any other value gives
                // every face corner its own vertex.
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
        // k indexes both the scene's animation names and names_.animations.
        for (size_t k = 0; k < scene_.animationNames.size(); ++k) {
            w_ << "\nAnimationSet " << names_.animations[k] << " {\n";
            // This loop covers every model in scene.models, not just those the traversal wrote; a
            // pivot model gets its three constant pivot keys in each set before its own keys.
            for (const CModel& m : scene_.models) {
                if (HasPivot(m)) PivotAnimations(m);
                ModelAnimation(m, k);
            }
            w_ << "}\n";
        }
    }

private:
    // The index is the pointer difference from scene_.models.data(), so m must be an element of
    // that vector and never a copy.
    const std::string& Name(const CModel& m) const { return names_.models[static_cast<size_t>(&m - scene_.models.data())]; }

    // Positions relative to the pivot, scaled, Z mirrored.
    void Position(const CVector& v, const CVector& pivot) {
        // The pivot is subtracted before scaling; for example, z = 3 with pivot.z = 1 and s_ = 2
        // writes -4.
        w_.Fixed((v.x - pivot.x) * s_).Text(";");
        w_.Fixed((v.y - pivot.y) * s_).Text(";");
        w_.Fixed(-((v.z - pivot.z) * s_)).Text(";,\n");
    }
    // Negating x and y while keeping z equals mirroring Z and then reversing the direction; for
    // example, (0, 1, 0) is written as 0;-1;0.
    void Normal(const CVector& n) {
        w_.Fixed(-n.x).Text(";");
        w_.Fixed(-n.y).Text(";");
        w_.Fixed(n.z).Text(";,\n");
    }
    // Only triangles and quads are written; other sizes are skipped. With first >= 0 the corners
    // get consecutive indices instead of the face's own, so first = 6 on a quad writes
    // 4;6,7,8,9;,.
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

    // Vertices are written once and the faces index them, so the normal list has V entries and its
    // face list repeats the same indices.
    void SharedVertexMesh(const CModel& m) {
        const int V = static_cast<int>(m.vertices.size());
        const int F = static_cast<int>(m.faces.size());
        w_ << "\t\tMesh Mesh_" << Name(m) << " {\n";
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
        // The material list sits between the normals and the texture coordinates, and its result
        // gates the coordinates: without a textured material no coordinates are written, even when
        // useUV_ is set.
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
                    // Out-of-range indices are ignored, and a vertex that no corner uses is
                    // written as 0,0 below.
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

    // Each corner becomes its own vertex and the faces index consecutive runs; faces of 3 and 4
    // corners give C = 7, with faces 0,1,2 and 3,4,5,6.
    void PerCornerMesh(const CModel& m) {
        const int F = static_cast<int>(m.faces.size());
        long long C = 0;
        for (const CFace& f : m.faces) C += static_cast<long long>(f.indices.size());
        const int V = static_cast<int>(m.vertices.size());
        w_ << "\t\tMesh Mesh_" << Name(m) << " {\n\t\t\t";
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
        // t is the first corner index of the current face: the running sum of the earlier faces'
        // corner counts.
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
                // A corner without its own normal record takes the face normal.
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
                // Corners beyond the face's coordinate pairs are padded with 0,0, so each face
                // still writes one pair per corner and the total stays C.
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
        // lastSlot = -1 forces a lookup on the first face; after that, the map is consulted only
        // when the id changes from the previous face.
        int lastId = 0, lastSlot = -1;  // faces of one material mostly come in runs
        for (size_t fi = 0; fi < m.faces.size(); ++fi) {
            const int id = m.faces[fi].material;
            if (lastSlot < 0 || id != lastId) {
                // try_emplace inserts only an id not yet seen, so each id appears once in ids and
                // keeps its first slot.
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
            // An id that matches no scene material writes no Material block.
            if (!mat) continue;
            // The texture name is found by the material's position in scene_.materials, matching
            // the order in which MakeXNames built names_.textures.
            const std::string& texture = names_.textures[static_cast<size_t>(mat - scene_.materials.data())];
            w_ << "\t\t\t\tMaterial {\n\t\t\t\t\t";
            // The diffuse colour is the RGB scaled by diffuse with alpha unscaled; then power;
            // then a grey specular; then the RGB scaled by emissive.
            w_.Fixed(mat->diffuse * mat->r).Text(";").Fixed(mat->diffuse * mat->g).Text(";");
            w_.Fixed(mat->diffuse * mat->b).Text(";").Fixed(mat->a).Text(";;\n\t\t\t\t\t");
            w_.Fixed(mat->power).Text(";\n\t\t\t\t\t");
            w_.Fixed(mat->specular).Text(";").Fixed(mat->specular).Text(";").Fixed(mat->specular).Text(";;\n\t\t\t\t\t");
            w_.Fixed(mat->emissive * mat->r).Text(";").Fixed(mat->emissive * mat->g).Text(";");
            w_.Fixed(mat->emissive * mat->b).Text(";;\n");
            // The material's own texture decides whether a TextureFilename block is written; the
            // text written is its name from names_.textures.
            if (!mat->texture.empty()) {
                w_ << "\t\t\t\t\tTextureFilename {\n\t\t\t\t\t\t\"" << texture << "\";\n\t\t\t\t\t}\n";
                textured = true;
            }
            w_ << "\t\t\t\t}\n";
        }
        w_ << "\t\t\t}\n\n";
        return textured;
    }

    // A linear search in which the first material with a matching id wins.
    const CMaterial* FindMaterial(int id) const {
        for (const CMaterial& mat : scene_.materials)
            if (mat.id == id) return &mat;
        return nullptr;
    }

    // A single position key (type 2) at time 0, with the pivot scaled, multiplied by sign and Z
    // mirrored, bound to the frame named by the suffix.
    void PivotKey(const CModel& m, float sign, const char* frameSuffix) {
        w_ << "\n\tAnimation {\n\t\tAnimationKey {\n\t\t\t2;\n\t\t\t1;\n\t\t\t0; 3; ";
        w_.Fixed(sign * (m.pivot.x * s_)).Text(", ");
        w_.Fixed(sign * (m.pivot.y * s_)).Text(", ");
        w_.Fixed(-sign * (m.pivot.z * s_)).Text(";;,\n");
        w_ << "\t\t}\n\t\t{ " << Name(m) << frameSuffix << " }\n\t}\n";
    }

    // NamePivot moves by +pivot, NamePivot2 by -pivot and NamePivot3 by +pivot again; the mesh is
    // written relative to the pivot, so the keys of the Name frame, which lies between NamePivot
    // and NamePivot2, act about the pivot.
    void PivotAnimations(const CModel& m) {
        PivotKey(m, 1.0f, "Pivot");
        PivotKey(m, -1.0f, "Pivot2");
        PivotKey(m, 1.0f, "Pivot3");
    }

    // Rotation and position keys are always written, and scale keys only when needed; a model with
    // fewer tracks than k uses an empty track, which gives zero-key blocks.
    void ModelAnimation(const CModel& m, size_t k) {
        static const Track kEmpty;
        const Track& track = k < m.tracks.size() ? m.tracks[k] : kEmpty;
        long long N = 0;
        // N counts only the keyed frames; a key's time is its frame index times speed_, so frame 4
        // at speed 160 is written at 640, and skipped frames keep their gaps.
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
            // The quaternion is written w first, with z negated.
            w_.Fixed(q.w).Text(", ").Fixed(q.x).Text(", ").Fixed(q.y).Text(", ").Fixed(-q.z).Text(";;,\n");
        }
        w_ << "\t\t}\n";

        // Scale keys whenever any frame is scaled: a track that starts at (1, 1, 1) and scales
        // later must still play scaled.
        bool scaled = false;
        // The check covers every frame, keyed or not, and stops at the first scale that differs
        // from (1, 1, 1).
        for (size_t j = 0; j < track.size() && !scaled; ++j) scaled = !(track[j].scale == CVector(1, 1, 1));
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
            // Positions are scaled with Z mirrored but, unlike mesh vertices, not made relative to
            // the pivot.
            w_.Fixed(p.x * s_).Text(", ").Fixed(p.y * s_).Text(", ").Fixed(-(p.z * s_)).Text(";;,\n");
        }
        // The keys bind to the frame carrying the plain model name, which for a pivot model is the
        // second of its four frames.
        w_ << "\t\t}\n\t\t{ " << Name(m) << " }\n\t}\n";
    }

    CQuorvane& scene_;
    TextWriter& w_;
    // keyType_ 0 nests frames and writes animation; textureQuality_ 0 selects the shared-vertex
    // mesh; a nonzero useUV_ allows texture coordinates; speed_ is the time units per frame.
    int keyType_, textureQuality_, useUV_, speed_;
    float s_;
    const XNames& names_;
};

}  // namespace

// A .x reader's names end at a blank, a control character or any of { } ; , " (also when that
// byte is the second half of a double-byte character, as in some CP932 names), and a '#' or
// "//" where a name starts begins a comment. Every such character (the whole double-byte
// character) becomes '_', as does a lead byte ending the name; an empty name becomes "_".
std::string XNameStandIn(std::string_view name) {
    auto breaks = [](unsigned char c) {
        return c <= ' ' || c == 0x7F || c == '{' || c == '}' || c == ';' || c == ',' || c == '"';
    };
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A lead byte with a following byte is kept as a pair, or becomes one '_' for both bytes
        // if the second byte breaks a name.
        if (IsLeadByte(c) && i + 1 < name.size()) {
            const unsigned char t = static_cast<unsigned char>(name[i + 1]);
            if (breaks(t)) {
                out += '_';
            } else {
                out += name[i];
                out += name[i + 1];
            }
            ++i;
        } else if (IsLeadByte(c)) {
            out += '_';  // a lead byte at the end would take the blank after the name
        } else {
            out += breaks(c) ? '_' : name[i];
        }
    }
    // For example, "" becomes "_", "a b" becomes "a_b", "#x" becomes "_x" and "//x" becomes "_/x".
    if (out.empty()) out = "_";
    if (out[0] == '#') out[0] = '_';
    if (out.compare(0, 2, "//") == 0) out[0] = '_';
    return out;
}

namespace {

// A texture file name in a .x string, which ends at the next double quote and has no escape.
std::string XStringStandIn(std::string_view name) {
    // Double quotes, CR, LF and NUL become '_'; a double-byte character is kept whole unless its
    // second byte is a quote, in which case only that quote is replaced on the next pass, so
    // "a\"b" becomes "a_b".
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size() && out[i + 1] != '"') {
            ++i;
            continue;
        }
        if (out[i] == '"' || out[i] == '\r' || out[i] == '\n' || out[i] == '\0') out[i] = '_';
    }
    return out;
}

// Every renaming is collected into one list and reported once for ".x".
XNames MakeXNames(const CQuorvane& scene, int keyType) {
    XNames n;
    std::vector<std::string> renamed, models, textures;
    for (const CModel& m : scene.models) models.push_back(m.name);
    n.models = StandInNames(models, XNameStandIn, "model", renamed);
    if (keyType == 0) {
        // An animation set may go without a name.
        n.animations = StandInNames(
            scene.animationNames, [](std::string_view a) { return a.empty() ? std::string() : XNameStandIn(a); },
            "animation", renamed);
    } else {
        // Without nesting no AnimationSet is written, so these names go unused and are copied as
        // they are.
        n.animations = scene.animationNames;
    }
    // Only the textures of materials some face uses get written.
    std::unordered_set<int> used;
    for (const CModel& m : scene.models)
        for (const CFace& f : m.faces) used.insert(f.material);
    // An unused material contributes an empty string, which keeps this list aligned with
    // scene.materials.
    for (const CMaterial& mat : scene.materials) textures.push_back(used.count(mat.id) ? mat.texture : std::string());
    n.textures = StandInNames(textures, XStringStandIn, "texture file", renamed, false);
    ReportStandIns(".x", renamed);
    return n;
}

}  // namespace

bool ExportX(CQuorvane& scene, const std::string& path, int keyType, int textureQuality, int useUV, int speed,
             float scaleFactor) {
    // Vertex normals are refreshed on every model first, because the shared-vertex mesh reads them
    // from vertexInfo; this changes the scene itself.
    for (CModel& m : scene.models) UpdateVertexNormals(m);
    const XNames names = MakeXNames(scene, keyType);
    TextWriter out;
    // A file that cannot be opened returns false before anything is written; otherwise the result
    // is what Close reports.
    if (!out.Open(path)) return false;
    XWriter(scene, out, keyType, textureQuality, useUV, speed, scaleFactor, names).Write();
    return out.Close();
}
