// Time from the start of the program to its first painted window, and to the first picture
// with the model, when a model is named on the command line: the window is shown at once and
// the model read beside it. Settings and the desktop registration go to temporary folders.
//
// Usage: window_first MODEL        (under xvfb-run; see bench/run_window_bench.sh)
// Prints "window MS", "read MS" (the document took the model over), "model MS" and
// "models N faces F"; exit status 0, or 2 when it could
// not run (the window never painted, or the read ended without a model).
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "bench/gui/BenchProgram.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_first MODEL\n");
        return 2;
    }
    BenchProgram p(argc, argv);
    QApplication& app = p.app;
    CQuorvane& scene = p.scene;
    CMotionApp& motion = p.motion;
    const QString model = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (!p.Start({QStringLiteral("Darudu"), model})) return 2;
    CMotionView& view = *p.frame().ViewPane();
    qint64 window = -1, withModel = -1;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] {
        if (window < 0) window = clock.elapsed();
        if (withModel < 0 && !motion.Reader()->Busy() && !scene.models.empty()) {
            withModel = clock.elapsed();
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        }
    });
    // After the read the view is asked to draw the model; its next frame is the one counted.
    qint64 readDone = -1;
    QObject::connect(motion.Reader(), &CReadAside::Finished, &view, [&](bool) {
        readDone = clock.elapsed();
        view.update();
    });
    QTimer::singleShot(600000, &app, [] { QCoreApplication::exit(2); });
    const int rc = app.exec();
    size_t faces = 0;
    for (const CModel& m : scene.models) faces += m.faces.size();
    std::printf("window %lld\nread %lld\nmodel %lld\nmodels %zu faces %zu\n", static_cast<long long>(window),
                static_cast<long long>(readDone), static_cast<long long>(withModel), scene.models.size(), faces);
    return rc == 0 && window >= 0 && withModel >= 0 ? 0 : 2;
}
