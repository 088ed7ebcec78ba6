#include "app/MotionApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>

#include "app/Autosave.h"
#include "app/MainFrame.h"
#include "app/ReadAside.h"
#include "app/Registration.h"
#include "app/Settings.h"
#include "scene/Scene.h"

CMotionApp::CMotionApp(CQuorvane& scene)
    : scene_(scene), host_([this]() -> const DaruduResourceSet& {
          return frame_ ? frame_->ActiveResources() : BuiltinResources();
      }) {}

CMotionApp::~CMotionApp() {
    host_.SetAsideRunner(nullptr);
    delete reader_;  // work still running is cancelled and waited for
    autosave_.reset();
    frame_.reset();
    doc_.reset();
}

bool CMotionApp::InitInstance(const QStringList& arguments, bool show) {
    const QStringList recent = ReadRecentFiles();
    doc_ = std::make_unique<CMotionDoc>(scene_, host_);
    ReadForeignImportSettings(doc_->foreignImport);
    RegisterFileType(QCoreApplication::applicationFilePath());

    const QString folder = QString::fromStdString(ExecutableFolder());
    frame_ = std::make_unique<CMainFrame>(*doc_, host_, folder, SystemLocaleIsJapanese());
    frame_->SetRecentFiles(recent);
    host_.onRecentFile = [this](const std::string& path) {
        frame_->SetRecentFiles(AddRecentFile(frame_->RecentFiles(), QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    };

    // The window comes first: a file named on the command line is read on a worker thread
    // into a document that starts new, and the window draws and answers meanwhile.
    doc_->OnNewDocument();
    frame_->OnUpdate(nullptr, 0);

    // Maximised, and the size of the screen as well: without a window manager nobody else
    // would make a maximised window fill it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->setGeometry(screen->availableGeometry());
    if (show) frame_->showMaximized();
    frame_->setAcceptDrops(true);
    reader_ = new CReadAside(*frame_, *doc_);
    // Open, drops, Add model and exports run beside the window from now on.
    host_.SetAsideRunner(reader_);
    if (arguments.size() > 1) reader_->Start(QFileInfo(arguments[1]).absoluteFilePath().toStdString());
    autosave_ = std::make_unique<CAutosave>(*doc_, host_, [this](const std::string& why) {
        frame_->statusBar()->showMessage(host_.Text(kMsgAutosaveFailed, kTextAutosaveFailed) + QLatin1Char(' ') +
                                         QString::fromUtf8(why.c_str()));
    });
    return true;
}

bool CMotionApp::OfferRecovery() {
    // Taking work back replaces the document's scene, which a command-line read may still be
    // copying (a moment: the document is empty then).
    if (reader_) reader_->WaitForCopy();
    if (!autosave_ || !autosave_->OfferRecovery()) return false;
    // The recovered work replaced the document; a command-line read still running started from
    // the document before it and must not overwrite it.
    if (reader_ && reader_->Busy()) reader_->Cancel();
    return true;
}

int CMotionApp::ExitInstance() {
    if (frame_) WriteRecentFiles(frame_->RecentFiles());
    if (autosave_) autosave_->Finish();
    return 0;
}
