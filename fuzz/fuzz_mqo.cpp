// Feeds arbitrary bytes to the Metasequoia reader. The reader works on a file (it measures
// binary blocks against the file's size and changes to the file's folder), so each input is
// written to one scratch file per process first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    if (chdir(start.c_str()) != 0) std::abort();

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
