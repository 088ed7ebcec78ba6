// The README's walkthrough done the way a user does it, and nothing else: every click, drag and
// key goes through the X server (xdotool) to the program under a window manager; the message
// box and the file chooser are the real ones. The saved project, read back with darudu-cli,
// shows the hierarchy and the keys the steps made.
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/MainFrame.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "scene/Scene.h"

#include "tests/gui/AppSession.h"
#include "tests/gui/XInput.h"

using namespace xinput;

namespace {

const QString kArm = QStringLiteral(DARUDU_SOURCE_DIR "/examples/arm.mqo");

QJsonObject Cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DARUDU_CLI), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("darudu-cli %s: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace

class WalkthroughTest : public QObject {
    Q_OBJECT
private slots:
    void walkthroughByHand();
};

void WalkthroughTest::walkthroughByHand() {
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("arm-walk.trm"));
    AppSession s(QStringLiteral("English"), {QStringLiteral("Darudu"), kArm});
    CMainFrame& f = s.frame();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    Settle(200);
    CHierarchyView* tree = f.HierarchyPane();
    CSliderView* pane = f.ControlPane();
    auto row = [&](const char* name) {
        for (int i = 0; i < int(s.scene->models.size()); ++i)
            if (s.scene->models[i].name == name) return tree->visualItemRect(tree->ItemOf(i)).center();
        return QPoint();
    };
    auto box = [&](int id) {
        QWidget* w = pane->Control(id);
        Click(w, QPoint(w->width() / 3, w->height() / 2));
        Key(QStringLiteral("ctrl+a"));
    };

    // 2. The hierarchy, by dragging with the mouse.
    Drag(tree->viewport(), row("upperarm"), row("base"));
    Drag(tree->viewport(), row("forearm"), row("upperarm"));
    Drag(tree->viewport(), row("hand"), row("forearm"));

    // A rename to a name that exists: the real message, closed with Return; the program goes on.
    Click(tree->viewport(), row("hand"));
    BoxKeys keys({QStringLiteral("Return")});
    Key(QStringLiteral("alt+z"));
    Key(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("base"));
    Key(QStringLiteral("Return"));
    QVERIFY(WaitForBoxes(keys, 1));
    QCOMPARE(keys.texts, QStringList{QStringLiteral("Same name exists!")});
    Settle(150);
    Key(QStringLiteral("alt+z"));
    Key(QStringLiteral("ctrl+a"));
    Type(QStringLiteral("grip"));
    Key(QStringLiteral("Return"));
    Settle(150);

    // The forearm selected, Transform > Rotate with the Rot button.
    Click(tree->viewport(), row("forearm"));
    QToolButton* rot = nullptr;
    for (QAction* a : f.MainToolbar()->actions())
        if (a->data().toInt() == kCmdRotate) rot = qobject_cast<QToolButton*>(f.MainToolbar()->widgetForAction(a));
    QVERIFY(rot);
    Click(rot, rot->rect().center());
    QCOMPARE(s.scene->transformMode, 1);

    // 3-4. Frame 0: forearm Z 60 (Return), key; upper arm Z -20 (Tab), key.
    box(1005);
    Type(QStringLiteral("60"));
    Key(QStringLiteral("Return"));
    Key(QStringLiteral("ctrl+p"));
    Click(tree->viewport(), row("upperarm"));
    box(1005);
    Type(QStringLiteral("-20"));
    Key(QStringLiteral("Tab"));
    Key(QStringLiteral("ctrl+p"));

    // 5. Frame 30: forearm -50, upper arm 25; a slip (99) taken back with Ctrl+Z first.
    box(1006);
    Type(QStringLiteral("30"));
    Key(QStringLiteral("Return"));
    Click(tree->viewport(), row("forearm"));
    box(1005);
    Type(QStringLiteral("-50"));
    Key(QStringLiteral("Return"));
    Key(QStringLiteral("ctrl+p"));
    Click(tree->viewport(), row("upperarm"));
    box(1005);
    Type(QStringLiteral("25"));
    Key(QStringLiteral("Return"));
    box(1005);
    Type(QStringLiteral("99"));
    Key(QStringLiteral("Return"));
    Key(QStringLiteral("ctrl+z"));
    QCOMPARE(pane->ControlText(1005), QStringLiteral("25.000000"));
    Key(QStringLiteral("ctrl+p"));

    // 8. Save: Ctrl+S on an untitled document asks for a name in the real file chooser.
    QVERIFY(f.windowTitle().endsWith(QStringLiteral(" *")));
    QString chooser;
    OnNextDialog save([&](QDialog* d) {
        chooser = QString::fromLatin1(d->metaObject()->className());
        Key(QStringLiteral("ctrl+a"));
        Type(saved);
        Key(QStringLiteral("Return"));
    });
    Key(QStringLiteral("ctrl+s"));
    QVERIFY(QTest::qWaitFor([&] { return save.done && QFile::exists(saved) && !QApplication::activeModalWidget(); }, 10000));
    QVERIFY2(chooser.contains(QStringLiteral("FileChooser")) || chooser.contains(QStringLiteral("QFileDialog")), qPrintable(chooser));
    QTRY_VERIFY(f.windowTitle().contains(QStringLiteral("arm-walk.trm")));

    // Read back from outside the program.
    const QJsonObject info = Cli({QStringLiteral("info"), saved});
    QMap<QString, QString> parentOf;
    for (const QJsonValue m : info[QStringLiteral("models")].toArray())
        parentOf[m[QStringLiteral("name")].toString()] = m[QStringLiteral("parentName")].toString();
    QCOMPARE(parentOf.value(QStringLiteral("upperarm")), QStringLiteral("base"));
    QCOMPARE(parentOf.value(QStringLiteral("forearm")), QStringLiteral("upperarm"));
    QCOMPARE(parentOf.value(QStringLiteral("grip")), QStringLiteral("forearm"));
    QVERIFY(!parentOf.contains(QStringLiteral("hand")));

    const QJsonObject dump = Cli({QStringLiteral("dump"), saved, QStringLiteral("--derive"), QStringLiteral("none")});
    const QJsonArray models = dump[QStringLiteral("animations")].toArray().first()[QStringLiteral("models")].toArray();
    struct Want { const char* model; int frame; double z; };
    const Want wants[] = {{"forearm", 0, 60}, {"upperarm", 0, -20}, {"forearm", 30, -50}, {"upperarm", 30, 25}};
    for (const Want& w : wants) {
        QJsonObject rec;
        for (const QJsonValue m : models)
            if (m[QStringLiteral("name")].toString() == QLatin1String(w.model))
                rec = m[QStringLiteral("frames")].toArray().at(w.frame).toObject();
        QVERIFY2(!rec.isEmpty(), w.model);
        QCOMPARE(rec[QStringLiteral("key")].toInt(), 1);
        QCOMPARE(rec[QStringLiteral("rotation")].toArray().at(2).toDouble(), w.z);
    }
}

int main(int argc, char** argv) { return RunWithPrivateSettings<WalkthroughTest>(argc, argv, true); }
#include "test_input_walkthrough.moc"
