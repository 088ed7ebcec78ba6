// Darudu, the desktop program.
#include <QApplication>

#include "app/MotionApp.h"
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
        rc = app.exec();
        motion.ExitInstance();
    }
    return rc;
}
