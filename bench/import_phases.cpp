// Times the phases of a Metasequoia import of one file: the whole import, then smoothing,
// corner normals and bounds again on the imported models. Usage: import_phases FILE.mqo
#include <chrono>
#include <cstdio>

#include "import/LoaderMQO.h"
#include "scene/Scene.h"

namespace {
double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_phases FILE.mqo\n");
        return 2;
    }
    CQuorvane scene;
    auto t = std::chrono::steady_clock::now();
    int code = 0;
    ImportMQO(scene, argv[1], &code);
    std::printf("import        %.3f s (result %d)\n", Since(t), code);
    size_t faces = 0;
    for (auto& m : scene.models) faces += m.faces.size();
    t = std::chrono::steady_clock::now();
    for (auto& m : scene.models) m.ComputeFaceNormals();
    std::printf("face normals  %.3f s\n", Since(t));
    t = std::chrono::steady_clock::now();
    for (auto& m : scene.models) m.ComputeSmoothing();
    std::printf("smoothing     %.3f s (%zu faces)\n", Since(t), faces);
    t = std::chrono::steady_clock::now();
    for (auto& m : scene.models) m.ComputeCornerNormals();
    std::printf("corner normals %.3f s\n", Since(t));
    std::fflush(stdout);
    _Exit(0);
}
