// Input as a user gives it: xdotool moves the real pointer and presses real keys through the X
// server (XTEST), so every event passes the server, the window manager and Qt's own X handling
// (grabs, focus, modal blocking) instead of being handed to a widget from inside the process.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <functional>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace xinput {

inline void Xdo(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning("xdotool %s failed: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
}

// Lets the program take what the server has delivered.
inline void Settle(int ms = 80) { QTest::qWait(ms); }

inline QPoint Global(QWidget* w, QPoint local) { return w->mapToGlobal(local); }

inline void MoveTo(QWidget* w, QPoint local) {
    const QPoint g = Global(w, local);
    Xdo({QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y())});
    (void)QTest::qWaitFor([&] { return QCursor::pos() == g; }, 1000);
    Settle(40);
}

// Moves in steps, as a hand does, so that the program sees the way between the two points.
inline void Glide(QWidget* w, QPoint from, QPoint to, int steps = 6) {
    for (int i = 1; i <= steps; ++i) MoveTo(w, from + (to - from) * i / steps);
}

inline void Down(int button = 1) {
    Xdo({QStringLiteral("mousedown"), QString::number(button)});
    Settle();
}
inline void Up(int button = 1) {
    Xdo({QStringLiteral("mouseup"), QString::number(button)});
    Settle();
}
inline void Click(QWidget* w, QPoint local, int button = 1) {
    MoveTo(w, local);
    Xdo({QStringLiteral("click"), QString::number(button)});
    Settle();
}
inline void Key(const QString& keys) {
    Xdo({QStringLiteral("key"), keys});
    Settle();
}
inline void KeyDown(const QString& key) {
    Xdo({QStringLiteral("keydown"), key});
    Settle(30);
}
inline void KeyUp(const QString& key) {
    Xdo({QStringLiteral("keyup"), key});
    Settle(30);
}
inline void Type(QString text) {
    // xdotool would read a leading "-" as an option of its own.
    if (text.startsWith(QLatin1Char('-'))) {
        Xdo({QStringLiteral("key"), QStringLiteral("minus")});
        text.remove(0, 1);
    }
    if (text.isEmpty()) return;
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    Settle();
}

// Drags from one point of `w` to another with the left button, the way a hand does.
inline void Drag(QWidget* w, QPoint from, QPoint to) {
    MoveTo(w, from);
    Down();
    Glide(w, from, to);
    Up();
}

// Answers the message boxes that come up with real key presses: each box, once it is shown
// and has the keyboard, gets the next keys of `keys` (the last ones again when they run out).
// The texts of the boxes are kept.
class BoxKeys : public QObject {
public:
    explicit BoxKeys(QStringList keys) : keys_(std::move(keys)) {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &BoxKeys::Tick);
        timer_.start();
    }
    QStringList texts;
    QList<bool> overShownWindow;  // per box: whether the window it belongs to was on screen

private:
    void Tick() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_ || !box->isVisible() || !box->isActiveWindow()) return;
        last_ = box;
        texts << box->text();
        overShownWindow << (box->parentWidget() && box->parentWidget()->window()->isVisible());
        const QString keys = keys_.value(std::min<int>(used_++, keys_.size() - 1));
        // The box's own event loop runs the key press once this slot returns.
        Xdo({QStringLiteral("key"), keys});
    }
    QStringList keys_;
    int used_ = 0;
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

// Waits until a file chooser has read its folder: its list has had no news for a while (the
// folder is read on a thread of its own, and what it finds may select a name or complete the
// one in the box, so typing before it is done races with it).
inline void WaitForChooserToSettle(QDialog* d, int quietMs = 400, int maxMs = 8000) {
    auto* model = d->findChild<QFileSystemModel*>();
    if (!model) return;
    QElapsedTimer sinceNews, overall;
    sinceNews.start();
    overall.start();
    QObject guard;
    auto news = [&] { sinceNews.restart(); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &guard, news);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard, news);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &guard, news);
    QObject::connect(model, &QAbstractItemModel::modelReset, &guard, news);
    // A folder read before the wait began sends no news: then quiet alone is enough.
    while (overall.elapsed() < maxMs && sinceNews.elapsed() < quietMs) QTest::qWait(20);
}

// Works the next modal dialog of any kind (a file chooser, say) with real input: once it is
// shown and active (a chooser: and done reading its folder), `act` runs inside its event loop
// and types into it.
class OnNextDialog : public QObject {
public:
    explicit OnNextDialog(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !d->isActiveWindow()) return;
            timer_.stop();
            Settle(200);
            WaitForChooserToSettle(d);
            act_(d);
            done = true;
        });
        timer_.start();
    }
    bool done = false;

private:
    std::function<void(QDialog*)> act_;
    QTimer timer_;
};

// Waits until a message box counted by `keys` has come and gone.
inline bool WaitForBoxes(const BoxKeys& keys, int count, int ms = 5000) {
    return QTest::qWaitFor([&] { return keys.texts.size() >= count && !QApplication::activeModalWidget(); }, ms);
}

}  // namespace xinput
