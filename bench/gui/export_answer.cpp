// How the window answers while Save As exports a big model beside it. The model is read first
// (File > Open's read, not measured); once the window has settled, Save As to a .glb starts,
// its options dialog is taken as it comes, and then a real click goes to the File menu's
// title through the X server. A 5 ms timer counts the longest time the window's thread was kept
// from running, from choosing the export until its file is written. Settings and the desktop
// registration go to temporary folders; the exported file to a temporary folder.
//
// Usage: export_answer MODEL      (under xvfb-run, with xdotool; see bench/run_window_bench.sh)
// Prints "asked MS" (the options dialog was taken), "handed MS" (Save As returned to the
// window), "menu MS" (the click was answered), "editable MS" (the document was open to edits
// again; -1 when it was never closed), "stall MS" (the longest gap between two ticks),
// "drawing MS" (the longest the 3D view took to draw the model once: on a virtual X server
// that is a software renderer, seconds for 10M triangles), "stall-not-drawing MS" (the longest
// gap less the drawing inside it: what the export itself kept the window from), "written MS",
// "faces F" and "bytes B"; exit status 0, or 2 when it could not run.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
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

namespace {
// Times the 3D view's drawing: from its paint event to the frame it hands over.
class DrawClock : public QObject {
public:
    DrawClock(QOpenGLWidget* view, QElapsedTimer& clock) : clock_(clock) {
        view->installEventFilter(this);
        QObject::connect(view, &QOpenGLWidget::frameSwapped, this, [this] {
            if (start_ < 0 || !clock_.isValid()) return;
            const qint64 took = clock_.elapsed() - start_;
            longest = std::max(longest, took);
            sinceTick += took;
            start_ = -1;
        });
    }
    qint64 longest = 0, sinceTick = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && clock_.isValid()) start_ = clock_.elapsed();
        return false;
    }

private:
    QElapsedTimer& clock_;
    qint64 start_ = -1;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_answer MODEL\n");
        return 2;
    }
    QTemporaryDir out;
    BenchProgram p(argc, argv);
    QApplication& app = p.app;
    CQuorvane& scene = p.scene;
    CMotionApp& motion = p.motion;
    const std::string model = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
    const QString target = QDir(out.path()).filePath(QStringLiteral("large.glb"));
    if (!p.Start({QStringLiteral("Darudu")})) return 2;
    CMainFrame& frame = p.frame();
    QMenu* file = p.FileMenu();
    if (!file) return 2;

    QElapsedTimer clock;
    qint64 asked = -1, handed = -1, menu = -1, editable = -1, written = -1, stall = 0, stallNotDrawing = 0, lastTick = -1;
    DrawClock drawing(frame.ViewPane(), clock);
    bool closed = false;
    QPoint title;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0) {
            stall = std::max(stall, now - lastTick);
            stallNotDrawing = std::max(stallNotDrawing, now - lastTick - drawing.sinceTick);
        }
        drawing.sinceTick = 0;
        lastTick = now;
        // The export's options dialog is taken with its values as they are, and at once a real
        // click goes to the File menu's title: it waits in the X server's queue until the
        // window's thread next reads it.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->accept();
            asked = now;
            ClickThroughX(title);
        }
        const bool open = frame.centralWidget()->isEnabled();
        if (!open) closed = true;
        else if (closed && editable < 0) editable = now;
    });
    QObject::connect(file, &QMenu::aboutToShow, [&] {
        if (menu < 0 && clock.isValid()) menu = clock.elapsed();
        QTimer::singleShot(50, file, &QMenu::close);
    });
    QObject::connect(motion.Reader(), &CReadAside::ExportFinished, [&](bool ok) {
        ticks.stop();
        const qint64 now = clock.elapsed();
        if (lastTick >= 0) {
            stall = std::max(stall, now - lastTick);
            stallNotDrawing = std::max(stallNotDrawing, now - lastTick - drawing.sinceTick);
        }
        written = ok ? now : -1;
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    });
    QObject::connect(motion.Reader(), &CReadAside::Finished, [&](bool taken) {
        if (!taken) {
            QCoreApplication::exit(2);
            return;
        }
        // Once the window has drawn the model and settled: Save As.
        QTimer::singleShot(1500, &app, [&] {
            title = p.FileTitle();
            clock.start();
            ticks.start();
            motion.Document().SaveAs(15, target.toStdString());
            handed = clock.elapsed();
            if (!motion.Reader()->Busy()) QCoreApplication::exit(2);
        });
    });
    QTimer::singleShot(500, &app, [&] {
        if (!motion.Document().ReadFile(model, ReadKind::kOpenCommand)) QCoreApplication::exit(2);
    });
    QTimer::singleShot(900000, &app, [] { QCoreApplication::exit(2); });
    const int rc = app.exec();
    size_t faces = 0;
    for (const CModel& m : scene.models) faces += m.faces.size();
    std::printf("asked %lld\nhanded %lld\nmenu %lld\neditable %lld\nstall %lld\ndrawing %lld\nstall-not-drawing %lld\n"
                "written %lld\nfaces %zu\nbytes %lld\n",
                static_cast<long long>(asked), static_cast<long long>(handed), static_cast<long long>(menu),
                static_cast<long long>(editable), static_cast<long long>(stall), static_cast<long long>(drawing.longest),
                static_cast<long long>(stallNotDrawing), static_cast<long long>(written), faces,
                static_cast<long long>(QFileInfo(target).size()));
    return rc == 0 && menu >= 0 && written >= 0 ? 0 : 2;
}
