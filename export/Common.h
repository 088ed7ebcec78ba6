// What every writer shares: the per-format options, the text output with CR LF line ends and
// "C"-locale numbers, the path parts, vertex normals, the frame rotation matrix and the world
// matrix walk. One place for each rule; the writers only lay out their formats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/Math.h"
#include "scene/SafeWrite.h"

class CAnimation;
class CModel;
class CQuorvane;
struct CVector;

// ---------------------------------------------------------------------------------------------
// Options

struct ExportOptions {
    int32_t keyType = 0;  // 0 move/rotate/scale keys, 1 matrix, 2 nothing
    int32_t keyTypeMode = 0;
    int32_t speed = 0;
    int32_t textureQuality = 0;
    int32_t textureQualityMode = 0;
    int32_t useUV = 0;
    int32_t uvMode = 0;
    float scaleFactor = 1.0f;
    float flashTarget = 0.0f;  // 0 Flash CS4, 1 Flex SDK
    float flashEnabled = 0.0f;
};

// Save As type indices 2..15 (1 is the project, which has no options; 14 and 15, glTF, were
// added after the original thirteen).
inline constexpr int kFirstExportType = 2;
inline constexpr int kLastExportType = 15;

// The defaults of each export type; a type outside 2..15 gives a zeroed record.
ExportOptions DefaultExportOptions(int typeIndex);
// The options of this run, one record per export type, starting from the defaults. Only the
// options dialog changes them. Null for a type outside 2..15.
ExportOptions* RunExportOptions(int typeIndex);

// ---------------------------------------------------------------------------------------------
// Text output

// A writer's output file: everything goes through one buffer; "\n" becomes CR LF, numbers are
// written as the C library writes them in the "C" locale, without its per-call locale cost.
// The file is written to a temporary name in the same folder and renamed over the target by
// Close, so a failed export never leaves half a file where a good one was; a target that is a
// symbolic link is written through to the file it names.
class TextWriter {
public:
    TextWriter() = default;
    ~TextWriter();  // discards the temporary file when Close was not reached
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // False (with *error set) when the file cannot be created.
    bool Open(const std::string& path, std::string* error = nullptr);
    // Flushes, closes and renames into place; false when anything failed along the way.
    bool Close(std::string* error = nullptr);
    // Flushes and closes, but leaves the file pending in `files` instead of renaming it: for
    // documents of several files, which CommitExportFiles moves into place together.
    bool CloseInto(std::vector<PendingFile>& files, std::string* error = nullptr);

    // Text as given, "\n" written as CR LF; other bytes (multi-byte names) pass unchanged.
    TextWriter& Text(std::string_view s);
    TextWriter& operator<<(std::string_view s) { return Text(s); }
    TextWriter& operator<<(const char* s) { return Text(s); }
    TextWriter& operator<<(const std::string& s) { return Text(s); }
    // "%d".
    TextWriter& Int(long long v);
    // "%f" (6 decimals), "%.3f" and in general "%.Nf" of the value widened to double.
    TextWriter& Fixed(double v, int decimals = 6);
    // "%g"-free helpers are deliberately absent: every format here uses fixed decimals.
    // The sixteen values of m row by row, each as Fixed(v, decimals), `separator` between them.
    TextWriter& MatrixValues(const Matrix4& m, std::string_view separator, int decimals = 6);

    // The bytes written so far (tests and in-memory use).
    size_t BytesWritten() const { return written_ + used_; }

private:
    void Flush();
    // Room for n more bytes in the buffer, flushing first when needed.
    char* Room(size_t n) {
        if (used_ + n > buffer_.size()) Flush();
        return buffer_.data() + used_;
    }
    void Put(const char* p, size_t n);
    bool Finish(std::string* error);
    std::string target_;
    PendingFile file_;
    std::vector<char> buffer_;
    size_t used_ = 0;     // bytes in buffer_
    size_t written_ = 0;  // bytes flushed from it
    bool failed_ = false;
};

// Moves the pending files of one export into place together (see CommitFiles), with the
// export error set to the file that failed.
bool CommitExportFiles(std::vector<PendingFile>& files);

// Formats as printf would in the "C" locale, for the few places that need a string.
std::string FormatFixed(double v, int decimals = 6);

// Why the last export on this thread failed ("" when nothing has failed yet). TextWriter sets
// it when a file cannot be created or completed; a writer refusing its input sets it itself.
// The Save As path shows only the format's failure message; the command line prints this too.
const std::string& LastExportError();
void SetExportError(std::string reason);

// What the last export on this thread wrote differently from the scene, for the user to know
// ("" when nothing): one message naming every name written as a stand-in. Cleared with the
// export error when a writer is called.
const std::string& LastExportWarning();
void SetExportWarning(std::string warning);

// Names a format cannot hold as they are. `fix` gives a name's writable form (characters the
// format cannot hold replaced by '_'); a name it leaves alone is written as it is, any other
// gets its fixed form made unique among all the names of the list ("_2", "_3", ... appended)
// and is listed in `renamed` as `kind "old" as "new"` (UTF-8). Names are CP932 bytes. With
// `unique` false (file names, which may repeat), only the fixed form, each listed once.
std::vector<std::string> StandInNames(const std::vector<std::string>& names,
                                      const std::function<std::string(std::string_view)>& fix, std::string_view kind,
                                      std::vector<std::string>& renamed, bool unique = true);
// Sets the one warning of an export that wrote the `renamed` names as stand-ins (nothing when
// the list is empty).
void ReportStandIns(std::string_view format, const std::vector<std::string>& renamed);

// ---------------------------------------------------------------------------------------------
// Paths and names

// The parts of a file path as the system gives it (UTF-8 on Linux): the text after the last
// '/' or '\\', and that without its extension (up to the last '.'). Bytes are scanned as they
// are: no byte of a multi-byte UTF-8 character can be taken for a separator or a dot.
std::string PathFileName(std::string_view path);
std::string PathTitle(std::string_view path);
// The same parts of a file name stored in the scene (a texture path, CP932 bytes), stepping
// over double-byte characters, whose second byte may look like '\\'.
std::string StoredFileName(std::string_view cp932);
std::string StoredTitle(std::string_view cp932);

// ---------------------------------------------------------------------------------------------
// Geometry

// Each vertex record's normal: the normalised sum of the normals of the faces using it,
// (0, 1, 0) when the sum is zero.
void UpdateVertexNormals(CModel& model);
// The same sums over `model`'s faces, written into `records` (one per vertex of `model`): for a
// copy whose faces were rebuilt (split quadrilaterals), whose adjacency still numbers the
// model's own faces.
struct CVertex;
void UpdateVertexNormals(std::vector<CVertex>& records, const CModel& model);


// A unit quaternion; a turn by angle a about the unit axis n is (n * sin(a/2), cos(a/2)), and
// it turns row vectors as the matrix it came from does.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};
// The quaternion of the rotation part of m, by the trace-based conversion (w kept positive
// when the trace allows; otherwise the largest diagonal element picks the component).
Quaternion QuaternionFromMatrix(const Matrix4& m);

// For formats whose quoted strings or names have no way to hold a double quote: such a name
// is refused rather than written into a file no reader could take apart.
inline bool HasDoubleQuote(std::string_view s) { return s.find('"') != std::string_view::npos; }

// The shared world-matrix walk over the traversal list. For each model e the writer supplies
// a pivot offset Q_e and a local matrix L_e (for the frame in question); the result W_e is
// L_e * T(Q_e) * (parent's top), as read when the walk leaves e. Without a pivotOffset (local
// matrices that turn about the pivot themselves) no translation is multiplied in at all and
// W_e is L_e * (parent's top). `world` gets one matrix per model (identity for models the walk
// does not visit) and `visited` marks those it does.
struct WalkInput {
    std::function<CVector(int model)> pivotOffset;
    std::function<Matrix4(int model)> local;
};
void WorldMatrixWalk(CQuorvane& scene, const WalkInput& input, std::vector<Matrix4>& world,
                     std::vector<char>& visited);

// The world matrix of every model at every frame of animation `animation`: worlds[m][f], one
// slot per frame record of model m's own track. One walk per frame serves all models (each is
// read as the walk leaves it). `local(record, m)` builds model m's local matrix from its
// record at the frame, as the walk enters it; a model whose track is shorter than the longest
// one counts as resting (a default record) at the frames it lacks, for its children's sake.
// `pivotOffset` as in WalkInput, empty for none.
void AnimationWorldMatrices(CQuorvane& scene, size_t animation, std::function<CVector(int model)> pivotOffset,
                            const std::function<Matrix4(CAnimation& record, int model)>& local,
                            std::vector<std::vector<Matrix4>>& worlds);

struct CFace;
// The faces of a model with every quadrilateral (a, b, c, d) split into (a, b, c) with the
// first three texture coordinates and (a, c, d) with those of a, c and d; both keep the
// material and the face normal. Triangles are copied; faces of other corner counts dropped.
std::vector<CFace> TriangulatedFaces(const CModel& model);

// ---------------------------------------------------------------------------------------------
// Metasequoia documents

// The names a Metasequoia document writes, as written: a quoted string there ends at the next
// double quote and a line at a line break, and a lead byte before the closing quote would take
// the quote as its second half; none has an escape. So '"', CR, LF and NUL, and a lead byte
// that starts no complete character, become '_', unique among the names of their kind, and
// the export warning lists each.
struct MetasequoiaNames {
    std::vector<std::string> materials, textures, models, animations;
};
// The first `namedModels` models get their names made; every material, texture file name (the
// part after the folder) and animation name.
MetasequoiaNames MakeMetasequoiaNames(const CQuorvane& scene, size_t namedModels, std::string_view format);
// The fixed scene chunk and the material chunk (every material with its colour, factors and
// the file name of its texture) that open the Metasequoia-based documents.
void WriteMetasequoiaOpening(TextWriter& w, const CQuorvane& scene, const MetasequoiaNames& names);
// The opening of the object chunk of `model` (written as `name`), up to its vertex chunk.
void WriteMetasequoiaObjectOpening(TextWriter& w, const CModel& model, std::string_view name);
// One face line of a Metasequoia face chunk, its vertex numbers moved by `vertexOffset`; faces of
// other than three or four corners have no line.
void WriteMetasequoiaFace(TextWriter& w, const CFace& f, long long vertexOffset, bool useUV);
