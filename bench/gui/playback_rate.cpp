// Plays a scene in the real main window at the frame rate of the rate box and shows what the
// status bar's frame-rate pane reads, next to the ticks of the playback timer and the paints
// of the 3D view actually counted over the same time. Settings and the desktop registration
// go to temporary folders, so the user's own are left alone.
//
// Usage: playback_rate MODEL [SECONDS] [RATE]
//   MODEL      a model or project to open, e.g. examples/cube.mqo
//   SECONDS    how long to play (default 10)
//   RATE       the frame rate typed into the rate box before Play (default: the box as it is, 30)
// Exit status 0, or 2 when it could not run.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "panes/SliderView.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

namespace {

// Counts the paint events that reach the 3D view.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Processor time of the whole process (every thread, the GL driver's included), in ms.
double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Lets the program run for `ms` milliseconds without spinning: an idle wait leaves the
// processor to the timer, the paints and the GL driver.
void Wait(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitExposed(QWidget& w) {
    for (int i = 0; i < 500; ++i) {
        if (w.windowHandle() && w.windowHandle()->isExposed()) return true;
        Wait(20);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir config, data;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString model = args.size() > 1 ? QFileInfo(args[1]).absoluteFilePath() : QString();
    const int seconds = args.size() > 2 ? std::max(1, args[2].toInt()) : 10;
    const QString rate = args.size() > 3 ? args[3] : QString();
    if (model.isEmpty()) {
        std::fprintf(stderr, "usage: playback_rate MODEL [SECONDS] [RATE]\n");
        return 2;
    }

    CQuorvane scene;
    CMotionApp motion(scene);
    if (!motion.InitInstance({QStringLiteral("Darudu"), model})) return 2;
    while (motion.Reader()->Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);  // the model's read
    CMainFrame& frame = *motion.MainFrame();
    if (!WaitExposed(frame)) {
        std::fprintf(stderr, "error: the main window was not shown\n");
        return 2;
    }
    Wait(500);
    if (scene.models.empty() || !frame.ViewPane()->RendererReady()) {
        std::fprintf(stderr, "error: no model in %s, or no 3D view\n", qPrintable(model));
        return 2;
    }

    // Some movement: every model turns half round by the middle frame and back by the last.
    scene.selectedModel = 0;
    for (int k = 0; k < int(scene.models.size()); ++k) {
        scene.selectedModel = k;
        scene.currentFrame = scene.lastFrame / 2;
        if (CAnimation* r = RecordAt(scene.models[k], scene.currentAnimation, scene.currentFrame)) r->rotation.y += 180;
        scene.AddKey(false, scene.currentFrame);
    }
    scene.selectedModel = kNoModel;
    scene.currentFrame = 0;
    if (!rate.isEmpty())
        if (auto* box = qobject_cast<QComboBox*>(frame.ControlPane()->Control(1012))) box->setEditText(rate);

    PaintCounter counter;
    frame.ViewPane()->installEventFilter(&counter);
    int ticks = 0;
    QObject::connect(&frame.ControlPane()->PlaybackTimer(), &QTimer::timeout, [&] { ++ticks; });
    int swaps = 0;  // compositions of the window that showed the view
    QObject::connect(frame.ViewPane(), &QOpenGLWidget::frameSwapped, [&] { ++swaps; });
    std::vector<double> measured;
    QObject::connect(frame.ViewPane(), &CMotionView::frameRateMeasured,
                     [&](const QString& text) { measured.push_back(text.mid(4).toDouble()); });

    std::printf("model %s, %zu models, last frame %d, window %dx%d, 3D view %dx%d\n", qPrintable(model),
                scene.models.size(), scene.lastFrame, frame.width(), frame.height(), frame.ViewPane()->width(),
                frame.ViewPane()->height());
    if (!frame.OnCommand(kCmdPlay)) {
        std::fprintf(stderr, "error: Play was refused\n");
        return 2;
    }
    std::printf("playing at %g frames per second, timer period %d ms\n", double(scene.framesPerSecond),
                frame.ControlPane()->PlaybackTimer().interval());
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    int lastTicks = 0, lastPaints = 0, lastSwaps = 0;
    qint64 lastMs = 0;
    const double cpuStart = ProcessCpuMs();
    double lastCpu = cpuStart;
    for (int s = 1; s <= seconds; ++s) {
        Wait(int(s * 1000 - clock.elapsed()));
        const qint64 now = clock.elapsed();
        const double span = double(now - lastMs) / 1000;
        const double cpu = ProcessCpuMs();
        std::printf("%2d s: status bar \"%s\", ticks %.1f/s, paints %.1f/s, swaps %.1f/s, processor %.0f ms/s\n", s,
                    qPrintable(frame.FrameRatePane()->text()), (ticks - lastTicks) / span,
                    (counter.paints - lastPaints) / span, (swaps - lastSwaps) / span, (cpu - lastCpu) / span);
        lastSwaps = swaps;
        lastCpu = cpu;
        std::fflush(stdout);
        lastTicks = ticks;
        lastPaints = counter.paints;
        lastMs = now;
    }
    const double total = double(clock.elapsed()) / 1000;
    frame.OnCommand(kCmdStop);
    frame.ViewPane()->removeEventFilter(&counter);

    // The first reading covers the time before Play, when the view was idle.
    double sum = 0;
    size_t used = 0;
    for (size_t i = 1; i < measured.size(); ++i, ++used) sum += measured[i];
    std::printf("over %.1f s: %d ticks (%.2f/s), %d paints (%.2f/s), processor %.1f ms per tick, %zu readings, "
                "mean of all but the first %.3f\n",
                total, ticks, ticks / total, counter.paints, counter.paints / total,
                ticks ? (ProcessCpuMs() - cpuStart) / ticks : 0.0, measured.size(), used ? sum / double(used) : 0.0);
    std::printf("readings:");
    for (double m : measured) std::printf(" %.2f", m);
    std::printf("\n");
    motion.ExitInstance();
    return 0;
}
