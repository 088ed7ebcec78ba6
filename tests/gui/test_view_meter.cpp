// The 3D view's frame-rate meter hands its text to whoever listens in the middle of a paint.
// The main window repaints its status bar there at once, and under Qt 6 that composes the
// window with another OpenGL context; the frame being painted must still land in the view.
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtTest>

#include "import/LoaderMQO.h"
#include "document/Document.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

namespace {

using QuietHost = CSilentDocHost;

}  // namespace

class ViewMeterTest : public QObject {
    Q_OBJECT
private slots:
    void frameLandsInTheViewWhenTheListenerSwitchesContexts() {
        CQuorvane scene;
        QuietHost host;
        scene.host = &host;
        CMotionDoc doc(scene, host);
        QVERIFY(ImportMQO(scene, DARUDU_SOURCE_DIR "/examples/cube.mqo"));
        scene.BuildTraversal();
        scene.selectedModel = kNoModel;
        // A rate of 0 makes every paint a measurement.
        scene.framesPerSecond = 0;

        // What the status bar's immediate repaint does to the current context.
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext other;
        QVERIFY(other.create());
        int measured = 0;
        CMotionView view(doc);
        QObject::connect(&view, &CMotionView::frameRateMeasured, [&] {
            ++measured;
            QVERIFY(other.makeCurrent(&surface));
        });
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 2; ++i) {
            const int before = measured;
            const QImage img = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
            QVERIFY(view.RendererReady());
            QVERIFY(measured > before);
            QCOMPARE(img.size(), QSize(300, 200));
            // The background of the renderer's clear, and the cube over the centre.
            QCOMPARE(img.pixel(2, 2), qRgb(30, 65, 90));
            const QRgb c = img.pixel(150, 100);
            QVERIFY2(c != qRgb(30, 65, 90) && (qRed(c) > 60 || qBlue(c) > 120), qPrintable(QString::number(c, 16)));
        }
    }
};

QTEST_MAIN(ViewMeterTest)
#include "test_view_meter.moc"
