// File > Open of a big model with real input: the model is read beside the window, which keeps
// drawing and answering - a menu opens under the real pointer while the read runs, offering
// only what leaves the document alone - and the document changes only when the read is
// complete: the real Cancel button leaves it as it was; a completed read merges the model as one
// step, which Ctrl+Z takes back. An export of the big model copies the scene beside the window
// too: the window draws and a real click opens a menu while the copy is made, and the real
// Cancel button, during the copy or while it writes, leaves the file it was to replace as it
// was.
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/ReadAside.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

#include "tests/gui/AppSession.h"
#include "tests/gui/GridModel.h"
#include "tests/gui/XInput.h"

using namespace xinput;

namespace {

// 4.5 million triangles: seconds of reading even on a quiet machine.
constexpr int kGrid = 1500;

// The program with no file, its window active.
struct Program : AppSession {
    Program() : AppSession(QStringLiteral("English")) {
        frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&frame())) qWarning("the window did not become active");
        Settle(200);
    }
    CReadAside& reader() { return *app->Reader(); }
    QMenu* MenuOf(int index) { return frame().menuBar()->actions().value(index)->menu(); }
    // Opens menu `index` of the menu bar with a click on its title.
    QMenu* OpenMenu(int index) {
        QMenuBar* bar = frame().menuBar();
        Click(bar, bar->actionGeometry(bar->actions().value(index)).center());
        QMenu* menu = MenuOf(index);
        return QTest::qWaitFor([&] { return menu->isVisible(); }, 5000) ? menu : nullptr;
    }
    QAction* ItemOf(QMenu* menu, int id) {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }
    // File > Open by clicks, the file typed into the chooser and taken with Return.
    bool OpenByHand(const QString& path) {
        QMenu* file = OpenMenu(0);
        if (!file) return false;
        QAction* open = ItemOf(file, kCmdFileOpen);
        if (!open) return false;
        OnNextDialog chooser([&](QDialog*) {
            Type(path);
            Key(QStringLiteral("Return"));
        });
        Click(file, file->actionGeometry(open).center());
        return QTest::qWaitFor([&] { return chooser.done && !QApplication::activeModalWidget(); }, 20000);
    }
};

}  // namespace

class InputOpenAsideTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        model_ = dir_.filePath(QStringLiteral("grid.mqo"));
        QVERIFY(WriteGrid(model_, kGrid));
    }

    // While the read runs: the status bar shows it, the view still draws, a menu opens and
    // offers only what leaves the document alone; the Cancel button ends it with nothing taken.
    void theWindowAnswersAndCancelLeavesTheDocument() {
        Program p;
        CMainFrame& frame = p.frame();
        int taken = -1;
        connect(&p.reader(), &CReadAside::Finished, this, [&](bool t) { taken = t; });
        QVERIFY(p.OpenByHand(model_));
        QVERIFY(p.reader().Busy());
        QPointer<QProgressBar> bar = frame.findChild<QProgressBar*>(QStringLiteral("readProgress"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(p.scene->models.empty());

        int frames = 0;
        connect(frame.ViewPane(), &QOpenGLWidget::frameSwapped, this, [&] { ++frames; });
        frame.ViewPane()->update();
        QTRY_VERIFY(frames > 0);

        QMenu* file = p.OpenMenu(0);
        QVERIFY2(file, "the File menu opens while the model is read");
        QVERIFY(p.reader().Busy());
        QVERIFY(!p.ItemOf(file, kCmdFileOpen)->isEnabled());
        QVERIFY(!p.ItemOf(file, kCmdFileSaveAs)->isEnabled());
        QVERIFY(p.ItemOf(file, kCmdExit)->isEnabled());
        Key(QStringLiteral("Escape"));
        QTRY_VERIFY(!file->isVisible());

        QPointer<QPushButton> cancel = frame.findChild<QPushButton*>(QStringLiteral("readCancel"));
        QVERIFY(cancel && cancel->isVisible());
        QVERIFY2(p.reader().Busy(), "the read is still running when Cancel is clicked");
        Click(cancel, cancel->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!p.reader().Busy(), 60000);
        QCOMPARE(taken, 0);
        QVERIFY(p.scene->models.empty());
        QVERIFY(!p.doc().IsModified());
        QVERIFY(frame.centralWidget()->isEnabled());
        QTRY_VERIFY(!frame.findChild<QProgressBar*>(QStringLiteral("readProgress")));
    }

    // File > Exit while the model is read: the window closes at once, the read is cancelled
    // and nothing of it taken, and the program ends without waiting for the whole file.
    void closingTheWindowCancelsTheRead() {
        auto p = std::make_unique<Program>();
        QVERIFY(p->OpenByHand(model_));
        QVERIFY(p->reader().Busy());
        QMenu* file = p->OpenMenu(0);
        QVERIFY(file);
        QAction* exit = p->ItemOf(file, kCmdExit);
        QVERIFY(exit && exit->isEnabled());
        Click(file, file->actionGeometry(exit).center());
        QTRY_VERIFY(!p->frame().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!p->reader().Busy(), 30000);
        QVERIFY(p->scene->models.empty());
        QElapsedTimer clock;
        clock.start();
        p.reset();  // the program's end: nothing left running
        QVERIFY2(clock.elapsed() < 10000, "the program ends without a read left behind");
    }

    // File > Exit while an export copies the big scene: the save question (answered No with
    // its key) comes once the copy is made, the window closes, the export is cancelled with
    // the file it was to replace as it was and nothing else left, and the program ends.
    void closingTheWindowDuringAnExportsCopy() {
        auto p = std::make_unique<Program>();
        QVERIFY(p->OpenByHand(model_));
        QTRY_VERIFY_WITH_TIMEOUT(!p->reader().Busy(), 180000);
        QCOMPARE(p->scene->models.size(), size_t{1});
        QTemporaryDir out;
        const QString x = QDir(out.path()).filePath(QStringLiteral("grid.x"));
        {
            QFile old(x);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier export");
        }
        {
            OnNextDialog options([](QDialog*) { Key(QStringLiteral("Return")); });
            p->doc().SaveAs(5, x.toStdString());
            QVERIFY(options.done);
        }
        QVERIFY2(p->reader().Copying(), "the copy is still being made");
        QMenu* file = p->OpenMenu(0);
        QVERIFY(file);
        QAction* exit = p->ItemOf(file, kCmdExit);
        QVERIFY(exit && exit->isEnabled());
        BoxKeys keys({QStringLiteral("alt+n")});
        Click(file, file->actionGeometry(exit).center());
        QTRY_VERIFY_WITH_TIMEOUT(!p->frame().isVisible(), 30000);
        QCOMPARE(keys.texts.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!p->reader().Busy(), 30000);
        QElapsedTimer clock;
        clock.start();
        p.reset();
        QVERIFY2(clock.elapsed() < 10000, "the program ends without work left behind");
        QVERIFY(!CReadAside::LeftWorkBehind());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("grid.x")});
        QFile kept(x);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier export"));
    }

    // A read left to end is taken over whole: the model merged as one step.
    void aCompletedReadMergesTheModelAsOneStep() {
        Program p;
        int taken = -1;
        connect(&p.reader(), &CReadAside::Finished, this, [&](bool t) { taken = t; });
        QVERIFY(p.OpenByHand(model_));
        QVERIFY(p.reader().Busy());
        QVERIFY(p.scene->models.empty());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!p.reader().Busy(), 180000);
        qInfo("the read ended %lld ms after the chooser closed", static_cast<long long>(clock.elapsed()));
        QCOMPARE(taken, 1);
        QCOMPARE(p.scene->models.size(), size_t{1});
        QCOMPARE(p.scene->models[0].faces.size(), size_t{2} * kGrid * kGrid);
        QVERIFY(p.doc().IsModified());
        QVERIFY(p.frame().centralWidget()->isEnabled());

        // The big model exported over an earlier file. Its scene is copied beside the window
        // first: meanwhile a real click opens the File menu (offering only what leaves the
        // document alone) and the view draws; once the copy is made the window opens to work
        // while the export still writes. The real Cancel button then ends it with the earlier
        // file as it was and nothing else left.
        const QString x = dir_.filePath(QStringLiteral("grid.x"));
        {
            QFile old(x);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier export");
        }
        const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        int written = -1;
        connect(&p.reader(), &CReadAside::ExportFinished, this, [&](bool w) { written = w; });
        auto exportOverTheEarlierFile = [&] {
            written = -1;
            OnNextDialog options([](QDialog*) { Key(QStringLiteral("Return")); });
            p.doc().SaveAs(5, x.toStdString());
            return options.done && p.reader().Busy();
        };
        auto earlierFileKept = [&] {
            QFile kept(x);
            return written == 0 && QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden) == before &&
                   kept.open(QIODevice::ReadOnly) && kept.readAll() == QByteArray("earlier export");
        };
        QVERIFY(exportOverTheEarlierFile());
        QVERIFY2(p.reader().Copying(), "the copy of 4.5 million triangles is still being made");
        QVERIFY2(!p.frame().centralWidget()->isEnabled(), "the panes rest while the scene is copied");
        bool menuDuringCopy = false;
        const QMetaObject::Connection shown =
            connect(p.MenuOf(0), &QMenu::aboutToShow, this, [&] { menuDuringCopy = p.reader().Copying(); });
        QMenu* file = p.OpenMenu(0);
        disconnect(shown);
        QVERIFY(file);
        QVERIFY2(menuDuringCopy, "the click was answered while the copy was made");
        QVERIFY(!p.ItemOf(file, kCmdFileSaveAs)->isEnabled());
        QVERIFY(!p.ItemOf(file, kCmdFileNew)->isEnabled());
        QVERIFY(p.ItemOf(file, kCmdExit)->isEnabled());
        Key(QStringLiteral("Escape"));
        QTRY_VERIFY(!file->isVisible());
        int frames = 0;
        connect(p.frame().ViewPane(), &QOpenGLWidget::frameSwapped, this, [&] { ++frames; });
        p.frame().ViewPane()->update();
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(p.frame().centralWidget()->isEnabled(), 60000);
        QVERIFY2(p.reader().Busy(), "the document is open to edits while the export writes");
        QPointer<QPushButton> cancel = p.frame().findChild<QPushButton*>(QStringLiteral("readCancel"));
        QVERIFY(cancel);
        QTRY_VERIFY(cancel->isVisible());
        QVERIFY2(p.reader().Busy(), "the export is still running when Cancel is clicked");
        Click(cancel, cancel->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!p.reader().Busy(), 120000);
        QVERIFY(earlierFileKept());
        QVERIFY2(!QApplication::activeModalWidget(), "a cancel is no failure to report");

        // Again, the real Cancel button clicked while the copy is still being made: the export
        // ends before it writes, the same way, and the document is as it was.
        QVERIFY(exportOverTheEarlierFile());
        cancel = p.frame().findChild<QPushButton*>(QStringLiteral("readCancel"));
        QVERIFY(cancel && cancel->isVisible());
        bool cancelDuringCopy = false;
        connect(cancel, &QPushButton::clicked, this, [&] { cancelDuringCopy = p.reader().Copying(); });
        Click(cancel, cancel->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!p.reader().Busy(), 120000);
        QVERIFY2(cancelDuringCopy, "Cancel was clicked while the copy was made");
        QVERIFY(earlierFileKept());
        QVERIFY(p.frame().centralWidget()->isEnabled());
        QCOMPARE(p.scene->models.size(), size_t{1});
        QVERIFY2(!QApplication::activeModalWidget(), "a cancel is no failure to report");

        // Undo with the real key takes the whole model back.
        p.frame().ViewPane()->setFocus();
        Settle(100);
        Key(QStringLiteral("ctrl+z"));
        QTRY_VERIFY(p.scene->models.empty());
    }

private:
    QTemporaryDir dir_;
    QString model_;
};

int main(int argc, char** argv) { return RunWithPrivateSettings<InputOpenAsideTest>(argc, argv, true); }

#include "test_input_open_aside.moc"
