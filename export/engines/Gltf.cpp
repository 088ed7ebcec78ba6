// glTF 2.0, as JSON with a .bin buffer beside it (.gltf) or as one binary file (.glb).
//
// Each model becomes a pair of nodes. The program's local matrix is T(-q) S R T(p + q) for row
// vectors (q the pivot); glTF composes T R S for column vectors. The outer node carries the
// frame record as it is (translation p + q, the record's rotation and scale) and the inner node
// the fixed offset -q together with the mesh; the models hanging under this one hang under the
// inner node, whose world matrix is then exactly the model's. Geometry, pivots and key
// translations are all multiplied by the scale factor, so the figure grows as a whole.

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/Common.h"
#include "export/DistinctValues.h"
#include "export/Writers.h"
#include "import/ImageDecode.h"
#include "import/Texture.h"
#include "scene/ProjectFile.h"
#include "scene/SafeWrite.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// glTF's numbers for the parts the file uses.
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// ---------------------------------------------------------------------------------------------
// JSON

// A compact JSON text: commas placed by nesting level, strings escaped, floats in their
// shortest form that reads back to the same float.
class Json {
public:
    std::string text;

    Json& Begin(char bracket) {
        Separator();
        text += bracket;
        fresh_.push_back(true);
        return *this;
    }
    Json& End(char bracket) {
        text += bracket;
        fresh_.pop_back();
        return *this;
    }
    Json& Object() { return Begin('{'); }
    Json& EndObject() { return End('}'); }
    Json& Array() { return Begin('['); }
    Json& EndArray() { return End(']'); }
    // A member name; its value follows without a comma.
    Json& Key(const char* key) {
        Separator();
        Quoted(key);
        text += ':';
        afterKey_ = true;
        return *this;
    }
    Json& String(std::string_view s) {
        Separator();
        Quoted(s);
        return *this;
    }
    Json& Int(long long v) {
        Separator();
        char buf[24];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return *this;
    }
    // JSON has no spelling for the non-finite values; they are written as 0.
    Json& Float(float v) {
        Separator();
        if (!std::isfinite(v)) v = 0.0f;
        if (v == 0.0f) v = 0.0f;  // no "-0"
        char buf[32];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return *this;
    }
    // A float's exact value in the shortest double spelling: an accessor's bounds are compared
    // with the stored floats, and a reader that parses into doubles must find them equal.
    Json& ExactFloat(float v) {
        Separator();
        if (!std::isfinite(v)) v = 0.0f;
        if (v == 0.0f) v = 0.0f;
        char buf[40];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<double>(v)).ptr);
        return *this;
    }
    Json& Bool(bool v) {
        Separator();
        text += v ? "true" : "false";
        return *this;
    }
private:
    void Separator() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (fresh_.empty()) return;
        if (!fresh_.back()) text += ',';
        fresh_.back() = false;
    }
    void Quoted(std::string_view s) {
        text += '"';
        for (const char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += ch;
            } else if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                text += "\\u00";
                text += hex[c >> 4];
                text += hex[c & 15];
            } else {
                text += ch;
            }
        }
        text += '"';
    }
    std::vector<bool> fresh_;
    bool afterKey_ = false;
};

// ---------------------------------------------------------------------------------------------
// The binary buffer and its views and accessors

struct Accessor {
    int view;
    int componentType;
    size_t count;
    const char* type;
    std::vector<float> min, max;  // empty when not written
};

struct View {
    size_t offset, length;
    int target;  // 0: none
};

struct Buffer {
    std::string bytes;
    std::vector<View> views;
    std::vector<Accessor> accessors;

    // Every view starts on a 4-byte boundary, which every component type needs.
    int AddView(const void* data, size_t length, int target) {
        while (bytes.size() % 4) bytes.push_back('\0');
        views.push_back({bytes.size(), length, target});
        bytes.append(static_cast<const char*>(data), length);
        return static_cast<int>(views.size() - 1);
    }
    int AddFloats(const std::vector<float>& values, int components, const char* type, int target, bool bounds) {
        const size_t count = values.size() / static_cast<size_t>(components);
        Accessor a{AddView(values.data(), values.size() * sizeof(float), target), kFloat, count, type, {}, {}};
        if (bounds && count) {
            a.min.assign(values.begin(), values.begin() + components);
            a.max = a.min;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < components; ++c) {
                    const float v = values[i * static_cast<size_t>(components) + static_cast<size_t>(c)];
                    a.min[static_cast<size_t>(c)] = std::min(a.min[static_cast<size_t>(c)], v);
                    a.max[static_cast<size_t>(c)] = std::max(a.max[static_cast<size_t>(c)], v);
                }
        }
        accessors.push_back(std::move(a));
        return static_cast<int>(accessors.size() - 1);
    }
    // Triangle indices, as 16-bit values when the vertex count leaves 65535 (the restart value
    // a reader must not meet) unused.
    int AddIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
        int view;
        int type;
        if (vertexCount <= 65535) {
            std::vector<uint16_t> shorts(indices.begin(), indices.end());
            view = AddView(shorts.data(), shorts.size() * 2, kElementArrayBuffer);
            type = kUnsignedShort;
        } else {
            view = AddView(indices.data(), indices.size() * 4, kElementArrayBuffer);
            type = kUnsignedInt;
        }
        accessors.push_back({view, type, indices.size(), "SCALAR", {}, {}});
        return static_cast<int>(accessors.size() - 1);
    }
};

// ---------------------------------------------------------------------------------------------
// Meshes

struct Corner {
    float p[3], n[3], uv[2];
    bool operator==(const Corner& o) const { return std::memcmp(this, &o, sizeof(Corner)) == 0; }
};

struct CornerHash {
    uint64_t operator()(const Corner& c) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        const float* f = c.p;
        for (int i = 0; i < 8; ++i) {
            h ^= std::bit_cast<uint32_t>(f[i]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51AFD7ED558CCDull;
        }
        return h ^ (h >> 29);
    }
};

// A unit normal for the corner: the smoothed corner normal, else the face normal, else up.
// A reader checks that every normal is of unit length.
void UnitNormal(const CFace& f, size_t k, float out[3]) {
    const CVector candidates[3] = {k < f.corners.size() ? f.corners[k].normal : CVector{}, f.normal, CVector{0, 1, 0}};
    for (const CVector& v : candidates) {
        const double x = v.x, y = v.y, z = v.z;
        const double len = std::sqrt(x * x + y * y + z * z);
        if (!(len > 1e-12) || !std::isfinite(len)) continue;
        out[0] = static_cast<float>(x / len);
        out[1] = static_cast<float>(y / len);
        out[2] = static_cast<float>(z / len);
        return;
    }
}

struct Primitive {
    int material;  // -1: none
    int indices;
};

struct Mesh {
    int position = -1, normal = -1, texcoord = -1;
    std::vector<Primitive> primitives;
};

// The model's corners (equal corners shared) and one index list per material; faces whose
// material is not in the list share one list without a material. The winding is reversed:
// the program's front faces turn the other way round from glTF's.
bool BuildMesh(const CModel& model, size_t materialCount, bool uv, float s, Buffer& buffer, Mesh& mesh) {
    std::vector<float> positions, normals, texcoords;
    // Slot materialCount holds the faces without a usable material.
    std::vector<std::vector<uint32_t>> lists(materialCount + 1);
    size_t corners = 0;
    for (const CFace& f : model.faces) corners += f.indices.size() == 3 ? 3 : f.indices.size() == 4 ? 6 : 0;
    if (corners == 0) return false;
    DistinctValues<Corner, CornerHash> seen(corners);
    static constexpr int kTriangle[3] = {0, 2, 1};
    static constexpr int kQuad[6] = {0, 2, 1, 0, 3, 2};
    for (const CFace& f : model.faces) {
        const size_t n = f.indices.size();
        if (n != 3 && n != 4) continue;
        const int* order = n == 3 ? kTriangle : kQuad;
        const int count = n == 3 ? 3 : 6;
        const size_t slot = f.material >= 0 && static_cast<size_t>(f.material) < materialCount
                                ? static_cast<size_t>(f.material)
                                : materialCount;
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(order[i]);
            const int vi = f.indices[k];
            Corner c{};
            if (vi >= 0 && static_cast<size_t>(vi) < model.vertices.size()) {
                const CVector& v = model.vertices[static_cast<size_t>(vi)];
                c.p[0] = s * v.x;
                c.p[1] = s * v.y;
                c.p[2] = s * v.z;
            }
            UnitNormal(f, k, c.n);
            if (uv) {
                const CUV t = f.UVAt(k);
                c.uv[0] = t.u;
                c.uv[1] = 1.0f - t.v;
            }
            for (float& x : c.p)
                if (x == 0.0f || !std::isfinite(x)) x = 0.0f;
            for (float& x : c.uv)
                if (x == 0.0f || !std::isfinite(x)) x = 0.0f;
            lists[slot].push_back(seen.Add(c).first);
        }
    }
    const size_t vertexCount = seen.Size();
    positions.reserve(vertexCount * 3);
    normals.reserve(vertexCount * 3);
    if (uv) texcoords.reserve(vertexCount * 2);
    for (const Corner& c : seen.Values()) {
        positions.insert(positions.end(), c.p, c.p + 3);
        normals.insert(normals.end(), c.n, c.n + 3);
        if (uv) texcoords.insert(texcoords.end(), c.uv, c.uv + 2);
    }
    mesh.position = buffer.AddFloats(positions, 3, "VEC3", kArrayBuffer, true);
    mesh.normal = buffer.AddFloats(normals, 3, "VEC3", kArrayBuffer, false);
    if (uv) mesh.texcoord = buffer.AddFloats(texcoords, 2, "VEC2", kArrayBuffer, false);
    for (size_t m = 0; m <= materialCount; ++m) {
        if (lists[m].empty()) continue;
        const int material = m < materialCount ? static_cast<int>(m) : -1;
        mesh.primitives.push_back({material, buffer.AddIndices(lists[m], vertexCount)});
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Textures

struct Image {
    std::string bytes;
    std::string mime;
    std::string fileName;  // beside the .gltf
    bool reencoded = false;
};

// The folder part of a path, with its slash ("" for a bare name).
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool StartsWith(const std::string& bytes, const char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// A PNG a reader takes as it is: 8 bits a channel and only the chunks that change nothing of
// how the pixels look (colour-space and gamma chunks draw a validator's warning).
bool PlainPng(const std::string& b) {
    if (!StartsWith(b, "\x89PNG\r\n\x1a\n", 8)) return false;
    size_t at = 8;
    while (at + 12 <= b.size()) {
        const uint32_t length = (uint32_t{static_cast<unsigned char>(b[at])} << 24) |
                                (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
                                (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
                                uint32_t{static_cast<unsigned char>(b[at + 3])};
        const std::string type = b.substr(at + 4, 4);
        if (type == "IHDR") {
            if (length < 13 || at + 8 + 13 > b.size() || b[at + 8 + 8] != 8) return false;
        } else if (type == "IEND") {
            return true;
        } else if (type != "PLTE" && type != "tRNS" && type != "IDAT" && type != "tEXt" && type != "zTXt" &&
                   type != "iTXt" && type != "tIME" && type != "bKGD") {
            return false;
        }
        at += 12 + static_cast<size_t>(length);
    }
    return false;
}

bool Jpeg(const std::string& b) { return StartsWith(b, "\xFF\xD8\xFF", 3); }

// The file's bytes when a reader takes them as they are, otherwise a PNG of its decoded pixels.
// `loaded` is the material's image when the texture was loaded: one the loader refused (too
// large, damaged) is not read again, and one it decoded is not decoded again. False when the
// file cannot be read or decoded, or is larger than any texture the loader takes.
bool ImageFromFile(const std::string& path, const std::shared_ptr<DibStream>& loaded, Image& image) {
    if (loaded && !loaded->data) return false;
    std::string bytes;
    if (!ReadRegularFile(path, kMaxTextureFileBytes, bytes, nullptr)) return false;
    std::shared_ptr<DibStream> pixels = loaded;
    if (!pixels) {
        pixels = std::make_shared<DibStream>();
        if (DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), *pixels).status !=
            DecodeStatus::kOk)
            return false;
    }
    if (PlainPng(bytes)) {
        image.bytes = std::move(bytes);
        image.mime = "image/png";
        return true;
    }
    if (Jpeg(bytes)) {
        image.bytes = std::move(bytes);
        image.mime = "image/jpeg";
        return true;
    }
    const DibStream& p = *pixels;
    std::string png;
    if (!EncodePng(p.width, p.height, p.channels, p.data, png)) return false;
    image.bytes = std::move(png);
    image.mime = "image/png";
    image.reencoded = true;
    return true;
}

// The image files the document at `path` names beside itself, when it is a glTF file (an
// earlier export to the same name): those files were written by that export and may be
// replaced by this one. Any other file beside it belongs to someone else.
std::set<std::string> ImagesOfPreviousExport(const std::string& path) {
    std::set<std::string> names;
    std::string text;
    if (!ReadRegularFile(path, uint64_t{64} << 20, text, nullptr)) return names;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("images") || !doc["images"].is_array()) return names;
    for (const nlohmann::json& i : doc["images"]) {
        if (!i.is_object() || !i.contains("uri") || !i["uri"].is_string()) continue;
        const std::string uri = i["uri"].get<std::string>();
        std::string name;
        for (size_t k = 0; k < uri.size(); ++k) {
            if (uri[k] == '%' && k + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[k + 1])) &&
                std::isxdigit(static_cast<unsigned char>(uri[k + 2]))) {
                name += static_cast<char>(std::stoi(uri.substr(k + 1, 2), nullptr, 16));
                k += 2;
            } else {
                name += uri[k];
            }
        }
        if (!name.empty() && name.find('/') == std::string::npos && name.find(':') == std::string::npos &&
            name != "." && name != "..")
            names.insert(name);
    }
    return names;
}

// A relative URI for a file name: everything but the unreserved characters percent-encoded.
std::string UriOf(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Rotations

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};

Quat Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The record's turn: Z first, then X, then Y (the row-vector product Rz Rx Ry), each angle in
// degrees times the program's factor, worked in double from there.
Quat RecordQuaternion(const CVector& degrees) {
    const auto half = [](float d) { return 0.5 * static_cast<double>(d * kDegToRad); };
    const double z = half(degrees.z), x = half(degrees.x), y = half(degrees.y);
    const Quat qz{0, 0, std::sin(z), std::cos(z)};
    const Quat qx{std::sin(x), 0, 0, std::cos(x)};
    const Quat qy{0, std::sin(y), 0, std::cos(y)};
    return Multiply(qy, Multiply(qx, qz));
}

// ---------------------------------------------------------------------------------------------
// The document

struct NodePair {
    int model;
    int outer, inner;
    std::vector<int> children;  // outer nodes of the models under this one
};

struct Options {
    bool binary;
    bool animated;
    bool uv;
    float scale;
};

bool WriteGltf(CQuorvane& scene, const std::string& path, const Options& o) {
    const float s = o.scale;
    Buffer buffer;
    Json j;

    // The node tree from the traversal list; a model entered again keeps its first place, and
    // the models under an entry that names no model hang under the nearest one that does.
    std::vector<NodePair> pairs;
    std::vector<int> pairOf(scene.models.size(), -1);
    std::vector<int> roots;
    {
        std::vector<int> open;  // pair indices, -1 for an entry without a node
        for (const TraversalEntry& e : scene.traversalList) {
            if (e.op == kOpBegin) {
                open.clear();
            } else if (e.op == kOpEnter) {
                int made = -1;
                if (scene.IsValidModel(e.model) && pairOf[static_cast<size_t>(e.model)] < 0) {
                    made = static_cast<int>(pairs.size());
                    pairs.push_back({e.model, 2 * made, 2 * made + 1, {}});
                    pairOf[static_cast<size_t>(e.model)] = made;
                    int parent = -1;
                    for (auto it = open.rbegin(); it != open.rend(); ++it)
                        if (*it >= 0) {
                            parent = *it;
                            break;
                        }
                    if (parent >= 0)
                        pairs[static_cast<size_t>(parent)].children.push_back(pairs.back().outer);
                    else
                        roots.push_back(pairs.back().outer);
                }
                open.push_back(made);
            } else if (e.op == kOpLeave) {
                if (!open.empty()) open.pop_back();
            }
        }
    }

    // Meshes, in the order of the nodes.
    const size_t materialCount = scene.materials.size();
    std::vector<Mesh> meshes;
    std::vector<int> meshOf(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        Mesh mesh;
        if (BuildMesh(scene.models[static_cast<size_t>(pairs[i].model)], materialCount, o.uv, s, buffer, mesh)) {
            meshOf[i] = static_cast<int>(meshes.size());
            meshes.push_back(std::move(mesh));
        }
    }

    // Textures: one image per texture file found, shared by the materials naming it. Beside a
    // .gltf the copies are named after the export, "<title>_<n>" with the extension of what
    // they hold, skipping every name that a file not written by an earlier export of this name
    // already has: a texture never replaces the user's own files.
    std::vector<Image> images;
    std::vector<int> textureOf(materialCount, -1);
    if (o.uv) {
        std::unordered_map<std::string, int> imageOfFile;
        const std::string folder = Folder(path);
        const std::string title = PathTitle(path);
        const std::set<std::string> ours = o.binary ? std::set<std::string>() : ImagesOfPreviousExport(path);
        int next = 1;
        for (size_t m = 0; m < materialCount; ++m) {
            const std::string found = FindTextureFile(scene.materials[m].texture, scene);
            if (found.empty()) continue;
            std::error_code ec;
            const std::string key = std::filesystem::weakly_canonical(found, ec).string();
            const auto known = imageOfFile.find(key);
            if (known != imageOfFile.end()) {
                textureOf[m] = known->second;
                continue;
            }
            Image image;
            if (!ImageFromFile(found, scene.materials[m].image, image)) continue;
            if (!o.binary) {
                const std::string ext = image.mime == "image/png" ? ".png" : ".jpg";
                const auto free = [&](const std::string& name) {
                    const std::string file = folder + name;
                    std::error_code e2;
                    if (std::filesystem::equivalent(file, found, e2)) return false;  // the source itself
                    const auto status = std::filesystem::symlink_status(file, e2);
                    if (status.type() == std::filesystem::file_type::not_found) return true;
                    return ours.count(name) > 0 && status.type() == std::filesystem::file_type::regular;
                };
                std::string name;
                do {
                    name = title + "_" + std::to_string(next++) + ext;
                } while (!free(name));
                image.fileName = name;
            }
            textureOf[m] = static_cast<int>(images.size());
            imageOfFile.emplace(key, textureOf[m]);
            images.push_back(std::move(image));
        }
    }

    // Animations: every model sampled at every frame of the animation; a model whose track
    // is shorter rests at the frames it lacks, as the frame matrices treat it.
    struct Sampler {
        int input, output;
    };
    struct Animation {
        size_t index;
        int input;
        std::vector<Sampler> samplers;  // three per node pair: translation, rotation, scale
    };
    std::vector<Animation> animations;
    const CAnimation rest;
    if (o.animated && !pairs.empty()) {
        const double fps = scene.framesPerSecond > 0 ? scene.framesPerSecond : 30.0;
        for (size_t a = 0; a < scene.animationNames.size(); ++a) {
            size_t frames = 0;
            for (const NodePair& p : pairs) {
                const CModel& m = scene.models[static_cast<size_t>(p.model)];
                if (a < m.tracks.size()) frames = std::max(frames, m.tracks[a].size());
            }
            if (frames == 0) continue;
            Animation anim{a, 0, {}};
            std::vector<float> times(frames);
            for (size_t f = 0; f < frames; ++f) times[f] = static_cast<float>(static_cast<double>(f) / fps);
            anim.input = buffer.AddFloats(times, 1, "SCALAR", 0, true);
            for (const NodePair& p : pairs) {
                const CModel& m = scene.models[static_cast<size_t>(p.model)];
                std::vector<float> t, r, sc;
                t.reserve(3 * frames);
                r.reserve(4 * frames);
                sc.reserve(3 * frames);
                Quat previous;
                for (size_t f = 0; f < frames; ++f) {
                    const CAnimation* rec = RecordAt(m, static_cast<int>(a), static_cast<int>(f));
                    if (!rec) rec = &rest;
                    t.push_back(s * (rec->position.x + m.pivot.x));
                    t.push_back(s * (rec->position.y + m.pivot.y));
                    t.push_back(s * (rec->position.z + m.pivot.z));
                    Quat q = RecordQuaternion(rec->rotation);
                    // Kept in the hemisphere of the frame before, so that the linear blend
                    // between two frames takes the short way round.
                    if (f && q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0)
                        q = {-q.x, -q.y, -q.z, -q.w};
                    previous = q;
                    r.insert(r.end(), {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                                       static_cast<float>(q.w)});
                    sc.insert(sc.end(), {rec->scale.x, rec->scale.y, rec->scale.z});
                }
                anim.samplers.push_back({anim.input, buffer.AddFloats(t, 3, "VEC3", 0, false)});
                anim.samplers.push_back({anim.input, buffer.AddFloats(r, 4, "VEC4", 0, false)});
                anim.samplers.push_back({anim.input, buffer.AddFloats(sc, 3, "VEC3", 0, false)});
            }
            animations.push_back(std::move(anim));
        }
    }

    // The images of a .glb travel in the buffer, after everything else.
    std::vector<int> imageView(images.size(), -1);
    if (o.binary)
        for (size_t i = 0; i < images.size(); ++i)
            imageView[i] = buffer.AddView(images[i].bytes.data(), images[i].bytes.size(), 0);
    while (buffer.bytes.size() % 4) buffer.bytes.push_back('\0');

    // --- the JSON ---
    j.Object();
    j.Key("asset").Object().Key("version").String("2.0").Key("generator").String("Tarvio Darudu").EndObject();
    j.Key("scene").Int(0);
    j.Key("scenes").Array().Object();
    if (!roots.empty()) {
        j.Key("nodes").Array();
        for (const int r : roots) j.Int(r);
        j.EndArray();
    }
    j.EndObject().EndArray();

    if (!pairs.empty()) {
        j.Key("nodes").Array();
        for (size_t i = 0; i < pairs.size(); ++i) {
            const NodePair& p = pairs[i];
            const CModel& m = scene.models[static_cast<size_t>(p.model)];
            const std::string name = ToUtf8(m.name);
            // The outer node stands at the first frame of the first animation, so that a
            // reader that does not play shows the figure as it starts.
            const CAnimation* rec = o.animated ? RecordAt(m, 0, 0) : nullptr;
            if (!rec) rec = &rest;
            const Quat q = RecordQuaternion(rec->rotation);
            j.Object().Key("name").String(name);
            j.Key("children").Array().Int(p.inner).EndArray();
            j.Key("translation").Array();
            j.Float(s * (rec->position.x + m.pivot.x)).Float(s * (rec->position.y + m.pivot.y));
            j.Float(s * (rec->position.z + m.pivot.z)).EndArray();
            j.Key("rotation").Array();
            j.Float(static_cast<float>(q.x)).Float(static_cast<float>(q.y));
            j.Float(static_cast<float>(q.z)).Float(static_cast<float>(q.w)).EndArray();
            j.Key("scale").Array().Float(rec->scale.x).Float(rec->scale.y).Float(rec->scale.z).EndArray();
            j.EndObject();

            j.Object().Key("name").String(name + ".mesh");
            if (!p.children.empty()) {
                j.Key("children").Array();
                for (const int c : p.children) j.Int(c);
                j.EndArray();
            }
            if (meshOf[i] >= 0) j.Key("mesh").Int(meshOf[i]);
            j.Key("translation").Array().Float(-s * m.pivot.x).Float(-s * m.pivot.y).Float(-s * m.pivot.z).EndArray();
            j.EndObject();
        }
        j.EndArray();
    }

    if (!meshes.empty()) {
        j.Key("meshes").Array();
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (meshOf[i] < 0) continue;
            const Mesh& mesh = meshes[static_cast<size_t>(meshOf[i])];
            j.Object().Key("name").String(ToUtf8(scene.models[static_cast<size_t>(pairs[i].model)].name));
            j.Key("primitives").Array();
            for (const Primitive& pr : mesh.primitives) {
                j.Object().Key("attributes").Object();
                j.Key("POSITION").Int(mesh.position).Key("NORMAL").Int(mesh.normal);
                if (mesh.texcoord >= 0) j.Key("TEXCOORD_0").Int(mesh.texcoord);
                j.EndObject().Key("indices").Int(pr.indices);
                if (pr.material >= 0) j.Key("material").Int(pr.material);
                j.EndObject();
            }
            j.EndArray().EndObject();
        }
        j.EndArray();
    }

    if (materialCount) {
        const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
        j.Key("materials").Array();
        for (size_t m = 0; m < materialCount; ++m) {
            const CMaterial& mat = scene.materials[m];
            j.Object().Key("name").String(ToUtf8(mat.name));
            j.Key("pbrMetallicRoughness").Object();
            j.Key("baseColorFactor").Array();
            j.Float(unit(mat.r * mat.diffuse)).Float(unit(mat.g * mat.diffuse)).Float(unit(mat.b * mat.diffuse));
            j.Float(unit(mat.a)).EndArray();
            if (textureOf[m] >= 0) j.Key("baseColorTexture").Object().Key("index").Int(textureOf[m]).EndObject();
            // No metal; the stronger the specular reflection, the smoother the surface.
            j.Key("metallicFactor").Float(0.0f);
            j.Key("roughnessFactor").Float(1.0f - 0.5f * unit(mat.specular));
            j.EndObject();
            const float e = unit(mat.emissive);
            if (e > 0) {
                j.Key("emissiveFactor").Array();
                j.Float(unit(mat.r * e)).Float(unit(mat.g * e)).Float(unit(mat.b * e)).EndArray();
            }
            if (unit(mat.a) < 1.0f) j.Key("alphaMode").String("BLEND");
            j.EndObject();
        }
        j.EndArray();
    }

    if (!images.empty()) {
        j.Key("textures").Array();
        for (size_t i = 0; i < images.size(); ++i) j.Object().Key("source").Int(static_cast<long long>(i)).EndObject();
        j.EndArray();
        j.Key("images").Array();
        for (size_t i = 0; i < images.size(); ++i) {
            j.Object();
            if (o.binary)
                j.Key("bufferView").Int(imageView[i]).Key("mimeType").String(images[i].mime);
            else
                j.Key("uri").String(UriOf(images[i].fileName));
            j.EndObject();
        }
        j.EndArray();
    }

    if (!animations.empty()) {
        j.Key("animations").Array();
        for (const Animation& anim : animations) {
            j.Object().Key("name").String(ToUtf8(scene.animationNames[anim.index]));
            j.Key("channels").Array();
            static const char* kPaths[3] = {"translation", "rotation", "scale"};
            for (size_t i = 0; i < anim.samplers.size(); ++i) {
                j.Object().Key("sampler").Int(static_cast<long long>(i));
                j.Key("target").Object().Key("node").Int(pairs[i / 3].outer).Key("path").String(kPaths[i % 3]);
                j.EndObject().EndObject();
            }
            j.EndArray().Key("samplers").Array();
            for (const Sampler& sm : anim.samplers)
                j.Object().Key("input").Int(sm.input).Key("interpolation").String("LINEAR").Key("output").Int(sm.output).EndObject();
            j.EndArray().EndObject();
        }
        j.EndArray();
    }

    if (!buffer.accessors.empty()) {
        j.Key("accessors").Array();
        for (const Accessor& a : buffer.accessors) {
            j.Object().Key("bufferView").Int(a.view).Key("componentType").Int(a.componentType);
            j.Key("count").Int(static_cast<long long>(a.count)).Key("type").String(a.type);
            if (!a.min.empty()) {
                j.Key("min").Array();
                for (const float v : a.min) j.ExactFloat(v);
                j.EndArray().Key("max").Array();
                for (const float v : a.max) j.ExactFloat(v);
                j.EndArray();
            }
            j.EndObject();
        }
        j.EndArray();
    }
    if (!buffer.views.empty()) {
        j.Key("bufferViews").Array();
        for (const View& v : buffer.views) {
            j.Object().Key("buffer").Int(0).Key("byteOffset").Int(static_cast<long long>(v.offset));
            j.Key("byteLength").Int(static_cast<long long>(v.length));
            if (v.target) j.Key("target").Int(v.target);
            j.EndObject();
        }
        j.EndArray();
        j.Key("buffers").Array().Object().Key("byteLength").Int(static_cast<long long>(buffer.bytes.size()));
        if (!o.binary) j.Key("uri").String(UriOf(PathTitle(path) + ".bin"));
        j.EndObject().EndArray();
    }
    j.EndObject();

    std::string error;
    const auto fail = [&](const std::string& file) {
        SetExportError(file + ": " + error);
        return false;
    };
    if (o.binary) {
        std::string& json = j.text;
        while (json.size() % 4) json += ' ';
        const bool hasBin = !buffer.views.empty();
        const size_t total = 12 + 8 + json.size() + (hasBin ? 8 + buffer.bytes.size() : 0);
        if (total > 0xFFFFFFFFu) {
            SetExportError(path + ": the model is too large for a binary glTF file");
            return false;
        }
        std::string out;
        out.reserve(total);
        const auto u32 = [&out](size_t v) {
            for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        out += "glTF";
        u32(2);
        u32(total);
        u32(json.size());
        out += "JSON";
        out += json;
        if (hasBin) {
            u32(buffer.bytes.size());
            out.append("BIN\0", 4);
            out += buffer.bytes;
        }
        return WriteFileAtomically(path, out, &error) || fail(path);
    }

    // The buffer, the images and the document are all written aside first and moved into place
    // together: a failure on any of them leaves the previous export whole.
    const std::string folder = Folder(path);
    std::vector<PendingFile> files;
    const auto aside = [&](const std::string& file, const std::string& bytes) {
        files.emplace_back();
        return WriteFileAside(file, bytes, files.back(), &error) || fail(file);
    };
    if (!buffer.views.empty() && !aside(folder + PathTitle(path) + ".bin", buffer.bytes)) return false;
    for (const Image& image : images)
        if (!aside(folder + image.fileName, image.bytes)) return false;
    if (!aside(path, j.text)) return false;
    return CommitExportFiles(files);
}

// Every allocation of a large scene can fail; the export then fails with that reason.
bool WriteGltfOrReport(CQuorvane& scene, const std::string& path, const Options& o) {
    try {
        return WriteGltf(scene, path, o);
    } catch (const std::bad_alloc&) {
        SetExportError(path + ": not enough memory to write the file");
        return false;
    }
}

}  // namespace

bool ExportGltf(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor) {
    return WriteGltfOrReport(scene, path, {false, keyType != 2, useUV != 0, scaleFactor});
}

bool ExportGlb(CQuorvane& scene, const std::string& path, int keyType, int useUV, float scaleFactor) {
    return WriteGltfOrReport(scene, path, {true, keyType != 2, useUV != 0, scaleFactor});
}
