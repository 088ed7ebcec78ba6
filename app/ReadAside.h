// A file read on a worker thread while the main window keeps drawing and answering: a progress
// bar and a Cancel button in the status bar, the window's menus and panes closed to input until
// the read ends, and the document taking the result over only when it is complete.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <thread>

class COpenAside;
class CMotionDoc;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QTimer;

class CReadAside : public QObject {
    Q_OBJECT
public:
    // Reports in `window`'s status bar; the document's own thread is this one.
    CReadAside(QMainWindow& window, CMotionDoc& doc);
    // A read still running is cancelled and waited for; nothing is taken over.
    ~CReadAside() override;

    // Starts reading `path` as Open does (asking first whether to save a modified document).
    // False when nothing was started: the user declined, or a read is already running.
    bool Start(const std::string& path);
    bool Busy() const { return read_ != nullptr; }
    // As the Cancel button: the read stops and the document stays as it was.
    void Cancel();

signals:
    // The read has ended; `taken` when the document took its result over.
    void Finished(bool taken);

private:
    void Poll();
    void End();

    QMainWindow& window_;
    CMotionDoc& doc_;
    std::unique_ptr<COpenAside> read_;
    std::thread worker_;
    QTimer* timer_;
    QPointer<QProgressBar> bar_;
    QPointer<QPushButton> cancel_;
    QList<QPointer<QWidget>> closed_;  // what the read closed to input, opened again at its end
};
