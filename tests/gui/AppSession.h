// The whole program as the widget tests start it, and their main(), which keeps the settings
// and the desktop registration of a test run out of the user's own.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/MainFrame.h"
#include "app/MotionApp.h"
#include "app/ReadAside.h"
#include "app/Settings.h"
#include "scene/Scene.h"

// Reads and exports run beside the window; a test waits for them (and for what waits its turn
// behind them) before it looks at what they did.
inline bool WaitIdle(CMotionApp& app, int ms = 60000) {
    return QTest::qWaitFor([&] { return app.Reader()->Idle(); }, ms);
}

// The program started with `args` under the interface language `language` (an empty name
// leaves no setting at all), its main window up.
struct AppSession {
    std::unique_ptr<CQuorvane> scene = std::make_unique<CQuorvane>();
    std::unique_ptr<CMotionApp> app;
    explicit AppSession(const QString& language, const QStringList& args = {QStringLiteral("Darudu")}) {
        if (language.isEmpty()) QSettings(kSettingsOrganisation, kSettingsApplication).remove("TarvioMotion/Language");
        else WriteLanguageSetting(language);
        app = std::make_unique<CMotionApp>(*scene);
        app->InitInstance(args);
        QVERIFY(QTest::qWaitForWindowExposed(app->MainFrame()));
        // A file named on the command line is read beside the shown window; the tests start
        // from the document it makes.
        QTRY_VERIFY_WITH_TIMEOUT(!app->Reader()->Busy(), 60000);
    }
    ~AppSession() { app.reset(); }
    CMainFrame& frame() { return *app->MainFrame(); }
    CMotionDoc& doc() { return app->Document(); }
};

// Runs the test object `Test` with the settings and the desktop registration in temporary
// folders, set before Qt reads them. `qtFileChoosers`: the file choosers are Qt's own, which
// a test can drive.
template <class Test>
int RunWithPrivateSettings(int argc, char** argv, bool qtFileChoosers) {
    QTemporaryDir config, data, state;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    if (qtFileChoosers) QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
