// Times the motion pane's repaints on a large animation: MODELS models (a chain of parents
// every ten, so the names indent) over FRAMES frames with a key every KEYSTEP frames, shifted
// per model so the summary row is dense. Each case repaints the pane synchronously ROUNDS
// times; the median counts. Target: every case within 16 ms, a repaint per 60 Hz frame.
//
// Usage: motion_pane_bench [MODELS] [FRAMES] [KEYSTEP] [ROUNDS] [WIDTHxHEIGHT]
//   defaults 500 2000 10 30 1200x400; run under xvfb-run (bench/README.md).
// Exit status: 0 target met, 1 missed, 2 could not run.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/DopeSheet.h"
#include "panes/MotionPanes.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace {

constexpr double kTargetMs = 16.0;

double MedianMs(int rounds, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int models = argc > 1 ? std::atoi(argv[1]) : 500;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int keyStep = argc > 3 ? std::atoi(argv[3]) : 10;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 30;
    int width = 1200, height = 400;
    if (argc > 5 && std::sscanf(argv[5], "%dx%d", &width, &height) != 2) width = 0;
    if (models < 1 || frames < 2 || keyStep < 1 || rounds < 1 || width < 200 || height < 100) {
        std::fprintf(stderr, "usage: motion_pane_bench [MODELS] [FRAMES] [KEYSTEP] [ROUNDS] [WIDTHxHEIGHT]\n");
        return 2;
    }

    CQuorvane scene;
    CSilentDocHost host;
    CMotionDoc doc(scene, host);
    scene.lastFrame = scene.previousLastFrame = frames - 1;
    for (int m = 0; m < models; ++m) {
        CModel& model = scene.models.emplace_back();
        model.name = "part_" + std::to_string(m);
        model.parentIndex = m % 10 == 0 ? kNoModel : m - 1;
        Track& t = model.tracks.emplace_back(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f)
            if (f == 0 || (f + m) % keyStep == 0) {
                t[f].key = 1;
                t[f].rotation.z = static_cast<float>((f * 7 + m * 13) % 90);
                t[f].position.y = static_cast<float>((f + m) % 17);
            }
    }
    scene.DeriveAll();
    scene.selectedModel = models / 2;

    CMotionPane pane(doc, []() -> const DaruduResourceSet& { return BuiltinResources(); });
    pane.resize(width, height);
    pane.show();
    for (int i = 0; i < 500 && !(pane.windowHandle() && pane.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    if (!pane.windowHandle() || !pane.windowHandle()->isExposed()) {
        std::fprintf(stderr, "the pane was never shown (no X server? run under xvfb-run)\n");
        return 2;
    }
    CDopeSheetView* sheetView = pane.DopeSheet();
    CDopeSheet& sheet = sheetView->Sheet();
    const int keyWidth = sheetView->width() - sheet.nameWidth;

    struct Case {
        const char* name;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"dope sheet, default zoom, top rows", [&] { sheet.pixelsPerFrame = 8; sheet.firstFrame = 0; sheet.firstRow = 0; }},
        {"dope sheet, all frames in view", [&] {
             sheet.pixelsPerFrame = std::max(0.05, double(keyWidth) / frames);
             sheet.firstFrame = 0;
         }},
        {"dope sheet, scrolled to the last rows and frames", [&] {
             sheet.pixelsPerFrame = 8;
             sheet.firstFrame = frames - keyWidth / 8.0;
             sheet.firstRow = models - 5;
         }},
        {"dope sheet, every key selected, all frames", [&] {
             sheet.pixelsPerFrame = std::max(0.05, double(keyWidth) / frames);
             sheet.firstFrame = 0;
             sheet.firstRow = 0;
             for (int m = 0; m < models; ++m)
                 for (int f : CDopeSheet::KeyFrames(scene, m)) sheet.selection.insert({m, f});
         }},
    };
    bool met = true;
    std::printf("%d models x %d frames, a key every %d frames, pane %dx%d, median of %d repaints\n", models, frames,
                keyStep, width, height, rounds);
    for (const Case& c : cases) {
        c.setup();
        const double ms = MedianMs(rounds, [&] { sheetView->repaint(); });
        met = met && ms <= kTargetMs;
        std::printf("  %-52s %8.2f ms\n", c.name, ms);
    }
    // Scrubbing: one frame step through the document and the repaint it asks for.
    sheet.selection.clear();
    const double scrub = MedianMs(rounds, [&] {
        CDopeSheet::GoToFrame(doc, (scene.currentFrame + 1) % frames);
        sheetView->repaint();
    });
    met = met && scrub <= kTargetMs;
    std::printf("  %-52s %8.2f ms\n", "dope sheet, scrub one frame and repaint", scrub);
    // A drag step: the nearest allowed move for 500 selected keys.
    sheet.selection.clear();
    for (int m = 0; m < models; ++m) sheet.selection.insert({m, CDopeSheet::KeyFrames(scene, m).back()});
    // Every key wants to land on the key before it, so the nearest allowed move is looked for.
    const double drag = MedianMs(rounds, [&] { sheet.AllowedDelta(scene, -keyStep); });
    met = met && drag <= kTargetMs;
    std::printf("  %-52s %8.2f ms\n", "drag step: allowed move of one key per model", drag);

    pane.setCurrentIndex(1);
    QApplication::processEvents();
    pane.Curves()->FrameAll();
    const double curves = MedianMs(rounds, [&] { pane.Curves()->repaint(); });
    met = met && curves <= kTargetMs;
    std::printf("  %-52s %8.2f ms\n", "curve view, six channels over all frames", curves);

    std::printf("target every case <= %.0f ms: %s\n", kTargetMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
