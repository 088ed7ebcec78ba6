// Import time of models whose object or material names all clash against the same models with
// distinct names: making names unique must cost about as much either way. Also one material
// line holding a very long name. Usage: unique_names_bench [COUNT] (default 20000)
//
// Writes its models to a scratch folder under /tmp and prints one line per case: the import
// time, the time of the same count with distinct names, and their ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/LoaderMQO.h"
#include "scene/Host.h"
#include "scene/Scene.h"

namespace {

std::string Objects(int count, bool sameName) {
    std::string s = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        s += "Object \"" + (sameName ? std::string("part") : "part" + std::to_string(i)) + "\" {\r\n";
        s += "\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\n";
    }
    return s + "Eof\r\n";
}

std::string Materials(int count, bool sameName) {
    std::string s = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial " + std::to_string(count) + " {\r\n";
    for (int i = 0; i < count; ++i)
        s += "\t\"" + (sameName ? std::string("mat") : "mat" + std::to_string(i)) + "\" col(1 1 1 1)\r\n";
    return s + "}\r\nEof\r\n";
}

std::string LongMaterialLine(size_t bytes) {
    return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial 1 {\r\n\t\"" + std::string(bytes, 'm') +
           "\" col(1 1 1 1)\r\n}\r\nEof\r\n";
}

double ImportSeconds(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
    const std::filesystem::path file = folder / name;
    std::ofstream(file, std::ios::binary) << text;
    CSilentHost host;
    CQuorvane scene;
    scene.host = &host;
    int code = 0;
    const auto start = std::chrono::steady_clock::now();
    ImportMQO(scene, file.string(), &code);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code < 0) std::fprintf(stderr, "%s: import result %d\n", name.c_str(), code);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: unique_names_bench [COUNT]\n");
        return 2;
    }
    char pattern[] = "/tmp/unique_names_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::filesystem::path folder = pattern;
    const std::filesystem::path start = std::filesystem::current_path();

    const double sameObjects = ImportSeconds(folder, "same_objects.mqo", Objects(count, true));
    const double distinctObjects = ImportSeconds(folder, "distinct_objects.mqo", Objects(count, false));
    const double sameMaterials = ImportSeconds(folder, "same_materials.mqo", Materials(count, true));
    const double distinctMaterials = ImportSeconds(folder, "distinct_materials.mqo", Materials(count, false));
    const double longLine = ImportSeconds(folder, "long_material.mqo", LongMaterialLine(size_t{10} << 20));
    std::filesystem::current_path(start);
    std::filesystem::remove_all(folder);

    std::printf("%d objects:   one name %.3f s, distinct names %.3f s, ratio %.2f\n", count, sameObjects,
                distinctObjects, sameObjects / distinctObjects);
    std::printf("%d materials: one name %.3f s, distinct names %.3f s, ratio %.2f\n", count, sameMaterials,
                distinctMaterials, sameMaterials / distinctMaterials);
    std::printf("one material name of 10 MiB: %.3f s\n", longLine);
    return 0;
}
