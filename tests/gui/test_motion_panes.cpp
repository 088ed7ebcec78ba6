// The dope sheet and the curve view driven by real X input (xdotool) on a virtual X server:
// scrubbing, clicking and box-selecting keys, dragging them along time, deleting, copying and
// pasting them; each edit is read back through `darudu-cli dump` of the saved project.
#include <QJsonArray>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/QtHost.h"
#include "app/Settings.h"
#include "tests/gui/AppSession.h"
#include "viewport/MotionView.h"
#include "document/Panes.h"
#include "panes/MotionPanes.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace {

const std::string kArm = DARUDU_SOURCE_DIR "/examples/arm.mqo";
enum { kBase = 0, kUpper = 1, kFore = 2, kHand = 3 };  // the models of arm.mqo, all top level

struct HintLog : CView {
    std::vector<int> hints;
    void OnUpdate(CView*, int hint) override { hints.push_back(hint); }
};

// The arm model with keys: upperarm at 10 and 20 (rotated 10 and 20 degrees about z), hand at
// 30; the motion pane on it as a window of its own.
struct Sheet {
    CQuorvane scene;
    CQtHost host{[]() -> const DaruduResourceSet& { return BuiltinResources(); }};
    CMotionDoc doc{scene, host};
    HintLog log;
    std::unique_ptr<CMotionPane> pane;
    QTemporaryDir dir;

    Sheet() {
        CHierarchyLogic(doc).ImportModel(kArm);
        Key(kUpper, 10, 10);
        Key(kUpper, 20, 20);
        Key(kHand, 30, -30);
        scene.currentFrame = 0;
        scene.DeriveAll();
        doc.SetModifiedFlag(false);
        doc.AddView(&log);
        pane = std::make_unique<CMotionPane>(doc, []() -> const DaruduResourceSet& { return BuiltinResources(); });
        pane->resize(800, 260);
        pane->move(20, 20);
        pane->show();
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    }
    void Key(int model, int frame, float rz) {
        scene.selectedModel = model;
        scene.currentFrame = frame;
        scene.models[model].tracks[0][frame].rotation.z = rz;
        scene.AddKey(false, frame);
    }
    CDopeSheetView* View() { return pane->DopeSheet(); }
    QPoint Global(int row, int frame) { return View()->mapToGlobal(View()->KeyPoint(row, frame)); }
    QPoint Ruler(int frame) {
        return View()->mapToGlobal(QPoint(View()->KeyPoint(0, frame).x(), View()->Sheet().rulerHeight / 2));
    }

    // The key frames of every model in the saved project, as darudu-cli reads them.
    std::map<QString, std::vector<int>> SavedKeys(std::map<QString, std::map<int, double>>* rotationZ = nullptr) {
        const QString path = dir.filePath("saved.trm");
        if (!doc.SaveProject(path.toStdString())) return {};
        QProcess cli;
        cli.start(QStringLiteral(DARUDU_CLI), {"dump", path, "--derive", "none"});
        if (!cli.waitForFinished(30000) || cli.exitCode() != 0) return {};
        const QJsonObject dump = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        std::map<QString, std::vector<int>> keys;
        for (const QJsonValue m : dump["animations"].toArray()[0].toObject()["models"].toArray()) {
            const QString name = m.toObject()["name"].toString();
            const QJsonArray frames = m.toObject()["frames"].toArray();
            for (int f = 0; f < frames.size(); ++f)
                if (frames[f].toObject()["key"].toInt() == 1) {
                    keys[name].push_back(f);
                    if (rotationZ) (*rotationZ)[name][f] = frames[f].toObject()["rotation"].toArray()[2].toDouble();
                }
        }
        return keys;
    }
};

// Real pointer and keyboard input through the X server.
bool Xdo(const QStringList& args) {
    const int rc = QProcess::execute(QStringLiteral("xdotool"), args);
    // Let the events the X server queued for us arrive.
    QTest::qWait(60);
    return rc == 0;
}
void MoveTo(QPoint p) { Xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); }
void Click(QPoint p, const QString& modifier = QString()) {
    MoveTo(p);
    if (!modifier.isEmpty()) Xdo({"keydown", modifier});
    Xdo({"click", "1"});
    if (!modifier.isEmpty()) Xdo({"keyup", modifier});
}
void DragAlong(const std::vector<QPoint>& points) {
    MoveTo(points.front());
    Xdo({"mousedown", "1"});
    for (size_t i = 1; i < points.size(); ++i) MoveTo(points[i]);
    Xdo({"mouseup", "1"});
}

}  // namespace

class MotionPanesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
    }

    void scrubbingTheRulerFollowsThePointer() {
        Sheet t;
        DragAlong({t.Ruler(3), t.Ruler(7), t.Ruler(12)});
        QCOMPARE(t.scene.currentFrame, 12);
        QVERIFY(std::count(t.log.hints.begin(), t.log.hints.end(), kHintFrameStep) >= 2);
        // Past the end the playhead stops at the last frame.
        DragAlong({t.Ruler(50), t.View()->mapToGlobal(QPoint(t.View()->width() - 2, 5))});
        QCOMPARE(t.scene.currentFrame, 60);
        QVERIFY(!t.doc.IsModified());
    }

    void clickShiftClickCtrlClickAndBoxSelect() {
        Sheet t;
        const auto& sel = t.View()->Sheet().selection;
        Click(t.Global(2, 10));
        QCOMPARE(sel, (std::set<KeyRef>{{kUpper, 10}}));
        Click(t.Global(4, 30), "shift");
        QCOMPARE(sel, (std::set<KeyRef>{{kUpper, 10}, {kHand, 30}}));
        Click(t.Global(2, 10), "ctrl");
        QCOMPARE(sel, (std::set<KeyRef>{{kHand, 30}}));
        // A click on empty space clears; a box from frame 5 to 35 over rows 2-4 takes three keys.
        Click(t.Global(3, 45));
        QVERIFY(sel.empty());
        const QPoint from = t.Global(2, 5) - QPoint(0, 8), to = t.Global(4, 35) + QPoint(0, 8);
        DragAlong({from, (from + to) / 2, to});
        QCOMPARE(sel, (std::set<KeyRef>{{kUpper, 10}, {kUpper, 20}, {kHand, 30}}));
        // The summary row's diamond stands for every key at its frame.
        Click(t.Global(0, 0));
        QCOMPARE(sel.size(), 4u);
        QVERIFY(!t.doc.IsModified());
    }

    void draggingKeysMovesThemAndStopsBeforeAnotherKey() {
        Sheet t;
        DragAlong({t.Global(2, 20), t.Global(2, 22), t.Global(2, 25)});
        std::map<QString, std::map<int, double>> rz;
        auto keys = t.SavedKeys(&rz);
        QCOMPARE(keys["upperarm"], (std::vector<int>{0, 10, 25}));
        QCOMPARE(rz["upperarm"][25], 20.0);
        QCOMPARE(keys["hand"], (std::vector<int>{0, 30}));
        // Dropped onto the key at 10, the key stops on the nearest free frame short of it.
        DragAlong({t.Global(2, 25), t.Global(2, 15), t.Global(2, 10)});
        keys = t.SavedKeys(&rz);
        QCOMPARE(keys["upperarm"], (std::vector<int>{0, 10, 11}));
        QCOMPARE(rz["upperarm"][11], 20.0);
        // Each move is one step of the history.
        QVERIFY(t.doc.OnCommand(kCmdUndo));
        QCOMPARE(t.SavedKeys()["upperarm"], (std::vector<int>{0, 10, 25}));
        QVERIFY(t.doc.OnCommand(kCmdUndo));
        QCOMPARE(t.SavedKeys()["upperarm"], (std::vector<int>{0, 10, 20}));
    }

    void deleteCopyAndPasteFromTheKeyboard() {
        Sheet t;
        Click(t.Global(4, 30));
        QTRY_VERIFY(t.View()->hasFocus());
        Xdo({"key", "Delete"});
        QCOMPARE(t.SavedKeys()["hand"], (std::vector<int>{0}));
        // Copy both upperarm keys and paste them at frame 40: 40 and 50.
        Click(t.Global(2, 10));
        Click(t.Global(2, 20), "shift");
        Xdo({"key", "ctrl+c"});
        Click(t.Ruler(40));
        Xdo({"key", "ctrl+v"});
        std::map<QString, std::map<int, double>> rz;
        QCOMPARE(t.SavedKeys(&rz)["upperarm"], (std::vector<int>{0, 10, 20, 40, 50}));
        QCOMPARE(rz["upperarm"][50], 20.0);
    }

    void curveViewClickOnAKeyGoesToItsFrame() {
        Sheet t;
        t.scene.selectedModel = kUpper;
        t.doc.UpdateAllViews(kHintSelection);
        t.pane->setCurrentIndex(1);
        CCurveView* c = t.pane->Curves();
        QTRY_VERIFY(c->isVisible());
        c->FrameAll();
        const std::vector<float> rz = CurveSamples(t.scene, kUpper, kRotationZ);
        Click(c->mapToGlobal(c->PlotPoint(20, rz[20]).toPoint()));
        QCOMPARE(t.scene.currentFrame, 20);
    }

    // In the main window Ctrl+C and Ctrl+V are also the camera-mode and move-mode keys; while the
    // dope sheet has the focus they copy and paste keys instead, and the selection stays.
    void copyPasteKeysInTheMainWindow() {
        AppSession s(QStringLiteral("English"));
        CMainFrame& f = s.frame();
        f.resize(1100, 900);
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        CHierarchyLogic(s.doc()).ImportModel(kArm);
        QVERIFY(WaitIdle(*s.app));  // the model is read beside the window
        CQuorvane& scene = *s.scene;
        scene.selectedModel = kHand;
        scene.currentFrame = 6;
        scene.models[kHand].tracks[0][6].rotation.x = 33;
        scene.AddKey(false, 6);
        s.doc().UpdateAllViews(kHintKeys);
        s.doc().OnCommand(kCmdMove);
        QApplication::processEvents();
        CDopeSheetView* sheet = f.MotionPane()->DopeSheet();
        const int mode = s.doc().mouseMode;
        Click(sheet->mapToGlobal(sheet->KeyPoint(4, 6)));
        QTRY_VERIFY(sheet->hasFocus());
        Xdo({"key", "ctrl+c"});
        Click(sheet->mapToGlobal(QPoint(sheet->KeyPoint(0, 20).x(), 5)));
        Xdo({"key", "ctrl+v"});
        QVERIFY(CDopeSheet::IsKey(scene, kHand, 20));
        QCOMPARE(scene.models[kHand].tracks[0][20].rotation.x, 33.0f);
        QCOMPARE(s.doc().mouseMode, mode);
        QCOMPARE(scene.selectedModel, kHand);
        QVERIFY(s.doc().IsModified());
        s.doc().SetModifiedFlag(false);
    }

    // In the main window: the motion pane's buttons switch the onion skin and the motion path
    // of the 3D view, the View menu items follow, and the choice is kept in the settings.
    void onionSkinAndMotionPathButtons() {
        AppSession s(QStringLiteral("English"));
        CMainFrame& f = s.frame();
        f.resize(1100, 900);
        CHierarchyLogic(s.doc()).ImportModel(kArm);
        QVERIFY(WaitIdle(*s.app));  // the model is read beside the window
        CQuorvane& scene = *s.scene;
        scene.selectedModel = kUpper;
        scene.currentFrame = 10;
        scene.models[kUpper].tracks[0][20].rotation.z = 45;
        scene.AddKey(false, 20);
        scene.DeriveAll();
        s.doc().UpdateAllViews(kHintSelection);
        QApplication::processEvents();
        CMotionView* v = f.ViewPane();
        if (!v->RendererReady()) QSKIP("no OpenGL 3.3 context on this display");
        auto* corner = qobject_cast<QToolBar*>(f.MotionPane()->cornerWidget(Qt::BottomRightCorner));
        QVERIFY(corner);
        const QList<QAction*> buttons = corner->actions().mid(0, 2);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QStringLiteral("Onion Skin"));
        QVERIFY(!v->MotionAids().onionSkin && !v->MotionAids().motionPath);

        for (QAction* b : buttons) {
            QWidget* w = corner->widgetForAction(b);
            Click(w->mapToGlobal(w->rect().center()));
        }
        QVERIFY(v->MotionAids().onionSkin);
        QVERIFY(v->MotionAids().motionPath);
        QVERIFY(f.QueryState(kCmdOnionSkin).checked);
        QVERIFY(ReadMotionAids().onionSkin && ReadMotionAids().motionPath);
        // Two ghosts either side of frame 10 from the second paint on (the first uploads the
        // geometry), and a path point for every frame.
        // The view takes changed aids at a paint after the window has handled its events.
        auto ghosts = [v] {
            v->repaint();
            return v->LastGhostCount();
        };
        QTRY_COMPARE(ghosts(), 4);
        QCOMPARE(v->LastPathPoints(), scene.lastFrame + 1);
        // One ghost each side, chosen in the settings menu beside the buttons.
        auto* more = corner->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(more && more->menu());
        QSpinBox* count = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("onionSkinCount")) count = qobject_cast<QSpinBox*>(w);
        QVERIFY(count);
        count->setValue(1);
        QCOMPARE(ReadMotionAids().onionCount, 1);
        QTRY_COMPARE(ghosts(), 2);
        count->setValue(2);
        // By keys: the upper arm's keys before and after frame 10 are 0 and 20.
        view::MotionAids aids = v->MotionAids();
        aids.onionByKeys = true;
        v->SetMotionAids(aids);
        QTRY_COMPARE(ghosts(), 2);
        // The View menu item turns the onion skin off again.
        QVERIFY(f.OnCommand(kCmdOnionSkin));
        QTRY_COMPARE(ghosts(), 0);
        QVERIFY(!ReadMotionAids().onionSkin);
    }
};

int main(int argc, char** argv) { return RunWithPrivateSettings<MotionPanesTest>(argc, argv, false); }
#include "test_motion_panes.moc"
