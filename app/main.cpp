// Darudu, the desktop program.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "app/Settings.h"
#include "scene/Scene.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(kSettingsOrganisation);
    QCoreApplication::setApplicationName(kSettingsApplication);
    int rc = 1;
    {
        CMotionApp motion(TheScene());
        if (!motion.InitInstance(QCoreApplication::arguments())) return 1;
        // Asked once the window is up, so the question has the program behind it.
        QTimer::singleShot(0, &app, [&] { motion.OfferRecovery(); });
        // DARUDU_GRAB=FILE.png: the screen is saved once the window has settled and the program
        // ends; scripts/screenshot.sh takes the README's picture this way under Xvfb.
        const QString grab = qEnvironmentVariable("DARUDU_GRAB");
        if (!grab.isEmpty())
            QTimer::singleShot(2000, &app, [&] {
                QGuiApplication::primaryScreen()->grabWindow(0).save(grab);
                QCoreApplication::exit(0);  // no closing of windows: nothing to be asked
            });
        rc = app.exec();
        motion.ExitInstance();
    }
    // A worker still inside a foreign reader would race the clean-up of the program's statics.
    if (CReadAside::LeftWorkBehind()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
