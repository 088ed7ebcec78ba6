#include "app/ReadAside.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "document/Document.h"
#include "document/OpenAside.h"

CReadAside::CReadAside(QMainWindow& window, CMotionDoc& doc) : QObject(&window), window_(window), doc_(doc) {
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &CReadAside::Poll);
}

CReadAside::~CReadAside() {
    if (read_) read_->Cancel();
    if (worker_.joinable()) worker_.join();
}

bool CReadAside::Start(const std::string& path) {
    if (read_) return false;
    read_ = doc_.BeginOpenAside(path);
    if (!read_) return false;
    // While the read runs the document must not change under it: what it took as its start
    // would be out of date. The view still draws, and the Cancel button answers.
    QList<QWidget*> inputs{window_.centralWidget(), window_.menuBar()};
    for (QToolBar* t : window_.findChildren<QToolBar*>()) inputs.append(t);
    for (QWidget* w : inputs)
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            closed_.append(w);
        }
    QStatusBar* status = window_.statusBar();
    bar_ = new QProgressBar(status);
    bar_->setObjectName(QStringLiteral("readProgress"));
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setMaximumWidth(240);
    cancel_ = new QPushButton(tr("Cancel"), status);
    cancel_->setObjectName(QStringLiteral("readCancel"));
    connect(cancel_.data(), &QPushButton::clicked, this, &CReadAside::Cancel);
    status->addWidget(bar_);
    status->addWidget(cancel_);
    status->showMessage(QString::fromStdString(path));
    COpenAside* read = read_.get();
    worker_ = std::thread([read] { read->Run(); });
    timer_->start();
    return true;
}

void CReadAside::Cancel() {
    if (!read_) return;
    read_->Cancel();
    if (cancel_) cancel_->setEnabled(false);
}

void CReadAside::Poll() {
    if (!read_) return;
    if (bar_) bar_->setValue(static_cast<int>(read_->Progress() * 1000));
    if (read_->Finished()) End();
}

void CReadAside::End() {
    timer_->stop();
    worker_.join();
    std::unique_ptr<COpenAside> read = std::move(read_);
    if (bar_) bar_->deleteLater();
    if (cancel_) cancel_->deleteLater();
    window_.statusBar()->clearMessage();
    for (const QPointer<QWidget>& w : closed_)
        if (w) w->setEnabled(true);
    closed_.clear();
    const bool taken = doc_.TakeOpenAside(*read);
    emit Finished(taken);
}
