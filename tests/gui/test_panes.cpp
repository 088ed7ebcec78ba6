// The editing panes on their own, each on a document of its own under a virtual X server:
// what the user does in them and how they follow the document's hints.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <optional>

#include <QMessageBox>
#include <QTimer>

#include "app/QtHost.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "resources/Resources.h"
#include "document/Panes.h"
#include "scene/Scene.h"

#include "tests/gui/ModalScript.h"

namespace {

using modal_script::BoxAnswerer;

const std::string kCube = DARUDU_SOURCE_DIR "/examples/cube.mqo";

// A scene, its host and document, and the timeline pane on them.
struct Timeline {
    CQuorvane scene;
    // The host is handed a callable that yields the built-in resource set; the later fixtures pass
    // the plain function Builtin for the same purpose.
    CQtHost host{[]() -> const DaruduResourceSet& { return BuiltinResources(); }};
    CMotionDoc doc{scene, host};
    std::unique_ptr<CSliderView> view;
    // With a model, cube.mqo is imported before the pane exists, so the pane's constructor already
    // sees a model and its track; without one, the scene keeps its defaults.
    explicit Timeline(bool withModel = false) {
        if (withModel) CHierarchyLogic(doc).ImportModel(kCube);
        view = std::make_unique<CSliderView>(doc);
        view->resize(600, 180);
        view->show();
    }
    // Looks the control up by id on each call; qobject_cast gives null if that id is not a line
    // edit, and the callers here do not check for it.
    QLineEdit* Box(int id) { return qobject_cast<QLineEdit*>(view->Control(id)); }
    // In these tests, id 1012 is the rate combo box: its items are read and its activated signal
    // is emitted to choose a rate.
    QComboBox* Rate() { return qobject_cast<QComboBox*>(view->Control(1012)); }
    // Types `text` into box `id` and takes the focus away from it, which is what commits it.
    void Type(int id, const QString& text) {
        Box(id)->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Box(id), &out);
    }
    // Reference into the first model's track for the current animation, so writes through it
    // change the scene itself; the frame must lie inside that track.
    CAnimation& Record(int frame) { return scene.models[0].tracks[scene.currentAnimation][frame]; }
    // Setting the field alone is not enough: the hint makes every view of the document re-read the
    // selection, and the timeline then shows that model's values and key ticks.
    void Select() {
        scene.selectedModel = 0;
        doc.UpdateAllViews(kHintSelection);
    }
};

// Plain function form of the resource getter, usable where a function pointer or callable is
// expected by the host and the list panes.
const DaruduResourceSet& Builtin() { return BuiltinResources(); }

// The animation list and the timeline on one document with a model and three animations.
struct AnimList {
    CQuorvane scene;
    CQtHost host{Builtin};
    CMotionDoc doc{scene, host};
    std::unique_ptr<CSliderView> timeline;
    std::unique_ptr<CAnimView> view;
    // With a model, the imported cube brings the first animation and the two AddAnimation calls
    // make three, so three rows are expected; without a model only the scene's own names are
    // listed.
    explicit AnimList(bool withModel = true) {
        if (withModel) {
            CHierarchyLogic(doc).ImportModel(kCube);
            CAnimListLogic logic(doc);
            logic.AddAnimation();
            logic.AddAnimation();
        }
        // The timeline is built too so that picking an animation can be seen in its slider range,
        // for example a maximum of 120 after choosing a 121-frame track.
        timeline = std::make_unique<CSliderView>(doc);
        view = std::make_unique<CAnimView>(doc, Builtin);
        view->resize(300, 300);
        view->show();
        // Waits until the window is really shown, so item rectangles and viewport coordinates used
        // by Press are valid.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // Collects the text of one column over all top-level rows, in row order, for comparing against
    // expected lists.
    QStringList Column(int column) {
        QStringList out;
        for (int i = 0; i < view->topLevelItemCount(); ++i) out << view->topLevelItem(i)->text(column);
        return out;
    }
    // The scene's animation names as a QStringList, so the list's first column can be compared
    // against the scene with one QCOMPARE.
    QStringList Names() {
        QStringList out;
        for (const std::string& n : scene.animationNames) out << QString::fromStdString(n);
        return out;
    }
    // Press and release land on the centre of the row's visual rectangle; the row must be visible,
    // or the point falls outside it.
    void Press(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(view->viewport(), button, {}, view->visualItemRect(view->topLevelItem(row)).center());
        QTest::mouseRelease(view->viewport(), button, {}, view->visualItemRect(view->topLevelItem(row)).center());
    }
    // Rename with `text` typed into the label editor and Return.
    void Rename(const QString& text) {
        // Command 32853 arms renaming and opens an editor on the current row; the test then finds
        // that editor as the viewport's QLineEdit child.
        view->OnCommand(32853);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        // QVERIFY returns from this helper on failure, not from the calling test, which therefore
        // goes on and fails at its own checks.
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate ends the edit through a queued call, and the rename follows once the
        // editor is gone.
        QTest::qWait(50);
    }
};

// The model tree on a document with models A, B (child of A) and C.
struct Tree {
    CQuorvane scene;
    CQtHost host{Builtin};
    CMotionDoc doc{scene, host};
    std::unique_ptr<CHierarchyView> view;
    // Two imports give a first animation and models to work on; resize then fixes the count at
    // exactly three, whatever the imports added.
    Tree() {
        CHierarchyLogic(doc).ImportModel(kCube);
        CHierarchyLogic(doc).ImportModel(kCube);
        scene.models.resize(3);
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            scene.models[i].name = names[i];
            scene.models[i].parentIndex = kNoModel;
            // Every model starts at top level and visible, so only the parent set below shapes the
            // tree.
            scene.models[i].visible = 1;
        }
        scene.models[1].parentIndex = 0;
        // parentIndex is set directly, so the stored parent names must be refreshed from it; the
        // rename test later reads B's parentName.
        scene.RefreshParentNames();
        view = std::make_unique<CHierarchyView>(doc, Builtin);
        view->resize(300, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The hint makes the pane rebuild its items from the models just set up, after the window
        // is shown.
        doc.UpdateAllViews(kHintModelsChanged);
    }
    // The tree as text: each item's name, its children in brackets.
    static QString Shape(QTreeWidgetItem* item) {
        // Recursive: a model A with one child B gives "A(B)", and a leaf gives just its name, with
        // no brackets.
        QString out = item->text(0);
        if (item->childCount()) {
            QStringList kids;
            for (int i = 0; i < item->childCount(); ++i) kids << Shape(item->child(i));
            out += "(" + kids.join(",") + ")";
        }
        return out;
    }
    QString Shape() {
        QStringList tops;
        // The single top-level item stands for no model; the models are its children, so the shape
        // starts one level below it.
        QTreeWidgetItem* root = view->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i) tops << Shape(root->child(i));
        return tops.join(",");
    }
    // Centre of the item for the model index; kNoModel gives the top-level item, which the tests
    // use to press or drop on it.
    QPoint Center(int model) { return view->visualItemRect(view->ItemOf(model)).center(); }
    void Press(int model, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(view->viewport(), button, {}, Center(model));
        QTest::mouseRelease(view->viewport(), button, {}, Center(model));
    }
    // Drags the item of `from` onto the item of `to`; returns the cursor shown over the target.
    QVariant Drag(int from, int to, Qt::KeyboardModifiers release = {}) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, Center(from));
        // The first small move, 20 pixels away from the press, is there to start the drag before
        // the cursor goes to the target.
        QTest::mouseMove(view->viewport(), Center(from) + QPoint(20, 0));
        QTest::mouseMove(view->viewport(), Center(to));
        // The cursor is read before the release, while the drag is still over the target;
        // afterwards the property says nothing about this drop.
        const QVariant cursor = view->viewport()->property("dropCursor");
        // The modifiers given only to the release decide how the drop is taken; the Ctrl case
        // leaves the tree as it was.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, release, Center(to));
        return cursor;
    }
    void Rename(const QString& text) {
        // Command 50002 opens the label editor on the current model, the same way 32853 does in
        // the animation list.
        view->OnCommand(50002);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);  // the rename follows once the editor is gone
    }
};

// A host whose colour chooser answers with `answer`, or is cancelled without one.
struct ColorHost : CQtHost {
    ColorHost() : CQtHost(Builtin) {}
    // Empty means the chooser reports cancel and leaves the colour untouched; set, its value is
    // written back as the chosen colour.
    std::optional<uint32_t> answer;
    // Records the colour passed in, so a test can check what the pane offered, for example
    // 0xCCCCCC for a material at 0.8 in each channel.
    uint32_t offered = 0;
    bool ChooseColor(uint32_t& color) override {
        offered = color;
        if (!answer) return false;
        color = *answer;
        return true;
    }
};

// The material list on a document with three materials.
struct Materials {
    CQuorvane scene;
    ColorHost host;
    CMotionDoc doc{scene, host};
    std::unique_ptr<CMaterialView> view;
    // Declared in the fixture but not read by any test shown here.
    QList<int> hints;
    Materials() {
        scene.materials.resize(3);
        const char* names[3] = {"wood", "Metal", "glass"};
        for (int i = 0; i < 3; ++i) scene.materials[i].name = names[i];
        // Only the second material gets a colour; 0.8 in each channel is what materialColor
        // expects to be offered as 0xCC bytes.
        scene.materials[1].r = scene.materials[1].g = scene.materials[1].b = 0.8f;
        view = std::make_unique<CMaterialView>(doc, Builtin);
        view->resize(300, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void Press(int row, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = view->visualItemRect(view->topLevelItem(row)).center();
        QTest::mousePress(view->viewport(), button, {}, at);
        QTest::mouseRelease(view->viewport(), button, {}, at);
        // A right press opens a context menu; closing every menu keeps it from staying open into
        // the next step of the test.
        for (QMenu* m : view->findChildren<QMenu*>()) m->close();
    }
};

}  // namespace

// Each slot is one Qt Test case; a slot ending in _data supplies rows to the slot of the same name
// without the suffix, which then runs once per row.
class PanesTest : public QObject {
    Q_OBJECT
private slots:
    void timelineStartsFromTheScene();
    void axisCheckBoxesToggleTheirFlags();
    void valueBoxesCommitOnFocusLoss_data();
    void valueBoxesCommitOnFocusLoss();
    void currentFrameBoxKeepsToTheRange_data();
    void currentFrameBoxKeepsToTheRange();
    void lastFrameBox();
    void lastFrameWithoutModelsStaysAt60();
    void sliderChoosesTheFrame();
    void keyTicksOfTheSelectedModel();
    void playbackTimer();
    void modeHintsShowTheirValues();
    void rangeHintsRewriteTheBoxes();
    void sliderPlacementByLanguage();

    void animListColumns();
    void animListWithoutModelsShows60();
    void pickingAnAnimation();
    void animationCommands();
    void deletingTheLastRow();
    void animationMenu();
    void renameAnimation_data();
    void renameAnimation();
    void hintsThatKeepTheAnimList();

    void treeInVisitingOrder();
    void treeImages();
    void pressingTreeItems();
    void dragAndDrop();
    void hierarchyMenus();
    void deleteModels();
    void hideAndShow();
    void renameModel_data();
    void renameModel();

    void materialListAndSwatch();
    void pickingMaterials();
    void materialColor();
    void renameMaterial_data();
    void renameMaterial();
};

void PanesTest::timelineStartsFromTheScene() {
    Timeline t;
    // A fresh pane shows the scene's defaults: frame 0 in box 1006, last frame 60 in box 1008 and
    // rate 30 in the combo box.
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("0"));
    QCOMPARE(t.view->ControlText(1008), QStringLiteral("60"));
    QCOMPARE(t.view->ControlText(1012), QStringLiteral("30"));
    QStringList items;
    for (int i = 0; i < t.Rate()->count(); ++i) items << t.Rate()->itemText(i);
    QCOMPARE(items, (QStringList{"1", "5", "10", "15", "30", "60", "100", "1000"}));
    QCOMPARE(t.view->Slider()->minimum(), 0);
    // The slider's range follows the last frame, 0 to 60 here.
    QCOMPARE(t.view->Slider()->maximum(), 60);
    // All three axis check boxes start checked.
    for (int id : {1020, 1021, 1022}) QVERIFY(qobject_cast<QCheckBox*>(t.view->Control(id))->isChecked());
    QVERIFY(!t.view->PlaybackTimer().isActive());
}

void PanesTest::axisCheckBoxesToggleTheirFlags() {
    Timeline u;
    // A pane starts with every axis on, whatever the scene held before.
    u.scene.axisEnabled[1] = 0;
    // The new pane is built before the old one is released by the assignment, so for a moment two
    // panes share the document.
    u.view = std::make_unique<CSliderView>(u.doc);
    auto* y = qobject_cast<QCheckBox*>(u.view->Control(1021));
    // Checked once the new pane exists: the flag is 1 again, although it was set to 0 above.
    QCOMPARE(u.scene.axisEnabled[1], 1);
    // Each click flips only its own flag, the middle one here; the other two stay at 1.
    y->click();
    QCOMPARE(u.scene.axisEnabled[1], 0);
    QVERIFY(!y->isChecked());
    QCOMPARE(u.scene.axisEnabled[0], 1);
    QCOMPARE(u.scene.axisEnabled[2], 1);
    y->click();
    QCOMPARE(u.scene.axisEnabled[1], 1);
    QVERIFY(y->isChecked());
}

void PanesTest::valueBoxesCommitOnFocusLoss_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownAfter");
    // Columns: transform mode (0, 1, 2 as named in the row tags), whether a model is selected, the
    // text typed into box 1004, and what the box should show afterwards.
    QTest::newRow("move, model: typed text stays") << 0 << true << "7.5" << "7.5";
    QTest::newRow("rotate, model: rewritten") << 1 << true << "90" << "90.000000";
    QTest::newRow("scale, model") << 2 << true << "2" << "2";
    QTest::newRow("move, camera: added") << 0 << false << "1" << "1";
    // An empty expectation means the box shows the camera's y rotation formatted with %f, since
    // the typed angle was added to it.
    QTest::newRow("rotate, camera: added, rewritten") << 1 << false << "90" << "";
    QTest::newRow("scale, camera: nothing changes") << 2 << false << "5" << "5";
    // This row takes the refused branch, which returns before shownAfter is read.
    QTest::newRow("text that is no number is refused") << 0 << true << "abc" << "";
}

void PanesTest::valueBoxesCommitOnFocusLoss() {
    QFETCH(int, mode);
    QFETCH(bool, selected);
    QFETCH(QString, typed);
    QFETCH(QString, shownAfter);
    Timeline t(true);
    t.scene.transformMode = mode;
    if (selected) t.Select();
    // Frame 3 is where the record is read and written; the copies below are compared with the
    // results.
    t.scene.currentFrame = 3;
    const CAnimation cameraBefore = t.scene.camera[0];
    const CAnimation recordBefore = t.Record(3);
    // Counts viewChanged signals: one is expected for a committed value and none for refused text.
    QSignalSpy repaints(t.view.get(), &CSliderView::viewChanged);
    t.doc.SetModifiedFlag(false);
    // The x and z boxes are set to 0 so that only y carries a value; a selected model then gets
    // the vector (0, v, 0) in full.
    t.Box(1003)->setText("0");
    t.Box(1005)->setText("0");
    float v = 0;
    // The test parses with the same function as the dialog values, so whether the row is refused
    // follows from the text itself, not from a flag in the data.
    if (!ParseDialogFloat(typed.toStdString(), v)) {
        // Refused: the prompt, the box back to what it showed, the record as it was.
        const QString shown = t.view->ControlText(1004);
        t.Box(1004)->setText(typed);
        // The answerer is created before the focus-out so it can catch the message box that the
        // refusal opens.
        BoxAnswerer answer;
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(t.Box(1004), &out);
        // The message box is waited for with a two-second limit, since it is answered from the
        // event loop.
        QVERIFY(QTest::qWaitFor([&] { return answer.texts.size() == 1; }, 2000));
        QCOMPARE(answer.texts.first(), QStringLiteral("数値を入力してください。"));
        QCOMPARE(t.view->ControlText(1004), shown);
        QCOMPARE(repaints.count(), 0);
        QVERIFY(t.Record(3).position == recordBefore.position);
        return;
    }
    t.Type(1004, typed);
    QCOMPARE(repaints.count(), 1);
    // A committed value does not mark the document modified, in either branch.
    QVERIFY(!t.doc.IsModified());
    if (selected) {
        const CVector want(0, v, 0);
        const CAnimation& r = t.Record(3);
        // The key flag of the record is untouched; only the vector of the current mode is
        // replaced.
        QCOMPARE(r.key, recordBefore.key);
        if (mode == 0) QVERIFY(r.position == want);
        if (mode == 1) QVERIFY(r.rotation == want);
        if (mode == 2) QVERIFY(r.scale == want);
    } else {
        const CAnimation& c = t.scene.camera[0];
        // For the camera, move and rotate add the typed value to the current y instead of
        // replacing it: 1 added to y gives y + 1.
        if (mode == 0) QCOMPARE(c.position.y, cameraBefore.position.y + v);
        if (mode == 1) QCOMPARE(c.rotation.y, cameraBefore.rotation.y + v);
        // The camera's scale never changes, and in scale mode neither do its position and
        // rotation.
        QVERIFY(c.scale == cameraBefore.scale);
        if (mode == 2) QVERIFY(c.position == cameraBefore.position && c.rotation == cameraBefore.rotation);
    }
    // Rows that expect the camera's rotation leave shownAfter empty, and it is computed here from
    // the camera after the commit.
    if (shownAfter.isEmpty()) shownAfter = QString::asprintf("%f", t.scene.camera[0].rotation.y);
    QCOMPARE(t.view->ControlText(1004), shownAfter);
}

void PanesTest::currentFrameBoxKeepsToTheRange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("frame");
    QTest::newRow("inside") << "12" << 12;
    // Values outside 0..60 are clamped: 100 becomes the last frame, 60, and -4 becomes 0.
    QTest::newRow("beyond the last frame") << "100" << 60;
    QTest::newRow("negative") << "-4" << 0;
    // -1 marks rows whose text is refused; "25abc" shows that leading digits followed by other
    // characters are not accepted.
    QTest::newRow("no digits: refused") << "x7" << -1;
    QTest::newRow("leading digits: refused") << "25abc" << -1;
}

void PanesTest::currentFrameBoxKeepsToTheRange() {
    QFETCH(QString, typed);
    QFETCH(int, frame);
    Timeline t(true);
    // Playback is started first so the test can show that typing a frame stops it.
    t.doc.UpdateAllViews(kHintPlay);
    QVERIFY(t.view->PlaybackTimer().isActive());
    if (frame < 0) {
        // Not an integer: refused with the prompt, the box and the frame as they were.
        t.doc.UpdateAllViews(kHintStop);
        t.scene.currentFrame = 5;
        t.doc.UpdateAllViews(kHintCameraOrHistory);
        BoxAnswerer answer;
        t.Type(1006, typed);
        QVERIFY(QTest::qWaitFor([&] { return answer.texts.size() == 1; }, 2000));
        QCOMPARE(t.scene.currentFrame, 5);
        QCOMPARE(t.view->ControlText(1006), QStringLiteral("5"));
        QCOMPARE(t.view->Slider()->value(), 5);
        return;
    }
    t.Type(1006, typed);
    QCOMPARE(t.scene.currentFrame, frame);
    QCOMPARE(t.view->Slider()->value(), frame);
    // An accepted frame stops playback: the scene's flag drops to 0 and the timer stops.
    QCOMPARE(t.scene.playing, 0);
    QVERIFY(!t.view->PlaybackTimer().isActive());
}

void PanesTest::lastFrameBox() {
    Timeline t(true);
    t.scene.currentFrame = 40;
    t.view->Slider()->setValue(40);
    t.doc.SetModifiedFlag(false);
    // Lengthening to 100 grows the track to 101 records, frames 0 through 100.
    t.Type(1008, "100");
    QCOMPARE(t.scene.lastFrame, 100);
    QCOMPARE(static_cast<int>(t.scene.models[0].tracks[t.scene.currentAnimation].size()), 101);
    // Frames 61 to 100 are new: zero position and rotation, unit scale and no key.
    for (int f = 61; f <= 100; ++f) {
        const CAnimation& r = t.Record(f);
        QVERIFY(r.position == CVector() && r.rotation == CVector() && r.scale == CVector(1, 1, 1));
        QCOMPARE(r.key, 0);
    }
    // Changing the last frame moves the current frame back to 0, although it was 40.
    QCOMPARE(t.scene.currentFrame, 0);
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("0"));
    QCOMPARE(t.view->ControlText(1008), QStringLiteral("100"));
    QCOMPARE(t.view->Slider()->maximum(), 100);
    // Unlike the value boxes, a new last frame marks the document modified.
    QVERIFY(t.doc.IsModified());

    // Shorter while the thumb stands beyond the new end.
    t.view->Slider()->setValue(90);
    t.Type(1008, "30");
    QCOMPARE(t.scene.lastFrame, 30);
    QCOMPARE(t.scene.currentFrame, 0);
    QCOMPARE(t.view->Slider()->maximum(), 30);
    // Only an upper bound is checked: the thumb stood at 90 and must end up inside the new range.
    QVERIFY(t.view->Slider()->value() <= 30);

    // A negative last frame is refused with a message: the box shows the last frame again,
    // and nothing else changes (the history stays, the document is not marked modified).
    t.doc.SetModifiedFlag(false);
    t.scene.currentFrame = 7;
    BoxAnswerer answer;
    t.Type(1008, "-5");
    QVERIFY(QTest::qWaitFor([&] { return answer.texts.size() == 1; }, 2000));
    QCOMPARE(t.scene.lastFrame, 30);
    QCOMPARE(t.scene.currentFrame, 7);
    QCOMPARE(t.view->ControlText(1008), QStringLiteral("30"));
    QVERIFY(!t.doc.IsModified());
}

void PanesTest::lastFrameWithoutModelsStaysAt60() {
    Timeline t;
    t.Type(1008, "30");
    // With no model in the scene the typed 30 is not applied, and the box is rewritten with 60.
    QCOMPARE(t.scene.lastFrame, 60);
    QCOMPARE(t.view->ControlText(1008), QStringLiteral("60"));
    QCOMPARE(t.view->Slider()->maximum(), 60);
}

void PanesTest::sliderChoosesTheFrame() {
    Timeline t(true);
    t.Select();
    // Frame 17 of the selected model gets a known position so the boxes can be checked once the
    // slider moves there.
    t.Record(17).position = CVector(1, 2, 3);
    // Playback runs during the move so the test can show that the slider leaves it running.
    t.doc.UpdateAllViews(kHintPlay);
    QSignalSpy repaints(t.view.get(), &CSliderView::viewChanged);
    t.view->Slider()->setValue(17);
    QCOMPARE(t.scene.currentFrame, 17);
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("17"));
    // Box 1005 shows z of the position at frame 17, written with %f: 3 becomes "3.000000".
    QCOMPARE(t.view->ControlText(1005), QStringLiteral("3.000000"));
    // A single slider move gives exactly one viewChanged.
    QCOMPARE(repaints.count(), 1);
    // Choosing a frame does not stop playback.
    QVERIFY(t.view->PlaybackTimer().isActive());
    QCOMPARE(t.scene.playing, 1);
}

void PanesTest::keyTicksOfTheSelectedModel() {
    Timeline t(true);
    // Without a selected model the slider shows no ticks, whatever keys the track holds.
    QVERIFY(t.view->Slider()->Ticks().isEmpty());
    t.Record(10).key = 1;
    t.Record(25).key = 1;
    t.Select();
    // The expected ticks are collected from the track itself, so keys already present after the
    // import are counted along with 10 and 25.
    QVector<int> want;
    for (int f = 0; f <= t.scene.lastFrame; ++f)
        if (t.Record(f).key == 1) want << f;
    QVERIFY(want.contains(10) && want.contains(25));
    QCOMPARE(t.view->Slider()->Ticks(), want);
    t.Record(25).key = 0;
    // Keys changed directly in the scene show only after the keys hint.
    t.doc.UpdateAllViews(kHintKeys);
    want.removeAll(25);
    QCOMPARE(t.view->Slider()->Ticks(), want);
    t.scene.selectedModel = kNoModel;
    // Clearing the selection and sending the hint removes every tick.
    t.doc.UpdateAllViews(kHintSelection);
    QVERIFY(t.view->Slider()->Ticks().isEmpty());
}

void PanesTest::playbackTimer() {
    Timeline t(true);
    t.doc.UpdateAllViews(kHintPlay);
    QCOMPARE(t.scene.playing, 1);
    // The interval is 1000 divided by the rate, truncated: 30 frames per second gives 33 ms.
    QCOMPARE(t.view->PlaybackTimer().interval(), 33);

    // Choosing a rate while playing restarts the timer with its period.
    t.doc.SetModifiedFlag(false);
    // Index 3 of the rate list is "15", so the interval becomes 66 ms, and the choice marks the
    // document modified.
    emit t.Rate()->activated(3);
    QCOMPARE(t.scene.framesPerSecond, 15.0f);
    QCOMPARE(t.view->PlaybackTimer().interval(), 66);
    QVERIFY(t.view->PlaybackTimer().isActive());
    QVERIFY(t.doc.IsModified());

    // Play reads the typed rate; one that is not above 0 gives 30.
    t.Rate()->setEditText("1000");
    t.doc.UpdateAllViews(kHintPlay);
    QCOMPARE(t.view->PlaybackTimer().interval(), 1);
    // A rate of -2 is not above 0, so the scene's rate falls back to 30 and the interval to 33 ms.
    t.Rate()->setEditText("-2");
    t.doc.UpdateAllViews(kHintPlay);
    QCOMPARE(t.scene.framesPerSecond, 30.0f);
    QCOMPARE(t.view->PlaybackTimer().interval(), 33);

    // Each step moves one frame on, and past the last frame back to 0.
    t.scene.currentFrame = 59;
    t.view->StepPlayback();
    QCOMPARE(t.scene.currentFrame, 60);
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("60"));
    t.view->StepPlayback();
    QCOMPARE(t.scene.currentFrame, 0);
    QCOMPARE(t.view->Slider()->value(), 0);

    // Hints that stop playback.
    for (int hint : {kHintStop, kHintFrameStep, kHintModelsChanged, kHintReparented, kHintOpened}) {
        t.doc.UpdateAllViews(kHintPlay);
        QVERIFY(t.view->PlaybackTimer().isActive());
        t.doc.UpdateAllViews(hint);
        QVERIFY2(!t.view->PlaybackTimer().isActive(), qPrintable(QString::number(hint)));
        QCOMPARE(t.scene.playing, 0);
    }
    // A new document leaves the timer running.
    t.doc.UpdateAllViews(kHintPlay);
    // Unlike the hints above, the new-document hint leaves playback running.
    t.doc.UpdateAllViews(kHintNewDocument);
    QVERIFY(t.view->PlaybackTimer().isActive());

    // Stopped, a chosen rate is taken from the edit field and the timer stays off.
    t.doc.UpdateAllViews(kHintStop);
    // Index 5 is "60"; with playback stopped the rate is taken from the combo's text and the timer
    // is not started.
    t.Rate()->setCurrentIndex(5);
    emit t.Rate()->activated(5);
    QCOMPARE(t.scene.framesPerSecond, 60.0f);
    QVERIFY(!t.view->PlaybackTimer().isActive());
}

void PanesTest::modeHintsShowTheirValues() {
    Timeline t(true);
    t.Select();
    t.scene.currentFrame = 5;
    t.Record(5).position = CVector(1, 2, 3);
    t.Record(5).rotation = CVector(10, 20, 30);
    t.Record(5).scale = CVector(4, 5, 6);
    const struct {
        int hint;
        const char* x;
    } cases[] = {{kHintMove, "1.000000"}, {kHintRotate, "10.000000"}, {kHintScale, "4.000000"}};
    for (const auto& c : cases) {
        t.doc.UpdateAllViews(c.hint);
        QCOMPARE(t.view->ControlText(1003), QString::fromLatin1(c.x));
    }
    // Scale mode without a selection shows the camera position.
    t.scene.transformMode = 2;
    t.scene.selectedModel = kNoModel;
    t.doc.UpdateAllViews(kHintSelection);
    // With no model selected, scale mode does not show scale: the box shows the camera's x
    // position formatted with %f.
    QCOMPARE(t.view->ControlText(1003), QString::asprintf("%f", t.scene.camera[0].position.x));
}

void PanesTest::rangeHintsRewriteTheBoxes() {
    Timeline t(true);
    t.scene.framesPerSecond = 15;
    t.scene.currentFrame = 8;
    // The frame-step hint copies the scene's frame, 8, into the box and the slider.
    t.doc.UpdateAllViews(kHintFrameStep);
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("8"));
    QCOMPARE(t.view->Slider()->value(), 8);
    t.doc.UpdateAllViews(kHintFrames);
    // The frames hint rewrites the rate box from the scene with %f, giving "15.000000", and moves
    // the slider to 0.
    QCOMPARE(t.view->ControlText(1012), QStringLiteral("15.000000"));
    QCOMPARE(t.view->Slider()->value(), 0);
    t.scene.currentFrame = 4;
    // This hint brings the frame box and the slider to the scene's current frame, 4.
    t.doc.UpdateAllViews(kHintCameraOrHistory);
    QCOMPARE(t.view->ControlText(1006), QStringLiteral("4"));
    QCOMPARE(t.view->Slider()->value(), 4);
}

void PanesTest::sliderPlacementByLanguage() {
    // The slider lies under every box and label, across the pane, whatever the labels say.
    for (const char* language : {"Japanese", "English"}) {
        Timeline t;
        t.scene.interfaceLanguage = language;
        // NeededHeight gives the pane's height for its contents at this language; the short wait
        // lets the layout settle before the geometry is read.
        t.view->resize(700, t.view->NeededHeight());
        QTest::qWait(20);
        const QRect slider = t.view->Slider()->geometry();
        // The ids cover the three axis check boxes, the value boxes, 1044 to 1046, and the frame,
        // last-frame and rate controls; a failing id is printed.
        for (int id : {1020, 1021, 1022, 1003, 1004, 1005, 1044, 1045, 1046, 1006, 1008, 1012})
            QVERIFY2(t.view->Control(id)->geometry().bottom() < slider.top(), qPrintable(QString::number(id)));
        // The slider must reach within 12 pixels of both sides of the 700-pixel pane and stay
        // inside it.
        QVERIFY(slider.left() < 12 && slider.right() > 700 - 12);
        QVERIFY(t.view->rect().contains(slider));
    }
}

void PanesTest::animListColumns() {
    AnimList a;
    QCOMPARE(a.view->columnCount(), 2);
    // Header labels come from string resources 137 and 138 of the built-in set, so the test
    // follows whatever text those entries hold.
    QCOMPARE(a.view->headerItem()->text(0), QString::fromUtf8(LookupString(BuiltinResources(), 137)));
    QCOMPARE(a.view->headerItem()->text(1), QString::fromUtf8(LookupString(BuiltinResources(), 138)));
    QCOMPARE(a.Column(0), a.Names());
    // The second column shows 60 for each of the three animations.
    QCOMPARE(a.Column(1), (QStringList{"60", "60", "60"}));
    // The current row is the scene's current animation.
    QCOMPARE(a.view->currentItem(), a.view->topLevelItem(a.scene.currentAnimation));
}

void PanesTest::animListWithoutModelsShows60() {
    AnimList a(false);
    a.scene.animationNames = {"one", "two"};
    // Without models, rows come from the names alone, and any hint that rebuilds the list still
    // shows 60 as each count.
    a.doc.UpdateAllViews(kHintKeys);
    QCOMPARE(a.Column(1), (QStringList{"60", "60"}));
}

void PanesTest::pickingAnAnimation() {
    AnimList a;
    // A 121-record track makes animation 1 show 120: the column shows the track size minus one,
    // the same value that becomes the last frame.
    a.scene.models[0].tracks[1].resize(121);
    a.doc.UpdateAllViews(kHintKeys);
    QCOMPARE(a.Column(1).value(1), QStringLiteral("120"));
    a.scene.currentFrame = 9;
    a.Press(1);
    QCOMPARE(a.scene.currentAnimation, 1);
    // Picking an animation resets the current frame, here from 9, to 0 and takes its last frame,
    // which the timeline slider follows.
    QCOMPARE(a.scene.currentFrame, 0);
    QCOMPARE(a.scene.lastFrame, 120);
    QCOMPARE(a.timeline->Slider()->maximum(), 120);
    QCOMPARE(a.view->currentItem(), a.view->topLevelItem(1));
    // The right button picks too.
    a.Press(0, Qt::RightButton);
    QCOMPARE(a.scene.currentAnimation, 0);
    QCOMPARE(a.scene.lastFrame, 60);
    // Below the rows nothing changes.
    const QPoint below(10, a.view->viewport()->height() - 5);
    QVERIFY(!a.view->itemAt(below));
    QTest::mouseClick(a.view->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(a.scene.currentAnimation, 0);
}

void PanesTest::animationCommands() {
    AnimList a;
    const struct {
        int command;
        int rows;
    } steps[] = {{32850, 4}, {32851, 5}, {32852, 4}};
    for (const auto& step : steps) {
        a.doc.SetModifiedFlag(false);
        // Frame 5 is set before each command so the test can show that every command resets it to
        // 0.
        a.scene.currentFrame = 5;
        a.view->OnCommand(step.command);
        QCOMPARE(a.view->topLevelItemCount(), step.rows);
        QCOMPARE(a.Column(0), a.Names());
        QVERIFY(a.doc.IsModified());
        QCOMPARE(a.scene.currentFrame, 0);
        QCOMPARE(a.view->currentItem(), a.view->topLevelItem(a.scene.currentAnimation));
    }
    // Without models the scene stays, but the document is still marked modified.
    AnimList empty(false);
    empty.doc.SetModifiedFlag(false);
    empty.view->OnCommand(32850);
    // With no models, command 32850 leaves a single animation name, yet the document is still
    // marked modified.
    QCOMPARE(empty.scene.animationNames.size(), size_t(1));
    QVERIFY(empty.doc.IsModified());
}

void PanesTest::deletingTheLastRow() {
    AnimList a;
    // Animation 1 gets 31 records, so once it becomes current after the deletion the last frame is
    // 30.
    a.scene.models[0].tracks[1].resize(31);
    // Row 2 is both the last row and the current one, so deleting it makes the row before it,
    // index 1, current.
    a.Press(2);
    a.view->OnCommand(32852);
    QCOMPARE(a.view->topLevelItemCount(), 2);
    QCOMPARE(a.scene.currentAnimation, 1);
    QCOMPARE(a.scene.lastFrame, 30);
    QCOMPARE(a.timeline->Slider()->maximum(), 30);
    QCOMPARE(a.view->currentItem(), a.view->topLevelItem(1));
}

void PanesTest::animationMenu() {
    AnimList a;
    // The caller owns the menu, so it is held in a unique_ptr; its actions carry their command ids
    // as data.
    std::unique_ptr<QMenu> menu(a.view->CreateContextMenu());
    QList<int> commands;
    for (QAction* act : menu->actions())
        if (!act->isSeparator()) commands << act->data().toInt();
    QCOMPARE(commands, (QList<int>{32850, 32851, 32852, 32853}));
    // The first action is 32850, and triggering it adds a row just as calling OnCommand would.
    menu->actions().first()->trigger();
    QCOMPARE(a.view->topLevelItemCount(), 4);
}

void PanesTest::renameAnimation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<bool>("message");
    // Columns: typed text, whether the name changes, and whether a message box is shown.
    QTest::newRow("new name") << "Walk" << true << false;
    // Names are compared without case, so "OTHER" clashes with "other" in another row and is
    // refused with a message.
    QTest::newRow("another's name in other case") << "OTHER" << false << true;
    // The row's own name in other case is no clash, and the new spelling is taken.
    QTest::newRow("own name in other case") << "MINE" << true << false;
    // An empty name is dropped silently: no change, no message.
    QTest::newRow("empty") << "" << false << false;
}

void PanesTest::renameAnimation() {
    QFETCH(QString, typed);
    QFETCH(bool, renamed);
    QFETCH(bool, message);
    AnimList a;
    a.scene.animationNames[0] = "other";
    a.scene.animationNames[1] = "mine";
    a.doc.UpdateAllViews(kHintKeys);
    a.Press(1);
    a.doc.SetModifiedFlag(false);
    BoxAnswerer answer;
    a.Rename(typed);
    // After the edit ends, renaming is no longer armed, whatever the outcome.
    QVERIFY(!a.view->RenameArmed());
    const QString want = renamed ? typed : QStringLiteral("mine");
    QCOMPARE(QString::fromStdString(a.scene.animationNames[1]), want);
    QCOMPARE(a.view->topLevelItem(1)->text(0), want);
    // Only a successful rename marks the document modified.
    QCOMPARE(a.doc.IsModified(), renamed);
    QCOMPARE(answer.texts.size(), message ? 1 : 0);
}

void PanesTest::hintsThatKeepTheAnimList() {
    AnimList a;
    // Without the Rename command a label cannot be edited.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    a.view->editItem(a.view->topLevelItem(0), 0);
    QVERIFY(!a.view->viewport()->findChild<QLineEdit*>());
    a.view->setCurrentItem(a.view->topLevelItem(0));
    // None of these hints moves the current row back from row 0.
    for (int hint : {kHintAnimation, kHintFrameStep, kHintPlay, kHintStop}) {
        a.doc.UpdateAllViews(hint);
        QCOMPARE(a.view->currentItem(), a.view->topLevelItem(0));
    }
    // After the keys hint the current row follows the scene's current animation again.
    a.doc.UpdateAllViews(kHintStop);
    a.doc.UpdateAllViews(kHintKeys);
    QCOMPARE(a.view->currentItem(), a.view->topLevelItem(a.scene.currentAnimation));
}

void PanesTest::treeInVisitingOrder() {
    Tree t;
    // B, the only child, sits under A; A and C are the two top-level models.
    QCOMPARE(t.Shape(), QStringLiteral("A(B),C"));
    // The list has one top-level item, the one for no model, which holds every model.
    QCOMPARE(t.view->topLevelItemCount(), 1);
    QVERIFY(t.view->ItemOf(1)->isExpanded() || t.view->ItemOf(1)->childCount() == 0);
    QVERIFY(t.view->ItemOf(0)->isExpanded());
    // The traversal list follows every rebuild.
    t.scene.traversalList.clear();
    t.doc.UpdateAllViews(kHintCameraOrHistory);
    QVERIFY(!t.scene.traversalList.empty());
    // A has a child and a sibling after it; C, the last top-level model, has none.
    QCOMPARE(t.scene.models[0].hasChild, uint8_t(1));
    QCOMPARE(t.scene.models[0].hasNextSibling, uint8_t(1));
    QCOMPARE(t.scene.models[2].hasNextSibling, uint8_t(0));
    // A child listed before its parent still comes under it.
    t.scene.models[0].parentIndex = 2;
    t.scene.RefreshParentNames();
    t.doc.UpdateAllViews(kHintReparented);
    QCOMPARE(t.Shape(), QStringLiteral("C(A(B))"));
}

void PanesTest::treeImages() {
    Tree t;
    // The root's image is 0 and a visible model's is 2; hideAndShow shows a hidden model's is 4.
    QCOMPARE(CHierarchyView::ImageOf(t.view->ItemOf(kNoModel)), 0);
    QCOMPARE(CHierarchyView::ImageOf(t.view->ItemOf(0)), 2);
    // The six images differ from each other.
    QList<QImage> images;
    for (int i = 0; i < 6; ++i) images << CHierarchyView::DrawImage(i).toImage();
    for (int i = 0; i < 6; ++i) {
        // Each image is 13 by 13 pixels, and all six are distinct from one another.
        QCOMPARE(images[i].size(), QSize(13, 13));
        for (int k = i + 1; k < 6; ++k) QVERIFY(images[i] != images[k]);
    }
    // The three drag cursors are told apart by their pixmaps: the plain drop differs from both the
    // Ctrl drop and the no-drop cursor.
    const QImage drop = CHierarchyView::DrawCursor(CHierarchyView::kCursorDrop).pixmap().toImage();
    QVERIFY(drop != CHierarchyView::DrawCursor(CHierarchyView::kCursorCtrlDrop).pixmap().toImage());
    QVERIFY(drop != CHierarchyView::DrawCursor(CHierarchyView::kCursorNoDrop).pixmap().toImage());
}

void PanesTest::pressingTreeItems() {
    Tree t;
    t.Press(1);
    QCOMPARE(t.scene.selectedModel, 1);
    // A left press on a model puts the document in the animation mouse mode; a left press on the
    // root selects no model and gives the camera mode.
    QCOMPARE(t.doc.mouseMode, int(kMouseAnimation));
    QCOMPARE(t.view->currentItem(), t.view->ItemOf(1));
    t.Press(kNoModel);
    QCOMPARE(t.scene.selectedModel, kNoModel);
    QCOMPARE(t.doc.mouseMode, int(kMouseCamera));
    // The right button selects without changing the mouse mode.
    t.Press(2, Qt::RightButton);
    QCOMPARE(t.scene.selectedModel, 2);
    QCOMPARE(t.doc.mouseMode, int(kMouseCamera));
    // The right press opens a context menu; closing it keeps it out of the remaining steps.
    for (QMenu* m : t.view->findChildren<QMenu*>()) m->close();
    // A hint 115 from elsewhere moves the tree's selection to the selected model.
    t.scene.selectedModel = 0;
    t.doc.UpdateAllViews(kHintSelection);
    QCOMPARE(t.view->currentItem(), t.view->ItemOf(0));
}

void PanesTest::dragAndDrop() {
    {
        Tree t;
        // Onto a descendant: refused, with the no-drop cursor.
        QCOMPARE(t.Drag(0, 1).toInt(), int(CHierarchyView::kCursorNoDrop));
        QCOMPARE(t.Shape(), QStringLiteral("A(B),C"));
        QVERIFY(!t.view->Dragging());
        t.doc.SetModifiedFlag(false);
        // Onto the root: top level.
        QCOMPARE(t.Drag(1, kNoModel).toInt(), int(CHierarchyView::kCursorDrop));
        QCOMPARE(t.Shape(), QStringLiteral("A,B,C"));
        // A model dropped on the root becomes top level, and its parent name is the no-parent
        // name.
        QCOMPARE(t.scene.models[1].parentName, std::string(kNoParentName));
        QVERIFY(t.doc.IsModified());
        // Onto another model.
        t.Drag(0, 2);
        // A moves under C; B stays at top level from the previous drop.
        QCOMPARE(t.Shape(), QStringLiteral("B,C(A)"));
        QCOMPARE(t.scene.models[0].parentName, std::string("C"));
    }
    {
        // With Ctrl nothing moves, but the document counts as changed.
        Tree t;
        t.doc.SetModifiedFlag(false);
        // Ctrl is held only at release: nothing moves, but the document is marked modified.
        t.Drag(2, 0, Qt::ControlModifier);
        QCOMPARE(t.Shape(), QStringLiteral("A(B),C"));
        QVERIFY(t.doc.IsModified());
    }
}

void PanesTest::hierarchyMenus() {
    Tree t;
    const struct {
        int id;
        QList<int> commands;
    } menus[] = {{135, {50000, 50001, 50002, 50003}}, {138, {50000}}};
    for (const auto& m : menus) {
        std::unique_ptr<QMenu> menu(t.view->CreateContextMenu(m.id));
        QList<int> commands;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) commands << a->data().toInt();
        QCOMPARE(commands, m.commands);
    }
}

void PanesTest::deleteModels() {
    Tree t;
    // A is selected and then deleted with its index; B stays as a top-level model.
    t.Press(0);
    t.view->OnCommand(50001);
    QCOMPARE(t.Shape(), QStringLiteral("B,C"));
    QCOMPARE(t.scene.models[0].parentName, std::string(kNoParentName));
    // Models after the deleted one move down an index: C is now at index 1.
    QCOMPARE(t.scene.models[1].name, std::string("C"));
    QCOMPARE(t.scene.selectedModel, kNoModel);
    // Without a selection nothing is deleted.
    t.view->OnCommand(50001);
    QCOMPARE(t.scene.models.size(), size_t(2));
    // Pressing index 0 and deleting twice removes the two models that remain, since each deletion
    // moves the next model to index 0.
    for (int i = 0; i < 2; ++i) {
        t.Press(0);
        t.view->OnCommand(50001);
    }
    QCOMPARE(t.Shape(), QString());
    // With no models left, the animation names are reset to the single name "Animation_0".
    QCOMPARE(t.scene.animationNames, std::vector<std::string>{"Animation_0"});
}

void PanesTest::hideAndShow() {
    Tree t;
    t.Press(0);
    // Command 50003 hides the selected model, clears the selection, and its image becomes 4; the
    // root's image stays 0.
    t.view->OnCommand(50003);
    QCOMPARE(t.scene.models[0].visible, 0);
    QCOMPARE(t.scene.selectedModel, kNoModel);
    QCOMPARE(CHierarchyView::ImageOf(t.view->ItemOf(0)), 4);
    QCOMPARE(CHierarchyView::ImageOf(t.view->ItemOf(kNoModel)), 0);
    // Making the hidden item current is enough for the same command to show it again and select
    // it, with image 2.
    t.view->setCurrentItem(t.view->ItemOf(0));
    t.view->OnCommand(50003);
    QCOMPARE(t.scene.models[0].visible, 1);
    QCOMPARE(t.scene.selectedModel, 0);
    QCOMPARE(CHierarchyView::ImageOf(t.view->ItemOf(0)), 2);
}

void PanesTest::renameModel_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<int>("messages");
    QTest::newRow("new name") << "body" << "body" << 0;
    // "c" clashes with C without regard to case, so A keeps its name and one message is shown.
    QTest::newRow("another's name in other case") << "c" << "A" << 1;
    QTest::newRow("own name in other case") << "a" << "a" << 0;
    QTest::newRow("empty") << "" << "A" << 0;
}

void PanesTest::renameModel() {
    QFETCH(QString, typed);
    QFETCH(QString, nameAfter);
    QFETCH(int, messages);
    Tree t;
    t.Press(0);
    BoxAnswerer answer;
    t.Rename(typed);
    QVERIFY(!t.view->RenameArmed());
    QCOMPARE(QString::fromStdString(t.scene.models[0].name), nameAfter);
    QCOMPARE(t.view->ItemOf(0)->text(0), nameAfter);
    // B's stored parent name follows its parent's rename, and stays "A" when the rename is
    // refused.
    QCOMPARE(QString::fromStdString(t.scene.models[1].parentName), nameAfter);
    QCOMPARE(answer.texts.size(), messages);
}

void PanesTest::materialListAndSwatch() {
    Materials m;
    QCOMPARE(m.view->topLevelItemCount(), 3);
    QCOMPARE(m.view->topLevelItem(1)->text(0), QStringLiteral("Metal"));
    // The second column holds no text; the colour is given by the item's icon.
    QCOMPARE(m.view->topLevelItem(1)->text(1), QString());
    QCOMPARE(m.view->headerItem()->text(1), QString::fromUtf8(LookupString(BuiltinResources(), 135)));
    // Channels in 0..1 are scaled to 0..255 and truncated: 0.8 gives 204, 1.0 gives 255, and 0.5
    // gives 127 rather than 128.
    QCOMPARE(CMaterialView::ScreenColor(0.8f, 0.8f, 0.8f), QColor(204, 204, 204));
    QCOMPARE(CMaterialView::ScreenColor(1.0f, 0.5f, 2.0f), QColor(255, 127, 254));
    // The swatch is filled with the colour at its centre, pixel (6, 6), and pixel (1, 6) is black,
    // an edge around the fill.
    const QImage swatch = CMaterialView::DrawSwatch(QColor(204, 204, 204)).toImage();
    QCOMPARE(swatch.pixelColor(6, 6), QColor(204, 204, 204));
    QCOMPARE(swatch.pixelColor(1, 6), QColor(Qt::black));
    // Without a selection a rebuild takes the first material.
    QCOMPARE(m.scene.selectedMaterial, 0);
    QCOMPARE(m.view->currentItem(), m.view->topLevelItem(0));
    std::unique_ptr<QMenu> menu(m.view->CreateContextMenu());
    QList<int> commands;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) commands << a->data().toInt();
    // The material menu holds two commands: 32861, which opens the colour chooser, and 32863,
    // which starts a rename.
    QCOMPARE(commands, (QList<int>{32861, 32863}));
}

void PanesTest::pickingMaterials() {
    Materials m;
    m.Press(2);
    QCOMPARE(m.scene.selectedMaterial, 2);
    m.Press(1, Qt::RightButton);
    QCOMPARE(m.scene.selectedMaterial, 1);
    // Clicking below the rows sets the selected material to -1.
    QTest::mouseClick(m.view->viewport(), Qt::LeftButton, {}, QPoint(10, m.view->viewport()->height() - 5));
    QCOMPARE(m.scene.selectedMaterial, -1);
    // Nothing to act on: the commands do nothing.
    m.doc.SetModifiedFlag(false);
    // With no material selected, 32861 does nothing, and the document stays unmodified.
    m.view->OnCommand(32861);
    QVERIFY(!m.doc.IsModified());
}

void PanesTest::materialColor() {
    Materials m;
    m.Press(1);
    m.doc.SetModifiedFlag(false);
    m.host.answer.reset();
    m.view->OnCommand(32861);
    // The chooser is offered the material's colour as bytes: 0.8 in each channel becomes 0xCC, so
    // 0xCCCCCC.
    QCOMPARE(m.host.offered, uint32_t(0xCCCCCC));
    QCOMPARE(m.scene.materials[1].r, 0.8f);
    // When cancelled, the colour is unchanged, but the document is still marked modified.
    QVERIFY(m.doc.IsModified());  // even when cancelled
    // Alpha is set to 0.5 before the choice so the test can show that the chooser leaves it alone.
    m.scene.materials[1].a = 0.5f;
    m.host.answer = 0x0000FF33u;  // blue 0, green 255, red 0x33
    m.view->OnCommand(32861);
    // Each byte is divided by 255: 0x33 gives 51/255 for red, 0xFF gives 1 for green, 0 gives 0
    // for blue.
    QCOMPARE(m.scene.materials[1].r, 0x33 / 255.0f);
    QCOMPARE(m.scene.materials[1].g, 1.0f);
    QCOMPARE(m.scene.materials[1].b, 0.0f);
    QCOMPARE(m.scene.materials[1].a, 0.5f);
    // The row's icon is redrawn from the new colour, and its centre pixel matches it.
    const QImage shown = m.view->topLevelItem(1)->icon(1).pixmap(13, 13).toImage();
    QCOMPARE(shown.pixelColor(6, 6), QColor(0x33, 255, 0));
}

void PanesTest::renameMaterial_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<int>("messages");
    QTest::newRow("new name") << "steel" << "steel" << 0;
    // "WOOD" clashes with "wood" in another row, so Metal keeps its name and one message is shown.
    QTest::newRow("another's name in other case") << "WOOD" << "Metal" << 1;
    QTest::newRow("own name in other case") << "METAL" << "METAL" << 0;
    QTest::newRow("empty") << "" << "Metal" << 0;
}

void PanesTest::renameMaterial() {
    QFETCH(QString, typed);
    QFETCH(QString, nameAfter);
    QFETCH(int, messages);
    Materials m;
    m.Press(1);
    BoxAnswerer answer;
    // Command 32863 opens the label editor on the selected material, as the rename commands do in
    // the other panes.
    m.view->OnCommand(32863);
    auto* editor = m.view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);  // the rename follows once the editor is gone
    QVERIFY(!m.view->RenameArmed());
    QCOMPARE(QString::fromStdString(m.scene.materials[1].name), nameAfter);
    QCOMPARE(m.view->topLevelItem(1)->text(0), nameAfter);
    QCOMPARE(answer.texts.size(), messages);
}

// QTEST_MAIN supplies main for this test class; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(PanesTest)
#include "test_panes.moc"
