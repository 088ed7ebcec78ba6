// Reads and exports on a worker thread while the main window keeps drawing and answering: a
// progress bar and a Cancel button in the status bar; during a read the panes and toolbars are
// closed to input (the menus still open, offering only what leaves the document alone) and the
// document takes the result over only when it is complete; so too while an export's copy of the
// scene is made on the worker, after which the document is open to edits while it writes. One
// piece of work at a time; work asked for meanwhile (the files of one drop) waits its turn.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CExportAside;
class COpenAside;
class CMotionDoc;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QTimer;

class CReadAside : public QObject {
    Q_OBJECT
public:
    // Whether a worker had to be left running when its window closed (a foreign reader that
    // does not stop when asked); the program then ends without its exit-time clean-up.
    static bool LeftWorkBehind();
    // Reports in `window`'s status bar; the document's own thread is this one.
    CReadAside(QMainWindow& window, CMotionDoc& doc);
    // Work still running is cancelled and waited for; nothing is taken over.
    ~CReadAside() override;

    // Starts reading `path` as Open does (asking first whether to save a modified document).
    // False when nothing was started: the user declined, or work is already running.
    bool Start(const std::string& path);
    // Runs a read or an export the document made (taking it: true), or leaves it where it is
    // when work already runs (false).
    bool Run(std::unique_ptr<COpenAside>& read);
    bool Run(std::unique_ptr<CExportAside>& write);
    // Calls `start` once no work runs (at once when none does); it may hand work over.
    void Enqueue(std::function<void()> start);
    bool Busy() const { return read_ != nullptr || write_ != nullptr; }
    // Nothing runs and nothing waits its turn.
    bool Idle() const { return !Busy() && queue_.empty(); }
    // As the Cancel button: the work stops, the document stays as it was and an export leaves
    // the files it was to replace untouched.
    void Cancel();
    // Cancel, and what waits its turn is dropped: the window is going.
    void CancelAll();
    // Whether the work's copy of the document's scene is still being made on the worker; the
    // document takes no change and the window writes nothing into the scene meanwhile.
    bool Copying() const;
    // Waits until the copy is made and gives the document's scene back (at once when no copy
    // is being made): for what must change the document now, such as taking back work after
    // a crash.
    void WaitForCopy();

signals:
    // A read has ended; `taken` when the document took its result over.
    void Finished(bool taken);
    // An export has ended; `written` when its files are in place.
    void ExportFinished(bool written);

private:
    void Begin(const QString& message, bool closeInput);
    // Once the copy is made: the document's scene is no longer lent, and an export opens the
    // panes and toolbars again.
    void GiveSceneBack();
    void Poll();
    void End();
    void Drain();

    QMainWindow& window_;
    CMotionDoc& doc_;
    std::unique_ptr<COpenAside> read_;
    std::unique_ptr<CExportAside> write_;
    std::thread worker_;
    QTimer* timer_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> bar_;
    QPointer<QPushButton> cancel_;
    QString message_;
    QList<QPointer<QWidget>> closed_;  // what the read closed to input, opened again at its end
    std::deque<std::function<void()>> queue_;
    bool draining_ = false;
};
