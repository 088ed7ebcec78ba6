// Memory the undo history holds: 1,000 mixed steps (pose edits, renames, visibility, deleted
// frames, material edits, re-parenting, key moves) on a project of many models with two long
// animations, and then each kind of step alone on projects of different sizes. A step must cost
// what it changed, not what the scene holds: unchanged geometry and tracks are shared between
// the steps and with the scene's last state.
//
// Usage: history_memory_bench [MODELS [FRAMES [STEPS]]]  (defaults 200, 600, 1000)
//
// The history's size is the heap in use (glibc's mallinfo2) with the history minus the heap
// once the history is cleared, so it counts everything the steps keep, shared pieces once.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/Document.h"
#include "document/DopeSheet.h"
#include "document/MaterialDialog.h"
#include "document/Panes.h"
#include "scene/Scene.h"

namespace {

size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A project of `models` grid meshes of `side` x `side` vertices, each a child of the one before
// it in runs of ten, with keys every 30 frames in two animations of `frames` + 1 frames.
struct Project {
    CSilentDocHost host;
    CQuorvane s;
    CMotionDoc doc{s, host};
    CTimelineLogic timeline{doc};
    CHierarchyLogic tree{doc};
    CAnimListLogic animations{doc};
    CDopeSheet sheet;
    unsigned seed = 12345;

    Project(int models, int frames, int side) {
        s.host = &host;
        for (int k = 0; k < 4; ++k) {
            CMaterial mat;
            mat.name = "material" + std::to_string(k);
            s.materials.push_back(mat);
        }
        for (int i = 0; i < models; ++i) {
            CModel& m = s.models.emplace_back();
            m.name = "part" + std::to_string(i);
            m.id = 100 + i;
            m.parentIndex = i % 10 == 0 ? kNoModel : i - 1;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) m.vertices.push_back(CVector(float(x), float(y), float(i)));
            for (int y = 0; y + 1 < side; ++y)
                for (int x = 0; x + 1 < side; ++x) {
                    CFace f;
                    const int v = y * side + x;
                    f.indices = {v, v + 1, v + side + 1, v + side};
                    f.material = (x + y) % 4;
                    m.faces.push_back(f);
                }
            for (int a = 0; a < 2; ++a) {
                Track t(frames + 1);
                for (int f = 0; f <= frames; f += 30) {
                    t[f].key = 1;
                    t[f].rotation = CVector(float(f % 90), float(i), float(a));
                }
                m.tracks.push_back(t);
            }
            m.ComputeFaceNormals();
            m.ComputeSmoothing();
            m.ComputeBounds();
        }
        s.animationNames = {"walk", "run"};
        s.animationCount = 2;
        s.lastFrame = s.previousLastFrame = frames;
        s.RefreshParentNames();
        s.BuildTraversal();
        s.DeriveAll();
        s.ClearHistory(true);
    }

    int Random(int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    }
    int Models() const { return static_cast<int>(s.models.size()); }
};

using Step = std::function<void(Project&)>;

struct Kind {
    const char* name;
    Step step;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"pose edit",
         [](Project& p) {
             p.s.selectedModel = p.Random(p.Models());
             p.s.currentFrame = p.Random(p.s.lastFrame + 1);
             p.timeline.CommitValues(CVector(float(p.Random(90)), 0, 0));
         }},
        {"rename model",
         [](Project& p) {
             p.s.selectedModel = p.Random(p.Models());
             p.tree.RenameModel("renamed" + std::to_string(p.s.historySerial));
         }},
        {"visibility",
         [](Project& p) { p.tree.ToggleVisible(p.Random(p.Models())); }},
        {"delete frame",
         [](Project& p) {
             // Deleting one frame and inserting one in turn keeps the project's size.
             const int f = 1 + p.Random(p.s.lastFrame - 1);
             if (p.s.historySerial % 2) p.s.DeleteFrames(f, f);
             else p.s.InsertFrames(f, 1);
         }},
        {"material edit",
         [](Project& p) {
             p.s.selectedMaterial = p.Random(static_cast<int>(p.s.materials.size()));
             CDlgMaterial d(p.s.materials[p.s.selectedMaterial]);
             d.red = float(p.Random(100)) / 100.0f;
             ApplyMaterialDialog(p.doc, d);
         }},
        {"re-parent",
         [](Project& p) {
             const int dragged = p.Random(p.Models());
             const int target = p.Random(p.Models());
             p.tree.ClickModel(dragged);
             if (p.tree.DropAllowed(dragged, target)) p.tree.DropModel(dragged, target, false);
         }},
        {"key move",
         [](Project& p) {
             const int model = p.Random(p.Models());
             std::vector<int> keys;
             for (int f = 1; f <= p.s.lastFrame; ++f)
                 if (CDopeSheet::IsKey(p.s, model, f)) keys.push_back(f);
             if (keys.empty()) return;
             p.sheet.Select({{model, keys[p.Random(static_cast<int>(keys.size()))]}}, SelectMode::kReplace);
             const int delta = p.sheet.AllowedDelta(p.s, p.Random(2) ? 1 : -1);
             if (delta != 0) p.sheet.MoveSelected(p.doc, delta);
         }},
    };
    return kinds;
}

// What the history holds after `steps` runs of `step` (or of every kind in turn). The first
// whole-document step after the history was emptied keeps the whole scene once (the scene
// itself shares nothing with the history); `warm` steps pay that before the count starts, so
// `bytes` is what the counted steps added.
struct Cost {
    double bytes = 0;
    size_t entries = 0;
    size_t records = 0, geometries = 0, tracks = 0;            // distinct pieces the steps keep
    size_t recordRefs = 0, geometryRefs = 0, trackRefs = 0;    // and how often they are named
};

Cost Measure(Project& p, int steps, const Step* only, bool warm) {
    p.s.ClearHistory(false);
    auto run = [&](int i) {
        if (only) (*only)(p);
        else Kinds()[i % Kinds().size()].step(p);
    };
    // Until the scene is kept once.
    auto kept = [&] {
        for (const auto& st : p.s.undoStates)
            if (st) return true;
        return false;
    };
    for (int i = 0; warm && !kept() && i < 1000; ++i) run(i);
    const size_t entriesBefore = p.s.UndoLabels().size();
    malloc_trim(0);
    const size_t before = HeapInUse();
    for (int i = 0; i < steps; ++i) run(i);
    Cost c;
    c.bytes = double(HeapInUse()) - double(before);
    c.entries = p.s.UndoLabels().size() - entriesBefore;
    std::set<const void*> records, geometries, tracks;
    for (const auto& state : p.s.undoStates) {
        if (!state) continue;
        for (size_t i = 0; i < state->modelCount; ++i) {
            const auto& m = state->Model(i);
            records.insert(m.get());
            geometries.insert(m->geometry.get());
            for (const auto& t : m->tracks) tracks.insert(t.get());
            ++c.recordRefs;
            ++c.geometryRefs;
            c.trackRefs += m->tracks.size();
        }
    }
    c.records = records.size();
    c.geometries = geometries.size();
    c.tracks = tracks.size();
    p.s.ClearHistory(false);
    malloc_trim(0);
    return c;
}

size_t ModelBytes(const CModel& m) {
    size_t tracks = 0;
    for (const Track& t : m.tracks) tracks += t.capacity() * sizeof(CAnimation);
    return m.vertices.capacity() * sizeof(CVector) + m.faces.capacity() * sizeof(CFace) + tracks +
           m.vertexInfo.capacity() * sizeof(CVertex) + (m.vertexFacePool.capacity() + m.cornerFacePool.capacity()) * sizeof(int);
}

}  // namespace

int main(int argc, char** argv) {
    const int models = argc > 1 ? std::atoi(argv[1]) : 200;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 1000;
    if (models < 2 || frames < 60 || steps < 1) {
        std::fprintf(stderr, "usage: history_memory_bench [MODELS>=2 [FRAMES>=60 [STEPS>=1]]]\n");
        return 2;
    }
    const int side = 12;

    {
        const size_t before = HeapInUse();
        Project p(models, frames, side);
        const double scene = double(HeapInUse()) - double(before);
        std::printf("project: %d models of %zu vertices and %zu faces, 2 animations of %d frames: %.1f MB, %.1f KB per model\n",
                    models, p.s.models[0].vertices.size(), p.s.models[0].faces.size(), frames + 1, scene / 1e6,
                    scene / models / 1e3);
        // The first step after the history starts keeps the scene once.
        const Cost first = Measure(p, 1, &Kinds()[1].step, false);
        std::printf("the first whole-document step keeps the scene once: %.1f MB\n", first.bytes / 1e6);
        const Cost all = Measure(p, steps, nullptr, true);
        std::printf("%d mixed steps after it (%zu history entries): %.1f MB, %.1f KB per step (%.5f of the project)\n",
                    steps, all.entries, all.bytes / 1e6, all.bytes / steps / 1e3, all.bytes / steps / scene);
        std::printf("  kept pieces, distinct of named: model records %zu of %zu, geometries %zu of %zu, tracks %zu of %zu\n",
                    all.records, all.recordRefs, all.geometries, all.geometryRefs, all.tracks, all.trackRefs);
    }
    {
        // Undo and redo move entries between the stacks; what a whole-document entry keeps of
        // the state it replaces is shared with the state put back.
        Project p(models, frames, side);
        p.s.ClearHistory(false);
        for (int i = 0; i < 200; ++i) {
            if (i % 7 == 3) continue;  // no frame deletions: they would dominate
            Kinds()[i % Kinds().size()].step(p);
        }
        malloc_trim(0);
        const size_t before = HeapInUse();
        const size_t entries = p.s.UndoLabels().size();
        for (size_t i = 0; i < entries; ++i) p.doc.OnCommand(kCmdUndo);
        for (size_t i = 0; i < entries; ++i) p.doc.OnCommand(kCmdRedo);
        malloc_trim(0);
        std::printf("undoing and redoing %zu entries (no frame deletions) adds %.1f KB to the history, %.2f KB per move\n",
                    entries, (double(HeapInUse()) - double(before)) / 1e3,
                    (double(HeapInUse()) - double(before)) / 1e3 / double(2 * entries));
    }

    // Each kind alone, on the project and on one of a quarter of the models: the cost of a step
    // must not follow the number of models.
    const int perKind = 100;
    std::printf("\n%-14s %22s %22s\n", "step", (std::to_string(models / 4) + " models").c_str(),
                (std::to_string(models) + " models").c_str());
    Project small(models / 4, frames, side);
    Project large(models, frames, side);
    double worstRatio = 0;
    const char* worst = "";
    double perModelSmall = 0, perModelLarge = 0;
    for (const Kind& k : Kinds()) {
        const Cost a = Measure(small, perKind, &k.step, true);
        const Cost b = Measure(large, perKind, &k.step, true);
        // Per entry made (an attempt that changes nothing, such as a drop the rules refuse,
        // makes none); a drop makes two.
        const double perA = a.bytes / std::max<size_t>(a.entries, 1), perB = b.bytes / std::max<size_t>(b.entries, 1);
        std::printf("%-14s %13.1f KB/entry %13.1f KB/entry   (%zu entries; kept records %zu, geometries %zu, tracks %zu)\n",
                    k.name, perA / 1e3, perB / 1e3, b.entries, b.records, b.geometries, b.tracks);
        if (std::string(k.name) == "delete frame") {
            // It rewrites a track of every model: what it changed grows with the models.
            perModelSmall = perA / (models / 4);
            perModelLarge = perB / models;
        } else if (perB / std::max(perA, 1024.0) > worstRatio) {
            worstRatio = perB / std::max(perA, 1024.0);
            worst = k.name;
        }
    }
    std::printf("\nlargest growth of a step's cost with 4x the models, for steps that change one model or none\n"
                "(against at least 1 KB): %.2fx (%s)\n",
                worstRatio, worst);
    std::printf("a frame deletion, per model it rewrote a track of: %.1f KB with %d models, %.1f KB with %d\n",
                perModelSmall / 1e3, models / 4, perModelLarge / 1e3, models);
    return 0;
}
