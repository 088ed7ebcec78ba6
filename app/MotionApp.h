// The application: settings, file-type registration, the document, the main window and the
// command line. One per program (tests make their own).
#pragma once

#include <QStringList>
#include <memory>

#include "app/QtHost.h"
#include "document/Document.h"

class CAutosave;
class CMainFrame;
class CQuorvane;
class CReadAside;

class CMotionApp {
public:
    explicit CMotionApp(CQuorvane& scene);
    ~CMotionApp();

    // Registers the .trm type, creates the main window (which decides the language), starts a
    // new document and shows the window maximised with drops accepted; then the file named on
    // the command line is read on a worker thread (Reader) and opened when complete. False
    // when the window could not be made.
    bool InitInstance(const QStringList& arguments, bool show = true);
    // Offers back the work a crashed or killed session left (the program does this once the
    // window is up); true when the document was replaced by it.
    bool OfferRecovery();
    // Saves the recent-file list; the session's recovery file goes, nothing being left to lose.
    int ExitInstance();

    CMotionDoc& Document() { return *doc_; }
    CMainFrame* MainFrame() { return frame_.get(); }
    CAutosave* Autosave() { return autosave_.get(); }
    CQtHost& Host() { return host_; }
    // Where reads (the command line's file, Open, drops, Add model) and exports run beside
    // the window.
    CReadAside* Reader() { return reader_; }

private:
    CQuorvane& scene_;
    CQtHost host_;
    std::unique_ptr<CMotionDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CAutosave> autosave_;
    CReadAside* reader_ = nullptr;  // a child of the main window
};
