// Takes the pictures of the README's walkthrough: the real main window, in English, driven
// through the steps a new user takes (import, build the arm's hierarchy, pose, key, play, edit
// a material, save, export), with a picture after each step. scripts/screenshot.sh runs it on
// a virtual X server; settings and the desktop registration go to temporary folders.
//
//   darudu_walkthrough OUTPUT_FOLDER MODEL.mqo
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "app/Settings.h"
#include "panes/ListPanes.h"
#include "panes/MotionPanes.h"
#include "panes/SliderView.h"
#include "viewport/MotionView.h"
#include "scene/Scene.h"

namespace {

QString outDir;
int failures = 0;

void Settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Save(const QPixmap& picture, const QString& name) {
    const QString path = QDir(outDir).filePath(name);
    if (!picture.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("wrote %s\n", qPrintable(path));
}

void Shoot(CMainFrame& frame, const QString& name) {
    frame.ViewPane()->update();
    Settle();
    Save(frame.screen()->grabWindow(0, frame.geometry().x(), frame.geometry().y(), frame.width(), frame.height()),
         name);
}

// Runs `open` (which shows a modal dialog) and, once the dialog is up, `act` on it.
void WithModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || done || !w->isVisible()) return;
        done = true;
        poll.stop();
        QTimer::singleShot(300, w, [w, &act] { act(w); });
    });
    poll.start();
    open();
    if (!done) {
        std::fprintf(stderr, "no dialog came up\n");
        ++failures;
    }
}

// Leaving a box, as a click elsewhere does (the virtual server has no window manager to
// give the window the keyboard focus).
void Leave(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &out);
}

// Types `values` into the X, Y and Z boxes of the control pane and leaves them, as a user does.
void TypeValues(CSliderView& pane, float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        auto* box = qobject_cast<QLineEdit*>(pane.Control(1003 + i));
        box->setText(QString::number(double(v[i])));
        Leave(box);
    }
    Settle(50);
}

// The folder and the name as a user types them into the chooser.
void ChooseName(QFileDialog* chooser, const QString& path) {
    chooser->setDirectory(QFileInfo(path).absolutePath());
    if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QFileInfo(path).fileName());
}

void KeyWithDialog(CMainFrame& frame) {
    WithModal([&] { frame.OnCommand(kCmdKeyFrames); },
              [](QWidget* dialog) {
                  Save(dialog->grab(), QStringLiteral("04-key-frame-dialog.png"));
                  static_cast<QDialog*>(dialog)->accept();
              });
}

}  // namespace

int main(int argc, char** argv) {
    // The English setting and the desktop registration of this run never reach the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: darudu_walkthrough OUTPUT_FOLDER MODEL.mqo\n");
        return 2;
    }
    outDir = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(outDir);
    const QString model = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QTemporaryDir work;
    WriteLanguageSetting(QStringLiteral("English"));

    CQuorvane scene;
    CMotionApp motion(scene);
    if (!motion.InitInstance({QStringLiteral("Darudu"), model})) return 1;
    while (motion.Reader()->Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);  // the model's read
    CMainFrame& frame = *motion.MainFrame();
    CMotionDoc& doc = motion.Document();
    Settle(1000);
    Shoot(frame, QStringLiteral("01-import.png"));

    // The arm's parts chained from the base up: dropping a part on another makes it its child.
    CHierarchyView& tree = *frame.HierarchyPane();
    for (int part = 1; part <= 3; ++part) {
        tree.ClickModel(part);
        tree.DropModel(part, part - 1, false);
    }
    tree.ClickModel(2);  // the forearm
    frame.OnCommand(kCmdRotate);
    Shoot(frame, QStringLiteral("02-hierarchy.png"));

    // First pose at frame 0, keyed through the key-frame dialog.
    TypeValues(*frame.ControlPane(), 0, 0, 60);
    tree.ClickModel(1);
    TypeValues(*frame.ControlPane(), 0, 0, -20);
    Shoot(frame, QStringLiteral("03-pose.png"));
    KeyWithDialog(frame);
    Settle();
    tree.ClickModel(2);
    frame.OnCommand(kCmdAddKey);

    // Second pose at frame 30.
    auto* current = qobject_cast<QLineEdit*>(frame.ControlPane()->Control(1006));
    current->setText(QStringLiteral("30"));
    Leave(current);
    TypeValues(*frame.ControlPane(), 0, 0, -50);
    frame.OnCommand(kCmdAddKey);
    tree.ClickModel(1);
    TypeValues(*frame.ControlPane(), 0, 0, 25);
    frame.OnCommand(kCmdAddKey);
    Shoot(frame, QStringLiteral("05-second-pose.png"));

    // Play for a moment: the arm swings between the poses and the status bar shows the rate.
    frame.OnCommand(kCmdPlay);
    Settle(1600);
    Shoot(frame, QStringLiteral("06-play.png"));
    frame.OnCommand(kCmdStop);

    // The motion pane under the control pane: every key of every part in the dope sheet, the
    // upper arm's keys selected; then its curves; then the 3D view's onion skin and path.
    CMotionPane& motionPane = *frame.MotionPane();
    frame.MotionSplitter()->setSizes({frame.MotionSplitter()->height() - 230, 230});
    CDopeSheetView& sheet = *motionPane.DopeSheet();
    sheet.Sheet().Select({{1, 0}, {1, 30}}, SelectMode::kReplace);
    CDopeSheet::GoToFrame(doc, 15);
    Settle();
    Save(motionPane.grab(), QStringLiteral("10-dope-sheet.png"));
    motionPane.setCurrentIndex(1);
    motionPane.Curves()->FrameAll();
    Settle();
    Save(motionPane.grab(), QStringLiteral("11-curves.png"));
    motionPane.setCurrentIndex(0);
    // The hand, whose pivot the arm carries along: ghosts at the keys around frame 15 (by keys,
    // a setting) and its path.
    tree.ClickModel(3);
    frame.OnCommand(kCmdMove);
    frame.OnCommand(kCmdOnionSkin);
    frame.OnCommand(kCmdMotionPath);
    view::MotionAids aids = frame.ViewPane()->MotionAids();
    aids.onionByKeys = true;
    aids.onionAllModels = true;
    frame.ViewPane()->SetMotionAids(aids);
    frame.ViewPane()->update();
    Settle();
    Shoot(frame, QStringLiteral("12-onion-skin.png"));
    frame.OnCommand(kCmdOnionSkin);
    frame.OnCommand(kCmdMotionPath);

    // A double-click on a material opens the material dialog: colour, factors, texture.
    WithModal([&] { frame.MaterialPane()->OpenMaterialDialog(); },
              [](QWidget* dialog) {
                  Save(dialog->grab(), QStringLiteral("07-material-dialog.png"));
                  static_cast<QDialog*>(dialog)->reject();
              });
    Settle();

    // Save As: the type list decides between the project and the export formats.
    const QString project = QDir(work.path()).filePath(QStringLiteral("arm.trm"));
    WithModal([&] { frame.OnCommand(kCmdFileSaveAs); },
              [&](QWidget* w) {
                  auto* chooser = qobject_cast<QFileDialog*>(w);
                  if (!chooser) return;
                  ChooseName(chooser, project);
                  if (auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                      types->showPopup();
                  Settle(300);
                  Save(frame.screen()->grabWindow(0), QStringLiteral("08-save-as.png"));
                  if (auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                      types->hidePopup();
                  static_cast<QDialog*>(chooser)->accept();
              });
    Settle();

    // Export to COLLADA: the options dialog comes up after the file is chosen.
    const QString collada = QDir(work.path()).filePath(QStringLiteral("arm.dae"));
    WithModal([&] { frame.OnCommand(kCmdFileSaveAs); },
              [&](QWidget* w) {
                  auto* chooser = qobject_cast<QFileDialog*>(w);
                  if (!chooser) return;
                  for (const QString& f : chooser->nameFilters())
                      if (f.contains(QStringLiteral("dae"))) chooser->selectNameFilter(f);
                  ChooseName(chooser, collada);
                  QTimer::singleShot(0, [] {
                      // The options dialog is the next modal window.
                      QTimer* poll = new QTimer;
                      QObject::connect(poll, &QTimer::timeout, [poll] {
                          QWidget* d = QApplication::activeModalWidget();
                          if (!d || qobject_cast<QFileDialog*>(d) || !d->isVisible()) return;
                          poll->stop();
                          poll->deleteLater();
                          QTimer::singleShot(300, d, [d] {
                              Save(d->grab(), QStringLiteral("09-export-options.png"));
                              static_cast<QDialog*>(d)->accept();
                          });
                      });
                      poll->start(50);
                  });
                  static_cast<QDialog*>(chooser)->accept();
              });
    Settle();
    const bool saved = QFileInfo(project).size() > 0, exported = QFileInfo(collada).size() > 0;
    std::printf("project %s, COLLADA %s\n", saved ? "saved" : "MISSING", exported ? "exported" : "MISSING");
    if (!saved || !exported) ++failures;
    doc.SetModifiedFlag(false);
    motion.ExitInstance();
    return failures == 0 ? 0 : 1;
}
