// The program's window under real input: the pointer and the keys go through the X server
// (xdotool) with a window manager running, message boxes are the real ones closed by a real
// key press. Each case is a fault a user met by hand.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include "app/MainFrame.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

#include "tests/gui/AppSession.h"
#include "tests/gui/XInput.h"

using namespace xinput;

namespace {

const QString kArm = QStringLiteral(DARUDU_SOURCE_DIR "/examples/arm.mqo");
enum { kBase = 0, kUpperArm = 1, kForearm = 2, kHand = 3 };

// The program with the arm model, its window active and receiving the keyboard.
struct Arm : AppSession {
    explicit Arm(const QString& language = QStringLiteral("English")) : AppSession(language, {QStringLiteral("Darudu"), kArm}) {
        frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&frame())) qWarning("the window did not become active");
        Settle(200);
    }
    CHierarchyView* tree() { return frame().HierarchyPane(); }
    CSliderView* pane() { return frame().ControlPane(); }
    QPoint Row(int model) { return tree()->visualItemRect(tree()->ItemOf(model)).center(); }
    QLineEdit* Box(int id) { return qobject_cast<QLineEdit*>(pane()->Control(id)); }
    // Clicks into box `id`, replaces its text by typing and leaves it with `leaveKey`.
    void TypeInto(int id, const QString& text, const QString& leaveKey = QStringLiteral("Tab")) {
        QWidget* w = pane()->Control(id);
        Click(w, QPoint(w->width() / 3, w->height() / 2));
        if (text.isEmpty()) return;  // only the focus
        Key(QStringLiteral("ctrl+a"));
        Type(text);
        if (!leaveKey.isEmpty()) Key(leaveKey);
    }
    void SelectModel(int model) { Click(tree()->viewport(), Row(model)); }
    int ParentOf(int model) { return scene->models[model].parentIndex; }
    // A click on a material row takes effect: the pointer is not held by anything.
    bool MouseIsFree() {
        CMaterialView* m = frame().MaterialPane();
        const int row = scene->selectedMaterial == 1 ? 2 : 1;
        Click(m->viewport(), m->visualItemRect(m->topLevelItem(row)).center());
        return scene->selectedMaterial == row && QWidget::mouseGrabber() == nullptr;
    }
};

}  // namespace

class InputWindowTest : public QObject {
    Q_OBJECT
private slots:
    void treeDragEndings_data();
    void treeDragEndings();
    void dropRulesWithTheRealMouse();
    void renameClashKeepsTheProgram_data();
    void renameClashKeepsTheProgram();
    void keyboardRenameAndShowingAHiddenModel();
    void boxesTakeNumbersOnly_data();
    void boxesTakeNumbersOnly();
    void lastFrameBoxKeepsWork();
    void undoFromATypedBox();
    void boxesShowTheSceneAfterNew();
    void boxesShowTheSceneAfterLanguageSwitchAndOpen();
    void clickInTheViewCommitsTheBoxFirst();
    void missingTexturesInOneMessage();
    void unknownDroppedFileIsReported();
    void failedExportNamesFileAndReason();
    void fileChooserStartsAtTheDocument();
    void aboutBoxAndHelpMenu_data();
    void aboutBoxAndHelpMenu();
};

void InputWindowTest::treeDragEndings_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("reparented");
    QTest::newRow("dropped on the item") << "drop" << true;
    QTest::newRow("released outside the window") << "outside" << false;
    QTest::newRow("Escape, then released") << "escape" << false;
    QTest::newRow("another window takes the focus") << "focus" << false;
}

void InputWindowTest::treeDragEndings() {
    QFETCH(QString, ending);
    QFETCH(bool, reparented);
    Arm a;
    QWidget* vp = a.tree()->viewport();
    const QPoint from = a.Row(kUpperArm), to = a.Row(kBase);
    MoveTo(vp, from);
    Down();
    Glide(vp, from, to);
    // While dragging, the new parent's row is marked and the cursor says a drop is possible.
    QVERIFY(a.tree()->Dragging());
    QCOMPARE(a.tree()->DropTarget(), a.tree()->ItemOf(kBase));
    QCOMPARE(vp->property("dropCursor").toInt(), int(CHierarchyView::kCursorDrop));
    QWidget other;
    if (ending == "outside") {
        MoveTo(&a.frame(), QPoint(a.frame().width() + 40, 40));
        QVERIFY(!a.tree()->DropTarget());
    } else if (ending == "escape") {
        Key(QStringLiteral("Escape"));
        QVERIFY(!a.tree()->Dragging());
    } else if (ending == "focus") {
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        Xdo({QStringLiteral("windowactivate"), QString::number(other.winId())});
        Settle(300);
        QVERIFY(!a.tree()->Dragging());
    }
    Up();
    QCOMPARE(a.ParentOf(kUpperArm), reparented ? int(kBase) : int(kNoModel));
    QVERIFY(!a.tree()->Dragging());
    QVERIFY(!a.tree()->DropTarget());
    QVERIFY(vp->property("dropCursor").isNull());
    if (ending == "focus") {
        other.close();
        a.frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&a.frame()));
    }
    // The pointer is free: clicks reach the other panes.
    QVERIFY(a.MouseIsFree());
}

void InputWindowTest::dropRulesWithTheRealMouse() {
    Arm a;
    QWidget* vp = a.tree()->viewport();
    // The README's chain: upper arm onto the base, forearm onto the upper arm, hand onto the
    // forearm; two undo steps per drop.
    Drag(vp, a.Row(kUpperArm), a.Row(kBase));
    Drag(vp, a.Row(kForearm), a.Row(kUpperArm));
    Drag(vp, a.Row(kHand), a.Row(kForearm));
    QCOMPARE(a.ParentOf(kUpperArm), int(kBase));
    QCOMPARE(a.ParentOf(kForearm), int(kUpperArm));
    QCOMPARE(a.ParentOf(kHand), int(kForearm));
    // Onto its own descendant: refused with the no-drop cursor, nothing changes.
    MoveTo(vp, a.Row(kBase));
    Down();
    Glide(vp, a.Row(kBase), a.Row(kHand));
    QCOMPARE(vp->property("dropCursor").toInt(), int(CHierarchyView::kCursorNoDrop));
    QVERIFY(!a.tree()->DropTarget());
    Up();
    QCOMPARE(a.ParentOf(kBase), int(kNoModel));
    // With Ctrl held at the drop the part stays where it is.
    MoveTo(vp, a.Row(kHand));
    Down();
    Glide(vp, a.Row(kHand), a.Row(kBase));
    KeyDown(QStringLiteral("ctrl"));
    MoveTo(vp, a.Row(kBase) + QPoint(2, 0));
    QCOMPARE(vp->property("dropCursor").toInt(), int(CHierarchyView::kCursorCtrlDrop));
    Up();
    KeyUp(QStringLiteral("ctrl"));
    QCOMPARE(a.ParentOf(kHand), int(kForearm));
    QVERIFY(a.MouseIsFree());
}

void InputWindowTest::renameClashKeepsTheProgram_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("model tree") << "model";
    QTest::newRow("material list") << "material";
    QTest::newRow("animation list") << "animation";
}

void InputWindowTest::renameClashKeepsTheProgram() {
    QFETCH(QString, list);
    Arm a;
    CQuorvane& s = *a.scene;
    std::function<std::string()> name;
    std::string taken;
    if (list == "model") {
        a.SelectModel(kUpperArm);
        a.tree()->OnCommand(50002);
        name = [&] { return s.models[kUpperArm].name; };
        taken = s.models[kBase].name;
    } else if (list == "material") {
        CMaterialView* m = a.frame().MaterialPane();
        Click(m->viewport(), m->visualItemRect(m->topLevelItem(1)).center());
        QCOMPARE(s.selectedMaterial, 1);
        m->OnCommand(32863);
        name = [&] { return s.materials[1].name; };
        taken = s.materials[0].name;
    } else {
        a.frame().AnimPane()->OnCommand(32850);
        QCOMPARE(int(s.animationNames.size()), 2);
        QCOMPARE(s.currentAnimation, 1);
        a.frame().AnimPane()->OnCommand(32853);
        name = [&] { return s.animationNames[1]; };
        taken = s.animationNames[0];
    }
    const std::string before = name();
    Settle();
    QVERIFY(QApplication::focusWidget() && qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    BoxKeys keys({QStringLiteral("Return")});
    Key(QStringLiteral("ctrl+a"));
    Type(QString::fromStdString(taken));
    Key(QStringLiteral("Return"));
    QVERIFY(WaitForBoxes(keys, 1));
    QCOMPARE(keys.texts, QStringList{QStringLiteral("Same name exists!")});
    Settle(200);
    // Still running, the old name kept, in the scene and on the row.
    QVERIFY(a.frame().isVisible());
    QCOMPARE(name(), before);
    QVERIFY(a.MouseIsFree());
}

void InputWindowTest::keyboardRenameAndShowingAHiddenModel() {
    Arm a;
    a.SelectModel(kForearm);
    // Alt+Z opens the label editor on the selected model; the typed name is taken.
    Key(QStringLiteral("alt+z"));
    QVERIFY(a.tree()->RenameArmed());
    Key(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("elbow"));
    Key(QStringLiteral("Return"));
    Settle();
    QCOMPARE(a.scene->models[kForearm].name, std::string("elbow"));
    QCOMPARE(a.tree()->ItemOf(kForearm)->text(0), QStringLiteral("elbow"));
    // Alt+M hides it, and Alt+M again shows it, without the mouse.
    QVERIFY(a.tree()->hasFocus());
    Key(QStringLiteral("alt+m"));
    QCOMPARE(a.scene->models[kForearm].visible, 0);
    Key(QStringLiteral("alt+m"));
    QCOMPARE(a.scene->models[kForearm].visible, 1);
}

namespace {
// What box `id` stands for in the scene: the selected model's value, the frames or the rate.
double SceneValue(Arm& a, int id) {
    CQuorvane& s = *a.scene;
    switch (id) {
        case 1003: case 1004: case 1005: {
            const CVector p = s.CurrentPosition();
            return id == 1003 ? p.x : id == 1004 ? p.y : p.z;
        }
        case 1006: return s.currentFrame;
        case 1008: return s.lastFrame;
        case 1012: return s.framesPerSecond;
        default: return qQNaN();
    }
}
}  // namespace

void InputWindowTest::boxesTakeNumbersOnly_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("message");  // empty: taken
    QTest::addColumn<double>("value");      // what the scene holds after
    const QString number = QStringLiteral("Please enter a number."), integer = QStringLiteral("Please enter an integer.");
    QTest::newRow("Z: a number, Return") << 1005 << "60" << "Return" << "" << 60.0;
    QTest::newRow("Z: a number, Tab") << 1005 << "-2.5" << "Tab" << "" << -2.5;
    QTest::newRow("Z: trailing letters") << 1005 << "1e2xyz" << "Return" << number << 0.0;
    QTest::newRow("X: letters") << 1003 << "abc" << "Tab" << number << 0.0;
    QTest::newRow("rate: letters") << 1012 << "abc" << "Return" << number << 30.0;
    QTest::newRow("rate: zero") << 1012 << "0" << "Return" << number << 30.0;
    QTest::newRow("rate: a number") << 1012 << "12.5" << "Return" << "" << 12.5;
    QTest::newRow("current frame: a number") << 1006 << "25" << "Return" << "" << 25.0;
    QTest::newRow("current frame: trailing letters") << 1006 << "25abc" << "Tab" << integer << 0.0;
    QTest::newRow("last frame: letters") << 1008 << "abc" << "Tab" << integer << 60.0;
}

void InputWindowTest::boxesTakeNumbersOnly() {
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, message);
    QFETCH(double, value);
    Arm a;
    a.SelectModel(kForearm);
    const QString shown = a.pane()->ControlText(box);
    BoxKeys keys({QStringLiteral("Return")});
    a.TypeInto(box, typed, leave);
    if (message.isEmpty()) {
        Settle(200);
        QVERIFY(keys.texts.isEmpty());
    } else {
        // The real prompt, closed with Return; the box shows what it showed before and has the
        // focus again.
        QVERIFY(WaitForBoxes(keys, 1));
        QCOMPARE(keys.texts, QStringList{message});
        Settle(100);
        QCOMPARE(a.pane()->ControlText(box), shown);
        QWidget* w = a.pane()->Control(box);
        QVERIFY(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
    }
    QCOMPARE(SceneValue(a, box), value);
    QVERIFY(a.frame().isVisible());
}

void InputWindowTest::lastFrameBoxKeepsWork() {
    Arm a;
    CQuorvane& s = *a.scene;
    a.SelectModel(kForearm);
    // A key at frame 40, then back to frame 10 with an undo step there.
    a.TypeInto(1006, QStringLiteral("40"), QStringLiteral("Return"));
    QCOMPARE(s.currentFrame, 40);
    Key(QStringLiteral("ctrl+p"));
    QCOMPARE(s.models[kForearm].tracks[s.currentAnimation][40].key, 1);
    a.TypeInto(1006, QStringLiteral("10"), QStringLiteral("Return"));
    a.TypeInto(1005, QStringLiteral("45"), QStringLiteral("Return"));
    a.doc().SetModifiedFlag(false);
    QVERIFY(a.doc().QueryCommand(kCmdUndo).enabled);

    // Tabbing through the boxes unchanged does nothing: frame, history and modified flag stay.
    a.TypeInto(1006, QStringLiteral("10"), QStringLiteral("Tab"));
    QVERIFY(a.Box(1008)->hasFocus());
    Key(QStringLiteral("Tab"));
    Settle(100);
    QCOMPARE(s.currentFrame, 10);
    QCOMPARE(s.lastFrame, 60);
    QVERIFY(a.doc().QueryCommand(kCmdUndo).enabled);
    QVERIFY(!a.doc().IsModified());

    // Shortening past the key asks first; Escape (Cancel) keeps everything.
    BoxKeys keys({QStringLiteral("Escape"), QStringLiteral("Return")});
    a.TypeInto(1008, QStringLiteral("30"), QStringLiteral("Return"));
    QVERIFY(WaitForBoxes(keys, 1));
    QVERIFY(keys.texts.first().contains(QStringLiteral("key frames")));
    QCOMPARE(s.lastFrame, 60);
    QCOMPARE(a.pane()->ControlText(1008), QStringLiteral("60"));
    QCOMPARE(s.models[kForearm].tracks[s.currentAnimation][40].key, 1);
    QCOMPARE(s.currentFrame, 10);
    QVERIFY(!a.doc().IsModified());
    // Yes (Return, the default button) shortens.
    a.TypeInto(1008, QStringLiteral("30"), QStringLiteral("Return"));
    QVERIFY(WaitForBoxes(keys, 2));
    QCOMPARE(s.lastFrame, 30);
    QCOMPARE(int(s.models[kForearm].tracks[s.currentAnimation].size()), 31);
    QVERIFY(a.doc().IsModified());
    // Longer again cuts nothing, so nothing is asked.
    a.TypeInto(1008, QStringLiteral("50"), QStringLiteral("Return"));
    Settle(200);
    QCOMPARE(keys.texts.size(), 2);
    QCOMPARE(s.lastFrame, 50);
}

void InputWindowTest::undoFromATypedBox() {
    Arm a;
    CQuorvane& s = *a.scene;
    a.SelectModel(kForearm);
    QList<QAction*> undo = a.frame().ActionsFor(kCmdUndo);
    QVERIFY(!undo.isEmpty());
    // The buttons follow the history whatever changes it, at once: no refresh, no events.
    QVERIFY(s.RecordUndo(kForearm, 0));
    for (QAction* u : undo) QVERIFY(u->isEnabled());
    s.ClearHistory(false);
    for (QAction* u : undo) QVERIFY(!u->isEnabled());
    a.TypeInto(1005, QStringLiteral("60"), QStringLiteral("Return"));
    QCOMPARE(s.CurrentPosition().z, 60.0f);
    QVERIFY(a.Box(1005)->hasFocus());
    // The buttons follow the typed value at once, without a menu being opened.
    Settle(50);
    for (QAction* u : undo) QVERIFY(u->isEnabled());
    // Ctrl+Z in the box is the document's Undo, and the box shows the value it brings back.
    Key(QStringLiteral("ctrl+z"));
    QCOMPARE(s.CurrentPosition().z, 0.0f);
    QCOMPARE(a.pane()->ControlText(1005), QStringLiteral("0.000000"));
    Key(QStringLiteral("ctrl+y"));
    QCOMPARE(s.CurrentPosition().z, 60.0f);
    QCOMPARE(a.pane()->ControlText(1005), QStringLiteral("60.000000"));
    // Typed and not yet left: Ctrl+Z commits the box first, then undoes that step.
    Key(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("15"));
    Key(QStringLiteral("ctrl+z"));
    QCOMPARE(s.CurrentPosition().z, 60.0f);
    // Leaving a box after an undo writes nothing back.
    Key(QStringLiteral("ctrl+z"));
    QCOMPARE(s.CurrentPosition().z, 0.0f);
    a.TypeInto(1003, QString(), QString());
    Key(QStringLiteral("Tab"));
    QCOMPARE(s.CurrentPosition().z, 0.0f);
}

void InputWindowTest::boxesShowTheSceneAfterNew() {
    Arm a;
    CQuorvane& s = *a.scene;
    a.SelectModel(kForearm);
    a.TypeInto(1005, QStringLiteral("60"), QStringLiteral("Return"));
    a.TypeInto(1006, QStringLiteral("20"), QStringLiteral("Return"));
    // File > New with Ctrl+N; the save question answered No with its key.
    BoxKeys keys({QStringLiteral("alt+n")});
    Key(QStringLiteral("ctrl+n"));
    QVERIFY(WaitForBoxes(keys, 1));
    Settle(100);
    QVERIFY(s.models.empty());
    const CVector camera = s.CurrentPosition();
    QCOMPARE(a.pane()->ControlText(1003), QString::asprintf("%f", camera.x));
    QCOMPARE(a.pane()->ControlText(1005), QString::asprintf("%f", camera.z));
    QCOMPARE(a.pane()->ControlText(1006), QStringLiteral("0"));
    // Passing through the boxes leaves the camera alone.
    a.TypeInto(1003, QString(), QString());
    Key(QStringLiteral("Tab"));
    Key(QStringLiteral("Tab"));
    Key(QStringLiteral("Tab"));
    QVERIFY(s.CurrentPosition() == camera);
    QVERIFY(!a.doc().IsModified());
}

void InputWindowTest::boxesShowTheSceneAfterLanguageSwitchAndOpen() {
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("posed.trm"));
    Arm a(QStringLiteral("Japanese"));
    CQuorvane& s = *a.scene;
    a.SelectModel(kForearm);
    a.TypeInto(1005, QStringLiteral("60"), QStringLiteral("Return"));
    QVERIFY(a.doc().SaveProject(project.toStdString()));
    // Typed but not left, then the language switched from the keyboard: the box commits and
    // every box shows the scene in the new language's pane.
    a.TypeInto(1003, QStringLiteral("7"), QString());
    Key(QStringLiteral("alt+l"));
    QTRY_COMPARE(QString::fromStdString(s.interfaceLanguage), QStringLiteral("English"));
    QCOMPARE(s.CurrentPosition().x, 7.0f);
    for (int i = 0; i < 3; ++i) {
        const CVector p = s.CurrentPosition();
        const float v[3] = {p.x, p.y, p.z};
        QCOMPARE(a.pane()->ControlText(1003 + i), QString::asprintf("%f", v[i]));
    }
    // An opened project: the boxes show it, and passing through them writes nothing back.
    a.doc().SetModifiedFlag(false);
    QVERIFY(a.doc().OnOpenDocument(project.toStdString()));
    Settle(100);
    QCOMPARE(a.pane()->ControlText(1006), QString::number(s.currentFrame));
    QCOMPARE(a.pane()->ControlText(1008), QString::number(s.lastFrame));
    const CVector camera = s.CurrentPosition();
    QCOMPARE(a.pane()->ControlText(1005), QString::asprintf("%f", camera.z));
    a.TypeInto(1003, QString(), QString());
    for (int i = 0; i < 5; ++i) Key(QStringLiteral("Tab"));
    QVERIFY(s.CurrentPosition() == camera);
    QVERIFY(!a.doc().IsModified());
}

void InputWindowTest::clickInTheViewCommitsTheBoxFirst() {
    Arm a;
    CQuorvane& s = *a.scene;
    a.SelectModel(kForearm);
    a.TypeInto(1005, QStringLiteral("33"), QString());
    QCOMPARE(s.CurrentPosition().z, 0.0f);
    QWidget* view = a.frame().ViewPane();
    Click(view, QPoint(20, 20));
    // The view has the keyboard now, and the typed value is in the scene.
    QVERIFY(view->hasFocus());
    QCOMPARE(s.CurrentPosition().z, 33.0f);
}

void InputWindowTest::missingTexturesInOneMessage() {
    // The cube with two materials whose texture files are nowhere.
    QTemporaryDir dir;
    QFile cube(QStringLiteral(DARUDU_SOURCE_DIR "/examples/cube.mqo"));
    QVERIFY(cube.open(QIODevice::ReadOnly));
    QByteArray text = cube.readAll();
    text.replace("power(5.00)\r\n", "power(5.00) tex(\"gone.png\")\r\n");
    text.replace("power(5.00)\n", "power(5.00) tex(\"gone.png\")\n");
    text.replace("\"blue\" col(0.000 0.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) tex(\"gone.png\")",
                 "\"blue\" col(0.000 0.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) tex(\"lost.bmp\")");
    QVERIFY(text.contains("lost.bmp") && text.contains("gone.png"));
    const QString path = dir.filePath(QStringLiteral("textured.mqo"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();

    BoxKeys keys({QStringLiteral("Return")});
    AppSession s(QStringLiteral("English"), {QStringLiteral("Darudu"), path});
    QVERIFY(WaitForBoxes(keys, 1));
    Settle(300);
    // One message for the import, naming both files, over the window already shown.
    QCOMPARE(keys.texts.size(), 1);
    QVERIFY2(keys.texts[0].contains(QStringLiteral("gone.png")) && keys.texts[0].contains(QStringLiteral("lost.bmp")),
             qPrintable(keys.texts[0]));
    QCOMPARE(keys.overShownWindow, QList<bool>{true});
    QVERIFY(!s.scene->models.empty());
}

void InputWindowTest::unknownDroppedFileIsReported() {
    Arm a;
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a model");
    f.close();
    const size_t models = a.scene->models.size();
    a.doc().SetModifiedFlag(false);
    BoxKeys keys({QStringLiteral("Return")});
    a.frame().HandleDroppedFiles({notes});
    QVERIFY(WaitForBoxes(keys, 1));
    QVERIFY2(keys.texts[0].contains(notes), qPrintable(keys.texts[0]));
    QCOMPARE(a.scene->models.size(), models);
    QVERIFY(!a.doc().IsModified());
}

void InputWindowTest::failedExportNamesFileAndReason() {
    Arm a;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/arm.dae"));
    // The options dialog is accepted with Return, the failure box closed with Return.
    OnNextDialog options([](QDialog*) { Key(QStringLiteral("Return")); });
    BoxKeys keys({QStringLiteral("Return")});
    a.doc().SaveAs(4, path.toStdString());
    QVERIFY(options.done);
    QVERIFY(WaitForBoxes(keys, 1));
    QVERIFY2(keys.texts[0].contains(path) && keys.texts[0].contains(QStringLiteral("Failed to export")) &&
                 keys.texts[0].contains(QStringLiteral("No such file")),
             qPrintable(keys.texts[0]));
    QVERIFY(a.frame().isVisible());
}

void InputWindowTest::fileChooserStartsAtTheDocument() {
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("robot.mqo"));
    QVERIFY(QFile::copy(kArm, model));
    AppSession s(QStringLiteral("English"), {QStringLiteral("Darudu"), model});
    s.frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame()));
    // Save As starts beside the document and proposes its name as a project; Return takes it.
    QString folder, name;
    OnNextDialog look([&](QDialog* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d)) {
            folder = fd->directory().absolutePath();
            if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
        }
        Key(QStringLiteral("Return"));
    });
    s.frame().OnCommand(kCmdFileSaveAs);
    QVERIFY(QTest::qWaitFor([&] { return look.done && !QApplication::activeModalWidget(); }, 15000));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(name, QStringLiteral("robot.trm"));
    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("robot.trm"))));
    QCOMPARE(QString::fromStdString(s.doc().GetPathName()), dir.filePath(QStringLiteral("robot.trm")));
    // Open, for a document in another folder now, starts there too.
    QString openFolder;
    OnNextDialog open([&](QDialog* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d)) openFolder = fd->directory().absolutePath();
        Key(QStringLiteral("Escape"));
    });
    s.frame().OnCommand(kCmdFileOpen);
    QVERIFY(QTest::qWaitFor([&] { return open.done && !QApplication::activeModalWidget(); }, 15000));
    QCOMPARE(openFolder, QDir(dir.path()).absolutePath());
}

void InputWindowTest::aboutBoxAndHelpMenu_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Japanese") << "Japanese";
    QTest::newRow("English") << "English";
}

void InputWindowTest::aboutBoxAndHelpMenu() {
    QFETCH(QString, language);
    Arm a(language);
    const QString version = a.frame().windowTitle().section(QLatin1Char(' '), 2, 2);
    QCOMPARE(version, QStringLiteral("2.8"));
    QStringList texts;
    OnNextDialog look([&](QDialog* d) {
        for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
        Key(QStringLiteral("Escape"));
    });
    QVERIFY(a.frame().OnCommand(kCmdAbout));
    QVERIFY(look.done);
    QVERIFY2(texts.join('|').contains(QStringLiteral("Version ") + version), qPrintable(texts.join('|')));
    QVERIFY2(!texts.join('|').contains(QStringLiteral(".example")), qPrintable(texts.join('|')));
    // Help > Contents is in the menu of either language.
    bool inMenu = false;
    for (QAction* action : a.frame().ActionsFor(kCmdHelp)) inMenu = inMenu || action->isEnabled();
    QVERIFY(inMenu);
}

int main(int argc, char** argv) { return RunWithPrivateSettings<InputWindowTest>(argc, argv, true); }
#include "test_input_window.moc"
