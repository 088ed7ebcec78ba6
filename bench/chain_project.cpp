// Writes the project the report benchmark prints: a chain of PARTS one-triangle parts, each
// the child of the one before, with two animations of FRAMES frames keyed at the start, the
// middle and the end (every part turning and moving, so each world matrix is a full one).
//
// Usage: chain_project OUT.trm PARTS FRAMES
// Exit status: 0 written, 1 not written, 2 bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/ProjectFile.h"
#include "scene/Scene.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[2]) < 1 || std::atoi(argv[3]) < 3) {
        std::fprintf(stderr, "usage: chain_project OUT.trm PARTS FRAMES (PARTS >= 1, FRAMES >= 3)\n");
        return 2;
    }
    const int parts = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    CQuorvane& s = TheScene();
    CSilentHost host;
    s.host = &host;
    s.models.resize(static_cast<size_t>(parts));
    s.animationNames = {"swing", "wave"};
    s.animationCount = 2;
    s.lastFrame = frames - 1;
    for (int i = 0; i < parts; ++i) {
        CModel& m = s.models[static_cast<size_t>(i)];
        m.id = 6 + i;
        m.name = "part" + std::to_string(i);
        m.parentIndex = i == 0 ? kNoModel : i - 1;
        m.vertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0)};
        CFace f;
        f.indices = {0, 1, 2};
        m.faces = {f};
        m.pivot = CVector(0.5f * i, 0.25f, 0.125f);
        m.tracks.assign(2, Track(static_cast<size_t>(frames)));
        for (int a = 0; a < 2; ++a) {
            Track& t = m.tracks[static_cast<size_t>(a)];
            const int mid = frames / 2;
            t[0].key = t[static_cast<size_t>(mid)].key = t.back().key = 1;
            t[static_cast<size_t>(mid)].rotation = CVector(3.0f + a, 7.0f * (i % 5), 11.0f);
            t[static_cast<size_t>(mid)].position = CVector(0.1f * a, 0.3f, -0.7f);
            t.back().rotation = CVector(-5.0f, 2.0f, 13.0f * a);
        }
    }
    s.RefreshParentNames();
    s.BuildTraversal();
    std::string error;
    if (!WriteFileAtomically(argv[1], ProjectBytes(s), &error)) {
        std::fprintf(stderr, "chain_project: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
