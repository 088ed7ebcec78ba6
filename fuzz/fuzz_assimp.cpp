// Feeds arbitrary bytes to the importer of other modellers' formats. The first byte picks the
// file's extension (Assimp chooses its reader by it and by the contents), the rest is the
// file. Each input is written into a scratch folder of its own, which is emptied afterwards:
// the importer writes embedded images beside the model.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "import/AssimpImport.h"
#include "scene/Host.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace {

constexpr const char* kExtensions[] = {"gltf", "glb", "obj", "fbx", "dae", "3ds", "ply", "stl", "x"};

const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("fuzz_assimp_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// The importer moves the process into the model's folder; libFuzzer reads its corpus by
// relative path, so the starting folder is put back after every input.
const std::filesystem::path& StartFolder() {
    static const std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

// Assimp itself loses a few bytes on some files (its readers' own allocations, never freed);
// those are its to fix and say nothing about this importer, so the leak check skips them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::filesystem::path& start = StartFolder();
    const std::filesystem::path folder = ScratchFolder();
    const std::string path =
        (folder / (std::string("input.") + kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)])).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    CSilentHost host;
    CQuorvane scene;
    scene.host = &host;
    const std::string before = ProjectBytes(scene);
    std::string error;
    const bool ok = ImportForeignModel(scene, path, ForeignImportSettings(), &error);
    std::error_code ec;
    std::filesystem::current_path(start, ec);
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);

    if (!ok) {
        // A refusal says why and changes nothing.
        Check(!error.empty());
        Check(ProjectBytes(scene) == before);
        return 0;
    }
    // Whatever the bytes, an accepted file gives a scene the rest of the program can walk.
    Check(!scene.models.empty() && !scene.materials.empty());
    for (const CModel& m : scene.models) {
        Check(!m.faces.empty());
        Check(m.parentIndex == kNoModel || scene.IsValidModel(m.parentIndex));
        for (const CFace& face : m.faces) {
            Check(face.indices.size() == 3 || face.indices.size() == 4);
            for (int i : face.indices) Check(i >= 0 && static_cast<size_t>(i) < m.vertices.size());
            Check(face.uvs.empty() || face.uvs.size() == face.indices.size());
            Check(face.material >= 0 && static_cast<size_t>(face.material) < scene.materials.size());
        }
    }
    return 0;
}
