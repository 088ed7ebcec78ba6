// What the .x, .mqa, dispatcher and command-line export tests share: small scenes whose whole
// output can be read in a fixture file and checked by eye, an animated figure, the sample
// models, fixture files, temporary folders and running assimp where it is installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export/Common.h"
#include "import/LoaderMQO.h"
#include "scene/Host.h"
#include "scene/Scene.h"
#include "tests/export/TestFiles.h"

namespace export_kit {

using namespace export_test_files;

namespace fs = std::filesystem;

// The run's options records are process-wide; a test built on this leaves them as it found them.
class KeepsRunExportOptions : public ::testing::Test {
protected:
    void SetUp() override {
        for (int t = kFirstExportType; t <= kLastExportType; ++t) saved_.push_back(*RunExportOptions(t));
    }
    void TearDown() override {
        for (int t = kFirstExportType; t <= kLastExportType; ++t) *RunExportOptions(t) = saved_[t - kFirstExportType];
    }

private:
    std::vector<ExportOptions> saved_;
};

// ---------------------------------------------------------------------------------------------
// Sample models

// A sample as Save As finds it after an import: tree built, frames derived, corner normals
// worked out (as the renderer would).
inline void LoadSample(CQuorvane& scene, const fs::path& file) {
    static CSilentHost host;
    scene.host = &host;
    ImportMQO(scene, file.string());
    scene.BuildTraversal();
    scene.DeriveAll();
    for (CModel& m : scene.models) m.ComputeCornerNormals();
}

// ---------------------------------------------------------------------------------------------
// Outside tools

// What `assimp info` reports of a file after its usual clean-up (which triangulates).
struct AssimpReport {
    bool ok = false;
    long long faces = -1, animations = -1;
    // Meshes holding triangles. The clean-up moves triangles that collapse to a line or a point
    // (some samples have them) into meshes of their own, which are not meshes of the file.
    long long triangleMeshes = 0;
    std::vector<std::pair<int, std::string>> tree;  // depth first: (depth, name), root at 0
    std::string raw;
};

inline AssimpReport ReadAssimp(const std::string& assimp, const fs::path& file) {
    AssimpReport a;
    const CommandResult r = Run(ShellQuote(assimp) + " info " + ShellQuote(file.string()));
    a.raw = r.output;
    a.ok = r.status == 0;
    std::stringstream lines(r.output);
    std::string line;
    enum { kHead, kMeshes, kTree, kOther } part = kHead;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Meshes:  (name)", 0) == 0) {
            part = kMeshes;
            continue;
        }
        if (line == "Node hierarchy:") {
            part = kTree;
            continue;
        }
        if (part == kHead) {
            if (line.rfind("Faces:", 0) == 0) a.faces = std::atoll(line.c_str() + 6);
            if (line.rfind("Animations:", 0) == 0) a.animations = std::atoll(line.c_str() + 11);
        } else if (part == kMeshes) {
            if (line.empty()) {
                part = kOther;
                continue;
            }
            if (line.find("triangle]") != std::string::npos) ++a.triangleMeshes;
        } else if (part == kTree) {
            if (line.empty()) break;
            a.tree.push_back(AssimpTreeLine(line));
        }
    }
    return a;
}

// The meshes a reader splits a scene into (one per model and material used) and their
// triangles.
struct MeshCounts {
    long long meshes = 0, triangles = 0;
};

inline MeshCounts CountMeshes(const CQuorvane& scene) {
    MeshCounts c;
    for (const CModel& m : scene.models) {
        std::vector<int> used;
        for (const CFace& f : m.faces) {
            const size_t n = f.indices.size();
            if (n != 3 && n != 4) continue;
            c.triangles += n == 3 ? 1 : 2;
            if (std::find(used.begin(), used.end(), f.material) == used.end()) used.push_back(f.material);
        }
        c.meshes += static_cast<long long>(used.size());
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Scenes

struct FaceSpec {
    std::vector<int> corners;
    int material = 0;
    std::vector<CUV> uvs;
};

inline CModel Model(const std::string& name, std::vector<CVector> vertices, std::vector<FaceSpec> faces,
                    CVector pivot = {}, int parent = kNoModel) {
    CModel m;
    m.name = name;
    m.pivot = pivot;
    m.parentIndex = parent;
    m.smoothAngle = 59.5f;
    m.vertices = std::move(vertices);
    for (const FaceSpec& s : faces) {
        CFace f;
        f.material = s.material;
        for (const int i : s.corners) f.indices.push_back(i);
        for (const CUV& uv : s.uvs) f.uvs.push_back(uv);
        m.faces.push_back(f);
    }
    // As an import followed by the renderer's geometry step leaves it.
    m.ComputeSmoothing();
    m.ComputeCornerNormals();
    return m;
}

inline CMaterial Material(const std::string& name, int id, float r, float g, float b, const std::string& texture = {}) {
    CMaterial m;
    m.name = name;
    m.id = id;
    m.r = r;
    m.g = g;
    m.b = b;
    m.a = 1.0f;
    m.diffuse = 0.8f;
    m.ambient = 0.6f;
    m.emissive = 0.5f;
    m.specular = 0.25f;
    m.power = 5.0f;
    m.texture = texture;
    return m;
}

inline CAnimation Key(CVector position, CVector rotation, CVector scale = {1, 1, 1}) {
    CAnimation a;
    a.position = position;
    a.rotation = rotation;
    a.scale = scale;
    a.key = 1;
    return a;
}

// Two models: "base" without a pivot (a quad of material 1 and a triangle of material 7,
// which the material list lacks) and its child "lid" turning about the pivot (1, 0, 0) (a
// textured triangle with its three pairs and a textured quad with only two, so its vertex 3
// has no pair anywhere). One animation
// "Open" of `frames` frames (at least 31): base keeps still; lid has keys at 0, 10 and 30 that
// move, turn and shrink it from scale 2 to 1. Derived linearly.
inline void LidScene(CQuorvane& s, int frames = 31) {
    s.materials = {Material("red", 0, 1.0f, 0.0f, 0.0f, "tex\\wall.png"), Material("plain", 1, 0.5f, 0.5f, 0.5f)};
    s.models.clear();
    s.models.push_back(Model("base", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {1, 1, 1}},
                             {{{0, 1, 2, 3}, 1, {}}, {{1, 4, 2}, 7, {}}}));
    s.models.push_back(Model("lid", {{1, 0, 0}, {2, 1, 0}, {1, 1, 0}, {2, 0, 0}},
                             {{{0, 1, 2}, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}},
                              {{0, 2, 1, 3}, 0, {{0.25f, 0.5f}, {0.75f, 0.125f}}}},
                             {1, 0, 0}, 0));
    s.RefreshParentNames();
    s.animationNames = {"Open"};
    s.animationCount = 1;
    s.currentAnimation = 0;
    s.lastFrame = frames - 1;
    for (CModel& m : s.models) {
        m.tracks.assign(1, Track(static_cast<size_t>(frames)));
        m.tracks[0][0].key = 1;
    }
    Track& lid = s.models[1].tracks[0];
    lid[0] = Key({0, 0, 0}, {0, 0, 0}, {2, 2, 2});
    lid[10] = Key({0, 1, 0.5f}, {90, 0, 0}, {1.5f, 1.5f, 1.5f});
    lid[30] = Key({0, 2, -1}, {0, 45, 30}, {1, 1, 1});
    s.hermite = 0;
    s.BuildTraversal();
    s.DeriveAll();
}

// A box of six quads with texture coordinates around `centre`, half size h, turning about
// `pivot`; the top face takes material `top`, the others `sides`.
inline CModel Box(const std::string& name, CVector c, float h, CVector pivot, int sides, int top, int parent = kNoModel) {
    const float x = c.x, y = c.y, z = c.z;
    const std::vector<CUV> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return Model(name,
                 {{x - h, y - h, z - h}, {x + h, y - h, z - h}, {x + h, y + h, z - h}, {x - h, y + h, z - h},
                  {x - h, y - h, z + h}, {x + h, y - h, z + h}, {x + h, y + h, z + h}, {x - h, y + h, z + h}},
                 {{{0, 1, 2, 3}, sides, uv},
                  {{5, 4, 7, 6}, sides, uv},
                  {{4, 0, 3, 7}, sides, uv},
                  {{1, 5, 6, 2}, sides, uv},
                  {{3, 2, 6, 7}, top, uv},
                  {{4, 5, 1, 0}, sides, uv}},
                 pivot, parent);
}

// The hand-made animated figure: a torso carrying an arm carrying a hand, each turning about
// its own pivot; a textured material and a plain one (the torso uses both); two animations,
// "walk" of 31 frames and "wave" of 21, derived with Hermite curves.
inline void Figure(CQuorvane& s) {
    s.materials = {Material("skin", 0, 1.0f, 0.8f, 0.6f, "skin.png"), Material("cloth", 1, 0.2f, 0.3f, 0.9f)};
    s.models.clear();
    s.models.push_back(Box("torso", {0, 1, 0}, 1.0f, {0, 0, 0}, 1, 0));
    s.models.push_back(Box("arm", {2, 1.5f, 0}, 0.5f, {1, 2, 0}, 0, 0, 0));
    s.models.push_back(Box("hand", {3, 1.5f, 0}, 0.25f, {2.5f, 1.5f, 0}, 0, 0, 1));
    s.RefreshParentNames();
    s.animationNames = {"walk", "wave"};
    s.animationCount = 2;
    s.currentAnimation = 0;
    s.lastFrame = 30;
    for (CModel& m : s.models) {
        m.tracks = {Track(31), Track(21)};
        m.tracks[0][0].key = 1;
        m.tracks[1][0].key = 1;
    }
    s.models[0].tracks[0][15] = Key({0, 0, 2}, {0, 10, 0});
    s.models[0].tracks[0][30] = Key({0, 0, 4}, {0, 0, 0});
    s.models[1].tracks[0][30] = Key({0, 0, 0}, {0, 0, 45});
    s.models[1].tracks[1][10] = Key({0, 0, 0}, {0, 0, 90});
    s.models[2].tracks[1][20] = Key({0, 0.5f, 0}, {30, 0, 0}, {1.5f, 1.5f, 1.5f});
    s.hermite = 1;
    s.BuildTraversal();
    s.DeriveAll();
}

}  // namespace export_kit
