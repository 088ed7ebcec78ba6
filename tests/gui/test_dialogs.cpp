// The frame dialogs, the export options dialog and the Save As chooser as the user meets them
// in the main window, in both interface languages: what they open with, what a bad box does,
// what OK and Cancel leave behind, and which writer the chosen type runs.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/QtHost.h"
#include "app/Settings.h"
#include "app/TemplateDialog.h"
#include "panes/SliderView.h"
#include "export/Common.h"
#include "export/Dispatch.h"
#include "export/Writers.h"
#include "resources/Resources.h"
#include "document/Panes.h"
#include "scene/Scene.h"
#include "tests/gui/AppSession.h"
#include "tests/gui/ModalScript.h"

namespace {

using namespace modal_script;

const QString kCube = QStringLiteral(DARUDU_SOURCE_DIR "/examples/cube.mqo");
const QString kFrameOutOfRange = QStringLiteral("フレーム番号が範囲外です！");

QLineEdit* Edit(CTemplateDialog& t, int id) { return qobject_cast<QLineEdit*>(t.Control(id)); }

// Replaces the text of box `id` with what the keys `keys` leave in it.
QString TypeInto(CTemplateDialog& t, int id, const QString& keys) {
    QLineEdit* e = Edit(t, id);
    if (!e) return QStringLiteral("<no box>");
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, keys);
    return e->text();
}

// Every hint the document broadcasts.
struct HintLog : CView {
    CMotionDoc& doc;
    QList<int> hints;
    explicit HintLog(CMotionDoc& d) : doc(d) { doc.AddView(this); }
    ~HintLog() override { doc.RemoveView(this); }
    void OnUpdate(CView*, int hint) override { hints << hint; }
};

// The program with the cube loaded.
struct Session : AppSession {
    explicit Session(const QString& language, const QStringList& args = {QStringLiteral("Darudu"), kCube})
        : AppSession(language, args) {}
    const DaruduResourceSet& active() { return frame().ActiveResources(); }
    QString Str(int id) { return ResourceText(active(), id); }
    // The key flags of every model's current animation, frame by frame.
    QList<QList<int>> Keys() {
        QList<QList<int>> out;
        for (const CModel& m : scene->models) {
            QList<int> row;
            for (const CAnimation& a : m.tracks[scene->currentAnimation]) row << a.key;
            out << row;
        }
        return out;
    }
};

void AddLanguages() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Japanese") << "Japanese";
    QTest::newRow("English") << "English";
}

// What the export options dialog showed.
struct OptionsSeen {
    QString caption;
    QList<bool> keyEnabled, keyChecked;
    QString speed;
    bool speedReadOnly = false;
    bool qualityEnabled = false, highChecked = false;
    bool uvEnabled = false, uvChecked = false;
    QString scale;
    bool flashEnabled = false, flexChecked = false;

    static OptionsSeen Of(CTemplateDialog& t) {
        OptionsSeen s;
        s.caption = t.windowTitle();
        for (int id = 1023; id <= 1025; ++id) {
            s.keyEnabled << t.Control(id)->isEnabled();
            s.keyChecked << t.Checked(id);
        }
        s.speed = t.Text(1027);
        s.speedReadOnly = Edit(t, 1027)->isReadOnly();
        s.qualityEnabled = t.Control(1021)->isEnabled() && t.Control(1022)->isEnabled();
        s.highChecked = t.Checked(1022);
        s.uvEnabled = t.Control(1026)->isEnabled();
        s.uvChecked = t.Checked(1026);
        s.scale = t.Text(1031);
        s.flashEnabled = t.Control(1011)->isEnabled() && t.Control(1012)->isEnabled();
        s.flexChecked = t.Checked(1012);
        return s;
    }
};

bool SameRecord(const ExportOptions& a, const ExportOptions& b) {
    return a.keyType == b.keyType && a.keyTypeMode == b.keyTypeMode && a.speed == b.speed &&
           a.textureQuality == b.textureQuality && a.textureQualityMode == b.textureQualityMode &&
           a.useUV == b.useUV && a.uvMode == b.uvMode && a.scaleFactor == b.scaleFactor &&
           a.flashTarget == b.flashTarget && a.flashEnabled == b.flashEnabled;
}

QByteArray Head(const QString& path, int n) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(n);
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void frameBoxesTakeIntegers_data() { AddLanguages(); }
    void frameBoxesTakeIntegers();
    void keyFrameDialog_data() { AddLanguages(); }
    void keyFrameDialog();
    void insertDialog_data() { AddLanguages(); }
    void insertDialog();
    void deleteDialog_data() { AddLanguages(); }
    void deleteDialog();
    void exportOptionsStates_data() { AddLanguages(); }
    void exportOptionsStates();
    void exportOptionsKeptPerFormat();
    void saveAsTypeList_data() { AddLanguages(); }
    void saveAsTypeList();
    void saveAsTypeDecidesWriter();
    void saveWithoutProjectAsksForName();
    void exportFailureMessage_data() { AddLanguages(); }
    void exportFailureMessage();
    void returnKeyPressesOk_data() { AddLanguages(); }
    void returnKeyPressesOk();
    void convertFilter();
};

void DialogsTest::init() {
    // The options records live for the run; each test starts from the defaults.
    for (int t = kFirstExportType; t <= kLastExportType; ++t) *RunExportOptions(t) = DefaultExportOptions(t);
}

// Each frame dialog opens with the current frame (the insert count 1); in the Japanese layouts
// the frame boxes take digits only; a box without an integer brings up the integer prompt and
// keeps the dialog open, and Cancel afterwards leaves the document as it was.
void DialogsTest::frameBoxesTakeIntegers() {
    QFETCH(QString, language);
    Session s(language);
    CMainFrame& f = s.frame();
    s.scene->selectedModel = 0;
    s.scene->currentFrame = 7;
    s.doc().SetModifiedFlag(false);
    const auto keysBefore = s.Keys();
    const int lastBefore = s.scene->lastFrame;
    const bool japanese = language == "Japanese";
    HintLog log(s.doc());

    const struct {
        int command;
        int dialog;
        QList<int> boxes;
        QStringList initial;
    } rows[] = {
        {kCmdKeyFrames, 134, {1009}, {"7"}},
        {kCmdInsertFrames, 159, {1041, 1043}, {"7", "1"}},
        {kCmdDeleteFrames, 158, {1040, 1041}, {"7", "7"}},
    };
    for (const auto& r : rows) {
        const QString what = QStringLiteral("dialog %1").arg(r.dialog);
        QString caption;
        QStringList initial, typed;
        Modals m;
        m << Ok([&](CTemplateDialog& t) {
            caption = t.windowTitle();
            for (int id : r.boxes) initial << t.Text(id);
            for (int id : r.boxes) typed << TypeInto(t, id, QStringLiteral("-3x"));
            // An empty first box is no integer in either layout.
            TypeInto(t, r.boxes.first(), QString());
        });
        m << Reply();
        m << Cancel([&](CTemplateDialog& t) { typed << t.Text(r.boxes.first()) + QStringLiteral("|still open"); });
        QVERIFY2(f.OnCommand(r.command), qPrintable(what));
        QVERIFY2(m.Done() && m.unexpected == 0, qPrintable(what));
        QCOMPARE(caption, QString::fromUtf8(FindDialog(s.active(), r.dialog)->caption));
        QCOMPARE(initial, r.initial);
        for (int i = 0; i < r.boxes.size(); ++i)
            QCOMPARE(typed[i], japanese ? QStringLiteral("3") : QStringLiteral("-3x"));
        QCOMPARE(typed.last(), QStringLiteral("|still open"));
        QCOMPARE(m.boxes, QStringList{japanese ? QStringLiteral("整数を入力してください。")
                                               : QStringLiteral("Please enter an integer.")});
    }
    QVERIFY(!s.doc().IsModified());
    QVERIFY(log.hints.isEmpty());
    QCOMPARE(s.Keys(), keysBefore);
    QCOMPARE(s.scene->lastFrame, lastBefore);
    QCOMPARE(s.scene->currentFrame, 7);
}

// The key-frame dialog: greyed without a selected model; OK runs the chosen key operation at
// the typed frame (hint 116, modified); Cancel changes nothing.
void DialogsTest::keyFrameDialog() {
    QFETCH(QString, language);
    Session s(language);
    CMainFrame& f = s.frame();
    QVERIFY(s.scene->models.size() >= 2);
    s.doc().SetModifiedFlag(false);

    // No model selected: greyed everywhere, and the command does nothing.
    s.scene->selectedModel = -10000;
    f.UpdateCommandUI();
    const QList<QAction*> actions = f.ActionsFor(kCmdKeyFrames);
    QCOMPARE(actions.size(), 2);  // the menu item and the button
    for (QAction* a : actions) QVERIFY(!a->isEnabled());
    {
        Modals m;
        QVERIFY(!f.OnCommand(kCmdKeyFrames));
        QTest::qWait(50);
        QCOMPARE(m.unexpected, 0);
    }

    s.scene->selectedModel = 1;
    s.scene->currentFrame = 4;
    f.UpdateCommandUI();
    for (QAction* a : actions) QVERIFY(a->isEnabled());
    const int anim = s.scene->currentAnimation;
    auto key = [&](int model, int frame) { return s.scene->models[model].tracks[anim][frame].key; };

    // Each choice in turn, at a frame other than the current one.
    const struct {
        int button;
        int frame;
        int model0, model1;  // the key flags at the frame afterwards
    } rows[] = {
        {1010, 20, 0, 1},  // add to the selected model
        {1011, 30, 1, 1},  // add to all
        {1012, 30, 1, 0},  // delete the selected model's
        {1013, 30, 0, 0},  // delete all
    };
    for (const auto& r : rows) {
        HintLog log(s.doc());
        s.doc().SetModifiedFlag(false);
        QString frame;
        bool firstChoice = false;
        Modals m;
        m << Ok([&](CTemplateDialog& t) {
            frame = t.Text(1009);
            firstChoice = t.Checked(1010);
            TypeInto(t, 1009, QString::number(r.frame));
            t.SetChecked(r.button, true);
        });
        QVERIFY(f.OnCommand(kCmdKeyFrames));
        QVERIFY(m.Done() && m.unexpected == 0);
        QCOMPARE(frame, QStringLiteral("4"));
        QVERIFY(firstChoice);
        QCOMPARE(key(0, r.frame), r.model0);
        QCOMPARE(key(1, r.frame), r.model1);
        // The slider's ticks follow the selected model's keys.
        QCOMPARE(f.ControlPane()->Slider()->Ticks().contains(r.frame), r.model1 == 1);
        QCOMPARE(log.hints, QList<int>{kHintKeys});
        QVERIFY(s.doc().IsModified());
        QCOMPARE(s.scene->currentFrame, 4);
    }

    // Cancel after typing: nothing.
    const auto keys = s.Keys();
    s.doc().SetModifiedFlag(false);
    HintLog log(s.doc());
    Modals m;
    m << Cancel([&](CTemplateDialog& t) {
        TypeInto(t, 1009, QStringLiteral("40"));
        t.SetChecked(1011, true);
    });
    QVERIFY(f.OnCommand(kCmdKeyFrames));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(s.Keys(), keys);
    QVERIFY(log.hints.isEmpty());
    QVERIFY(!s.doc().IsModified());
}

// Insert frames: after-frame and count on OK (hint 118, modified, frame 0); a frame past the
// end is refused with the fixed message in either language and changes nothing.
void DialogsTest::insertDialog() {
    QFETCH(QString, language);
    Session s(language);
    CMainFrame& f = s.frame();
    const int last = s.scene->lastFrame;
    const int length = static_cast<int>(s.scene->models[0].tracks[s.scene->currentAnimation].size());
    s.scene->currentFrame = 5;
    s.doc().SetModifiedFlag(false);
    {
        HintLog log(s.doc());
        QStringList seen;
        Modals m;
        m << Ok([&](CTemplateDialog& t) {
            seen << t.Text(1041) << t.Text(1043);
            TypeInto(t, 1041, QString::number(last));
            TypeInto(t, 1043, QStringLiteral("5"));
        });
        QVERIFY(f.OnCommand(kCmdInsertFrames));
        QVERIFY(m.Done() && m.unexpected == 0);
        QCOMPARE(seen, QStringList({"5", "1"}));
        QCOMPARE(s.scene->lastFrame, last + 5);
        QCOMPARE(s.scene->currentFrame, 0);
        // The control pane takes the new range.
        QCOMPARE(f.ControlPane()->ControlText(1008), QString::number(last + 5));
        QCOMPARE(f.ControlPane()->Slider()->maximum(), last + 5);
        QCOMPARE(f.ControlPane()->Slider()->value(), 0);
        for (const CModel& model : s.scene->models)
            QCOMPARE(static_cast<int>(model.tracks[s.scene->currentAnimation].size()), length + 5);
        QCOMPARE(log.hints, QList<int>{kHintFrames});
        QVERIFY(s.doc().IsModified());
    }
    s.doc().SetModifiedFlag(false);
    HintLog log(s.doc());
    Modals m;
    m << Ok([&](CTemplateDialog& t) { TypeInto(t, 1041, QString::number(last + 6)); });
    m << Reply();
    QVERIFY(f.OnCommand(kCmdInsertFrames));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(m.boxes, QStringList{kFrameOutOfRange});
    QCOMPARE(s.scene->lastFrame, last + 5);
    QVERIFY(log.hints.isEmpty());
    QVERIFY(!s.doc().IsModified());
}

// Delete frames: start and end open at the current frame; 10 to 19 of 0..60 leaves 0..50;
// the whole track is refused with the fixed message.
void DialogsTest::deleteDialog() {
    QFETCH(QString, language);
    Session s(language);
    CMainFrame& f = s.frame();
    QCOMPARE(s.scene->lastFrame, 60);
    s.scene->currentFrame = 12;
    s.doc().SetModifiedFlag(false);
    {
        HintLog log(s.doc());
        QStringList seen;
        Modals m;
        m << Ok([&](CTemplateDialog& t) {
            seen << t.Text(1040) << t.Text(1041);
            TypeInto(t, 1040, QStringLiteral("10"));
            TypeInto(t, 1041, QStringLiteral("19"));
        });
        QVERIFY(f.OnCommand(kCmdDeleteFrames));
        QVERIFY(m.Done() && m.unexpected == 0);
        QCOMPARE(seen, QStringList({"12", "12"}));
        QCOMPARE(s.scene->lastFrame, 50);
        QCOMPARE(s.scene->currentFrame, 0);
        QCOMPARE(f.ControlPane()->ControlText(1008), QStringLiteral("50"));
        QCOMPARE(f.ControlPane()->Slider()->maximum(), 50);
        QCOMPARE(log.hints, QList<int>{kHintFrames});
        QVERIFY(s.doc().IsModified());
    }
    s.doc().SetModifiedFlag(false);
    HintLog log(s.doc());
    Modals m;
    m << Ok([&](CTemplateDialog& t) {
        TypeInto(t, 1040, QStringLiteral("0"));
        TypeInto(t, 1041, QStringLiteral("50"));
    });
    m << Reply();
    QVERIFY(f.OnCommand(kCmdDeleteFrames));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(m.boxes, QStringList{kFrameOutOfRange});
    QCOMPARE(s.scene->lastFrame, 50);
    QVERIFY(log.hints.isEmpty());
    QVERIFY(!s.doc().IsModified());
}

// Every export type's options dialog, reached through Save As: the caption is the type's title
// string in the language in force, the mode fields grey what they say, the record's values are
// shown, and Cancel writes no file and leaves the record alone (the document still counts as
// modified).
void DialogsTest::exportOptionsStates() {
    QFETCH(QString, language);
    const bool japanese = language == "Japanese";
    Session s(language);
    QTemporaryDir dir;
    // keys: the enabled key radios (Move/Rotate/Scale, Matrix, Nothing) and the checked one.
    const struct {
        int type;
        const char* english;
        const char* japanese;
        QList<bool> keys;
        int key;
        const char* speed;
        bool speedReadOnly, quality, uvEnabled, uv, flash, flex;
    } rows[] = {
        {2, "Export to MQA Format", "MQAフォーマットで保存", {false, true, false}, 1, "0", true, false, true, false, false, false},
        {3, "ActionScriptフォーマットで保存", "ActionScriptフォーマットで保存", {false, true, true}, 1, "0", true, false, true, true, true, false},
        {4, "Export to COLLADA Format", "COLLADAフォーマットで保存", {true, true, true}, 0, "0", true, true, true, false, false, false},
        {5, "Export to X Format", "Xフォーマットで保存", {true, false, true}, 0, "150", false, true, true, false, false, false},
        {6, "Bacフォーマットで保存", "Bacフォーマットで保存", {true, false, true}, 0, "0", true, true, true, false, false, false},
        {7, "Export to Java Format", "Javaフォーマットで保存", {false, true, true}, 1, "0", true, false, true, true, false, false},
        {8, "Export to WebGL JS Format", "WebGL JSフォーマットで保存", {false, true, true}, 1, "0", true, false, false, true, false, false},
        {9, "Export to Molehill AS Format", "Molehill ASフォーマットで保存", {false, true, true}, 1, "0", true, false, false, true, true, true},
        {10, "Export to Marevo3D java Format", "Marevo3D javaフォーマットで保存", {false, true, true}, 1, "0", true, false, true, true, false, false},
        {11, "FBXフォーマットで保存", "FBXフォーマットで保存", {false, true, true}, 1, "0", true, false, true, true, false, false},
        {12, "Export to TRBA Format", "TRBAフォーマットで保存", {false, true, false}, 1, "0", true, false, true, false, false, false},
        {13, "Export to WebGPU JavaScript Format", "WebGPU JavaScriptフォーマットで保存", {false, true, false}, 1, "0", true, false, true, false, false, false},
        {14, "Export to glTF Format", "glTFフォーマットで保存", {true, false, true}, 0, "0", true, false, true, true, false, false},
        {15, "Export to glTF Binary Format", "glTFバイナリフォーマットで保存", {true, false, true}, 0, "0", true, false, true, true, false, false},
    };
    for (const auto& r : rows) {
        const QByteArray what = "type " + QByteArray::number(r.type);
        const ExportOptions before = *RunExportOptions(r.type);
        const QString path = dir.filePath(QStringLiteral("cancelled%1.out").arg(r.type));
        s.doc().SetModifiedFlag(false);
        OptionsSeen seen;
        Modals m;
        m << Cancel([&](CTemplateDialog& t) {
            seen = OptionsSeen::Of(t);
            // What the user changes before cancelling is not kept.
            t.SetChecked(1026, !t.Checked(1026));
            TypeInto(t, 1031, QStringLiteral("9"));
        });
        s.doc().SaveAs(r.type, path.toStdString());
        QVERIFY(WaitIdle(*s.app));
        QVERIFY2(m.Done() && m.unexpected == 0, what);
        QCOMPARE(seen.caption, QString::fromUtf8(japanese ? r.japanese : r.english));
        QCOMPARE(seen.keyEnabled, r.keys);
        QList<bool> checked = {false, false, false};
        checked[r.key] = true;
        QCOMPARE(seen.keyChecked, checked);
        QCOMPARE(seen.speed, QString::fromUtf8(r.speed));
        QCOMPARE(seen.speedReadOnly, r.speedReadOnly);
        QCOMPARE(seen.qualityEnabled, r.quality);
        QVERIFY2(!seen.highChecked, what);
        QCOMPARE(seen.uvEnabled, r.uvEnabled);
        QCOMPARE(seen.uvChecked, r.uv);
        QCOMPARE(seen.scale, QStringLiteral("1"));
        QCOMPARE(seen.flashEnabled, r.flash);
        QCOMPARE(seen.flexChecked, r.flex);
        QVERIFY2(SameRecord(*RunExportOptions(r.type), before), what);
        QVERIFY2(!QFile::exists(path), what);
        QVERIFY2(s.doc().IsModified(), what);
    }
}

// OK writes the dialog's values into its type's record (bad numbers keep the dialog open with
// the framework's prompts); the next export of that type offers them again, another type
// keeps its own; the Flash choice goes back as a float and decides what is written.
void DialogsTest::exportOptionsKeptPerFormat() {
    Session s("English");
    QTemporaryDir dir;
    const QString x = dir.filePath("first.x");
    Modals m;
    m << Ok([](CTemplateDialog& t) {
        t.SetChecked(1025, true);
        TypeInto(t, 1027, QStringLiteral("fast"));
    });
    m << Reply();
    m << Ok([](CTemplateDialog& t) {
        TypeInto(t, 1027, QStringLiteral("300"));
        TypeInto(t, 1031, QStringLiteral("2,5"));
    });
    m << Reply();
    m << Ok([](CTemplateDialog& t) {
        TypeInto(t, 1031, QStringLiteral("2.5"));
        t.SetChecked(1022, true);
        t.SetChecked(1026, true);
    });
    s.doc().SaveAs(5, x.toStdString());
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(m.boxes, QStringList({"Please enter an integer.", "Please enter a number."}));
    const ExportOptions& rx = *RunExportOptions(5);
    QCOMPARE(rx.keyType, 2);
    QCOMPARE(rx.speed, 300);
    QCOMPARE(rx.textureQuality, 1);
    QCOMPARE(rx.useUV, 1);
    QCOMPARE(rx.scaleFactor, 2.5f);
    QCOMPARE(rx.keyTypeMode, -1);  // the mode fields are never written
    QVERIFY(QFileInfo(x).size() > 0);
    QCOMPARE(Head(x, 16), QByteArray("xof 0303txt 0032"));

    // Offered again to DirectX, not to COLLADA.
    OptionsSeen again, collada;
    m << Cancel([&](CTemplateDialog& t) { again = OptionsSeen::Of(t); });
    s.doc().SaveAs(5, dir.filePath("second.x").toStdString());
    QVERIFY(WaitIdle(*s.app));
    m << Cancel([&](CTemplateDialog& t) { collada = OptionsSeen::Of(t); });
    s.doc().SaveAs(4, dir.filePath("first.dae").toStdString());
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(again.keyChecked, QList<bool>({false, false, true}));
    QCOMPARE(again.speed, QStringLiteral("300"));
    QVERIFY(!again.speedReadOnly);
    QVERIFY(again.highChecked);
    QVERIFY(again.uvChecked);
    QCOMPARE(again.scale, QStringLiteral("2.5"));
    QCOMPARE(collada.keyChecked, QList<bool>({true, false, false}));
    QVERIFY(!collada.highChecked);
    QVERIFY(!collada.uvChecked);
    QCOMPARE(collada.scale, QStringLiteral("1"));

    // Stage3D: Flex SDK by default; Flash CS4 chosen goes back as 0.0 and drops the embedded
    // bitmaps' import.
    const QString as = dir.filePath("Stage.as");
    m << Ok([](CTemplateDialog& t) { t.SetChecked(1011, true); });
    s.doc().SaveAs(9, as.toStdString());
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(RunExportOptions(9)->flashTarget, 0.0f);
    QCOMPARE(RunExportOptions(9)->flashEnabled, 1.0f);
    QFile file(as);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("import vantor3d.*"));
    QVERIFY(!text.contains("import flash.display.Bitmap"));
    OptionsSeen stage;
    m << Cancel([&](CTemplateDialog& t) { stage = OptionsSeen::Of(t); });
    s.doc().SaveAs(9, as.toStdString());
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done());
    QVERIFY(stage.flashEnabled);
    QVERIFY(!stage.flexChecked);
}

// The Save As chooser: a save chooser with the type list of the language in force, the
// project first and the export types in their fixed order (the glTF pair after the first
// thirteen); the project type saves the project under the name typed, with its extension.
void DialogsTest::saveAsTypeList() {
    QFETCH(QString, language);
    Session s(language);
    QTemporaryDir dir;
    QStringList filters;
    bool saving = false;
    QString folder;
    Modals m;
    m << [&](QDialog* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d)) {
            saving = fd->acceptMode() == QFileDialog::AcceptSave;
            folder = fd->directory().absolutePath();
        }
        ChooseFile(1, dir.filePath("project"), &filters)(d);
    };
    const QString docPath = QString::fromStdString(s.doc().GetPathName());
    QVERIFY(s.frame().OnCommand(kCmdFileSaveAs));
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QVERIFY(saving);
    // It starts in the folder of the document's file, or in the program's own folder when the
    // document has none (and nothing was chosen before).
    QCOMPARE(folder, docPath.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).absolutePath()
                                       : QFileInfo(docPath).absolutePath());
    QCOMPARE(filters.size(), 15);
    const QStringList extensions = {"trm", "mqa", "as", "dae", "x", "bac", "java", "js",
                                    "as", "java", "fbx", "trba", "js", "gltf", "glb"};
    for (int i = 0; i < filters.size(); ++i)
        QVERIFY2(filters[i].endsWith(QStringLiteral("(*.%1)").arg(extensions[i])), qPrintable(filters[i]));
    if (language == "English") {
        const QStringList labels = {
            "Tarvio Darudu file(*.trm)", "Metasequoia Animation file(*.mqa)", "ActionScript file(*.as)",
            "Collada file(*.dae)", "DirectX file(*.x)", "i-appli file(*.bac)", "Java file(*.java)",
            "WebGL file(*.js)", "Stage3D file(*.as)", "Marevo3D file(*.java)", "FBX file(*.fbx)",
            "TarvioBoneAnimation file(*.trba)", "WebGPU file(*.js)", "glTF file(*.gltf)",
            "glTF binary file(*.glb)"};
        QCOMPARE(filters, labels);
    } else {
        QCOMPARE(filters.first(), QStringLiteral("Tarvio Darudu ﾌｧｲﾙ(*.trm)"));
        QCOMPARE(filters[8], QStringLiteral("Stage3D ﾌｧｲﾙ(*.as)"));
    }
    const QString project = dir.filePath("project.trm");
    QVERIFY(QFileInfo(project).size() > 0);
    QCOMPARE(QString::fromStdString(s.doc().GetPathName()), project);
    QVERIFY(!s.doc().IsModified());
}

// Only the chosen type counts: an ActionScript file picked again under the Stage3D type
// becomes Stage3D; a name typed without extension takes the chosen type's; Cancel in the
// chooser does nothing at all.
void DialogsTest::saveAsTypeDecidesWriter() {
    Session s("English");
    QTemporaryDir dir;
    CMainFrame& f = s.frame();
    const QString as = dir.filePath("Flash.as");
    Modals m;
    m << ChooseFile(3, as) << Ok();
    QVERIFY(f.OnCommand(kCmdFileSaveAs));
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QVERIFY(read(as).contains("import plexa3d.*"));

    m << ChooseFile(9, as) << Reply(QMessageBox::Yes) << Ok();
    QVERIFY(f.OnCommand(kCmdFileSaveAs));
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(m.boxes.size(), 1);  // the chooser's question whether to replace the file
    QVERIFY(read(as).contains("import vantor3d.*"));
    QVERIFY(!read(as).contains("import plexa3d.*"));

    m << ChooseFile(5, dir.filePath("plain")) << Ok();
    QVERIFY(f.OnCommand(kCmdFileSaveAs));
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(Head(dir.filePath("plain.x"), 16), QByteArray("xof 0303txt 0032"));
    QVERIFY(!QFile::exists(dir.filePath("plain.trm")));
    QVERIFY(s.doc().IsModified());

    s.doc().SetModifiedFlag(false);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    m << [](QDialog* d) { QTimer::singleShot(0, d, &QDialog::reject); };
    QVERIFY(f.OnCommand(kCmdFileSaveAs));
    QVERIFY(WaitIdle(*s.app));
    QVERIFY(m.Done() && m.unexpected == 0);
    QVERIFY(!s.doc().IsModified());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

// Save on a document that has no project path (here the model file it was opened from) asks
// for a name through Save As and counts as modified afterwards; once it has a project path,
// in any letter case, Save writes there without asking.
void DialogsTest::saveWithoutProjectAsksForName() {
    Session s("English");
    QTemporaryDir dir;
    CMainFrame& f = s.frame();
    QVERIFY(QString::fromStdString(s.doc().GetPathName()).endsWith(QStringLiteral(".mqo")));
    Modals m;
    m << ChooseFile(1, dir.filePath("named"));
    QVERIFY(f.OnCommand(kCmdFileSave));
    QVERIFY(m.Done() && m.unexpected == 0);
    QVERIFY(QFileInfo(dir.filePath("named.trm")).size() > 0);
    QCOMPARE(QString::fromStdString(s.doc().GetPathName()), dir.filePath("named.trm"));
    QVERIFY(s.doc().IsModified());

    QVERIFY(f.OnCommand(kCmdFileSave));
    QTest::qWait(50);
    QCOMPARE(m.unexpected, 0);
    QVERIFY(!s.doc().IsModified());

    const QString upper = dir.filePath("UPPER.TRM");
    s.doc().SetPathName(upper.toStdString(), false);
    s.doc().SetModifiedFlag(true);
    QVERIFY(f.OnCommand(kCmdFileSave));
    QTest::qWait(50);
    QCOMPARE(m.unexpected, 0);
    QVERIFY(QFileInfo(upper).size() > 0);
    QVERIFY(!s.doc().IsModified());
}

// A writer that cannot create its file: the type's failure text of the language in force
// (the texts the English set lacks in their built-in wording), and the document is modified.
void DialogsTest::exportFailureMessage() {
    QFETCH(QString, language);
    const bool japanese = language == "Japanese";
    Session s(language);
    QTemporaryDir dir;
    const struct {
        int type;
        const char* english;
        const char* japanese;
    } rows[] = {
        {5, "Failed to export to X file", "Xファイルへの書き出しに失敗しました。"},
        {3, "ActionScriptファイルへの書き出しに失敗しました。", "ActionScriptファイルへの書き出しに失敗しました。"},
        {4, "Failed to export to dae file", "daeファイルへの書き出しに失敗しました。"},
    };
    for (const auto& r : rows) {
        s.doc().SetModifiedFlag(false);
        Modals m;
        m << Ok() << Reply();
        const QString path = dir.filePath("missing/Scene.out");
        s.doc().SaveAs(r.type, path.toStdString());
        QVERIFY(WaitIdle(*s.app));
        QVERIFY(m.Done() && m.unexpected == 0);
        // The type's failure text, with the file and the reason it could not be written.
        QCOMPARE(m.boxes.size(), 1);
        const QStringList lines = m.boxes.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), path);
        QCOMPARE(lines.value(1), QString::fromUtf8(japanese ? r.japanese : r.english));
        QVERIFY2(lines.value(2).contains(QStringLiteral("No such file")), qPrintable(m.boxes.first()));
        QVERIFY(s.doc().IsModified());
    }
}

// Return in a box presses the dialog's OK button, as the template makes it the default one.
void DialogsTest::returnKeyPressesOk() {
    QFETCH(QString, language);
    Session s(language);
    const int last = s.scene->lastFrame;
    Modals m;
    m << [](QDialog* d) {
        auto* t = qobject_cast<CTemplateDialog*>(d);
        QLineEdit* e = t ? Edit(*t, 1043) : nullptr;
        if (!e) {
            QTimer::singleShot(0, d, &QDialog::reject);
            return;
        }
        TypeInto(*t, 1043, QStringLiteral("2"));
        QTimer::singleShot(0, e, [e] { QTest::keyClick(e, Qt::Key_Return); });
    };
    QVERIFY(s.frame().OnCommand(kCmdInsertFrames));
    QVERIFY(m.Done() && m.unexpected == 0);
    QCOMPARE(s.scene->lastFrame, last + 2);
}

void DialogsTest::convertFilter() {
    QCOMPARE(ConvertFilter("Collada file(*.dae)|*.dae|All files(*.trm;*.mqo)|*.trm;*.mqo|Plain|*.x|"),
             QStringList({"Collada file(*.dae)", "All files(*.trm *.mqo)", "Plain (*.x)"}));
}

int main(int argc, char** argv) { return RunWithPrivateSettings<DialogsTest>(argc, argv, true); }

#include "test_dialogs.moc"
