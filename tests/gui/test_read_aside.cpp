// A model named on the command line is read beside the shown window: the window is up and
// drawing before the read ends, its Cancel button answers real clicks, and the document changes
// only when a read is complete. The model comes through a named pipe, so the test decides when
// the read can end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "scene/Scene.h"
#include "tests/gui/AppSession.h"
#include "viewport/MotionView.h"

namespace {

const char* kHead =
    "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"plate\" {\r\n\tfacet 59.5\r\n"
    "\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t100 0 0\r\n";
const char* kTail =
    "\t\t100 100 0\r\n\t\t0 100 0\r\n\t}\r\n\tface 2 {\r\n\t\t3 V(0 1 2)\r\n\t\t3 V(0 2 3)\r\n\t}\r\n}\r\nEof\r\n";

// A pipe named like a model file; the program's read waits on it until the test writes.
struct ModelPipe {
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("plate.mqo")).toStdString();
    int fd = -1;
    bool Make() { return mkfifo(path.c_str(), 0600) == 0; }
    // Opens the writing end (the reader has opened the other by now) and sends the first part.
    bool Begin() {
        fd = open(path.c_str(), O_WRONLY);
        return fd >= 0 && write(fd, kHead, strlen(kHead)) == static_cast<ssize_t>(strlen(kHead));
    }
    void Finish() {
        if (fd < 0) return;
        if (write(fd, kTail, strlen(kTail)) < 0) {
            // the reader has gone: nothing to finish
        }
        close(fd);
        fd = -1;
    }
    ~ModelPipe() { Finish(); }
};

// A click with the real pointer, through the X server.
bool Click(QWidget* w) {
    const QPoint p = w->mapToGlobal(w->rect().center());
    const QString cmd = QStringLiteral("xdotool mousemove %1 %2 click 1").arg(p.x()).arg(p.y());
    return std::system(cmd.toLocal8Bit().constData()) == 0;
}

}  // namespace

class ReadAsideTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowDrawsWhileTheModelIsRead() {
        ModelPipe pipe;
        QVERIFY(pipe.Make());
        CQuorvane scene;
        CMotionApp app(scene);
        QVERIFY(app.InitInstance({QStringLiteral("Darudu"), QString::fromStdString(pipe.path)}));
        QVERIFY(pipe.Begin());
        CMainFrame& frame = *app.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        int frames = 0;
        connect(frame.ViewPane(), &QOpenGLWidget::frameSwapped, this, [&] { ++frames; });
        frame.ViewPane()->update();
        QTRY_VERIFY(frames > 0);
        // Still reading: the document is the new one, and the status bar shows the read.
        QVERIFY(app.Reader()->Busy());
        QVERIFY(scene.models.empty());
        QProgressBar* bar = frame.findChild<QProgressBar*>(QStringLiteral("readProgress"));
        QVERIFY(bar && bar->isVisible());

        pipe.Finish();
        QTRY_VERIFY_WITH_TIMEOUT(!app.Reader()->Busy(), 30000);
        QCOMPARE(scene.models.size(), size_t{1});
        QCOMPARE(scene.models[0].faces.size(), size_t{2});
        QCOMPARE(app.Document().GetPathName(), pipe.path);
        QVERIFY(frame.centralWidget()->isEnabled());
        QTRY_VERIFY(!frame.findChild<QProgressBar*>(QStringLiteral("readProgress")));
    }

    void cancelLeavesTheDocumentAsItWas() {
        ModelPipe pipe;
        QVERIFY(pipe.Make());
        CQuorvane scene;
        CMotionApp app(scene);
        QVERIFY(app.InitInstance({QStringLiteral("Darudu"), QString::fromStdString(pipe.path)}));
        QVERIFY(pipe.Begin());
        CMainFrame& frame = *app.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPushButton* cancel = frame.findChild<QPushButton*>(QStringLiteral("readCancel"));
        QVERIFY(cancel);
        QTRY_VERIFY(cancel->isVisible());
        QVERIFY(Click(cancel));
        QTRY_VERIFY(!cancel->isEnabled());  // the click arrived while the read still waits
        pipe.Finish();                     // the whole model arrives after all
        QTRY_VERIFY_WITH_TIMEOUT(!app.Reader()->Busy(), 30000);
        QVERIFY(scene.models.empty());
        QVERIFY(app.Document().GetPathName().empty());
        QVERIFY(!app.Document().IsModified());
        QVERIFY(frame.centralWidget()->isEnabled());
    }
};

int main(int argc, char** argv) { return RunWithPrivateSettings<ReadAsideTest>(argc, argv, false); }

#include "test_read_aside.moc"
