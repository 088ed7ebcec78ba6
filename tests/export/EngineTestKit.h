// What the engine writer tests (WebGL/WebGPU, Stage3D, Java, Flash, .mqa, TRBA, .bac) share: a
// short animated scene whose whole output fits a fixture a reviewer can read, writing into a
// named file (the class is named after it), line helpers, reading a Metasequoia-based file
// back, and the stub engines kept in tests/tools.
#pragma once

#include <unistd.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "export/Common.h"
#include "export/Writers.h"
#include "tests/export/ExportTestKit.h"

namespace engine_test {

using namespace export_kit;

// LidScene cut to two animations with records set as they stand: "Open" (3 frames), lid
// turned at 1, moved and grown at 2; "Close" (2 frames), base moved by (1, 0, 0). The lid
// turns about its pivot (1, 0, 0) under the base.
inline void ShortLidScene(CQuorvane& s) {
    LidScene(s);
    s.animationNames = {"Open", "Close"};
    s.animationCount = 2;
    for (CModel& m : s.models) m.tracks = {Track(3), Track(2)};
    for (CModel& m : s.models)
        for (Track& t : m.tracks)
            for (CAnimation& a : t) a.key = 1;
    s.models[1].tracks[0][1].rotation = {90, 0, 0};
    s.models[1].tracks[0][2].position = {0, 1, 0};
    s.models[1].tracks[0][2].scale = {2, 2, 2};
    for (CAnimation& a : s.models[0].tracks[1]) a.position = {1, 0, 0};
}

// One model, one animation of `frames` still frames, faces as given.
inline void OneModel(CQuorvane& s, std::vector<CVector> vertices, std::vector<FaceSpec> faces, int frames = 1) {
    s.materials = {Material("m", 0, 1, 1, 1)};
    s.models.clear();
    s.models.push_back(Model("one", std::move(vertices), std::move(faces)));
    s.RefreshParentNames();
    s.animationNames = {"a"};
    s.animationCount = 1;
    for (CModel& m : s.models) m.tracks.assign(1, Track(static_cast<size_t>(frames)));
    s.BuildTraversal();
}

using Writer = std::function<bool(CQuorvane&, const std::string&)>;

// Writes with `write` into `dir`/`file` and returns the text without CR (empty on failure).
inline std::string WriteText(CQuorvane& s, const TempDir& dir, const std::string& file, const Writer& write) {
    const fs::path out = dir.path() / file;
    if (!write(s, out.string())) {
        ADD_FAILURE() << file << ": " << LastExportError();
        return {};
    }
    const std::string raw = ReadFile(out);
    // CR LF throughout, no lone LF.
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n') EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << file << ": bare LF at byte " << i;
    return WithoutCr(raw);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    return lines;
}

// The lines that start with `prefix` (after leading blanks and tabs).
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(text)) {
        const size_t at = l.find_first_not_of(" \t");
        if (at != std::string::npos && l.compare(at, prefix.size(), prefix) == 0) out.push_back(l.substr(at));
    }
    return out;
}

inline size_t Count(const std::string& text, const std::string& prefix) { return LinesStarting(text, prefix).size(); }

// Reads a written Metasequoia-based file back with the program's own Metasequoia reader (it
// goes by content, not by the extension); the folder the import changes to is left again.
inline bool ReadBackMetasequoia(const fs::path& file, CQuorvane& back) {
    static CSilentHost host;
    back.host = &host;
    char cwd[PATH_MAX];
    const bool hadCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
    int code = -100;
    ImportMQO(back, file.string(), &code);
    if (hadCwd && ::chdir(cwd) != 0) ADD_FAILURE() << "cannot return to " << cwd;
    return code == kMqoOk;
}

inline fs::path ToolsDir() { return fs::path(DARUDU_SOURCE_DIR) / "tests/tools"; }

}  // namespace engine_test
