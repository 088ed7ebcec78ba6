// Times the four interchange writers on one large model. The model is imported, its objects
// are hung in a chain (each turning about its own centre) and given two animations of 61
// frames with keys at 0, 30 and 60; the frames are derived as Save As derives them. Then each
// writer runs RUNS times with its format's default options (texture coordinates on) and the
// best time, the output size and the throughput are printed, followed by the COLLADA export of
// the same model without animations.
//
// Usage: export_bench FILE.mqo OUT_FOLDER [RUNS]
// Output lines of the form "name seconds bytes": the script reads them.
// Exit status: 0 every writer succeeded, 1 a writer failed, 2 bad usage or unreadable input.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "import/LoaderMQO.h"
#include "scene/Scene.h"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void Animate(CQuorvane& s) {
    for (size_t i = 0; i < s.models.size(); ++i) {
        CModel& m = s.models[i];
        m.parentIndex = i == 0 ? kNoModel : static_cast<int>(i) - 1;
        m.pivot = CVector((m.boundsMin.x + m.boundsMax.x) * 0.5f, (m.boundsMin.y + m.boundsMax.y) * 0.5f,
                          (m.boundsMin.z + m.boundsMax.z) * 0.5f);
    }
    s.RefreshParentNames();
    s.animationNames = {"spin", "bounce"};
    s.animationCount = 2;
    s.lastFrame = 60;
    for (size_t i = 0; i < s.models.size(); ++i) {
        CModel& m = s.models[i];
        m.tracks.assign(2, Track(61));
        for (int a = 0; a < 2; ++a) {
            Track& t = m.tracks[a];
            const float k = static_cast<float>(i + 1);
            t[0].key = t[30].key = t[60].key = 1;
            t[30].rotation = a == 0 ? CVector(0, 90 * k, 0) : CVector(15 * k, 0, 0);
            t[30].position = a == 0 ? CVector(0, 0, 0) : CVector(0, 5 * k, 0);
            t[30].scale = a == 0 ? CVector(1, 1, 1) : CVector(1.2f, 0.8f, 1.2f);
            t[60].rotation = a == 0 ? CVector(0, 180 * k, 0) : CVector(0, 0, 0);
        }
    }
    s.BuildTraversal();
}

struct Job {
    const char* name;
    int type;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: export_bench FILE.mqo OUT_FOLDER [RUNS]\n");
        return 2;
    }
    const std::string out = argv[2];
    const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
    CQuorvane& s = TheScene();
    CSilentHost host;
    s.host = &host;
    auto t = std::chrono::steady_clock::now();
    int code = 0;
    ImportMQO(s, argv[1], &code);
    if (code != kMqoOk || s.models.empty()) {
        std::fprintf(stderr, "export_bench: %s could not be read (result %d)\n", argv[1], code);
        return 2;
    }
    size_t faces = 0, vertices = 0;
    for (const CModel& m : s.models) {
        faces += m.faces.size();
        vertices += m.vertices.size();
    }
    std::printf("# import %.3f s: %zu models, %zu vertices, %zu faces\n", Since(t), s.models.size(), vertices, faces);
    Animate(s);
    t = std::chrono::steady_clock::now();
    PrepareForExport(s);
    std::printf("# derive and corner normals %.3f s (2 animations of 61 frames)\n", Since(t));

    int failed = 0;
    auto timeOne = [&](const char* label, int type, const std::string& path) {
        ExportOptions o = DefaultExportOptions(type);
        o.useUV = 1;
        double best = -1;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const ExportStatus st = CallExportWriter(s, type, path, o);
            const double sec = Since(start);
            if (st != ExportStatus::kWritten) {
                std::fprintf(stderr, "export_bench: %s failed: %s\n", label, LastExportError().c_str());
                ++failed;
                return;
            }
            if (best < 0 || sec < best) best = sec;
        }
        const auto bytes = std::filesystem::file_size(path);
        std::printf("%s %.6f %llu  # %.1f MB/s, %.2f M faces/s\n", label, best, static_cast<unsigned long long>(bytes),
                    bytes / best / 1e6, faces / best / 1e6);
        std::fflush(stdout);
    };
    const Job jobs[] = {{"x", 5}, {"mqa", 2}, {"dae", 4}, {"fbx", 11}};
    for (const Job& j : jobs) timeOne(j.name, j.type, out + "/bench_export." + j.name);

    // The static mesh: no animations, no hierarchy.
    s.animationNames.clear();
    for (CModel& m : s.models) {
        m.tracks.clear();
        m.parentIndex = kNoModel;
    }
    s.RefreshParentNames();
    s.BuildTraversal();
    timeOne("dae-static", 4, out + "/bench_static.dae");
    std::fflush(stdout);
    _Exit(failed ? 1 : 0);
}
