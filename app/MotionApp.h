// The application: settings, file-type registration, the document, the main window and the
// command line. One per program (tests make their own).
#pragma once

#include <QStringList>
#include <memory>

#include "app/QtHost.h"
#include "document/Document.h"

class CMainFrame;
class CQuorvane;

class CMotionApp {
public:
    explicit CMotionApp(CQuorvane& scene);
    ~CMotionApp();

    // Registers the .trm type, creates the main window (which decides the language), opens
    // the file named on the command line (or starts a new document) and shows the window
    // maximised with drops accepted. False when the window could not be made.
    bool InitInstance(const QStringList& arguments, bool show = true);
    // Saves the recent-file list.
    int ExitInstance();

    CMotionDoc& Document() { return *doc_; }
    CMainFrame* MainFrame() { return frame_.get(); }
    CQtHost& Host() { return host_; }

private:
    CQuorvane& scene_;
    CQtHost host_;
    std::unique_ptr<CMotionDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
};
