// Scripted answers to the modal dialogs a widget test sets off: each dialog that comes up
// takes the next step, in order.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/TemplateDialog.h"

namespace modal_script {

// Runs the next scripted step on every modal dialog that comes up, in order. Steps queue their
// button clicks, so that what a click sets off (a message box over the dialog, with its own
// event loop) happens outside this timer's slot, where the timer can fire again. A dialog
// that comes up with no step left is counted and rejected, so a fault never hangs the test.
class Modals : public QObject {
public:
    using Step = std::function<void(QDialog*)>;
    Modals() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &Modals::Tick);
        timer_.start();
    }
    Modals& operator<<(Step s) {
        steps_ << std::move(s);
        return *this;
    }
    bool Done() const { return steps_.isEmpty(); }
    QStringList boxes;   // the texts of the message boxes met
    int unexpected = 0;  // dialogs met with no step left

private:
    void Tick() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == last_ || !d->isVisible()) return;
        // Only a template dialog stays open after a message box (a refused value); any other
        // dialog met again is on its way out, as a file chooser finishing its accept after the
        // question whether to replace a file, and must not take the next step.
        if (!qobject_cast<CTemplateDialog*>(d) && met_.contains(d)) return;
        met_ << d;
        last_ = d;
        connect(d, &QDialog::finished, this, [this, d] { if (last_ == d) last_ = nullptr; }, Qt::SingleShotConnection);
        if (auto* box = qobject_cast<QMessageBox*>(d)) boxes << box->text();
        if (steps_.isEmpty()) {
            ++unexpected;
            QTimer::singleShot(0, d, &QDialog::reject);
            return;
        }
        steps_.takeFirst()(d);
    }
    QList<Step> steps_;
    QTimer timer_;
    QPointer<QDialog> last_;
    QList<QPointer<QDialog>> met_;
};

void Click(QAbstractButton* b) {
    if (b) QTimer::singleShot(0, b, &QAbstractButton::click);
}

// A step on a template dialog: `look` sees it (and may type into it), then button `button`
// (1 OK, 2 Cancel) is pressed. Any other dialog is rejected.
Modals::Step OnTemplate(std::function<void(CTemplateDialog&)> look, int button) {
    return [look = std::move(look), button](QDialog* d) {
        auto* t = qobject_cast<CTemplateDialog*>(d);
        if (!t) {
            QTimer::singleShot(0, d, &QDialog::reject);
            return;
        }
        if (look) look(*t);
        Click(qobject_cast<QAbstractButton*>(t->Control(button)));
    };
}
Modals::Step Ok(std::function<void(CTemplateDialog&)> look = {}) { return OnTemplate(std::move(look), 1); }
Modals::Step Cancel(std::function<void(CTemplateDialog&)> look = {}) { return OnTemplate(std::move(look), 2); }

// A step on a message box: the button given, else OK.
Modals::Step Reply(QMessageBox::StandardButton button = QMessageBox::Ok) {
    return [button](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        QAbstractButton* b = box ? box->button(button) : nullptr;
        if (!b && box) b = box->button(QMessageBox::Ok);
        if (b) Click(b);
        else QTimer::singleShot(0, d, &QDialog::reject);
    };
}

// A step on the file chooser: records its type list, picks entry `type` (from 1) and the name
// `path`, and accepts.
Modals::Step ChooseFile(int type, QString path, QStringList* filters = nullptr) {
    return [type, path, filters](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        if (!fd) {
            QTimer::singleShot(0, d, &QDialog::reject);
            return;
        }
        if (filters) *filters = fd->nameFilters();
        fd->selectNameFilter(fd->nameFilters().value(type - 1));
        fd->selectFile(path);
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
    };
}

// Answers every message box that comes up with `button` (OK where it has no such button) and
// remembers its text.
struct BoxAnswerer {
    QStringList texts;
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QTimer timer;
    BoxAnswerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                QAbstractButton* b = box->button(button);
                if (!b) b = box->button(QMessageBox::Ok);
                if (b) b->click();
            }
        });
        timer.start();
    }
};

}  // namespace modal_script
