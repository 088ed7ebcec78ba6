// Reading and writing project files as bytes; the document adds the file handling around it.
#pragma once

#include <string>

class CQuorvane;

// The project file image of the scene.
std::string ProjectBytes(CQuorvane& scene);
// Reads a project file image into the scene. On failure the scene is unchanged and *error
// says what is wrong.
bool ReadProjectBytes(CQuorvane& scene, const std::string& bytes, std::string* error);

// Whole-file helpers. Writing goes through a temporary file in the same folder that is renamed
// over the target, so a failed write never damages the previous file.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error);
// A link at the target is written through to the file it names.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
// Writes the bytes to a finished temporary beside `path` that `file` holds; the caller moves it
// into place (CommitFiles) together with the other files of the same document.
class PendingFile;
bool WriteFileAside(const std::string& path, const std::string& bytes, PendingFile& file, std::string* error);
