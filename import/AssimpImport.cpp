#include "import/AssimpImport.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "import/EarClipper.h"
#include "import/ImageDecode.h"
#include "import/LoaderMQO.h"
#include "import/ReadWatch.h"
#include "import/Texture.h"
#include "scene/Scene.h"
#include "scene/Text.h"


namespace {

constexpr std::string_view kExtensions[] = {"gltf", "glb", "obj", "fbx", "dae", "3ds", "ply", "stl", "x"};

// Why a file is refused; the message names the part of the file that is at fault.
struct ImportFailure {
    std::string reason;
};

// ---------------------------------------------------------------------------------------------
// Units and axes

double MetadataNumber(const aiMetadata* meta, const char* key, double fallback) {
    if (!meta) return fallback;
    for (unsigned i = 0; i < meta->mNumProperties; ++i) {
        if (std::strcmp(meta->mKeys[i].C_Str(), key) != 0) continue;
        const aiMetadataEntry& e = meta->mValues[i];
        if (!e.mData) return fallback;
        switch (e.mType) {
            case AI_INT32: return *static_cast<const int32_t*>(e.mData);
            case AI_UINT64: return static_cast<double>(*static_cast<const uint64_t*>(e.mData));
            case AI_FLOAT: return *static_cast<const float*>(e.mData);
            case AI_DOUBLE: return *static_cast<const double*>(e.mData);
            default: return fallback;
        }
    }
    return fallback;
}

aiVector3D Axis(double index, double sign) {
    aiVector3D v(0, 0, 0);
    const int i = static_cast<int>(index);
    const ai_real s = sign < 0 ? -1 : 1;
    if (i == 0) v.x = s;
    if (i == 1) v.y = s;
    if (i == 2) v.z = s;
    return v;
}

// The matrix that takes the file's coordinates to the scene's: Y up, sizes in scene units.
// COLLADA and 3DS files are brought to Y up by Assimp itself (and COLLADA to metres); FBX
// states its axes and unit in its settings; an STL file comes from a Z-up CAD or printing
// tool; everything else is taken as Y up in metres.
aiMatrix4x4 SceneCorrection(const aiScene& file, std::string_view ext, float unitsPerMetre) {
    double metresPerUnit = 1.0;
    aiVector3D right(1, 0, 0), up(0, 1, 0), front(0, 0, 1);
    if (ext == "fbx") {
        // FBX counts its unit in centimetres.
        const double cm = MetadataNumber(file.mMetaData, "UnitScaleFactor", 1.0);
        if (std::isfinite(cm) && cm > 0) metresPerUnit = cm / 100.0;
        const aiMetadata* m = file.mMetaData;
        const aiVector3D u = Axis(MetadataNumber(m, "UpAxis", 1), MetadataNumber(m, "UpAxisSign", 1));
        const aiVector3D f = Axis(MetadataNumber(m, "FrontAxis", 2), MetadataNumber(m, "FrontAxisSign", 1));
        const aiVector3D r = Axis(MetadataNumber(m, "CoordAxis", 0), MetadataNumber(m, "CoordAxisSign", 1));
        // Three distinct axes or none of it: a file stating nonsense keeps its coordinates.
        if ((u ^ f).SquareLength() > 0.5f && std::fabs(r * (u ^ f)) > 0.5f) {
            up = u;
            front = f;
            right = r;
        }
    } else if (ext == "stl") {
        up = aiVector3D(0, 0, 1);
        front = aiVector3D(0, -1, 0);
    }
    const ai_real k = static_cast<ai_real>(metresPerUnit * unitsPerMetre);
    // Row i of the matrix is the file's direction for the scene's axis i.
    return aiMatrix4x4(k * right.x, k * right.y, k * right.z, 0,  //
                       k * up.x, k * up.y, k * up.z, 0,           //
                       k * front.x, k * front.y, k * front.z, 0,  //
                       0, 0, 0, 1);
}

// ---------------------------------------------------------------------------------------------
// Welding corners into vertices

// Assimp gives each corner its own vertex wherever a normal or texture coordinate differs
// (OBJ: every corner). The scene smooths across faces that share a vertex, so corners at the
// same position become one vertex again, as a modeller keeps them.
class Welder {
public:
    explicit Welder(std::vector<CVector>& vertices) : vertices_(vertices) {}

    // Sized for the positions a closed mesh of quads has (a quarter of its corners; triangles
    // share more), at half load. A table sized for every corner would be several times larger
    // than the vertices need, and its look-ups would miss the cache; a mesh whose corners do
    // not meet grows the table by doubling, a few times at most.
    void Reserve(size_t corners) {
        size_t size = 16;
        while (size < corners / 2) size <<= 1;
        if (size > slots_.size()) Rehash(size);
    }

    int Add(const CVector& p) {
        // Neighbouring faces share corners, so a position usually comes round again soon: a
        // small table of recent positions answers most look-ups from the cache, where the
        // large one would miss it twice (slot, then vertex).
        const size_t h = Hash(p);
        Recent& r = recent_[h & (kRecent - 1)];
        if (r.index >= 0 && r.p == p) return r.index;
        r.p = p;
        r.index = Find(p, h);
        return r.index;
    }

private:
    static constexpr size_t kRecent = 1 << 14;
    struct Recent {
        CVector p;
        int index = -1;
    };

    int Find(const CVector& p, size_t h) {
        if ((vertices_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots_[i];
            if (s == 0) {
                vertices_.push_back(p);
                slots_[i] = static_cast<uint32_t>(vertices_.size());
                return static_cast<int>(vertices_.size() - 1);
            }
            if (vertices_[s - 1] == p) return static_cast<int>(s - 1);
        }
    }
    static uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v); }
    static size_t Hash(const CVector& p) {
        uint64_t h = Bits(p.x) * 0x9E3779B97F4A7C15ull;
        h ^= (Bits(p.y) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= (Bits(p.z) + 0x165667B19E3779F9ull) * 0x27D4EB2F165667C5ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    void Rehash(size_t size) {
        slots_.assign(size, 0);
        const size_t mask = size - 1;
        for (size_t v = 0; v < vertices_.size(); ++v) {
            size_t i = Hash(vertices_[v]) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = static_cast<uint32_t>(v + 1);
        }
    }

    std::vector<CVector>& vertices_;
    std::vector<uint32_t> slots_;  // vertex number + 1, 0 for a free slot
    std::vector<Recent> recent_ = std::vector<Recent>(kRecent);
};

// ---------------------------------------------------------------------------------------------
// Names and materials

std::string SceneName(const aiString& utf8, const char* fallback) {
    std::string name = Utf8ToCp932(std::string_view(utf8.C_Str(), std::strlen(utf8.C_Str())));
    return name.empty() ? std::string(fallback) : name;
}

float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

float Mean(const aiColor3D& c) { return (Unit(c.r) + Unit(c.g) + Unit(c.b)) / 3.0f; }

// The file's lighting terms as the scene's: a colour with alpha and the diffuse, ambient,
// emissive and specular strengths the scene multiplies it with (specular is grey), and the
// shininess as the specular power.
CMaterial MaterialOf(const aiMaterial& in) {
    CMaterial m;
    aiString name;
    m.name = SceneName(in.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? name : aiString(), "Material");
    aiColor4D base(0.8f, 0.8f, 0.8f, 1.0f);
    if (in.Get(AI_MATKEY_BASE_COLOR, base) != AI_SUCCESS) in.Get(AI_MATKEY_COLOR_DIFFUSE, base);
    m.r = Unit(base.r);
    m.g = Unit(base.g);
    m.b = Unit(base.b);
    m.a = Unit(base.a);
    float opacity = 1.0f;
    if (in.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) m.a = std::min(m.a, Unit(opacity));
    m.diffuse = 1.0f;
    const float strength = (m.r + m.g + m.b) / 3.0f;
    // A strength relative to the colour, as the scene applies it; against a black colour the
    // term's own brightness.
    auto relative = [&](const aiColor3D& c) { return Unit(strength > 0 ? Mean(c) / strength : Mean(c)); };
    aiColor3D c;
    if (in.Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS) m.ambient = relative(c);
    if (in.Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) m.emissive = relative(c);
    float roughness = 0;
    if (in.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS)
        m.specular = Mean(c);
    else if (in.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS)
        m.specular = Unit(2.0f * (1.0f - Unit(roughness)));  // smooth surfaces shine
    float shininess = 0;
    if (in.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess))
        m.power = std::clamp(shininess, 0.0f, 100.0f);
    return m;
}

bool TexturePath(const aiMaterial& in, aiString& path) {
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
        if (in.GetTextureCount(type) > 0 && in.GetTexture(type, 0, &path) == AI_SUCCESS && path.length > 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Embedded images

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

// The model file's name without folder and extension, kept to characters that are safe in
// any file system and any export format.
std::string SafeTitle(const std::string& path) {
    std::string title = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos && dot > 0) title.resize(dot);
    for (char& ch : title)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_') ch = '_';
    return title.empty() ? std::string("model") : title;
}

bool SameBytes(const std::string& path, const std::string& bytes) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != bytes.size())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string have(bytes.size(), '\0');
    const bool read = std::fread(have.data(), 1, have.size(), f) == have.size();
    std::fclose(f);
    return read && have == bytes;
}

// Writes the image bytes to a new file "<title>_<n>.<ext>" in `folder`, or finds an earlier
// copy with the same bytes (the same model imported again). Never replaces a file. Returns
// the file's name relative to the folder, "" when nothing could be written.
std::string KeepImage(const std::string& folder, const std::string& title, const std::string& ext,
                      const std::string& bytes) {
    for (int n = 1; n < 1000; ++n) {
        const std::string name = title + "_" + std::to_string(n) + "." + ext;
        const std::string path = folder + name;
        if (SameBytes(path, bytes)) return name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return "";
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        const bool ok = close(fd) == 0 && done == bytes.size();
        if (ok) return name;
        unlink(path.c_str());
        return "";
    }
    return "";
}

// The embedded image as the bytes of an image file and that file's extension.
bool ImageFileBytes(const aiTexture& t, std::string& bytes, std::string& ext) {
    if (!t.pcData) return false;
    if (t.mHeight == 0) {
        // A compressed file as it was embedded (PNG, JPEG, ...); mWidth is its size.
        bytes.assign(reinterpret_cast<const char*>(t.pcData), t.mWidth);
        ext.clear();
        for (char ch : std::string_view(t.achFormatHint, strnlen(t.achFormatHint, sizeof t.achFormatHint)))
            if (std::isalnum(static_cast<unsigned char>(ch))) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext.empty()) ext = "img";
        return !bytes.empty();
    }
    if (t.mWidth > 16384 || t.mHeight > 16384) return false;
    std::vector<unsigned char> rgba(size_t{t.mWidth} * t.mHeight * 4);
    for (size_t i = 0; i < size_t{t.mWidth} * t.mHeight; ++i) {
        rgba[4 * i] = t.pcData[i].r;
        rgba[4 * i + 1] = t.pcData[i].g;
        rgba[4 * i + 2] = t.pcData[i].b;
        rgba[4 * i + 3] = t.pcData[i].a;
    }
    // Texel images embedded without a compressed file of their own are written out as PNG.
    if (!EncodePng(static_cast<int>(t.mWidth), static_cast<int>(t.mHeight), 4, rgba.data(), bytes)) return false;
    ext = "png";
    return true;
}

// ---------------------------------------------------------------------------------------------
// The node walk

struct PendingMaterial {
    CMaterial material;
    std::string texturePath;          // UTF-8, as the file names it
    const aiTexture* embedded = nullptr;
};

// One node that holds meshes, as the walk found it: where it stands and under which part.
struct PartNode {
    const aiNode* node;
    const aiNode* named;      // the node whose name and origin the part takes (a joint or itself)
    aiMatrix4x4 world;        // file coordinates of the node's meshes to scene coordinates
    aiMatrix4x4 origin;       // where the part's joint is
    int parent;               // the PartNode it hangs under, -1 for none
    std::vector<int> slots;   // the pending material of each of its meshes
};

class Builder {
public:
    // The models will follow the scene's first `modelBase` models, the materials its first
    // `materialBase` materials: faces and parents are numbered for that place.
    Builder(const aiScene& file, const aiMatrix4x4& correction, float creaseAngle, int modelBase, int materialBase,
            bool rootIsNode)
        : file_(file),
          correction_(correction),
          creaseAngle_(creaseAngle),
          modelBase_(modelBase),
          materialBase_(materialBase),
          rootIsNode_(rootIsNode) {}

    // Finds the parts and checks what they refer to, then builds them side by side (they share
    // nothing but the file, which is only read) and keeps those with faces, in the file's order.
    void Build() {
        Walk();
        std::vector<CModel> built(parts_.size());
        std::vector<std::string> failures(parts_.size());
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next++) < parts_.size();) {
                try {
                    built[i] = BuildPart(parts_[i]);
                } catch (const ImportFailure& f) {
                    failures[i] = f.reason;
                } catch (const std::bad_alloc&) {
                    failures[i] = "not enough memory to read the file";
                }
            }
        };
        const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), parts_.size());
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: fewer do the work
            }
        }
        work();
        for (std::thread& t : workers) t.join();
        for (const std::string& f : failures)
            if (!f.empty()) throw ImportFailure{f};

        // A part without faces is left out; what hangs under it hangs under its parent.
        std::vector<int> modelOf(parts_.size(), kNoModel);
        for (size_t i = 0; i < parts_.size(); ++i) {
            const int parent = parts_[i].parent >= 0 ? modelOf[static_cast<size_t>(parts_[i].parent)] : kNoModel;
            if (built[i].faces.empty()) {
                modelOf[i] = parent;
                continue;
            }
            built[i].parentIndex = parent == kNoModel ? kNoModel : modelBase_ + parent;
            modelOf[i] = static_cast<int>(models.size());
            models.push_back(std::move(built[i]));
        }
    }

    std::vector<CModel> models;
    std::vector<PendingMaterial> materials;

private:
    void Walk() {
        if (!file_.mRootNode) throw ImportFailure{"the file has no node hierarchy"};
        struct Step {
            const aiNode* node;
            aiMatrix4x4 parentWorld;
            int parentPart;
            const aiNode* joint;  // the mesh-less node this one stands for, if any
            aiMatrix4x4 jointWorld;
        };
        std::vector<Step> stack;
        stack.push_back({file_.mRootNode, correction_, -1, nullptr, aiMatrix4x4()});
        std::unordered_set<const aiNode*> seen;
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const aiNode* node = step.node;
            if (!node || !seen.insert(node).second) throw ImportFailure{"the node hierarchy is not a tree"};
            const aiMatrix4x4 world = step.parentWorld * node->mTransformation;
            int part = step.parentPart;
            if (node->mNumMeshes > 0) {
                PartNode p{node, step.joint ? step.joint : node, world, step.joint ? step.jointWorld : world,
                           step.parentPart, {}};
                if (!node->mMeshes) throw ImportFailure{"a node's mesh list is missing"};
                for (unsigned k = 0; k < node->mNumMeshes; ++k) {
                    const unsigned meshIndex = node->mMeshes[k];
                    if (meshIndex >= file_.mNumMeshes || !file_.mMeshes || !file_.mMeshes[meshIndex])
                        throw ImportFailure{"node \"" + std::string(node->mName.C_Str()) + "\" names mesh " +
                                            std::to_string(meshIndex) + ", which the file does not have"};
                    const aiMesh& mesh = *file_.mMeshes[meshIndex];
                    p.slots.push_back(mesh.mNumFaces > 0 ? MaterialSlot(mesh.mMaterialIndex) : -1);
                }
                part = static_cast<int>(parts_.size());
                parts_.push_back(std::move(p));
            }
            if (node->mNumChildren > 0 && !node->mChildren) throw ImportFailure{"a node's child list is missing"};
            // A node without meshes whose only child holds them is that part's joint: the
            // part takes its name and turns about its origin. Writers that keep a pivot apart
            // from the geometry's placement (ours among them) write parts this way. The root
            // stands for the file itself in most formats (named after the file or made up by
            // the reader); only glTF's root is one of the file's own nodes.
            const bool joint = node->mNumMeshes == 0 && node->mNumChildren == 1 && node->mChildren[0] &&
                               node->mChildren[0]->mNumMeshes > 0 && (node != file_.mRootNode || rootIsNode_);
            for (unsigned c = node->mNumChildren; c-- > 0;)
                stack.push_back({node->mChildren[c], world, part, joint ? node : nullptr, world});
        }
    }

    int MaterialSlot(unsigned index) {
        if (index >= file_.mNumMaterials || !file_.mMaterials || !file_.mMaterials[index])
            throw ImportFailure{"a mesh names material " + std::to_string(index) + ", which the file does not have"};
        if (materialOf_.size() < file_.mNumMaterials) materialOf_.assign(file_.mNumMaterials, -1);
        int& slot = materialOf_[index];
        if (slot < 0) {
            const aiMaterial& in = *file_.mMaterials[index];
            PendingMaterial p;
            p.material = MaterialOf(in);
            aiString path;
            if (TexturePath(in, path)) {
                p.texturePath = path.C_Str();
                p.embedded = file_.GetEmbeddedTexture(path.C_Str());
            }
            slot = static_cast<int>(materials.size());
            materials.push_back(std::move(p));
        }
        return slot;
    }

    static std::string MeshLabel(const aiMesh& mesh, unsigned index) {
        return mesh.mName.length > 0 ? "mesh \"" + std::string(mesh.mName.C_Str()) + "\"" : "mesh " + std::to_string(index);
    }

    // The part's model, smoothed; no faces when none of its meshes has a polygon.
    CModel BuildPart(const PartNode& part) const {
        const aiNode& node = *part.node;
        CModel model;
        model.name = SceneName(part.named->mName, "Model");
        model.smoothAngle = creaseAngle_;
        const aiVector3D pivot = part.origin * aiVector3D(0, 0, 0);
        if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y) || !std::isfinite(pivot.z))
            throw ImportFailure{"node \"" + std::string(part.named->mName.C_Str()) + "\" is placed at no finite position"};
        model.pivot = CVector(pivot.x, pivot.y, pivot.z);
        const aiMatrix4x4& world = part.world;
        // A mirroring placement turns the faces inside out; their winding turns back with it.
        const bool mirrored = world.Determinant() < 0;
        const bool placed = !world.IsIdentity();
        Welder welder(model.vertices);
        size_t corners = 0, faces = 0;
        for (unsigned k = 0; k < node.mNumMeshes; ++k) {
            corners += file_.mMeshes[node.mMeshes[k]]->mNumVertices;
            faces += file_.mMeshes[node.mMeshes[k]]->mNumFaces;
        }
        welder.Reserve(corners);
        model.faces.reserve(faces);

        std::vector<int> vertexOf;
        CFace polygon;
        darudu_import::EarClipper clipper;
        std::vector<std::array<int, 3>> triangles;
        for (unsigned k = 0; k < node.mNumMeshes; ++k) {
            const unsigned meshIndex = node.mMeshes[k];
            const aiMesh& mesh = *file_.mMeshes[meshIndex];
            if (mesh.mNumFaces == 0) continue;
            if (!mesh.mFaces || (mesh.mNumVertices > 0 && !mesh.mVertices))
                throw ImportFailure{MeshLabel(mesh, meshIndex) + " has faces without vertices"};
            const int material = materialBase_ + part.slots[k];
            vertexOf.resize(mesh.mNumVertices);
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                const aiVector3D p = placed ? world * mesh.mVertices[v] : mesh.mVertices[v];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    throw ImportFailure{MeshLabel(mesh, meshIndex) + " has a vertex at no finite position"};
                vertexOf[v] = welder.Add(CVector(p.x, p.y, p.z));
            }
            const aiVector3D* uvs = mesh.mTextureCoords[0];
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                const unsigned n = face.mNumIndices;
                if (n < 3) continue;  // points and lines have no surface to show
                if (!face.mIndices) throw ImportFailure{MeshLabel(mesh, meshIndex) + " has a face without corners"};
                for (unsigned c = 0; c < n; ++c)
                    if (face.mIndices[c] >= mesh.mNumVertices)
                        throw ImportFailure{MeshLabel(mesh, meshIndex) + ": face " + std::to_string(f) + " names vertex " +
                                            std::to_string(face.mIndices[c]) + " of " + std::to_string(mesh.mNumVertices)};
                // The scene's front faces wind the other way round from Assimp's: corner 0
                // stays, the others run backwards. Texture rows run top down in the scene.
                const auto corner = [&](unsigned c) { return mirrored || c == 0 ? c : n - c; };
                if (n <= 4) {
                    CFace& out = model.faces.emplace_back();
                    out.material = material;
                    // Appended one by one: resizing first would clear them out of line.
                    for (unsigned c = 0; c < n; ++c) out.indices.push_back(vertexOf[face.mIndices[corner(c)]]);
                    if (uvs)
                        for (unsigned c = 0; c < n; ++c) {
                            const aiVector3D& t = uvs[face.mIndices[corner(c)]];
                            out.uvs.push_back(CUV{t.x, 1.0f - t.y});
                        }
                    continue;
                }
                polygon.indices.clear();
                polygon.uvs.clear();
                for (unsigned c = 0; c < n; ++c) {
                    const unsigned i = face.mIndices[corner(c)];
                    polygon.indices.push_back(vertexOf[i]);
                    if (uvs) polygon.uvs.push_back(CUV{uvs[i].x, 1.0f - uvs[i].y});
                }
                triangles.clear();
                clipper.Triangulate(model.vertices, polygon, triangles);
                for (const auto& t : triangles) {
                    CFace& tri = model.faces.emplace_back();
                    tri.material = material;
                    for (int c : t) tri.indices.push_back(polygon.indices[static_cast<size_t>(c)]);
                    if (uvs)
                        for (int c : t) tri.uvs.push_back(polygon.uvs[static_cast<size_t>(c)]);
                }
            }
        }
        if (!model.faces.empty()) model.ComputeSmoothing();
        return model;
    }

    const aiScene& file_;
    aiMatrix4x4 correction_;
    float creaseAngle_;
    int modelBase_;
    int materialBase_;
    bool rootIsNode_;
    std::vector<int> materialOf_;  // file material -> pending material, -1 unused so far
    std::vector<PartNode> parts_;
};

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What is wrong with a PLY header for Assimp's reader; empty when nothing. Its reader runs on
// for ever, or past the end of its buffer, on a header that never ends, and a header with
// lines it does not understand leads it to write past the vertex list it made (found by
// fuzz_assimp and valgrind). A header must therefore end within the first 64 KiB, and its
// format, element and property lines must be whole: format ascii|binary_little_endian|
// binary_big_endian VERSION, element NAME COUNT, property TYPE NAME, property list TYPE TYPE
// NAME. Other lines pass, as Assimp reads them as comments (old Blender versions wrote one
// without the word "comment").
std::string PlyHeaderProblem(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "the file cannot be opened";
    std::string head(65536, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    static constexpr std::string_view kTypes[] = {"char",  "uchar", "short",  "ushort", "int",    "uint",
                                                  "float", "double", "int8",  "uint8",  "int16",  "uint16",
                                                  "int32", "uint32", "float32", "float64"};
    auto isType = [](std::string_view t) { return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes); };
    auto isCount = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool element = false;
    size_t number = 0;
    for (size_t start = 0; start < head.size(); ++number) {
        const size_t end = head.find('\n', start);
        if (end == std::string::npos) break;  // a header line must end within the first 64 KiB
        std::string_view line(head.data() + start, end - start);
        start = end + 1;
        std::vector<std::string_view> words;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            const size_t from = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            if (i > from) words.push_back(line.substr(from, i - from));
        }
        const std::string_view first = words.empty() ? std::string_view() : words[0];
        bool good;
        if (number == 0)
            good = words.size() == 1 && first == "ply";
        else if (first == "end_header")
            return words.size() == 1 ? "" : "the PLY header's end_header line holds more";
        else if (first == "format")
            good = words.size() == 3 && (words[1] == "ascii" || words[1] == "binary_little_endian" ||
                                         words[1] == "binary_big_endian");
        else if (first == "element")
            good = element = words.size() == 3 && isCount(words[2]);
        else if (first == "property")
            good = element && ((words.size() == 3 && isType(words[1])) ||
                               (words.size() == 5 && words[1] == "list" && isType(words[2]) && isType(words[3])));
        else
            good = true;  // comments, and free text some old exporters wrote without the word
        if (!good) return "the PLY header's line " + std::to_string(number + 1) + " is not a whole format, element or property line";
    }
    return "the PLY header has no end_header line";
}

// What a COLLADA file holds that Assimp's reader cannot survive; an empty reason when nothing.
//
// Assimp's COLLADA reader takes a <p> index list number by number until the end of its text,
// and a byte there that is neither a digit, a sign nor a blank never gets passed: it appends
// zeros for ever, until memory runs out (half a minute and gigabytes for a one-byte fault).
// It also reads vertex data through an <accessor> without checking that its array holds that
// much (count, offset and stride against the array's count) nor that the array holds numbers
// at all (a Name_array behind a position source): a few bytes then make it read far past
// the array, and the program falls over. So the file is scanned before Assimp gets it.
//
// The scan is deliberately stricter than XML: an entity, a comment or CDATA inside an index
// list is refused as well (Assimp would decode it into the text it reads, and some entities
// fail an assertion that stops the program), while comments, CDATA and declarations elsewhere
// are stepped over.
struct ColladaFault {
    std::string reason;
    size_t line = 0;
};

ColladaFault ColladaFaultOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    enum State { kText, kOpen, kTag, kQuoted, kBang, kSkip, kList, kListOpen };
    State state = kText;
    char quote = 0;
    constexpr size_t kMaxTag = size_t(1) << 20;
    std::string tag;           // the tag being read, without its '<' and '>'
    std::string bang;          // the bytes after "<!", until they say what kind of section it is
    std::string_view skipEnd;  // what ends the comment, CDATA section or declaration
    size_t matched = 0;        // how much of skipEnd has just been seen
    auto skipTo = [&](std::string_view end) {
        state = kSkip;
        skipEnd = end;
        matched = 0;
    };

    struct Array {
        uint64_t count = 0;
        bool numbers = true;
    };
    struct Accessor {
        std::string source, array;  // the <source> it belongs to, the array it reads
        uint64_t count = 0, offset = 0, stride = 0, params = 0;
        size_t line = 0;
    };
    std::unordered_map<std::string, Array> arrays;
    std::vector<Accessor> accessors;
    std::unordered_set<std::string> vertexSources;  // sources Assimp reads as vertex data
    std::string currentSource;
    bool inAccessor = false;
    ColladaFault fault;
    size_t line = 1;

    auto attribute = [](std::string_view t, std::string_view name) -> std::string {
        for (size_t at = t.find(name); at != std::string_view::npos; at = t.find(name, at + 1)) {
            const bool starts = at > 0 && (t[at - 1] == ' ' || t[at - 1] == '\t' || t[at - 1] == '\r' || t[at - 1] == '\n');
            size_t i = at + name.size();
            while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
            if (!starts || i >= t.size() || t[i] != '=') continue;
            ++i;
            while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
            if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return {};
            const size_t end = t.find(t[i], i + 1);
            return std::string(t.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        }
        return {};
    };
    auto number = [](const std::string& v) -> uint64_t {
        uint64_t n = 0;
        size_t i = 0;
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
        // Assimp reads these as 32-bit unsigned numbers.
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<uint64_t>(n * 10 + uint64_t(v[i] - '0'), UINT32_MAX);
        return n;
    };
    // Called at the end of every tag; returns whether it opens an index list.
    auto onTag = [&](const std::string& t) -> bool {
        const size_t nameEnd = t.find_first_of(" \t\r\n/", t[0] == '/' ? 1 : 0);
        const std::string_view name = std::string_view(t).substr(0, nameEnd);
        const bool empty = !t.empty() && t.back() == '/';
        if (name == "p") return !empty;
        if (name.size() > 6 && name.substr(name.size() - 6) == "_array") {
            Array& a = arrays[attribute(t, "id")];
            a.count = number(attribute(t, "count"));
            a.numbers = name != "Name_array" && name != "IDREF_array" && name != "SIDREF_array";
        } else if (name == "source") {
            currentSource = empty ? std::string() : attribute(t, "id");
        } else if (name == "/source") {
            currentSource.clear();
        } else if (name == "accessor") {
            Accessor& a = accessors.emplace_back();
            a.source = currentSource;
            a.array = attribute(t, "source");
            if (!a.array.empty() && a.array[0] == '#') a.array.erase(0, 1);
            a.count = number(attribute(t, "count"));
            a.offset = number(attribute(t, "offset"));
            a.stride = attribute(t, "stride").empty() ? 1 : number(attribute(t, "stride"));
            a.line = line;
            inAccessor = !empty;
        } else if (name == "/accessor") {
            inAccessor = false;
        } else if (name == "param") {
            if (inAccessor) ++accessors.back().params;
        } else if (name == "input") {
            static constexpr std::string_view kVertexData[] = {"POSITION", "NORMAL",   "TEXCOORD",    "COLOR",
                                                               "TANGENT",  "BINORMAL", "TEXTANGENT", "TEXBINORMAL"};
            const std::string semantic = attribute(t, "semantic");
            std::string source = attribute(t, "source");
            if (!source.empty() && source[0] == '#') source.erase(0, 1);
            if (std::find(std::begin(kVertexData), std::end(kVertexData), semantic) != std::end(kVertexData))
                vertexSources.insert(source);
        }
        return false;
    };

    std::vector<char> block(size_t(1) << 20);
    for (size_t got; fault.line == 0 && (got = std::fread(block.data(), 1, block.size(), f)) > 0;) {
        for (size_t i = 0; i < got && fault.line == 0; ++i) {
            const char c = block[i];
            if (c == '\n') ++line;
            switch (state) {
                case kText:
                    if (c == '<') state = kOpen;
                    break;
                case kOpen:
                    if (c == '!') {
                        state = kBang;
                        bang.clear();
                    } else if (c == '?') {
                        skipTo("?>");
                    } else if (c != '<') {
                        state = kTag;
                        tag.assign(1, c);
                    }
                    break;
                case kTag:
                    if (c == '"' || c == '\'') {
                        quote = c;
                        state = kQuoted;
                        tag.push_back(c);
                    } else if (c == '>') {
                        state = onTag(tag) ? kList : kText;
                    } else {
                        tag.push_back(c);
                    }
                    if (tag.size() > kMaxTag) fault = {"has a tag longer than a megabyte", line};
                    break;
                case kQuoted:
                    if (c == quote) state = kTag;
                    tag.push_back(c);
                    if (tag.size() > kMaxTag) fault = {"has a tag longer than a megabyte", line};
                    break;
                case kBang: {
                    bang.push_back(c);
                    const std::string_view b = bang;
                    if (b == "--")
                        skipTo("-->");
                    else if (b == "[CDATA[")
                        skipTo("]]>");
                    else if (std::string_view("--").substr(0, b.size()) != b &&
                             std::string_view("[CDATA[").substr(0, b.size()) != b) {
                        // <!DOCTYPE ...> and the like
                        if (c == '>')
                            state = kText;
                        else
                            skipTo(">");
                    }
                    break;
                }
                case kSkip:
                    if (c == skipEnd[matched]) {
                        if (++matched == skipEnd.size()) state = kText;
                    } else if (!(matched == 2 && skipEnd[0] == skipEnd[1] && c == skipEnd[0])) {
                        // ("--->" and "]]]>" still end with the last three bytes.)
                        matched = c == skipEnd[0] ? 1 : 0;
                    }
                    break;
                case kList:
                    if (c == '<')
                        state = kListOpen;
                    else if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '\t' || c == '\r' ||
                               c == '\n'))
                        fault = {"has an index list (<p>) holding something other than whole numbers", line};
                    break;
                case kListOpen:
                    // Only the end of the list may follow: an element, comment or CDATA inside
                    // it is refused.
                    if (c != '/') fault = {"has an index list (<p>) holding something other than whole numbers", line};
                    state = kTag;
                    tag.assign(1, c);
                    break;
            }
        }
    }
    std::fclose(f);
    if (fault.line) return fault;
    for (const Accessor& a : accessors) {
        const auto array = arrays.find(a.array);
        if (array == arrays.end()) continue;  // Assimp refuses a reference it cannot resolve
        // The last element's components reach (count - 1) * stride + params past the offset.
        const unsigned __int128 need =
            a.count == 0 ? 0
                         : (unsigned __int128)a.offset + (unsigned __int128)a.count * a.stride +
                               (a.params > a.stride ? a.params - a.stride : 0);
        if (array->second.numbers && need > array->second.count)
            return {"has an accessor reading more numbers than its array holds", a.line};
        if (!array->second.numbers && a.count > 0 && vertexSources.count(a.source) != 0)
            return {"has vertex data in an array of names", a.line};
    }
    return {};
}

// Whether Assimp would read the file with its COLLADA reader: by its extension, or by the
// root element it finds near the start when the extension is one Assimp does not know.
bool LooksLikeCollada(const std::string& path, std::string_view ext) {
    if (ext == "dae") return true;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string head(4096, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return head.find("<collada") != std::string::npos;
}

}  // namespace

namespace {
bool Cancelled() {
    const ReadWatch* watch = CurrentReadWatch();
    return watch && watch->cancel.load(std::memory_order_relaxed);
}
}  // namespace

bool IsForeignModelExtension(std::string_view ext) {
    return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

std::string ForeignModelPatterns() {
    std::string out;
    for (std::string_view e : kExtensions) {
        if (!out.empty()) out += ';';
        out += "*.";
        out += e;
    }
    return out;
}

bool ImportForeignModel(CQuorvane& scene, const std::string& path, const ForeignImportSettings& settings,
                        std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A device or a pipe would block the reader; only regular files are models.
    if (!IsRegularFile(path)) return fail("the file cannot be opened");
    if (!std::isfinite(settings.unitsPerMetre) || settings.unitsPerMetre <= 0)
        return fail("the import scale must be a positive number");
    const std::string ext = OpenExtension(path);
    if (ext == "ply") {
        const std::string problem = PlyHeaderProblem(path);
        if (!problem.empty()) return fail("Assimp cannot read it: " + problem);
    }
    if (LooksLikeCollada(path, ext)) {
        const ColladaFault fault = ColladaFaultOf(path);
        if (fault.line)
            return fail("Assimp cannot read it: the COLLADA file " + fault.reason + " (line " + std::to_string(fault.line) + ")");
    }

    Builder* built = nullptr;
    std::unique_ptr<Builder> owner;
    Assimp::Importer importer;
    try {
        // Names rather than ids (COLLADA), no helper nodes for FBX pivots, nothing that is not
        // geometry: animations, cameras, lights and skins are not taken over.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_LIGHTS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, false);
        // Only the reader's own checks: every index and count the walk uses is checked there,
        // and Assimp's post-processing would split the quads this program keeps.
        const aiScene* file = importer.ReadFile(path, 0);
        // Assimp's reader cannot be stopped once it has started (it does not honour a progress
        // handler's request to stop); a read cancelled meanwhile at least ends here, before
        // the parts are built.
        if (Cancelled()) return fail("the read was cancelled");
        if (!file) {
            const char* why = importer.GetErrorString();
            return fail(std::string("Assimp cannot read it: ") + (why && *why ? why : "unknown reason"));
        }
        const float crease = std::isfinite(settings.creaseAngle) ? settings.creaseAngle : 59.5f;
        owner = std::make_unique<Builder>(*file, SceneCorrection(*file, ext, settings.unitsPerMetre), crease,
                                          static_cast<int>(scene.models.size()), static_cast<int>(scene.materials.size()),
                                          ext == "gltf" || ext == "glb");
        built = owner.get();
        built->Build();
        if (Cancelled()) return fail("the read was cancelled");
        if (built->models.empty()) return fail("the file holds no polygon meshes");

        // Embedded images become files beside the model, named like any texture.
        const std::string folder = FolderOf(path);
        const std::string title = SafeTitle(path);
        for (PendingMaterial& p : built->materials) {
            if (p.texturePath.empty()) continue;
            if (p.embedded) {
                std::string bytes, imageExt;
                p.material.texture =
                    ImageFileBytes(*p.embedded, bytes, imageExt) ? KeepImage(folder, title, imageExt, bytes) : "";
            } else {
                std::string name = p.texturePath;
                if (name.rfind("file://", 0) == 0) name.erase(0, 7);
                p.material.texture = Utf8ToCp932(name);
            }
        }
    } catch (const ImportFailure& f) {
        return fail(f.reason);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to read the file");
    } catch (const std::exception& e) {
        return fail(std::string("Assimp cannot read it: ") + e.what());
    }

    // Everything was read: from here on the scene takes it over.
    const std::string folder = FolderOf(path);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // Relative texture names are then looked for where we are.
    }
    for (size_t i = 0; i < scene.materials.size(); ++i) scene.materials[i].id = static_cast<int>(i);
    for (PendingMaterial& p : built->materials) {
        CMaterial& m = scene.materials.emplace_back(std::move(p.material));
        m.id = scene.materialIdCounter++;
        if (!m.texture.empty()) {
            LoadTextureImage(m, scene);
            CreateDeviceTexture(m, scene);
        }
    }
    for (CModel& model : built->models) {
        model.id = ++scene.modelIdCounter;
        scene.ConformTracks(model, 0);
        scene.models.push_back(std::move(model));
    }
    FinishModelImport(scene);
    return true;
}

std::string OpenExtension(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
