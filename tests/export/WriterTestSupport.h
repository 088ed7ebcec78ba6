// What the COLLADA and FBX writer tests share: small scenes built in code, the fixture files,
// temporary folders, and running the outside tools (xmllint, assimp, DAEValidator) when they
// are installed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "import/LoaderMQO.h"
#include "scene/Host.h"
#include "scene/Scene.h"
#include "scene/Text.h"
#include "tests/export/TestFiles.h"

namespace writer_test {

namespace fs = std::filesystem;
using namespace export_test_files;

// ---------------------------------------------------------------------------------------------
// Scenes

// A model with the given faces, all of one material unless `materials` says otherwise per face,
// with its adjacency, face and corner normals worked out as an import leaves them.
inline CModel MakeModel(const std::string& name, int id, std::vector<CVector> vertices,
                        std::initializer_list<std::initializer_list<int>> faces, int material = 0,
                        CVector pivot = {}) {
    CModel m;
    m.name = name;
    m.id = id;
    m.pivot = pivot;
    m.vertices = std::move(vertices);
    for (const auto& corners : faces) {
        CFace f;
        f.material = material;
        for (const int i : corners) f.indices.push_back(i);
        m.faces.push_back(f);
    }
    m.ComputeSmoothing();
    m.ComputeCornerNormals();
    m.ComputeBounds();
    return m;
}

// Tracks of the given lengths, all in the reset pose with a key at frame 0.
inline void GiveTracks(CModel& m, std::initializer_list<int> lengths) {
    m.tracks.clear();
    for (const int n : lengths) {
        Track t(static_cast<size_t>(n));
        if (!t.empty()) t[0].key = 1;
        m.tracks.push_back(t);
    }
}

inline CMaterial MakeMaterial(const std::string& name, int id, const std::string& texture = {}) {
    CMaterial m;
    m.name = name;
    m.id = id;
    m.texture = texture;
    return m;
}

inline CModel Box(const std::string& name, int id, CVector c, float h, int material) {
    const float x = c.x, y = c.y, z = c.z;
    CModel m = MakeModel(name, id,
                         {{x - h, y - h, z - h}, {x + h, y - h, z - h}, {x + h, y + h, z - h}, {x - h, y + h, z - h},
                          {x - h, y - h, z + h}, {x + h, y - h, z + h}, {x + h, y + h, z + h}, {x - h, y + h, z + h}},
                         {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}}, material, c);
    for (CFace& f : m.faces) f.uvs = {CUV{0, 0}, CUV{1, 0}, CUV{1, 1}, CUV{0, 1}};
    return m;
}

// The hand-made animated figure: a body with an arm with a hand (three parts, each turning
// about its own pivot), two animations of 30 and 20 frames, one textured material.
inline void HandMadeScene(CQuorvane& scene) {
    scene.materials = {MakeMaterial("skin", 0, "skin.png")};
    scene.models = {Box("body", 6, {0, 0, 0}, 1.0f, 0), Box("arm", 7, {2, 0, 0}, 0.5f, 0),
                    Box("hand", 8, {3, 0, 0}, 0.25f, 0)};
    scene.models[1].parentIndex = 0;
    scene.models[2].parentIndex = 1;
    scene.RefreshParentNames();
    scene.animationNames = {"walk", "wave"};
    scene.animationCount = 2;
    for (CModel& m : scene.models) GiveTracks(m, {30, 20});
    CAnimation& armUp = scene.models[1].tracks[0][29];
    armUp.key = 1;
    armUp.rotation = {0, 0, 90};
    CAnimation& bodyGrow = scene.models[0].tracks[1][10];
    bodyGrow.key = 1;
    bodyGrow.scale = {2, 2, 2};
    CAnimation& handMove = scene.models[2].tracks[1][19];
    handMove.key = 1;
    handMove.position = {0, 1, 0};
    scene.BuildTraversal();
    scene.DeriveAll();
}

inline fs::path ColladaSchemaDir() { return fs::path(DARUDU_SAMPLES_DIR) / ".." / "validators" / "collada"; }

// A sample as the Save As path sees it: imported, its tree built, its frames derived.
inline bool LoadSample(CQuorvane& scene, const fs::path& file) {
    static CSilentHost host;
    scene.host = &host;
    const bool ok = ImportMQO(scene, file.string());
    scene.BuildTraversal();
    scene.DeriveAll();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Outside tools

// What `assimp info` reports of a file.
struct AssimpInfo {
    bool ok = false;
    long long nodes = -1, meshes = -1, faces = -1, animations = -1;
    // The node tree, depth first: (depth, name), the root at depth 0.
    std::vector<std::pair<int, std::string>> tree;
    std::string raw;
};

// Read raw, without assimp's clean-up steps: those turn degenerate triangles into lines and
// points and split meshes by primitive type, which says nothing about the file.
inline AssimpInfo ReadAssimpInfo(const std::string& assimp, const fs::path& file) {
    AssimpInfo info;
    const CommandResult r = Run(ShellQuote(assimp) + " info " + ShellQuote(file.string()) + " -r");
    info.raw = r.output;
    info.ok = r.status == 0;
    std::stringstream lines(r.output);
    std::string line;
    bool inTree = false;
    auto number = [&](const char* label, long long& out) {
        const std::string l = label;
        // The first of each: a later "Meshes:" heads the list of meshes.
        if (out < 0 && line.compare(0, l.size(), l) == 0) out = std::atoll(line.c_str() + l.size());
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inTree) {
            if (line.empty()) break;
            info.tree.push_back(AssimpTreeLine(line));
            continue;
        }
        if (line == "Node hierarchy:") {
            inTree = true;
            continue;
        }
        number("Nodes:", info.nodes);
        number("Meshes:", info.meshes);
        number("Faces:", info.faces);
        number("Animations:", info.animations);
    }
    return info;
}

// The faces of three or four corners whose material is in the list, as polygons and as the
// triangles a quad split makes of them, and the meshes a reader splits them into (one per
// material used).
struct MeshCounts {
    long long meshes = 0, triangles = 0, polygons = 0;
};

inline MeshCounts CountMeshes(const CQuorvane& scene) {
    MeshCounts c;
    for (const CModel& m : scene.models) {
        std::vector<char> used(scene.materials.size(), 0);
        for (const CFace& f : m.faces) {
            if (f.material < 0 || static_cast<size_t>(f.material) >= scene.materials.size()) continue;
            if (f.indices.size() == 3)
                c.triangles += 1;
            else if (f.indices.size() == 4)
                c.triangles += 2;
            else
                continue;
            ++c.polygons;
            used[f.material] = 1;
        }
        for (const char u : used) c.meshes += u;
    }
    return c;
}

}  // namespace writer_test
