// The pieces every writer shares. Numbers go through std::to_chars, which produces the same
// digits as printf's "%.Nf" (both round the exact binary value correctly) without taking the
// locale lock on every call; only the non-finite values, which to_chars spells differently on
// some libraries, go through snprintf.
#include "export/Common.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "scene/Model.h"
#include "scene/Records.h"
#include "scene/Scene.h"
#include "scene/Text.h"

// ---------------------------------------------------------------------------------------------
// Options

namespace {

// One row per type index 2..15, in the field order of ExportOptions.
constexpr ExportOptions kDefaults[] = {
    /* 2 mqa      */ {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f},
    /* 3 as       */ {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 1.0f},
    /* 4 dae      */ {0, 0, 0, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f},
    /* 5 x        */ {0, -1, 150, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f},
    /* 6 bac      */ {0, -1, 0, 0, 0, 0, 0, 1.0f, 0.0f, 0.0f},
    /* 7 java     */ {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f},
    /* 8 webgl    */ {1, -3, 0, 0, -1, 1, -1, 1.0f, 0.0f, 0.0f},
    /* 9 stage3d  */ {1, -3, 0, 0, -1, 1, -1, 1.0f, 1.0f, 1.0f},
    /* 10 marevo  */ {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f},
    /* 11 fbx     */ {1, -3, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f},
    /* 12 trba    */ {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f},
    /* 13 webgpu  */ {1, -2, 0, 0, -1, 0, 0, 1.0f, 0.0f, 0.0f},
    // glTF: animated or still, texture coordinates on or off, the factor; nothing else applies.
    /* 14 gltf    */ {0, -1, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f},
    /* 15 glb     */ {0, -1, 0, 0, -1, 1, 0, 1.0f, 0.0f, 0.0f},
};
static_assert(sizeof(kDefaults) / sizeof(kDefaults[0]) == kLastExportType - kFirstExportType + 1);

bool IsExportType(int typeIndex) { return typeIndex >= kFirstExportType && typeIndex <= kLastExportType; }

}  // namespace

ExportOptions DefaultExportOptions(int typeIndex) {
    if (!IsExportType(typeIndex)) {
        ExportOptions zero;
        zero.scaleFactor = 0.0f;
        return zero;
    }
    return kDefaults[typeIndex - kFirstExportType];
}

ExportOptions* RunExportOptions(int typeIndex) {
    // Filled once, on first use; lives for the run and is never saved.
    static ExportOptions table[kLastExportType - kFirstExportType + 1] = {
        kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],  kDefaults[5],
        kDefaults[6], kDefaults[7], kDefaults[8], kDefaults[9], kDefaults[10], kDefaults[11], kDefaults[12],
        kDefaults[13],
    };
    if (!IsExportType(typeIndex)) return nullptr;
    return &table[typeIndex - kFirstExportType];
}

// ---------------------------------------------------------------------------------------------
// Text output

namespace {
// One buffer of 1 MiB, plus room for the longest single number, so a number is always
// formatted straight into it.
constexpr size_t kBufferSize = (size_t(1) << 20) + 512;
thread_local std::string lastError;

bool Fail(std::string* error, const std::string& path, const std::string& why) {
    if (error) *error = why;
    SetExportError(path + ": " + why);
    return false;
}
}  // namespace

const std::string& LastExportError() { return lastError; }
void SetExportError(std::string reason) { lastError = std::move(reason); }

namespace {
thread_local std::string lastWarning;
}  // namespace

const std::string& LastExportWarning() { return lastWarning; }
void SetExportWarning(std::string warning) { lastWarning = std::move(warning); }

std::vector<std::string> StandInNames(const std::vector<std::string>& names,
                                      const std::function<std::string(std::string_view)>& fix, std::string_view kind,
                                      std::vector<std::string>& renamed, bool unique) {
    std::vector<std::string> out(names.size());
    std::vector<char> changed(names.size(), 0);
    std::unordered_set<std::string> taken;
    // Names kept as they are first, so that a stand-in never takes the place of one of them.
    for (size_t i = 0; i < names.size(); ++i) {
        out[i] = fix(names[i]);
        changed[i] = out[i] != names[i];
        if (!changed[i]) taken.insert(out[i]);
    }
    std::unordered_set<std::string> listed;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!changed[i]) continue;
        std::string t = out[i];
        if (unique) {
            for (long long n = 2; taken.count(t); ++n) t = out[i] + "_" + std::to_string(n);
            taken.insert(t);
        } else if (!listed.insert(names[i]).second) {
            continue;
        }
        renamed.push_back(std::string(kind) + " \"" + ToUtf8(names[i]) + "\" as \"" + ToUtf8(t) + "\"");
        out[i] = std::move(t);
    }
    return out;
}

void ReportStandIns(std::string_view format, const std::vector<std::string>& renamed) {
    if (renamed.empty()) return;
    std::string text = std::string("names that ") + std::string(format) + " cannot hold were written as stand-ins: ";
    for (size_t i = 0; i < renamed.size(); ++i) {
        if (i) text += ", ";
        text += renamed[i];
    }
    SetExportWarning(std::move(text));
}

TextWriter::~TextWriter() = default;  // the pending file removes its temporary

bool TextWriter::Open(const std::string& path, std::string* error) {
    if (file_.IsOpen()) return Fail(error, path, "a file is already open");
    target_ = path;
    std::string why;
    if (!file_.Create(path, &why)) return Fail(error, path, why);
    buffer_.resize(kBufferSize);
    used_ = 0;
    written_ = 0;
    failed_ = false;
    return true;
}

void TextWriter::Flush() {
    if (used_ == 0) return;
    if (file_.IsOpen() && !failed_ && !file_.Write(buffer_.data(), used_, nullptr)) failed_ = true;
    written_ += used_;
    used_ = 0;
}

void TextWriter::Put(const char* p, size_t n) {
    if (buffer_.empty()) buffer_.resize(kBufferSize);  // text before Open still counts
    while (n > 0) {
        if (used_ == buffer_.size()) Flush();
        const size_t k = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, k);
        used_ += k;
        p += k;
        n -= k;
    }
}

bool TextWriter::Finish(std::string* error) {
    if (!file_.IsOpen()) return Fail(error, target_, "no file is open");
    Flush();
    std::string why;
    if (!file_.Finish(&why)) return Fail(error, target_, why);
    return true;
}

bool TextWriter::Close(std::string* error) {
    if (!Finish(error)) return false;
    std::string why;
    if (!file_.Commit(&why)) return Fail(error, target_, why);
    return true;
}

bool TextWriter::CloseInto(std::vector<PendingFile>& files, std::string* error) {
    if (!Finish(error)) return false;
    files.push_back(std::move(file_));
    return true;
}

bool CommitExportFiles(std::vector<PendingFile>& files) {
    std::string why, failed;
    if (CommitFiles(files, &why, &failed)) return true;
    SetExportError(failed + ": " + why);
    return false;
}

TextWriter& TextWriter::Text(std::string_view s) {
    // Most pieces are a few bytes of layout: copied byte by byte with the line ends widened,
    // when the buffer surely has room for them even if every byte were a line end.
    if (s.size() <= 64 && used_ + 2 * s.size() <= buffer_.size()) {
        char* out = buffer_.data() + used_;
        char* const start = out;
        for (const char c : s) {
            if (c == '\n') *out++ = '\r';
            *out++ = c;
        }
        used_ += static_cast<size_t>(out - start);
        return *this;
    }
    while (!s.empty()) {
        const void* nl = std::memchr(s.data(), '\n', s.size());
        if (!nl) {
            Put(s.data(), s.size());
            break;
        }
        const size_t n = static_cast<const char*>(nl) - s.data();
        Put(s.data(), n);
        Put("\r\n", 2);
        s.remove_prefix(n + 1);
    }
    return *this;
}

TextWriter& TextWriter::Int(long long v) {
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    char* p = Room(24);
    const auto r = std::to_chars(p, p + 24, v);
    used_ += static_cast<size_t>(r.ptr - p);
    return *this;
}

namespace {

// "%.Nf" of v into buf; returns the length.
size_t FixedChars(char* buf, size_t size, double v, int decimals) {
    if (decimals < 0) decimals = 6;
    if (!std::isfinite(v)) {
        const int n = std::snprintf(buf, size, "%.*f", decimals, v);
        return n < 0 ? 0 : static_cast<size_t>(n);
    }
    const auto r = std::to_chars(buf, buf + size, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        const int n = std::snprintf(buf, size, "%.*f", decimals, v);
        return n < 0 ? 0 : static_cast<size_t>(n);
    }
    return static_cast<size_t>(r.ptr - buf);
}

}  // namespace

TextWriter& TextWriter::Fixed(double v, int decimals) {
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    // Large enough for DBL_MAX in fixed notation with the decimals.
    constexpr size_t kLongest = 400;
    char* p = Room(kLongest);
    used_ += FixedChars(p, kLongest, v, decimals > 60 ? 60 : decimals);
    return *this;
}

TextWriter& TextWriter::MatrixValues(const Matrix4& m, std::string_view separator, int decimals) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (r || c) Text(separator);
            Fixed(m.m[r][c], decimals);
        }
    return *this;
}

std::string FormatFixed(double v, int decimals) {
    char buf[400];
    const size_t n = FixedChars(buf, sizeof buf, v, decimals > 60 ? 60 : decimals);
    return std::string(buf, n);
}

// ---------------------------------------------------------------------------------------------
// Paths and names

namespace {

// Start of the last path component. In CP932 only a forward scan knows which bytes are second
// halves of double-byte characters (a trail byte can look like '\\'); in UTF-8 every byte of
// a multi-byte character is 0x80 or above, so the bytes are taken as they are.
size_t LastComponentStart(std::string_view path, bool cp932) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (cp932 && IsLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') start = i + 1;
    }
    return start;
}

std::string Title(std::string_view path, bool cp932) {
    const std::string_view name = path.substr(LastComponentStart(path, cp932));
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (cp932 && IsLeadByte(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c == '.') dot = i;
    }
    return std::string(name.substr(0, dot));
}

}  // namespace

std::string PathFileName(std::string_view path) { return std::string(path.substr(LastComponentStart(path, false))); }
std::string PathTitle(std::string_view path) { return Title(path, false); }
std::string StoredFileName(std::string_view cp932) { return std::string(cp932.substr(LastComponentStart(cp932, true))); }
std::string StoredTitle(std::string_view cp932) { return Title(cp932, true); }

// ---------------------------------------------------------------------------------------------
// Geometry

void UpdateVertexNormals(std::vector<CVertex>& records, const CModel& model) {
    const size_t faceCount = model.faces.size();
    for (size_t i = 0; i < records.size() && i < model.vertexInfo.size(); ++i) {
        CVertex& v = records[i];
        float x = 0, y = 0, z = 0;
        // A pool that does not hold the record's range (a model whose adjacency was never
        // built) contributes nothing rather than reading past its end.
        const CVertex& adjacency = model.vertexInfo[i];
        if (static_cast<size_t>(adjacency.first) + adjacency.count <= model.vertexFacePool.size()) {
            for (const int f : model.VertexFaces(i)) {
                if (f < 0 || static_cast<size_t>(f) >= faceCount) continue;
                const CVector& n = model.faces[f].normal;
                x += n.x;
                y += n.y;
                z += n.z;
            }
        }
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len != 0.0f) {
            const float inv = 1.0f / len;
            v.normal = CVector(x * inv, y * inv, z * inv);
        } else {
            v.normal = CVector(0.0f, 1.0f, 0.0f);
        }
    }
}

void UpdateVertexNormals(CModel& model) { UpdateVertexNormals(model.vertexInfo, model); }


Quaternion QuaternionFromMatrix(const Matrix4& m) {
    Quaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2] + 1.0f;
    if (trace > 1.0f) {
        const float s = 2.0f * std::sqrt(trace);
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
        q.w = 0.25f * s;
        return q;
    }
    int big = 0;
    if (m.m[1][1] > m.m[big][big]) big = 1;
    if (m.m[2][2] > m.m[big][big]) big = 2;
    if (big == 0) {
        const float s = 2.0f * std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]);
        q.x = 0.25f * s;
        q.y = (m.m[0][1] + m.m[1][0]) / s;
        q.z = (m.m[0][2] + m.m[2][0]) / s;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
    } else if (big == 1) {
        const float s = 2.0f * std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]);
        q.x = (m.m[0][1] + m.m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m.m[1][2] + m.m[2][1]) / s;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]);
        q.x = (m.m[0][2] + m.m[2][0]) / s;
        q.y = (m.m[1][2] + m.m[2][1]) / s;
        q.z = 0.25f * s;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
    }
    return q;
}

void WorldMatrixWalk(CQuorvane& scene, const WalkInput& input, std::vector<Matrix4>& world,
                     std::vector<char>& visited) {
    const size_t n = scene.models.size();
    world.assign(n, MatrixIdentity());
    visited.assign(n, 0);
    MatrixStack& stack = scene.transformStack;
    while (stack.Depth() > 1) stack.Pop();
    stack.LoadIdentity();
    for (const TraversalEntry& e : scene.traversalList) {
        if (e.op == kOpBegin) {
            stack.LoadIdentity();
        } else if (e.op == kOpEnter) {
            stack.Push();
            // A list older than the model list still pushes and pops in step.
            if (!scene.IsValidModel(e.model)) continue;
            // Multiplying by a zero translation is not free of effects (-0 turns into +0), so
            // without pivots the translations are left out rather than made zero.
            if (!input.pivotOffset) {
                stack.MultMatrixLocal(input.local(e.model));
                continue;
            }
            const CVector q = input.pivotOffset(e.model);
            stack.MultMatrixLocal(MatrixTranslation(q.x, q.y, q.z));
            stack.MultMatrixLocal(input.local(e.model));
            stack.MultMatrixLocal(MatrixTranslation(-q.x, -q.y, -q.z));
        } else if (e.op == kOpLeave) {
            if (scene.IsValidModel(e.model)) {
                if (input.pivotOffset) {
                    const CVector q = input.pivotOffset(e.model);
                    stack.MultMatrixLocal(MatrixTranslation(q.x, q.y, q.z));
                }
                world[e.model] = stack.Top();
                visited[e.model] = 1;
            }
            stack.Pop();
        }
        // The end entry does nothing.
    }
    while (stack.Depth() > 1) stack.Pop();
    stack.LoadIdentity();
}

void AnimationWorldMatrices(CQuorvane& scene, size_t animation, std::function<CVector(int model)> pivotOffset,
                            const std::function<Matrix4(CAnimation& record, int model)>& local,
                            std::vector<std::vector<Matrix4>>& worlds) {
    const size_t n = scene.models.size();
    size_t frames = 0;
    worlds.assign(n, {});
    for (size_t m = 0; m < n; ++m) {
        const CModel& model = scene.models[m];
        const size_t count = animation < model.tracks.size() ? model.tracks[animation].size() : 0;
        worlds[m].resize(count);
        frames = std::max(frames, count);
    }
    size_t f = 0;
    WalkInput input;
    input.pivotOffset = std::move(pivotOffset);
    input.local = [&](int m) {
        CModel& model = scene.models[static_cast<size_t>(m)];
        if (animation < model.tracks.size() && f < model.tracks[animation].size())
            return local(model.tracks[animation][f], m);
        CAnimation rest;
        return local(rest, m);
    };
    std::vector<Matrix4> world;
    std::vector<char> visited;
    for (; f < frames; ++f) {
        WorldMatrixWalk(scene, input, world, visited);
        for (size_t m = 0; m < n; ++m)
            if (f < worlds[m].size()) worlds[m][f] = world[m];
    }
}

std::vector<CFace> TriangulatedFaces(const CModel& model) {
    std::vector<CFace> out;
    out.reserve(model.faces.size() * 2);
    for (const CFace& f : model.faces) {
        if (f.indices.size() == 3) {
            out.push_back(f);
        } else if (f.indices.size() == 4) {
            static constexpr int kSecond[3] = {0, 2, 3};
            CFace a;
            a.material = f.material;
            a.normal = f.normal;
            CFace b = a;
            for (int k = 0; k < 3; ++k) {
                a.indices.push_back(f.indices[k]);
                if (static_cast<size_t>(k) < f.uvs.size()) a.uvs.push_back(f.uvs[k]);
                if (static_cast<size_t>(k) < f.corners.size()) a.corners.push_back(f.corners[k]);
                const int j = kSecond[k];
                b.indices.push_back(f.indices[j]);
                // The pairs a face holds are a prefix of its corners, so a missing pair ends
                // the list.
                if (static_cast<size_t>(j) < f.uvs.size() && b.uvs.size() == static_cast<size_t>(k))
                    b.uvs.push_back(f.uvs[j]);
                if (static_cast<size_t>(j) < f.corners.size() && b.corners.size() == static_cast<size_t>(k))
                    b.corners.push_back(f.corners[j]);
            }
            out.push_back(std::move(a));
            out.push_back(std::move(b));
        }
    }
    return out;
}
