// Reading and writing project files as bytes; the document adds the file handling around it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CQuorvane;

// How a read reports its way through a file and learns that it is to stop: it hears the bytes
// taken so far and the whole size at least every kReadProgressBlock bytes; false stops the
// read, which then fails with the scene unchanged.
using ReadProgress = std::function<bool(int64_t done, int64_t total)>;
inline constexpr int64_t kReadProgressBlock = 1 << 20;

// The project file image of the scene.
std::string ProjectBytes(CQuorvane& scene);
// Reads a project file image into the scene. On failure the scene is unchanged and *error
// says what is wrong.
bool ReadProjectBytes(CQuorvane& scene, const std::string& bytes, std::string* error,
                      const ReadProgress& progress = {});

// Whole-file helpers. Writing goes through a temporary file in the same folder that is renamed
// over the target, so a failed write never damages the previous file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error,
                   const ReadProgress& progress = {});
// A link at the target is written through to the file it names.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
// Writes the bytes to a finished temporary beside `path` that `file` holds; the caller moves it
// into place (CommitFiles) together with the other files of the same document.
class PendingFile;
bool WriteFileAside(const std::string& path, const std::string& bytes, PendingFile& file, std::string* error);
