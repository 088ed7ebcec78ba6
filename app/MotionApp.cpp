#include "app/MotionApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>

#include "app/MainFrame.h"
#include "app/Registration.h"
#include "app/Settings.h"
#include "scene/Scene.h"

CMotionApp::CMotionApp(CQuorvane& scene)
    : scene_(scene), host_([this]() -> const DaruduResourceSet& {
          return frame_ ? frame_->ActiveResources() : BuiltinResources();
      }) {}

CMotionApp::~CMotionApp() {
    frame_.reset();
    doc_.reset();
}

bool CMotionApp::InitInstance(const QStringList& arguments, bool show) {
    const QStringList recent = ReadRecentFiles();
    doc_ = std::make_unique<CMotionDoc>(scene_, host_);
    RegisterFileType(QCoreApplication::applicationFilePath());

    const QString folder = QString::fromStdString(ExecutableFolder());
    frame_ = std::make_unique<CMainFrame>(*doc_, host_, folder, SystemLocaleIsJapanese());
    frame_->SetRecentFiles(recent);
    host_.onRecentFile = [this](const std::string& path) {
        frame_->SetRecentFiles(AddRecentFile(frame_->RecentFiles(), QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    };

    if (arguments.size() > 1) doc_->OpenDocumentFile(QFileInfo(arguments[1]).absoluteFilePath().toStdString());
    else doc_->OnNewDocument();
    frame_->OnUpdate(nullptr, 0);

    // Maximised, and the size of the screen as well: without a window manager nobody else
    // would make a maximised window fill it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->setGeometry(screen->availableGeometry());
    if (show) frame_->showMaximized();
    frame_->setAcceptDrops(true);
    return true;
}

int CMotionApp::ExitInstance() {
    if (frame_) WriteRecentFiles(frame_->RecentFiles());
    return 0;
}
