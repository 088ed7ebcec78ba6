// How the window answers while File > Open reads a big model beside it: the time from the open
// to the first answered input (a real click on the File menu through the X server, counted when
// the menu shows), the longest the event loop was kept from running during the read, and the
// time until the document took the model over. Settings and the desktop registration go to
// temporary folders.
//
// Usage: open_answer MODEL        (under xvfb-run, with xdotool; see bench/run_window_bench.sh)
// Prints "handed MS" (Open returned to the window), "menu MS" (the click was answered),
// "stall MS" (the longest gap between two 5 ms timer ticks from the open until the document
// has taken the model over; drawing it afterwards is not counted), "read MS" and
// "models N faces F"; exit status 0, or 2 when it could not run.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "bench/gui/BenchProgram.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_answer MODEL\n");
        return 2;
    }
    BenchProgram p(argc, argv);
    QApplication& app = p.app;
    CQuorvane& scene = p.scene;
    CMotionApp& motion = p.motion;
    const std::string model = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
    if (!p.Start({QStringLiteral("Darudu")})) return 2;
    QMenu* file = p.FileMenu();
    if (!file) return 2;

    QElapsedTimer clock;
    qint64 handed = -1, menu = -1, read = -1, stall = 0, lastTick = -1;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0) stall = std::max(stall, now - lastTick);
        lastTick = now;
    });
    QObject::connect(file, &QMenu::aboutToShow, [&] {
        if (menu < 0 && clock.isValid()) menu = clock.elapsed();
        QTimer::singleShot(50, file, &QMenu::close);
    });
    QObject::connect(motion.Reader(), &CReadAside::Finished, [&](bool) {
        // The stall is that of the read and its taking over; drawing the model comes after.
        ticks.stop();
        const qint64 now = clock.elapsed();
        if (lastTick >= 0) stall = std::max(stall, now - lastTick);
        read = now;
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    });
    // Once the window has settled: File > Open's read (the step after its chooser), then at once
    // a real click on the File menu's title.
    QTimer::singleShot(1500, &app, [&] {
        const QPoint title = p.FileTitle();
        clock.start();
        if (!motion.Document().ReadFile(model, ReadKind::kOpenCommand)) QCoreApplication::exit(2);
        handed = clock.elapsed();
        ticks.start();
        ClickThroughX(title);
    });
    QTimer::singleShot(900000, &app, [] { QCoreApplication::exit(2); });
    const int rc = app.exec();
    size_t faces = 0;
    for (const CModel& m : scene.models) faces += m.faces.size();
    std::printf("handed %lld\nmenu %lld\nstall %lld\nread %lld\nmodels %zu faces %zu\n", static_cast<long long>(handed),
                static_cast<long long>(menu), static_cast<long long>(stall), static_cast<long long>(read),
                scene.models.size(), faces);
    return rc == 0 && menu >= 0 && read >= 0 ? 0 : 2;
}
