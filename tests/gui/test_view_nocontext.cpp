// The 3D view on a system that offers no OpenGL 3.3 core context: the fixed message goes
// through the scene's host once, the running event loop is asked to end with 1, the renderer
// stays unready, and paints, imports and the view's destruction afterwards neither crash nor
// draw.
//
// Mesa is told to offer OpenGL 3.0 at most before anything of Qt starts; main() checks that
// the limit really holds before any test runs, so a driver that ignores it cannot make the
// tests pass vacuously.
#include <QApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <functional>

#include "import/LoaderMQO.h"
#include "document/Document.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

namespace {

const QString kNoContextText = QString::fromUtf8("Direct3D の初期化に結局失敗しました。");

using RecordingHost = CSilentDocHost;

// Runs the application's event loop, as the program's main() does, while `start` is carried
// out from inside it, and returns the loop's exit code; -1 when nothing ended it within
// `limitMs` (a safety net, not a measurement). QCoreApplication::exec also clears the "quit
// now" state an earlier exit left behind, which would end any later plain QEventLoop at once.
int RunLoop(const std::function<void()>& start, int limitMs) {
    QTimer::singleShot(0, qApp, start);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(limitMs);
    return QCoreApplication::exec();
}

// What a 3.3 core request gets here: 0.0 when no context can be made at all.
QPair<int, int> CoreContextVersion() {
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext ctx;
    ctx.setFormat(f);
    if (!ctx.create()) return {0, 0};
    return ctx.format().version();
}

}  // namespace

class ViewNoContextTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CQuorvane> scene_;
    std::unique_ptr<RecordingHost> host_;
    std::unique_ptr<CMotionDoc> doc_;
    std::unique_ptr<CMotionView> view_;

    // Makes and shows the view inside a running event loop, as the program does; the loop's
    // exit code.
    int ShowView() {
        return RunLoop(
            [this] {
                view_ = std::make_unique<CMotionView>(*doc_);
                view_->resize(400, 300);
                view_->show();
            },
            10000);
    }

private slots:
    void init() {
        scene_ = std::make_unique<CQuorvane>();
        host_ = std::make_unique<RecordingHost>();
        scene_->host = host_.get();
        doc_ = std::make_unique<CMotionDoc>(*scene_, *host_);
    }
    void cleanup() {
        view_.reset();
        doc_.reset();
        scene_.reset();
    }

    void messageOnceAndTheLoopEndsWithOne() {
        QCOMPARE(ShowView(), 1);
        QVERIFY(view_);
        QCOMPARE(host_->messages.size(), size_t(1));
        QCOMPARE(host_->messages[0].first, kMsgFixedText);
        QCOMPARE(QString::fromStdString(host_->messages[0].second), kNoContextText);
        QVERIFY(!view_->RendererReady());
        // Qt made the view an older context, which the view refused.
        QVERIFY(view_->context());
        QVERIFY(view_->context()->format().version() < qMakePair(3, 3));
        // The scene never got a device to upload through.
        QCOMPARE(scene_->device, static_cast<CRenderDevice*>(nullptr));
    }

    // After the failure the view lives on until the program ends: repaints, resizes, a model
    // arriving and the update hints must not draw, show the message again or ask for another
    // exit.
    void laterPaintsDrawNothingAndAskNothing() {
        QCOMPARE(ShowView(), 1);
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/cube.mqo").toStdString();
        std::ofstream(path) << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n"
                               "\t\"grey\" col(0.5 0.5 0.5 1.0) dif(0.8) amb(0.6) emi(0.0) spc(0.0) power(5.0)\n}\n"
                               "Object \"tri\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t100 0 0\n\t\t0 100 0\n\t}\n"
                               "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n";
        QVERIFY(ImportMQO(*scene_, path));
        scene_->BuildTraversal();
        scene_->selectedModel = 0;
        QCOMPARE(scene_->models.size(), size_t(1));

        const int rc = RunLoop(
            [this] {
                for (int hint : {101, 102, 103, 104, 107}) doc_->UpdateAllViews(hint);
                view_->resize(500, 350);
                view_->repaint();
                view_->update();
                QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
            },
            10000);
        QCOMPARE(rc, 0);
        QCOMPARE(host_->messages.size(), size_t(1));
        QVERIFY(!view_->RendererReady());
        QVERIFY(view_->RepaintCount() >= 5);
        // Nothing was drawn: no pixel of the background colour the renderer clears to.
        const QImage img = view_->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(500, 350));
        int background = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(30, 65, 90)) ++background;
        QCOMPARE(background, 0);
        // Destroying the view with no renderer behind it.
        view_.reset();
        QCOMPARE(host_->messages.size(), size_t(1));
    }
};

int main(int argc, char** argv) {
    // Mesa's own switches: no desktop OpenGL above 3.0 (so no 3.3 core profile) and GLSL 1.30.
    qputenv("MESA_GL_VERSION_OVERRIDE", "3.0");
    qputenv("MESA_GLSL_VERSION_OVERRIDE", "130");
    QApplication app(argc, argv);
    const QPair<int, int> got = CoreContextVersion();
    if (got >= qMakePair(3, 3)) {
        std::fprintf(stderr, "FAIL: a 3.3 core request still got OpenGL %d.%d: the driver ignores "
                             "MESA_GL_VERSION_OVERRIDE, so this program cannot test the missing context\n",
                     got.first, got.second);
        return 1;
    }
    ViewNoContextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_view_nocontext.moc"
