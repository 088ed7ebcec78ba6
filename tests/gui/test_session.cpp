// One whole working session in the main window, as a user goes through it: a model file
// opened and another added from the tree, a small hierarchy, two poses typed into the control
// pane and keyed through the key-frame dialog, playback, the project saved, a new document,
// the project opened again, and the scene exported to every type of the Save As list.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/Settings.h"
#include "app/TemplateDialog.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "scene/Scene.h"
#include "tests/gui/AppSession.h"
#include "tests/gui/ModalScript.h"

namespace {

using namespace modal_script;

const QString kCube = QStringLiteral(DARUDU_SOURCE_DIR "/examples/cube.mqo");
const QString kSample = QStringLiteral(DARUDU_SAMPLES_DIR "/mqo/edge_lines_cube.mqo");

// Types `text` into a box as the keyboard would and leaves it, which is what commits it.
void TypeAndLeave(QWidget* box, const QString& text) {
    auto* e = qobject_cast<QLineEdit*>(box);
    QVERIFY(e);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

QByteArray Head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void wholeSession_data();
    void wholeSession();
};

void SessionTest::wholeSession_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Japanese") << "Japanese";
}

void SessionTest::wholeSession() {
    QFETCH(QString, language);
    WriteLanguageSetting(language);
    CQuorvane scene;
    CMotionApp app(scene);
    QVERIFY(app.InitInstance({QStringLiteral("Darudu")}));
    CMainFrame& f = *app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    CMotionDoc& doc = app.Document();
    CHierarchyView& tree = *f.HierarchyPane();
    CSliderView& control = *f.ControlPane();
    QTemporaryDir dir;
    Modals m;

    // A model file through Open (a merge into the new document), a second one through the tree.
    m << ChooseFile(3, kCube);
    QVERIFY(f.OnCommand(kCmdFileOpen));
    QVERIFY(WaitIdle(app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(scene.models.size(), size_t(2));
    QVERIFY(doc.IsModified());
    m << ChooseFile(1, kSample);
    tree.OnCommand(kCmdAddModel);
    QVERIFY(WaitIdle(app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(scene.models.size(), size_t(3));
    const std::string names[3] = {scene.models[0].name, scene.models[1].name, scene.models[2].name};
    QCOMPARE(names[2], std::string("obj1"));

    // The added model under the second one, then the second under the first: a chain of three.
    QVERIFY(!tree.DropAllowed(0, 0));
    QVERIFY(tree.DropModel(2, 1, false));
    if (scene.models[1].parentIndex != 0) QVERIFY(tree.DropModel(1, 0, false));
    QVERIFY(!tree.DropAllowed(0, 2));  // not onto its own descendant
    QCOMPARE(scene.models[2].parentIndex, 1);
    QCOMPARE(scene.models[1].parentIndex, 0);
    QCOMPARE(tree.ItemOf(2)->parent(), tree.ItemOf(1));
    QCOMPARE(tree.ItemOf(1)->parent(), tree.ItemOf(0));

    // Two poses of the first model: typed into the boxes, keyed through the dialog.
    QVERIFY(tree.ClickModel(0));
    QCOMPARE(scene.selectedModel, 0);
    f.UpdateCommandUI();
    const struct {
        int frame;
        const char* x;
        const char* y;
        const char* z;
    } poses[] = {{0, "10", "20", "30"}, {30, "100", "-40", "-50"}};
    for (const auto& p : poses) {
        TypeAndLeave(control.Control(1006), QString::number(p.frame));
        QCOMPARE(scene.currentFrame, p.frame);
        control.Control(1003)->setFocus();
        TypeAndLeave(control.Control(1003), p.x);
        TypeAndLeave(control.Control(1004), p.y);
        TypeAndLeave(control.Control(1005), p.z);
        QString shown;
        m << Ok([&](CTemplateDialog& t) { shown = t.Text(1009); });
        // The first pose from the menu item, the second with its key.
        if (p.frame == 0) {
            f.ActionsFor(kCmdKeyFrames).first()->trigger();
        } else {
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            QTest::keyClick(&f, Qt::Key_K, Qt::ControlModifier);
        }
        QVERIFY(m.Done() && m.unexpected == 0);
        QCOMPARE(shown, QString::number(p.frame));
    }
    const auto& track = scene.models[0].tracks[scene.currentAnimation];
    QCOMPARE(track[0].key, 1);
    QCOMPARE(track[30].key, 1);
    QCOMPARE(track[0].position.x, 10.0f);
    QCOMPARE(track[30].position.z, -50.0f);
    // The frames between are derived from the two keys.
    QVERIFY(track[15].position.x > 10.0f && track[15].position.x < 100.0f);
    QVERIFY(track[15].position.y < 20.0f && track[15].position.y > -40.0f);
    QCOMPARE(control.Slider()->Ticks().size(), 2);

    // Play: the timer moves the frame on; Stop holds it.
    // Play and Stop from the control toolbar's buttons.
    auto button = [&](int command) {
        return qobject_cast<QToolButton*>(f.ControlToolbar()->widgetForAction(f.ActionsFor(command).last()));
    };
    QVERIFY(button(kCmdPlay) && button(kCmdStop));
    QVERIFY(f.OnCommand(kCmdFirstFrame));
    QTest::mouseClick(button(kCmdPlay), Qt::LeftButton);
    QVERIFY(control.PlaybackTimer().isActive());
    QTRY_VERIFY(scene.currentFrame >= 3);
    QTest::mouseClick(button(kCmdStop), Qt::LeftButton);
    QVERIFY(!control.PlaybackTimer().isActive());
    const int stopped = scene.currentFrame;
    QTest::qWait(100);
    QCOMPARE(scene.currentFrame, stopped);
    QCOMPARE(control.ControlText(1006), QString::number(stopped));

    // Saved as a project, a new document, and the project opened again.
    const QString project = dir.filePath("session.trm");
    m << ChooseFile(1, dir.filePath("session"));
    QVERIFY(f.OnCommand(kCmdFileSaveAs));
    QVERIFY(m.Done() && m.unexpected == 0);
    QVERIFY(QFileInfo(project).size() > 0);
    QVERIFY(!doc.IsModified());
    QVERIFY(f.windowTitle().endsWith(QStringLiteral("session.trm")));
    QVERIFY(f.OnCommand(kCmdFileNew));
    QVERIFY(m.unexpected == 0);  // nothing unsaved, so no question
    QVERIFY(scene.models.empty());
    QCOMPARE(tree.topLevelItemCount(), 1);
    m << ChooseFile(2, project);
    QVERIFY(f.OnCommand(kCmdFileOpen));
    QVERIFY(WaitIdle(app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(scene.models.size(), size_t(3));
    for (int i = 0; i < 3; ++i) QCOMPARE(scene.models[i].name, names[i]);
    QCOMPARE(scene.models[2].parentIndex, 1);
    QCOMPARE(scene.models[1].parentIndex, 0);
    QCOMPARE(tree.ItemOf(2)->parent(), tree.ItemOf(1));
    const auto& reopened = scene.models[0].tracks[scene.currentAnimation];
    QCOMPARE(reopened[0].key, 1);
    QCOMPARE(reopened[30].key, 1);
    QCOMPARE(reopened[15].key, 0);
    QCOMPARE(reopened[0].position.y, 20.0f);
    QCOMPARE(reopened[30].position.x, 100.0f);
    QCOMPARE(QString::fromStdString(doc.GetPathName()), project);
    QVERIFY(!doc.IsModified());

    // Every export type through Save As with its options as offered.
    const struct {
        int type;
        const char* name;
        QByteArray head;
    } exports[] = {
        {2, "Scene.mqa", "Metasequoia Document"},
        {3, "Flash.as", "package models"},
        {4, "Scene.dae", "<COLLADA xmlns="},
        {5, "Scene.x", "xof 0303txt 0032"},
        {6, "Scene.bac", ""},
        {7, "Scene.java", ""},
        {8, "Scene.js", ""},
        {9, "Stage.as", "package models"},
        {10, "Marevo.java", ""},
        {11, "Scene.fbx", "; FBX"},
        {12, "Scene.trba", "Metasequoia Document"},
        {13, "Gpu.js", ""},
        {14, "Scene.gltf", "{"},
        {15, "Scene.glb", "glTF"},
    };
    for (const auto& e : exports) {
        const QString path = dir.filePath(QString::fromUtf8(e.name));
        m << ChooseFile(e.type, path) << Ok();
        QVERIFY2(f.OnCommand(kCmdFileSaveAs), e.name);
        QVERIFY(WaitIdle(app));
        QVERIFY2(m.Done() && m.unexpected == 0, e.name);
        QVERIFY2(QFileInfo(path).size() > 0, e.name);
        QVERIFY2(Head(path, e.head.size()) == e.head, e.name);
        QVERIFY2(doc.IsModified(), e.name);
    }
    QVERIFY2(m.boxes.isEmpty(), qPrintable(m.boxes.join('\n')));  // no writer failed
    QVERIFY(QFileInfo(dir.filePath("Scene.bin")).size() > 0);  // the .gltf's buffer
    // The project itself is untouched by the exports, but the document counts as modified, so
    // closing the window asks first; Cancel keeps it open.
    QCOMPARE(QString::fromStdString(doc.GetPathName()), project);
    m << Reply(QMessageBox::Cancel);
    QVERIFY(!f.close());
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(m.boxes.size(), 1);
    QVERIFY2(m.boxes.first().contains(QStringLiteral("session.trm")), qPrintable(m.boxes.first()));
    QVERIFY(f.isVisible());
}

int main(int argc, char** argv) { return RunWithPrivateSettings<SessionTest>(argc, argv, true); }

#include "test_session.moc"
