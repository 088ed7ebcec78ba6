// The desktop program's window under a virtual X server: languages, commands and their
// update states, dropped files, the 3D view's height rule, settings and registration.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/AboutBox.h"
#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/Registration.h"
#include "app/Settings.h"
#include "import/LoaderMQO.h"
#include "panes/ListPanes.h"
#include "panes/SliderView.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

#include "tests/gui/AppSession.h"
#include "tests/gui/ModalScript.h"

namespace {

using modal_script::BoxAnswerer;

// Path to the example cube model in the source tree; tests open it, pass it on the command line,
// import it and copy it under other names.
const QString kCube = QStringLiteral(DARUDU_SOURCE_DIR "/examples/cube.mqo");

using Session = AppSession;

// Every command item label of a resource menu, in order, against the Qt menus.
void CompareMenus(const QList<QMenu*>& menus, const DaruduMenu& menu) {
    // Compares the top-level menu count and titles first. Then, for each top menu, it compares
    // only the command items in resource order. On the Qt side, separators, actions flagged with
    // the "recent" property and entries that open a submenu are dropped so both lists line up.
    QCOMPARE(menus.size(), menu.itemCount);
    for (int i = 0; i < menu.itemCount; ++i) {
        QCOMPARE(menus[i]->title(), QString::fromUtf8(menu.items[i].label));
        QStringList want, got;
        for (int k = 0; k < menu.items[i].itemCount; ++k)
            if (menu.items[i].items[k].kind == DARUDU_MENU_COMMAND) want << QString::fromUtf8(menu.items[i].items[k].label);
        // The recent files and the history's submenu are the program's own additions.
        for (QAction* a : menus[i]->actions())
            if (!a->isSeparator() && !a->property("recent").toBool() && !a->menu()) got << a->text();
        QCOMPARE(got, want);
    }
}

// Collects the caption under each toolbar button in toolbar order, skipping separators. Tests read
// its first or last entry to see which language the bar shows.
QStringList Captions(QToolBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) out << a->iconText();
    return out;
}

// Lists the key sequence of every QShortcut child of the frame, in the order findChildren returns
// them. Equal lists before and after a language switch show that rebuilding the menus left the
// shortcuts as they were.
QStringList ShortcutKeys(CMainFrame& f) {
    QStringList keys;
    for (QShortcut* s : f.findChildren<QShortcut*>()) keys << s->key().toString();
    return keys;
}

}  // namespace

// Private slots are run by Qt Test in declaration order. A slot with a matching _data slot runs
// once per row that the _data slot adds.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void languageDecision_data();
    void languageDecision();
    void startsWithMenusOfTheLanguage_data();
    void startsWithMenusOfTheLanguage();
    void switchesLanguageBackAndForth();
    void disabledCommandDoesNothing();
    void droppedFiles();
    void droppedModelsOfOtherModellers();
    void dropExtension();
    void toolbarCorrectionTable();
    void viewRowHeightFollowsToolbars();
    void viewRowLeavesTheControlsVisible();
    void windowLayout();
    void controlPaneFitsEveryWindowSize_data();
    void controlPaneFitsEveryWindowSize();
    void controlToolbarToggle();
    void cameraPresets();
    void viewFeedsStatusBarAndBoxes();
    void navigationInTheView();
    void settingsUnderTheirNames();
    void registrationAndUnregister();
    void hyperlinkFailure();
    void drawnButtonIcons();
};

// Each row gives the stored setting, whether the system locale is Japanese, and the language
// expected. Only the exact names "English" and "Japanese" override the locale. Any other text,
// including "english" in lower case, is treated like an empty setting. For example "French" with a
// non-Japanese locale gives English, and "english" with a Japanese locale gives Japanese.
void MainWindowTest::languageDecision_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("japaneseLocale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English wins") << "English" << true << "English";
    QTest::newRow("Japanese wins") << "Japanese" << false << "Japanese";
    QTest::newRow("absent, Japanese locale") << "" << true << "Japanese";
    QTest::newRow("absent, other locale") << "" << false << "English";
    QTest::newRow("lower case counts as absent") << "english" << true << "Japanese";
    QTest::newRow("other name") << "French" << false << "English";
}

// Calls the pure decision function directly, with no window or session.
void MainWindowTest::languageDecision() {
    QFETCH(QString, setting);
    QFETCH(bool, japaneseLocale);
    QFETCH(QString, expected);
    QCOMPARE(DecideLanguage(setting, japaneseLocale), expected);
}

void MainWindowTest::startsWithMenusOfTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Japanese") << "Japanese";
    QTest::newRow("English") << "English";
}

// Starts a full session in each language. It checks that the scene, the active resources and the
// menus (against menu resource 128) all agree. It also checks that a language library is loaded
// only for English.
void MainWindowTest::startsWithMenusOfTheLanguage() {
    QFETCH(QString, language);
    Session s(language);
    QCOMPARE(QString::fromStdString(s.scene->interfaceLanguage), language);
    QCOMPARE(s.frame().LanguageLibraryLoaded(), language == "English");
    QCOMPARE(QString::fromUtf8(s.frame().ActiveResources().language), language);
    CompareMenus(s.frame().CurrentMenus(), *FindMenu(s.frame().ActiveResources(), 128));
    // A new document is named in the interface language.
    QCOMPARE(s.frame().windowTitle(), language == "English" ? QStringLiteral("Tarvio Darudu 2.8 - Untitled")
                                                            : QStringLiteral("Tarvio Darudu 2.8 - 無題"));
    // The pane starts with the resource text; the first paint of the 3D view already measures.
    const QString rate = s.frame().FrameRatePane()->text();
    // The rate text must be "FPS " followed by digits, a dot and exactly six decimals, as printf's
    // "%f" prints them, for example "FPS 59.940060".
    QVERIFY2(QRegularExpression("^FPS [0-9]+\\.[0-9]{6}$").match(rate).hasMatch(), qPrintable(rate));
    // Either state is accepted: a maximized window, or a normal one at least 1200 pixels wide.
    QVERIFY(s.frame().isMaximized() || s.frame().width() >= 1200);
}

// Starts in Japanese and switches three times. It records the Japanese shortcuts and menu objects
// first, so that the later states can be compared with them by identity.
void MainWindowTest::switchesLanguageBackAndForth() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    const QStringList keys = ShortcutKeys(f);
    const QList<QMenu*> japanese = f.CurrentMenus();
    QCOMPARE(Captions(f.ControlToolbar()).first(), QStringLiteral("最初"));

    // The first switch goes to English and loads the language library, so the load count becomes
    // 1.
    QVERIFY(f.OnCommand(kCmdLanguage));
    QVERIFY(f.LanguageLibraryLoaded());
    QCOMPARE(f.LibraryLoads(), 1);
    QCOMPARE(f.CurrentMenus().first()->title(), QStringLiteral("&File"));
    CompareMenus(f.CurrentMenus(), *FindMenu(f.ActiveResources(), 128));
    QCOMPARE(Captions(f.ControlToolbar()).first(), QStringLiteral("First"));
    QCOMPARE(Captions(f.MainToolbar()).last(), QStringLiteral("Shde"));
    QCOMPARE(f.ControlPane()->ControlText(1044), QStringLiteral("CurrentFrame"));
    QCOMPARE(f.ControlPane()->ControlText(1046), QStringLiteral("FramesPerSecond"));
    // Header texts come from string ids 137 and 136 of whichever resources are active, so this
    // check follows the active language.
    QCOMPARE(f.AnimPane()->headerItem()->text(0), QString::fromUtf8(LookupString(f.ActiveResources(), 137)));
    QCOMPARE(f.MaterialPane()->headerItem()->text(0), QString::fromUtf8(LookupString(f.ActiveResources(), 136)));
    QCOMPARE(ShortcutKeys(f), keys);
    const QList<QMenu*> english = f.CurrentMenus();
    // The English menus are separate objects, not the Japanese ones retitled.
    QVERIFY(english != japanese);

    QVERIFY(f.OnCommand(kCmdLanguage));
    QVERIFY(!f.LanguageLibraryLoaded());
    QCOMPARE(f.CurrentMenus(), japanese);  // the cached menus come back
    // Back in Japanese, control texts come from the built-in resources, here string 131.
    QCOMPARE(f.ControlPane()->ControlText(1044), QString::fromUtf8(LookupString(BuiltinResources(), 131)));
    QCOMPARE(f.AnimPane()->headerItem()->text(0), QString::fromUtf8(LookupString(BuiltinResources(), 137)));
    QCOMPARE(Captions(f.ControlToolbar()).first(), QStringLiteral("最初"));

    // The third switch loads the library again, making the count 2. The English menu objects built
    // on the first switch are reused.
    QVERIFY(f.OnCommand(kCmdLanguage));
    QCOMPARE(f.LibraryLoads(), 2);  // loaded anew on every switch to English
    QCOMPARE(f.CurrentMenus(), english);
    QCOMPARE(ShortcutKeys(f), keys);
}

// The cube is passed as a command-line argument, yet no model is selected, so the add-all-keys
// command must stay disabled. The test fires it through every path: action trigger, toolbar click
// and Ctrl+Q. Then it checks that the document was not touched.
void MainWindowTest::disabledCommandDoesNothing() {
    Session s("Japanese", {QStringLiteral("Darudu"), kCube});
    CMainFrame& f = s.frame();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(!s.scene->SelectedModelIsValid());
    // The modified flag is cleared first, so any change made by a disabled path would show
    // afterwards.
    s.doc().SetModifiedFlag(false);
    // Enabled states are not read until UpdateCommandUI recomputes them. Reading isEnabled before
    // this call would test stale states.
    f.UpdateCommandUI();
    const QList<QAction*> actions = f.ActionsFor(kCmdAddAllKeys);
    QCOMPARE(actions.size(), 2);  // the menu item and the button
    for (QAction* a : actions) {
        QVERIFY(!a->isEnabled());
        a->trigger();
    }
    // Takes the last action for the toolbar widget, relying on the order of the two actions noted
    // above.
    auto* button = qobject_cast<QToolButton*>(f.ControlToolbar()->widgetForAction(actions.last()));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!s.doc().IsModified());

    // Enabled once a model is selected: the same key now adds the keys.
    s.scene->selectedModel = 0;
    // The command states are recomputed explicitly; nothing in the test refreshes them otherwise.
    f.UpdateCommandUI();
    QVERIFY(actions.first()->isEnabled());
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(s.doc().IsModified());
}

// A temporary directory holds two copies of the cube as .mqo files and a project b.trm. The
// project is saved from the cube with its first model renamed, so a loaded project can be told
// apart from an import.
void MainWindowTest::droppedFiles() {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.mqo"), b = dir.filePath("b.trm"), c = dir.filePath("c.mqo");
    QVERIFY(QFile::copy(kCube, a));
    QVERIFY(QFile::copy(kCube, c));
    Session s("English");
    CMotionDoc& doc = s.doc();
    // The project: the cube under another name.
    doc.OnOpenDocument(kCube.toStdString());
    s.scene->models[0].name = "fromProject";
    QVERIFY(doc.SaveProject(b.toStdString()));
    // The model count of the project; later counts are checked as multiples of it.
    const size_t inProject = s.scene->models.size();
    // Empties the document, so the drop starts from a scene without models.
    doc.OnNewDocument();
    QVERIFY(s.scene->models.empty());

    // Answers each message box with the chosen button and records its text. With No, the save
    // prompt discards changes.
    BoxAnswerer answer;
    answer.button = QMessageBox::No;
    // The drop order matters: a.mqo is imported before the project is reached.
    s.frame().HandleDroppedFiles({a, b, c});
    // Processes events until the application is idle, so all the queued drop work has run.
    QVERIFY(WaitIdle(*s.app));
    // a.mqo was imported, which modified the document, so the project asked first.
    QCOMPARE(answer.texts.size(), 1);
    // The project replaced the scene: path, model count and the renamed model all come from b.trm.
    QCOMPARE(QString::fromStdString(doc.GetPathName()), b);
    QCOMPARE(s.scene->models.size(), inProject);
    QCOMPARE(s.scene->models[0].name, std::string("fromProject"));
    QVERIFY(!doc.IsModified());  // c.mqo was not imported

    // Cancel keeps the modified document.
    s.frame().HandleDroppedFiles({a});
    QVERIFY(WaitIdle(*s.app));
    QCOMPARE(s.scene->models.size(), 2 * inProject);
    // With Cancel at the save prompt, the project is not opened. The models and the modified flag
    // stay as they were.
    answer.button = QMessageBox::Cancel;
    s.frame().HandleDroppedFiles({b});
    QVERIFY(WaitIdle(*s.app));
    QCOMPARE(s.scene->models.size(), 2 * inProject);
    QVERIFY(doc.IsModified());
    answer.button = QMessageBox::No;
}

// Models of other modellers' formats dropped on the window are merged whole, whatever the
// length of their extension; one that cannot be read is reported and changes nothing.
void MainWindowTest::droppedModelsOfOtherModellers() {
    // A text DirectX file holds one frame named "lid" with a single triangle (three vertices, one
    // face). A glTF file holds one node and no mesh. The extensions are one and four characters
    // long.
    QTemporaryDir dir;
    const QString good = dir.filePath("lid.x"), bad = dir.filePath("empty.gltf");
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("xof 0303txt 0032\nFrame lid {\nMesh {\n3;\n0.0;0.0;0.0;,\n1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n"
                "1;\n3;0,1,2;;\n}\n}\n");
        QFile g(bad);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("{\"asset\":{\"version\":\"2.0\"},\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"n\"}]}");
    }
    Session s("English");
    CMotionDoc& doc = s.doc();
    doc.OnOpenDocument(kCube.toStdString());
    const size_t before = s.scene->models.size();
    BoxAnswerer answer;
    // The unreadable file must produce exactly one reported message and leave the model count
    // unchanged.
    s.frame().HandleDroppedFiles({bad});
    QVERIFY(WaitIdle(*s.app));
    // QTRY_COMPARE polls for a while, so a report shown after the idle wait is still counted.
    QTRY_COMPARE(answer.texts.size(), 1);
    QCOMPARE(s.scene->models.size(), before);
    s.frame().HandleDroppedFiles({good});
    QVERIFY(WaitIdle(*s.app));
    // The readable file adds exactly one model, named after the frame in the file, and marks the
    // document modified.
    QCOMPARE(s.scene->models.size(), before + 1);
    QCOMPARE(s.scene->models.back().name, std::string("lid"));
    QVERIFY(doc.IsModified());
}

// Every case agrees with taking the last three characters, lower-cased. "/x/xmqo" has no dot yet
// gives "mqo", and "ab", shorter than three, is returned whole.
void MainWindowTest::dropExtension() {
    QCOMPARE(DropExtension("/x/MODEL.MQO"), QStringLiteral("mqo"));
    QCOMPARE(DropExtension("/x/xmqo"), QStringLiteral("mqo"));
    QCOMPARE(DropExtension("/x/a.Trm"), QStringLiteral("trm"));
    QCOMPARE(DropExtension("ab"), QStringLiteral("ab"));
}

// The rows show the rule with t = 40. Where one bar floats and the other floats or sits on the
// left or right, the result is +40. Where one floats and the other is at the top or bottom, the
// result is 0. Top with bottom, in either order, gives -40. All other listed pairs give 0.
void MainWindowTest::toolbarCorrectionTable() {
    using P = BarPlace;
    const int t = 40;
    const struct { P main, control; int correction; } rows[] = {
        {P::kFloating, P::kFloating, t},   {P::kFloating, P::kLeft, t},    {P::kFloating, P::kRight, t},
        {P::kFloating, P::kTop, 0},        {P::kFloating, P::kBottom, 0},  {P::kLeft, P::kFloating, t},
        {P::kRight, P::kFloating, t},      {P::kTop, P::kFloating, 0},     {P::kBottom, P::kFloating, 0},
        {P::kTop, P::kBottom, -t},         {P::kBottom, P::kTop, -t},      {P::kTop, P::kTop, 0},
        {P::kLeft, P::kRight, 0},          {P::kLeft, P::kBottom, 0},      {P::kBottom, P::kBottom, 0},
    };
    for (const auto& r : rows) QCOMPARE(ToolbarCorrection(r.main, r.control, t), r.correction);
}

// Docks both toolbars in each area pair. The view row must equal ClientHeight - 150 + correction,
// capped so that the control pane keeps its needed height. The control pane takes the rest of the
// splitter. For example, with a client height of 800 and t = 40, top/bottom gives 610 if the pane
// still fits.
void MainWindowTest::viewRowHeightFollowsToolbars() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    const int t = f.ToolbarHeight();
    QVERIFY(t > 0);
    const struct { Qt::ToolBarArea main, control; int correction; } rows[] = {
        {Qt::TopToolBarArea, Qt::TopToolBarArea, 0},
        {Qt::TopToolBarArea, Qt::BottomToolBarArea, -t},
        {Qt::BottomToolBarArea, Qt::TopToolBarArea, -t},
        {Qt::LeftToolBarArea, Qt::TopToolBarArea, 0},
        {Qt::LeftToolBarArea, Qt::RightToolBarArea, 0},
    };
    for (const auto& r : rows) {
        f.addToolBar(r.main, f.MainToolbar());
        f.addToolBar(r.control, f.ControlToolbar());
        f.MainToolbar()->show();
        f.ControlToolbar()->show();
        // Lets the docking and show events settle the geometry before RecalcLayout measures it.
        QApplication::processEvents();
        f.RecalcLayout();
        // Space that the two splitter rows share: the splitter height minus its single handle.
        const int avail = f.RightSplitter()->height() - f.RightSplitter()->handleWidth();
        QCOMPARE(f.ViewPane()->height(),
                 std::min(f.ClientHeight() - 150 + r.correction, avail - f.ControlPane()->NeededHeight()));
        QCOMPARE(f.ControlPane()->height(), avail - f.ViewPane()->height());
    }
}

// On a tall window the view row is exactly the rule's height; on a low one the control pane
// keeps the height that shows all of its controls.
void MainWindowTest::viewRowLeavesTheControlsVisible() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    // Leaves the maximized state so that the following resizes take effect.
    f.showNormal();
    for (int height : {1000, 600}) {
        f.resize(1000, height);
        QApplication::processEvents();
        f.RecalcLayout();
        const int avail = f.RightSplitter()->height() - f.RightSplitter()->handleWidth();
        QVERIFY(f.ControlPane()->height() >= f.ControlPane()->NeededHeight());
        // The exact rule height is checked only when it leaves the control pane its needed height.
        // On the 600-pixel window the cap may apply instead.
        if (f.ClientHeight() - 150 <= avail - f.ControlPane()->NeededHeight())
            QCOMPARE(f.ViewPane()->height(), f.ClientHeight() - 150);
        // NeededHeight must reach at least the slider's bottom edge, so a pane given that height
        // never cuts the slider.
        QVERIFY(f.ControlPane()->NeededHeight() >= f.ControlPane()->Slider()->geometry().bottom());
    }
}

// Six rows: two languages times three window sizes, each named like "Japanese 1024x700".
void MainWindowTest::controlPaneFitsEveryWindowSize_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const char* language : {"Japanese", "English"})
        for (QSize size : {QSize(1024, 700), QSize(1280, 800), QSize(1280, 1000)})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(language).arg(size.width()).arg(size.height())))
                << QString::fromLatin1(language) << size;
}

// No control of the pane overlaps another or is cut, every text shows whole, and the slider
// with its key marks lies fully inside the part of the pane that is on screen.
void MainWindowTest::controlPaneFitsEveryWindowSize() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    Session s(language, {QStringLiteral("Darudu"), kCube});
    CMainFrame& f = s.frame();
    f.showNormal();
    f.resize(size);
    // Gives the resize time to arrive before the layout is recalculated and measured.
    QTest::qWait(100);
    f.RecalcLayout();
    QApplication::processEvents();
    CSliderView* pane = f.ControlPane();
    // Only the on-screen part of the pane counts. Controls must lie inside its bounding rectangle.
    const QRect visible = pane->visibleRegion().boundingRect();
    // The thirteen control ids checked for visibility, clipping and overlap.
    const QList<int> ids = {1020, 1003, 1021, 1004, 1022, 1005, 1044, 1006, 1045, 1008, 1046, 1012, 1001};
    for (int i = 0; i < ids.size(); ++i) {
        QWidget* w = pane->Control(ids[i]);
        QVERIFY(w && w->isVisible());
        const QRect r = w->geometry();
        QVERIFY2(visible.contains(r), qPrintable(QStringLiteral("%1 is cut off").arg(ids[i])));
        // Each pair is compared once, since k always starts after i.
        for (int k = i + 1; k < ids.size(); ++k)
            QVERIFY2(!r.intersects(pane->Control(ids[k])->geometry()),
                     qPrintable(QStringLiteral("%1 overlaps %2").arg(ids[i]).arg(ids[k])));
        // A label must be at least as wide as its text in its own font. A check box must be at
        // least its size hint.
        if (auto* label = qobject_cast<QLabel*>(w))
            QVERIFY2(r.width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
        if (auto* check = qobject_cast<QCheckBox*>(w)) QVERIFY(r.width() >= check->sizeHint().width());
    }
    // Every rate and every "%f" value fits its box whole.
    auto* rate = qobject_cast<QComboBox*>(pane->Control(1012));
    // The widest values expected, "1000.000000" for a rate and "-1000.000000" for a coordinate,
    // must fit without scrolling. The coordinate box gets 4 more pixels.
    QVERIFY(rate->lineEdit()->width() >= rate->fontMetrics().horizontalAdvance(QStringLiteral("1000.000000")));
    auto* z = qobject_cast<QLineEdit*>(pane->Control(1005));
    QVERIFY(z->width() >= z->fontMetrics().horizontalAdvance(QStringLiteral("-1000.000000")) + 4);
    // The slider: as tall as it asks to be, so that the marks above the groove show.
    QVERIFY(pane->Slider()->height() >= pane->Slider()->minimumHeight());
    // The slider must take more than half the pane's width.
    QVERIFY(pane->Slider()->width() > pane->width() / 2);
}

void MainWindowTest::windowLayout() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    // Checks the splitter tree: the left column holds the hierarchy, material and animation panes,
    // and the right column holds the 3D view above the control pane.
    QCOMPARE(f.ColumnSplitter()->widget(0), static_cast<QWidget*>(f.LeftSplitter()));
    QCOMPARE(f.LeftSplitter()->widget(0), static_cast<QWidget*>(f.HierarchyPane()));
    QCOMPARE(f.LeftSplitter()->widget(1), static_cast<QWidget*>(f.MaterialPane()));
    QCOMPARE(f.LeftSplitter()->widget(2), static_cast<QWidget*>(f.AnimPane()));
    QCOMPARE(f.RightSplitter()->widget(0), static_cast<QWidget*>(f.ViewPane()));
    QCOMPARE(f.RightSplitter()->widget(1), static_cast<QWidget*>(f.ControlPane()));
    QCOMPARE(f.LeftSplitter()->handleWidth(), 5);
    // The left column's rows: a third and a quarter of the client height.
    f.resize(1000, 900);
    QApplication::processEvents();
    const int cy = f.ClientHeight();
    // The first two rows take integer thirds and quarters. For example, a client height of 840
    // gives rows of 280 and 210.
    QCOMPARE(f.LeftSplitter()->sizes().value(0), cy / 3);
    QCOMPARE(f.LeftSplitter()->sizes().value(1), cy / 4);
    // A dragged bar jumps back at the next resize; a window 100 pixels high is left alone.
    f.LeftSplitter()->setSizes({50, 50, f.LeftSplitter()->height() - 110});
    f.resize(1000, 880);
    QApplication::processEvents();
    QCOMPARE(f.LeftSplitter()->sizes().value(0), f.ClientHeight() / 3);
    // Toolbar buttons: the caption under each, all of the first one's size.
    QToolBar* bar = f.MainToolbar();
    // The first button sets the size that every other button must match.
    QWidget* first = bar->widgetForAction(bar->actions().first());
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) QCOMPARE(bar->widgetForAction(a)->size(), first->size());
    QCOMPARE(qobject_cast<QToolButton*>(first)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

void MainWindowTest::controlToolbarToggle() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    QAction* item = f.ActionsFor(kCmdControlToolbar).value(0);
    QVERIFY(item);
    // The checked state is read only after the command states are recomputed.
    f.UpdateCommandUI();
    QVERIFY(item->isChecked());
    QVERIFY(f.OnCommand(kCmdControlToolbar));
    // Toggling hides the bar and unticks the item. Toggling again ticks it.
    QVERIFY(!f.ControlToolbar()->isVisible());
    QVERIFY(!item->isChecked());
    QVERIFY(f.OnCommand(kCmdControlToolbar));
    QVERIFY(item->isChecked());
}

void MainWindowTest::cameraPresets() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    // Camera 0 is moved off the axes, so each preset's effect on x, y and z shows.
    CAnimation& cam = s.scene->camera[0];
    cam.position = CVector(10, 20, -1500);
    QVERIFY(f.OnCommand(32876));  // top: x and y to 0
    QCOMPARE(cam.position.y, 0.0f);
    QCOMPARE(cam.rotation.x, 90.0f);
    cam.position = CVector(10, 20, -1500);
    QVERIFY(f.OnCommand(32880));  // back: y kept
    QCOMPARE(cam.position.x, 0.0f);
    QCOMPARE(cam.position.y, 20.0f);
    QCOMPARE(cam.rotation.y, 180.0f);
    // The y box shows the kept value in "%f" form. Presets change only the view, so the document
    // stays unmodified.
    QCOMPARE(f.ControlPane()->ControlText(1004), QStringLiteral("20.000000"));
    QVERIFY(!s.doc().IsModified());
}

// The meter's text reaches the status bar pane, and a wheel turn in the 3D view (no model
// selected: the camera's position) shows up in the axis boxes.
void MainWindowTest::viewFeedsStatusBarAndBoxes() {
    Session s("Japanese");
    CMainFrame& f = s.frame();
    // Several repaints give the meter a measurement to show.
    for (int i = 0; i < 5; ++i) {
        f.ViewPane()->repaint();
        QCoreApplication::processEvents();
    }
    QVERIFY(!f.ViewPane()->MeterText().isEmpty());
    QCOMPARE(f.FrameRatePane()->text(), f.ViewPane()->MeterText());

    s.scene->camera[0].position = CVector(1, 2, -1234.5f);
    const float before = s.scene->camera[0].scale.x;
    const QPoint centre = f.ViewPane()->rect().center();
    // A wheel event at the view's centre with an angle delta of 120, one notch in Qt's units.
    QWheelEvent wheel(centre, f.ViewPane()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.ViewPane(), &wheel);
    // One notch multiplies the camera scale by 1.2; for example, 1.0 becomes 1.2.
    QVERIFY(std::fabs(s.scene->camera[0].scale.x - before * 1.2f) < 1e-5f);
    // The zoom closes in on the cursor, so the camera moves too; the boxes show where to.
    QCOMPARE(f.ControlPane()->ControlText(1005),
             QString::asprintf("%f", double(s.scene->camera[0].position.z)));
}

// A model imported into the empty scene fills the view; the view's own keys step, jump and play
// while it has the focus; Frame All and the grid toggle work from the menu commands.
void MainWindowTest::navigationInTheView() {
    Session s("English", {QStringLiteral("Darudu"), QStringLiteral(DARUDU_SOURCE_DIR "/examples/arm.mqo")});
    CMainFrame& f = s.frame();
    CMotionView* v = f.ViewPane();
    // Waits for the first paint, so that LastPickView holds the matrices the extent check uses.
    QTRY_VERIFY(v->RepaintCount() > 0);
    v->repaint();
    // Projects the centre of the models' bounding sphere, and a point one radius above it, through
    // the last view and projection. It returns how far the centre lies off the middle and how tall
    // the radius appears.
    auto extent = [&] {
        // The models' corners on the screen, as a fraction of the view's size.
        std::vector<Matrix4> world;
        std::vector<char> visited;
        WorldMatrices(*s.scene, s.scene->currentAnimation, s.scene->currentFrame, world, visited);
        const view::Sphere sp = view::ModelsSphere(s.scene->models, world, visited);
        const view::PickView& pv = v->LastPickView();
        float out[3];
        TransformCoord(MatrixMultiply(pv.view, pv.projection), sp.centre.x, sp.centre.y, sp.centre.z, out);
        float edge[3];
        TransformCoord(MatrixMultiply(pv.view, pv.projection), sp.centre.x, sp.centre.y + sp.radius, sp.centre.z, edge);
        return std::pair<float, float>(std::fabs(out[0]) + std::fabs(out[1]), std::fabs(edge[1] - out[1]));
    };
    const auto [offCentre, size] = extent();
    QVERIFY2(offCentre < 0.05f, "the imported models sit in the middle");
    // The fitted models must be neither tiny nor spilling past the view: their projected radius is
    // between 0.4 and 1.0.
    QVERIFY2(size > 0.4f && size < 1.0f, qPrintable(QString::number(size)));

    // Keys reach the view once it has the focus.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // A middle click on the view gives it the focus, without which the keys below would not reach
    // it.
    QTest::mouseClick(v, Qt::MiddleButton, Qt::NoModifier, v->rect().center());
    QTRY_VERIFY(v->hasFocus());
    QCOMPARE(s.scene->currentFrame, 0);
    // Each Right press steps one frame forward and Left steps one back: 0, then 2, then 1.
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClick(v, Qt::Key_Right);
    QCOMPARE(s.scene->currentFrame, 2);
    QTest::keyClick(v, Qt::Key_Left);
    QCOMPARE(s.scene->currentFrame, 1);
    // Space starts the playback timer and a second Space stops it.
    QTest::keyClick(v, Qt::Key_Space);
    QVERIFY(f.ControlPane()->PlaybackTimer().isActive());
    QTest::keyClick(v, Qt::Key_Space);
    QVERIFY(!f.ControlPane()->PlaybackTimer().isActive());

    // Zoomed far out, then Frame All brings the models back; the grid toggle is a ticked item.
    s.scene->camera[0].scale = CVector(0.01f, 0.01f, 0.01f);
    QVERIFY(f.OnCommand(kCmdFrameAll));
    v->repaint();
    QVERIFY(extent().second > 0.4f);
    QVERIFY(f.QueryState(kCmdGridAxes).checked);
    QVERIFY(f.OnCommand(kCmdGridAxes));
    QVERIFY(!v->GridVisible());
    QVERIFY(!f.QueryState(kCmdGridAxes).checked);
    // Frame Selected is disabled because no model is selected.
    QVERIFY2(!f.QueryState(kCmdFrameSelected).enabled, "nothing selected");
}

void MainWindowTest::settingsUnderTheirNames() {
    {
        Session s("Japanese");
        QVERIFY(s.frame().OnCommand(kCmdLanguage));
        s.app->Host().AddToRecentFileList("/tmp/one.trm");
        s.app->Host().AddToRecentFileList("/tmp/two.trm");
        s.app->ExitInstance();
    }
    QSettings raw(kSettingsOrganisation, kSettingsApplication);
    // The settings file must lie under the private XDG configuration directory set up for the test
    // run.
    QVERIFY(raw.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QCOMPARE(raw.value("TarvioMotion/Language").toString(), QStringLiteral("English"));
    // Recent files are stored newest first, and only as many entries as were added.
    QCOMPARE(raw.value("Recent File List/File1").toString(), QStringLiteral("/tmp/two.trm"));
    QCOMPARE(raw.value("Recent File List/File2").toString(), QStringLiteral("/tmp/one.trm"));
    QVERIFY(!raw.contains("Recent File List/File3"));
    // An absent PreviewPages value reads as 0; a written value is read back after sync.
    QCOMPARE(ReadPreviewPages(), 0);
    raw.setValue("Settings/PreviewPages", 3);
    raw.sync();
    QCOMPARE(ReadPreviewPages(), 3);
    // Read back at the next start.
    Session again("");
    QCOMPARE(again.frame().RecentFiles(), QStringList({"/tmp/two.trm", "/tmp/one.trm"}));
    QStringList list;
    // AddRecentFile puts the new name first and keeps four entries. After adding 0 to 5 the list
    // is 5, 4, 3, 2.
    for (int i = 0; i < 6; ++i) list = AddRecentFile(list, QString::number(i));
    QCOMPARE(list, QStringList({"5", "4", "3", "2"}));
}

void MainWindowTest::registrationAndUnregister() {
    // The package is removed first, so its presence afterwards shows that starting a session
    // writes it.
    QFile::remove(MimePackagePath());
    Session s("English");
    QVERIFY(MimePackagePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QVERIFY(QFile::exists(MimePackagePath()));
    QVERIFY(QFile::exists(DesktopEntryPath()));
    BoxAnswerer answer;
    // Unregistering deletes both files and reports one message. The language setting is left in
    // place.
    QVERIFY(s.frame().OnCommand(kCmdUnregister));
    QVERIFY(!QFile::exists(MimePackagePath()));
    QVERIFY(!QFile::exists(DesktopEntryPath()));
    QCOMPARE(answer.texts, QStringList{"Unregistered"});
    QVERIFY(!QSettings(kSettingsOrganisation, kSettingsApplication).value("TarvioMotion/Language").toString().isEmpty());
}

// Every button shows a picture of its own (no two alike, none blank), drawn anew for a scale
// factor of 2 rather than enlarged, the same in both languages; the tooltip keeps the command's
// full name.
void MainWindowTest::drawnButtonIcons() {
    Session s("English");
    CMainFrame& f = s.frame();
    QHash<QByteArray, int> seen;
    QHash<int, QByteArray> english;
    for (QToolBar* bar : {f.MainToolbar(), f.ControlToolbar()}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            const int id = a->data().toInt();
            // The icon size of the bar; the pixmap at scale factor 2 must be twice this size in
            // pixels.
            const QSize size = bar->iconSize();
            const QImage one = a->icon().pixmap(size, 1.0).toImage();
            const QImage two = a->icon().pixmap(size, 2.0).toImage();
            QCOMPARE(two.size(), size * 2);
            // Sharp at 2: not the small picture blown up.
            QVERIFY2(two != one.scaled(size * 2), qPrintable(QString::number(id)));
            // Counts pixels with any opacity; more than 10 are required, so a blank icon fails.
            int inked = 0;
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x) inked += qAlpha(one.pixel(x, y)) > 0;
            QVERIFY2(inked > 10, qPrintable(QString::number(id)));
            // The raw pixel bytes serve as the key for "looks alike". The same id may appear again
            // with equal bytes; a different id may not.
            const QByteArray bytes(reinterpret_cast<const char*>(two.constBits()), two.sizeInBytes());
            QVERIFY2(!seen.contains(bytes) || seen[bytes] == id,
                     qPrintable(QStringLiteral("%1 looks like %2").arg(id).arg(seen.value(bytes))));
            seen[bytes] = id;
            english[id] = bytes;
            // The tooltip is the second line of the command's resource text.
            QCOMPARE(a->toolTip(), ResourceText(f.ActiveResources(), id).section(QLatin1Char('\n'), 1, 1));
        }
    }
    // Switches away from English, then checks that each button's scale-2 pixels match those
    // recorded in English.
    QVERIFY(f.OnCommand(kCmdLanguage));
    for (QToolBar* bar : {f.MainToolbar(), f.ControlToolbar()})
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) {
                const QImage two = a->icon().pixmap(bar->iconSize(), 2.0).toImage();
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(two.constBits()), two.sizeInBytes()), english.value(a->data().toInt()));
            }
}

void MainWindowTest::hyperlinkFailure() {
    // Known codes map to fixed texts; an unknown code such as 99 puts its number into the text.
    QCOMPARE(HyperlinkFailureText(26), QStringLiteral("A sharing violation occurred. "));
    QCOMPARE(HyperlinkFailureText(99), QStringLiteral("Unknown Error (99) occurred."));
    QCOMPARE(HyperlinkFailureText(0), QStringLiteral("The operating system is out\nof memory or resources."));
    // Saves the static open hook so that it can be restored. The replacements return fixed codes
    // instead of opening anything.
    auto saved = CHyperLink::openAddress;
    CHyperLink::openAddress = [](const QString&) { return 26; };
    QWidget host;
    CHyperLink link(QStringLiteral("https://example.invalid/"), QString(), &host);
    QCOMPARE(link.Address(), QStringLiteral("https://example.invalid/"));
    BoxAnswerer answer;
    // A return of 26 makes Follow fail and show the failure text in a message box.
    QVERIFY(!link.Follow());
    QCOMPARE(answer.texts, QStringList{"Unable to open hyperlink:\n\nA sharing violation occurred. "});
    CHyperLink::openAddress = [](const QString&) { return 42; };
    // A return of 42 is accepted, and the link is then marked visited.
    QVERIFY(link.Follow());
    QVERIFY(link.Visited());
    CHyperLink::openAddress = saved;
}

// Runs the test class through RunWithPrivateSettings, which the settings and registration tests
// expect to isolate their files.
int main(int argc, char** argv) { return RunWithPrivateSettings<MainWindowTest>(argc, argv, false); }

#include "test_main_window.moc"
