// Feeds arbitrary bytes to the project reader, then runs what an open does with what was read:
// the fix-ups, smoothing, the traversal, derivation, the world-matrix walk and a save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Open.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQuorvane scene;
    std::string error;
    if (!ReadProjectBytes(scene, std::string(reinterpret_cast<const char*>(data), size), &error)) return 0;
    for (CModel& m : scene.models) m.ComputeSmoothing();
    FinishOpen(scene);
    scene.BuildTraversal();
    scene.DeriveAll();
    scene.hermite = 0;
    scene.DeriveAll();
    for (CModel& m : scene.models) m.ComputeCornerNormals();
    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrices(scene, 0, scene.lastFrame, world, visited);
    scene.MakeNamesUnique();
    scene.selectedModel = 0;
    scene.DeleteSelectedModel();
    (void)ProjectBytes(scene);
    return 0;
}
