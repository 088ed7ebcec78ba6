// Times the phases of a Metasequoia import of one file: the whole import, then face normals,
// smoothing and corner normals again on the imported models, each ROUNDS times (default 1),
// with the wall and the processor time (all threads) of the fastest round. Usage:
//   import_phases FILE.mqo [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "import/LoaderMQO.h"
#include "scene/Scene.h"

namespace {

struct Times {
    double wall = 0, cpu = 0;
};

Times Measure(const std::function<void()>& fn) {
    const auto wall = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    fn();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            double(std::clock() - cpu) / CLOCKS_PER_SEC};
}

void Report(const char* what, int rounds, const std::function<void()>& fn) {
    Times best{1e30, 1e30};
    for (int r = 0; r < rounds; ++r) {
        const Times t = Measure(fn);
        if (t.wall < best.wall) best.wall = t.wall;
        if (t.cpu < best.cpu) best.cpu = t.cpu;
    }
    std::printf("%-15s wall %.3f s  cpu %.3f s\n", what, best.wall, best.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: import_phases FILE.mqo [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
    CQuorvane scene;
    int code = 0;
    const Times t = Measure([&] { ImportMQO(scene, argv[1], &code); });
    size_t faces = 0;
    for (auto& m : scene.models) faces += m.faces.size();
    std::printf("%-15s wall %.3f s  cpu %.3f s (result %d, %zu faces)\n", "import", t.wall, t.cpu, code, faces);
    Report("face normals", rounds, [&] {
        for (auto& m : scene.models) m.ComputeFaceNormals();
    });
    Report("smoothing", rounds, [&] {
        for (auto& m : scene.models) m.ComputeSmoothing();
    });
    Report("corner normals", rounds, [&] {
        for (auto& m : scene.models) m.ComputeCornerNormals();
    });
    std::fflush(stdout);
    _Exit(0);
}
