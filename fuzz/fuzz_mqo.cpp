// Feeds arbitrary bytes to the Metasequoia reader. The reader works on a file (it measures
// binary blocks against the file's size and changes to the file's folder), so each input is
// written to one scratch file per process first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/LoaderMQO.h"
#include "scene/Host.h"
#include "scene/Scene.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = "/tmp/fuzz_mqo_" + std::to_string(getpid()) + ".mqo";
    return path;
}

// The reader moves the process into the model's folder; libFuzzer reads its corpus by
// relative path, so the starting folder is put back after every input.
const std::string& StartFolder() {
    static const std::string folder = [] {
        char buf[4096];
        return std::string(getcwd(buf, sizeof buf) ? buf : "/");
    }();
    return folder;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameGeometry(const CQuorvane& a, const CQuorvane& b) {
    if (a.models.size() != b.models.size() || a.materials.size() != b.materials.size()) return false;
    for (size_t i = 0; i < a.models.size(); ++i) {
        const CModel& x = a.models[i];
        const CModel& y = b.models[i];
        if (x.vertices.size() != y.vertices.size() || x.faces.size() != y.faces.size()) return false;
        if (!x.vertices.empty() &&
            std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(CVector)) != 0)
            return false;
        if (std::memcmp(&x.pivot, &y.pivot, sizeof(CVector)) != 0) return false;
        for (size_t k = 0; k < x.faces.size(); ++k) {
            const CFace& f = x.faces[k];
            const CFace& g = y.faces[k];
            if (f.material != g.material || f.indices != g.indices || f.uvs.size() != g.uvs.size()) return false;
            if (!f.uvs.empty() && std::memcmp(f.uvs.data(), g.uvs.data(), f.uvs.size() * sizeof(CUV)) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchPath();
    const std::string& start = StartFolder();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CSilentHost host;
    CQuorvane scene;
    scene.host = &host;
    int code = 0;
    ImportMQO(scene, path, &code);

    // Plain vertex and face lines have a quick reader besides the token rules; both must
    // read the same file into the same scene.
    CQuorvane tokens;
    tokens.host = &host;
    int tokensCode = 0;
    setenv("DARUDU_MQO_TOKENS_ONLY", "1", 1);
    ImportMQO(tokens, path, &tokensCode);
    unsetenv("DARUDU_MQO_TOKENS_ONLY");
    if (chdir(start.c_str()) != 0) std::abort();
    Check(code == tokensCode);
    Check(SameGeometry(scene, tokens));

    // Whatever the bytes, the result is a scene the rest of the program can walk.
    Check(code <= 0 && code >= kMqoCannotOpen);
    Check(!scene.materials.empty());
    for (const CModel& m : scene.models)
        for (const CFace& face : m.faces) {
            Check(face.indices.size() == 3 || face.indices.size() == 4);
            for (int i : face.indices) Check(i >= 0 && static_cast<size_t>(i) < m.vertices.size());
            Check(face.uvs.empty() || face.uvs.size() == face.indices.size());
        }
    return 0;
}
