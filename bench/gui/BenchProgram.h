// What the window benchmarks share: the program started as a user starts it, with its settings
// and desktop registration in temporary folders, and a real click sent through the X server.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "scene/Scene.h"

// Points the settings and the desktop registration at temporary folders before Qt reads them.
inline bool PrivateSettings(const QTemporaryDir& config, const QTemporaryDir& data) {
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    return true;
}

struct BenchProgram {
    BenchProgram(int& argc, char** argv) : app(argc, argv), motion(scene) {}
    // Starts the program with `args` (the program's name first); false when it did not start.
    bool Start(const QStringList& args) { return motion.InitInstance(args); }
    CMainFrame& frame() { return *motion.MainFrame(); }
    QMenuBar* bar() { return frame().menuBar(); }
    // The File menu, or null.
    QMenu* FileMenu() { return bar()->actions().value(0) ? bar()->actions().value(0)->menu() : nullptr; }
    // Where the File menu's title is on the screen.
    QPoint FileTitle() { return bar()->mapToGlobal(bar()->actionGeometry(bar()->actions().value(0)).center()); }

    QTemporaryDir config, data;
    bool privateSettings = PrivateSettings(config, data);
    QApplication app;
    CQuorvane scene;
    CMotionApp motion;
};

// A real click at `at` on the screen (xdotool); it waits in the X server's queue until the
// window's thread next reads it.
inline void ClickThroughX(QPoint at) {
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                        QString::number(at.y()), QStringLiteral("click"),
                                                        QStringLiteral("1")});
}
