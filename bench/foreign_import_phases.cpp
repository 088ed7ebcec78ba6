// Times an import of another modeller's file against Assimp's own reading of it, in one
// process and on the same file: Assimp's ReadFile alone (what `assimp info -r` measures), then
// the whole import into a scene, then the steps after it that an open adds. Wall and CPU time
// both, since the smoothing runs on several threads. Usage: foreign_import_phases FILE [RUNS]
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "document/Open.h"
#include "import/AssimpImport.h"
#include "scene/Host.h"
#include "scene/Scene.h"

namespace {

struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    void Print(const char* what) const {
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const double c = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        std::printf("%-28s wall %.3f s  cpu %.3f s\n", what, w, c);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: foreign_import_phases FILE [RUNS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int r = 0; r < runs; ++r) {
        {
            Clock c;
            Assimp::Importer importer;
            const aiScene* s = importer.ReadFile(path, 0);
            if (!s) {
                std::fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
                return 1;
            }
            c.Print("assimp ReadFile (+ free)");
        }
        CSilentHost host;
        CQuorvane scene;
        scene.host = &host;
        Clock c;
        std::string error;
        if (!ImportForeignModel(scene, path, ForeignImportSettings(), &error)) {
            std::fprintf(stderr, "import: %s\n", error.c_str());
            return 1;
        }
        c.Print("ImportForeignModel");
        Clock f;
        FinishOpen(scene);
        f.Print("FinishOpen");
    }
    return 0;
}
