#include "app/Registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString DataHome() {
    const QByteArray env = qgetenv("XDG_DATA_HOME");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text) == text.size();
}

// The desktop's caches are refreshed when the tools are there; a missing tool is no error,
// the files alone are enough for the next cache rebuild.
void RefreshCaches() {
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mime.isEmpty()) QProcess::execute(mime, {DataHome() + QStringLiteral("/mime")});
    const QString desk = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desk.isEmpty()) QProcess::execute(desk, {DataHome() + QStringLiteral("/applications")});
}

}  // namespace

QString MimePackagePath() { return DataHome() + QStringLiteral("/mime/packages/darudu-document.xml"); }
QString DesktopEntryPath() { return DataHome() + QStringLiteral("/applications/darudu.desktop"); }

bool RegisterFileType(const QString& programPath) {
    const QByteArray mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + QByteArray(kTrmMimeType) + "\">\n"
        "    <comment>Darudu Document</comment>\n"
        "    <glob pattern=\"*.trm\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // Exec quotes the path: the build folder may contain blanks.
    QString exec = programPath;
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QByteArray desktop = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Tarvio Darudu\n"
                               "Comment=Darudu Document\n"
                               "Exec=\"" + exec.toUtf8() + "\" %f\n"
                               "MimeType=" + QByteArray(kTrmMimeType) + ";\n"
                               "Terminal=false\n"
                               "Categories=Graphics;3DGraphics;\n"
                               "X-Darudu-FileType=Darudu.Document\n";
    const bool ok = WriteText(MimePackagePath(), mime) && WriteText(DesktopEntryPath(), desktop);
    RefreshCaches();
    return ok;
}

void UnregisterFileType() {
    QFile::remove(MimePackagePath());
    QFile::remove(DesktopEntryPath());
    RefreshCaches();
}
