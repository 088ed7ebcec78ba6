// Shows that the engine writers' export time grows linearly with the scene: each writer runs
// on a scene and on one with ten times as many corners (one model, a grid of distinct quads),
// and on a hierarchy and one with ten times as many models (a chain, 61 frames, so the frame
// matrices dominate). The larger run may take at most twelve times as long as the smaller.
// A de-duplication by search from the start of the list, or a traversal walk per model, would
// give ratios near 100.
//
// Usage: engine_export_bench OUT_FOLDER [BASE_CORNERS [BASE_MODELS [RUNS]]]
//   defaults: 200000 corners, 200 models, best of 5 runs
// Output: one line per writer and series: "name series small_s large_s ratio ok|SLOW".
// Exit status: 0 every ratio at most 12, 1 a ratio above 12 or a writer failed, 2 bad usage.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "export/Common.h"
#include "export/Writers.h"
#include "scene/Scene.h"

namespace {

using WriterFn = std::function<bool(CQuorvane&, const std::string&)>;

// A grid of separate quads, `corners` / 6 of them (each quad is two triangles, six corners),
// every corner distinct (its own position and texture coordinates), so the vertex list grows
// with every corner.
CModel Grid(const std::string& name, size_t quads, float offset) {
    CModel m;
    m.name = name;
    const size_t side = static_cast<size_t>(std::max(1.0, std::ceil(std::sqrt(static_cast<double>(quads)))));
    m.vertices.reserve(quads * 4);
    m.faces.reserve(quads);
    for (size_t q = 0; q < quads; ++q) {
        const float x = static_cast<float>(q % side) * 2.0f + offset, z = static_cast<float>(q / side) * 2.0f;
        const int base = static_cast<int>(m.vertices.size());
        m.vertices.push_back(CVector(x, 0, z));
        m.vertices.push_back(CVector(x + 1, 0, z));
        m.vertices.push_back(CVector(x + 1, 0, z + 1));
        m.vertices.push_back(CVector(x, 0, z + 1));
        CFace f;
        f.indices = {base, base + 1, base + 2, base + 3};
        const float u = static_cast<float>(q) / static_cast<float>(quads);
        f.uvs = {CUV{u, 0}, CUV{u, 1}, CUV{u, 0.5f}, CUV{u, 0.25f}};
        m.faces.push_back(f);
    }
    m.ComputeSmoothing();
    m.ComputeCornerNormals();
    return m;
}

void Animate(CQuorvane& s, int frames) {
    s.animationNames = {"spin"};
    s.animationCount = 1;
    for (size_t i = 0; i < s.models.size(); ++i) {
        CModel& m = s.models[i];
        m.tracks.assign(1, Track(static_cast<size_t>(frames)));
        for (int f = 0; f < frames; ++f) {
            m.tracks[0][static_cast<size_t>(f)].rotation = CVector(0, static_cast<float>(f) * 3.0f, static_cast<float>(i));
            m.tracks[0][static_cast<size_t>(f)].position = CVector(0, static_cast<float>(f) * 0.1f, 0);
        }
    }
    s.RefreshParentNames();
    s.BuildTraversal();
}

void CornerScene(CQuorvane& s, size_t corners) {
    CMaterial mat;
    mat.name = "m";
    s.materials = {mat};
    s.models.clear();
    s.models.push_back(Grid("grid", corners / 6, 0));
    Animate(s, 2);
}

// A chain of `models` small models, each hanging from the previous one.
void ChainScene(CQuorvane& s, size_t models) {
    CMaterial mat;
    mat.name = "m";
    s.materials = {mat};
    s.models.clear();
    for (size_t i = 0; i < models; ++i) {
        s.models.push_back(Grid("part" + std::to_string(i), 2, static_cast<float>(i) * 10.0f));
        s.models.back().parentIndex = i == 0 ? kNoModel : static_cast<int>(i) - 1;
        s.models.back().pivot = CVector(static_cast<float>(i) * 10.0f, 0, 0);
    }
    Animate(s, 61);
}

double BestSeconds(CQuorvane& s, const WriterFn& write, const std::string& path, int runs, bool& ok) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t = std::chrono::steady_clock::now();
        ok = write(s, path) && ok;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER [BASE_CORNERS [BASE_MODELS [RUNS]]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const size_t corners = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200000;
    const size_t models = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 200;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (corners < 6 || models < 1) return 2;

    const struct {
        const char* name;
        const char* file;
        WriterFn write;
    } writers[] = {
        {"webgl", "bench.js", [](CQuorvane& s, const std::string& p) { return ExportWebGL(s, p, 1, 1, 1.0f); }},
        {"webgpu", "bench.js", [](CQuorvane& s, const std::string& p) { return ExportWebGPU(s, p, 1, 1, 1.0f); }},
        {"stage3d", "bench.as", [](CQuorvane& s, const std::string& p) { return ExportStage3D(s, p, 1, 1, 1.0f, 1); }},
        {"java", "bench.java", [](CQuorvane& s, const std::string& p) { return ExportJava(s, p, 1, 1, 1.0f); }},
        {"marevo3d", "bench.java", [](CQuorvane& s, const std::string& p) { return ExportMarevo3D(s, p, 1, 1, 1.0f); }},
    };
    const struct {
        const char* name;
        std::function<void(CQuorvane&, size_t)> build;
        size_t base;
    } series[] = {{"corners", CornerScene, corners}, {"models", ChainScene, models}};

    bool allOk = true;
    for (const auto& se : series) {
        CQuorvane small, large;
        se.build(small, se.base);
        se.build(large, se.base * 10);
        for (const auto& w : writers) {
            const std::string path = (out / w.file).string();
            bool ok = true;
            const double a = BestSeconds(small, w.write, path, runs, ok);
            const double b = BestSeconds(large, w.write, path, runs, ok);
            const double ratio = a > 0 ? b / a : 0;
            const bool pass = ok && ratio <= 12.0;
            allOk = allOk && pass;
            std::printf("%-9s %-8s %10.4f %10.4f %7.2f %s\n", w.name, se.name, a, b, ratio,
                        !ok ? "FAILED" : pass ? "ok" : "SLOW");
            if (!ok) std::fprintf(stderr, "%s: %s\n", w.name, LastExportError().c_str());
        }
    }
    std::filesystem::remove_all(out, ec);
    return allOk ? 0 : 1;
}
