// Edit > History under real input: steps made with the mouse and keys, the menu opened with its
// keys and a step chosen with the mouse, in either interface language; the names follow a
// language switch, and Ctrl+Z after the switch still undoes.
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include "app/HistoryMenu.h"
#include "app/MainFrame.h"
#include "document/History.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "resources/Resources.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

#include "tests/gui/AppSession.h"
#include "tests/gui/XInput.h"

using namespace xinput;

namespace {

const QString kArm = QStringLiteral(DARUDU_SOURCE_DIR "/examples/arm.mqo");
enum { kBase = 0, kUpperArm = 1, kForearm = 2, kHand = 3 };

struct Arm : AppSession {
    explicit Arm(const QString& language) : AppSession(language, {QStringLiteral("Darudu"), kArm}) {
        frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&frame())) qWarning("the window did not become active");
        Settle(200);
    }
    CHierarchyView* tree() { return frame().HierarchyPane(); }
    CSliderView* pane() { return frame().ControlPane(); }
    void SelectModel(int model) {
        Click(tree()->viewport(), tree()->visualItemRect(tree()->ItemOf(model)).center());
    }
    void TypeInto(int id, const QString& text) {
        QWidget* w = pane()->Control(id);
        Click(w, QPoint(w->width() / 3, w->height() / 2));
        Key(QStringLiteral("ctrl+a"));
        Type(text);
        Key(QStringLiteral("Return"));
    }
    // The history submenu of the menu bar in force.
    QMenu* History() {
        for (QMenu* m : frame().CurrentMenus())
            if (auto* h = m->findChild<CHistoryMenu*>(QStringLiteral("historyMenu"))) return h;
        return nullptr;
    }
    // Opens Edit > History with the keyboard, as a user does.
    QMenu* OpenHistory() {
        Key(QStringLiteral("alt+e"));
        Key(QStringLiteral("h"));
        QMenu* h = History();
        if (!h || !QTest::qWaitFor([h] { return h->isVisible(); }, 3000)) return nullptr;
        Settle(150);
        return h;
    }
    std::string Content() { return ProjectBytes(*scene); }
};

QStringList Texts(QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

int Ticked(QMenu* m) {
    int i = 0;
    for (QAction* a : m->actions()) {
        if (a->isSeparator()) continue;
        if (a->isChecked()) return i;
        ++i;
    }
    return -1;
}

void Choose(QMenu* m, int item) {
    QList<QAction*> items;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) items << a;
    Click(m, m->actionGeometry(items.at(item)).center());
    Settle(150);
}

}  // namespace

class InputHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void walkTheHistoryFromTheMenu_data();
    void walkTheHistoryFromTheMenu();
};

void InputHistoryTest::walkTheHistoryFromTheMenu_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("names");       // the menu's items in that language
    QTest::addColumn<QStringList>("namesAfter");  // after switching to the other
    QTest::newRow("English") << "English"
                             << QStringList{"Beginning", "Change Pose: forearm", "Change Pose: upperarm", "Show/Hide Model"}
                             << QStringList{"最初の状態", "ポーズの変更（forearm）", "ポーズの変更（upperarm）", "モデルの表示・非表示"};
    QTest::newRow("Japanese") << "Japanese"
                              << QStringList{"最初の状態", "ポーズの変更（forearm）", "ポーズの変更（upperarm）", "モデルの表示・非表示"}
                              << QStringList{"Beginning", "Change Pose: forearm", "Change Pose: upperarm", "Show/Hide Model"};
}

void InputHistoryTest::walkTheHistoryFromTheMenu() {
    QFETCH(QString, language);
    QFETCH(QStringList, names);
    QFETCH(QStringList, namesAfter);
    Arm a(language);
    CQuorvane& s = *a.scene;
    s.ClearHistory(false);
    std::vector<std::string> states{a.Content()};
    // Three steps by hand: two typed poses and a model hidden from the keyboard.
    a.SelectModel(kForearm);
    a.TypeInto(1005, QStringLiteral("60"));
    states.push_back(a.Content());
    a.SelectModel(kUpperArm);
    a.TypeInto(1005, QStringLiteral("-20"));
    states.push_back(a.Content());
    a.SelectModel(kHand);
    Key(QStringLiteral("alt+m"));
    QCOMPARE(s.models[kHand].visible, 0);
    states.push_back(a.Content());
    QVERIFY(states[1] != states[0] && states[2] != states[1] && states[3] != states[2]);

    QMenu* h = a.OpenHistory();
    QVERIFY(h);
    QCOMPARE(Texts(h), names);
    QCOMPARE(Ticked(h), 3);
    // Back two steps at once: the first pose stays, the second and the hiding are gone.
    Choose(h, 1);
    QVERIFY(!h->isVisible());
    QVERIFY(a.Content() == states[1]);
    QCOMPARE(s.models[kHand].visible, 1);

    h = a.OpenHistory();
    QVERIFY(h);
    QCOMPARE(Texts(h), names);
    QCOMPARE(Ticked(h), 1);
    QVERIFY(h->actions().last()->font().italic());  // a step redo would bring back
    // Forward to the end again.
    Choose(h, 3);
    QVERIFY(a.Content() == states[3]);
    QCOMPARE(s.models[kHand].visible, 0);

    // Back to the beginning, then forward one.
    h = a.OpenHistory();
    QVERIFY(h);
    Choose(h, 0);
    QVERIFY(a.Content() == states[0]);
    // The buttons follow at once: nothing left to undo, everything to redo.
    for (QAction* u : a.frame().ActionsFor(kCmdUndo)) QVERIFY(!u->isEnabled());
    for (QAction* r : a.frame().ActionsFor(kCmdRedo)) QVERIFY(r->isEnabled());
    h = a.OpenHistory();
    QVERIFY(h);
    Choose(h, 2);
    QVERIFY(a.Content() == states[2]);

    // The language switch keeps every step; the menu names them in the new language and
    // Ctrl+Z still undoes.
    a.tree()->setFocus();
    Key(QStringLiteral("alt+l"));
    QTRY_VERIFY(QString::fromStdString(s.interfaceLanguage) != language);
    h = a.OpenHistory();
    QVERIFY(h);
    QCOMPARE(Texts(h), namesAfter);
    QCOMPARE(Ticked(h), 2);
    Key(QStringLiteral("Escape"));
    Key(QStringLiteral("Escape"));
    Settle(150);
    Key(QStringLiteral("ctrl+z"));
    QVERIFY(a.Content() == states[1]);
    Key(QStringLiteral("ctrl+y"));
    Key(QStringLiteral("ctrl+y"));
    QVERIFY(a.Content() == states[3]);
}

int main(int argc, char** argv) { return RunWithPrivateSettings<InputHistoryTest>(argc, argv, true); }
#include "test_input_history.moc"
