#include "app/ReadAside.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "document/Document.h"
#include "document/ExportAside.h"
#include "document/OpenAside.h"
#include "scene/SystemMemory.h"

CReadAside::CReadAside(QMainWindow& window, CMotionDoc& doc) : QObject(&window), window_(window), doc_(doc) {
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &CReadAside::Poll);
    // The status bar keeps the height the work's widgets take: a status bar growing when work
    // starts (and shrinking when it ends) resizes the 3D view, and a resized view draws the
    // whole scene at once, on this thread - seconds for a big model on a software renderer.
    QStatusBar* status = window_.statusBar();
    auto* bar = new QProgressBar(status);
    auto* cancel = new QPushButton(tr("Cancel"), status);
    status->insertPermanentWidget(0, bar);
    status->insertPermanentWidget(1, cancel);
    const int height = status->sizeHint().height();
    status->removeWidget(bar);
    status->removeWidget(cancel);
    delete bar;
    delete cancel;
    status->setMinimumHeight(std::max(status->minimumHeight(), height));
}

namespace {
std::atomic<bool> leftWorkBehind{false};
}

bool CReadAside::LeftWorkBehind() { return leftWorkBehind; }

CReadAside::~CReadAside() {
    queue_.clear();
    if (read_) read_->Cancel();
    if (write_) write_->Cancel();
    if (!worker_.joinable()) return;
    // A copy of the document's scene still being made is waited for, however long it takes
    // (it always ends, at the speed of memory): a worker left behind must not be reading the
    // document while the program ends.
    WaitForCopy();
    // Our own readers and writers stop at their next block; a foreign library's reader (Assimp)
    // never looks at the request and may run on for a long time on a hostile file. The user
    // closed the window: after a grace period the worker is left to the end of the process, with
    // what it works on, instead of holding the program open.
    const auto finished = [this] { return read_ ? read_->Finished() : write_ ? write_->Finished() : true; };
    for (int i = 0; i < 300 && !finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished()) {
        worker_.join();
        return;
    }
    worker_.detach();
    (void)read_.release();
    (void)write_.release();
    leftWorkBehind = true;
}

bool CReadAside::Start(const std::string& path) {
    if (Busy()) return false;
    std::unique_ptr<COpenAside> read = doc_.BeginOpenAside(path);
    return read && Run(read);
}

bool CReadAside::Run(std::unique_ptr<COpenAside>& read) {
    if (Busy() || !read) return false;
    read_ = std::move(read);
    // While the read runs the document must not change under it: what it took as its start
    // would be out of date. The view still draws, the menus open, and the Cancel button answers.
    Begin(QString::fromStdString(read_->Path()), true);
    COpenAside* r = read_.get();
    worker_ = std::thread([r] { r->Run(); });
    timer_->start();
    return true;
}

bool CReadAside::Run(std::unique_ptr<CExportAside>& write) {
    if (Busy() || !write) return false;
    write_ = std::move(write);
    // The export writes a copy of the scene, made on the worker: while it is made the document
    // must not change, as during a read; once it is made the document opens to editing again.
    Begin(QString::fromStdString(write_->Path()), true);
    // How far an export has got is not known before it ends: the bar only shows it is busy.
    bar_->setRange(0, 0);
    CExportAside* w = write_.get();
    worker_ = std::thread([w] { w->Run(); });
    timer_->start();
    return true;
}

bool CReadAside::Copying() const {
    return read_ ? !read_->Copied() : write_ ? !write_->Copied() : false;
}

void CReadAside::WaitForCopy() {
    while (worker_.joinable() && Copying()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    GiveSceneBack();
}

void CReadAside::GiveSceneBack() {
    if (read_) {
        // A read keeps the document closed until it is taken over or thrown away.
        read_->ReturnScene();
    } else if (write_ && write_->ReturnScene() && !closed_.isEmpty()) {
        for (const QPointer<QWidget>& w : closed_)
            if (w) w->setEnabled(true);
        closed_.clear();
    }
}

void CReadAside::Begin(const QString& message, bool closeInput) {
    if (closeInput) {
        QList<QWidget*> inputs{window_.centralWidget()};
        for (QToolBar* t : window_.findChildren<QToolBar*>()) inputs.append(t);
        for (QWidget* w : inputs)
            if (w && w->isEnabled()) {
                w->setEnabled(false);
                closed_.append(w);
            }
    }
    // Beside the status bar's permanent panes, which no menu prompt or other message hides.
    QStatusBar* status = window_.statusBar();
    label_ = new QLabel(message, status);
    label_->setObjectName(QStringLiteral("workFile"));
    label_->setMaximumWidth(400);
    bar_ = new QProgressBar(status);
    bar_->setObjectName(QStringLiteral("readProgress"));
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setMaximumWidth(240);
    cancel_ = new QPushButton(tr("Cancel"), status);
    cancel_->setObjectName(QStringLiteral("readCancel"));
    connect(cancel_.data(), &QPushButton::clicked, this, &CReadAside::Cancel);
    status->insertPermanentWidget(0, label_);
    status->insertPermanentWidget(1, bar_);
    status->insertPermanentWidget(2, cancel_);
    message_ = message;
}

void CReadAside::Enqueue(std::function<void()> start) {
    queue_.push_back(std::move(start));
    Drain();
}

void CReadAside::Drain() {
    // A piece of work may ask something (a message box runs its own event loop) and so arrive
    // here again; the outer call goes on with the queue.
    if (draining_) return;
    draining_ = true;
    while (!Busy() && !queue_.empty()) {
        std::function<void()> start = std::move(queue_.front());
        queue_.pop_front();
        start();
    }
    draining_ = false;
}

void CReadAside::Cancel() {
    if (read_) read_->Cancel();
    else if (write_) write_->Cancel();
    else return;
    if (cancel_) cancel_->setEnabled(false);
}

void CReadAside::CancelAll() {
    queue_.clear();
    Cancel();
}

void CReadAside::Poll() {
    if (!Copying()) GiveSceneBack();
    if (read_) {
        if (bar_) {
            // Another modeller's model is read without a running count: busy only.
            if (read_->SizeKnown()) {
                bar_->setRange(0, 1000);
                bar_->setValue(static_cast<int>(read_->Progress() * 1000));
            } else {
                bar_->setRange(0, 0);
            }
        }
        if (read_->Finished()) End();
    } else if (write_) {
        const qint64 bytes = write_->BytesWritten();
        if (bytes > 0 && label_) label_->setText(message_ + QStringLiteral("  (%1 MB)").arg(bytes / 1000000.0, 0, 'f', 1));
        if (write_->Finished()) End();
    }
}

void CReadAside::End() {
    timer_->stop();
    worker_.join();
    std::unique_ptr<COpenAside> read = std::move(read_);
    std::unique_ptr<CExportAside> write = std::move(write_);
    if (bar_) bar_->deleteLater();
    if (cancel_) cancel_->deleteLater();
    if (label_) label_->deleteLater();
    for (const QPointer<QWidget>& w : closed_)
        if (w) w->setEnabled(true);
    closed_.clear();
    // What the work leaves behind (a copy of the scene, a replaced project, the reader's own
    // blocks) is freed with it, and given back to the system before the window goes on.
    if (read) {
        const bool taken = doc_.TakeOpenAside(*read);
        read.reset();
        ReturnFreeMemory();
        emit Finished(taken);
    } else if (write) {
        const bool written = doc_.TakeExportAside(*write);
        write.reset();
        ReturnFreeMemory();
        emit ExportFinished(written);
    }
    Drain();
}
