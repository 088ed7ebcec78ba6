#include "app/Settings.h"

#include <QLocale>
#include <QSettings>
#include <cmath>


QString ReadLanguageSetting() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    return s.value("TarvioMotion/Language").toString();
}

void WriteLanguageSetting(const QString& language) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    s.setValue("TarvioMotion/Language", language);
}

QStringList ReadRecentFiles() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    QStringList files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString f = s.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!f.isEmpty()) files << f;
    }
    return files;
}

void WriteRecentFiles(const QStringList& files) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString key = QStringLiteral("Recent File List/File%1").arg(i);
        if (i <= files.size()) s.setValue(key, files[i - 1]);
        else s.remove(key);
    }
}

QStringList AddRecentFile(QStringList files, const QString& path) {
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount) files.removeLast();
    return files;
}

int ReadPreviewPages() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    return s.value("Settings/PreviewPages", 0).toInt();
}

void ReadForeignImportSettings(ForeignImportSettings& out) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    bool ok = false;
    const float crease = s.value("Import/CreaseAngle").toFloat(&ok);
    if (ok && std::isfinite(crease)) out.creaseAngle = crease;
    const float units = s.value("Import/UnitsPerMetre").toFloat(&ok);
    // A broken value would make every model vanish or fill the world; the default stays.
    if (ok && std::isfinite(units) && units > 0) out.unitsPerMetre = units;
}

QString DecideLanguage(const QString& setting, bool localeIsJapanese) {
    if (setting == QLatin1String("English") || setting == QLatin1String("Japanese")) return setting;
    return localeIsJapanese ? QStringLiteral("Japanese") : QStringLiteral("English");
}

bool SystemLocaleIsJapanese() { return QLocale::system().language() == QLocale::Japanese; }

view::MotionAids ReadMotionAids() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    view::MotionAids a;
    a.onionSkin = s.value("View/OnionSkin", false).toBool();
    bool ok = false;
    const int count = s.value("View/OnionSkinFrames", a.onionCount).toInt(&ok);
    // A value edited by hand out of range falls back rather than drawing hundreds of ghosts.
    if (ok && count >= 1 && count <= view::kMaxOnionCount) a.onionCount = count;
    a.onionByKeys = s.value("View/OnionSkinByKeys", false).toBool();
    a.onionAllModels = s.value("View/OnionSkinAllModels", false).toBool();
    a.motionPath = s.value("View/MotionPath", false).toBool();
    return a;
}

void WriteMotionAids(const view::MotionAids& a) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganisation, kSettingsApplication);
    s.setValue("View/OnionSkin", a.onionSkin);
    s.setValue("View/OnionSkinFrames", a.onionCount);
    s.setValue("View/OnionSkinByKeys", a.onionByKeys);
    s.setValue("View/OnionSkinAllModels", a.onionAllModels);
    s.setValue("View/MotionPath", a.motionPath);
}
