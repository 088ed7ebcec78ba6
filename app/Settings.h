// The user's settings, kept per user with QSettings under the key and names the program has
// always used: "TarvioMotion/Language", the four-entry recent-file list and
// "Settings/PreviewPages".
#pragma once

#include <QString>
#include <QStringList>

#include "import/AssimpImport.h"
#include "viewport/ViewMath.h"

inline constexpr const char* kSettingsOrganisation = "Tarvio Darudu Application";
// String 57344 of the built-in set, the application's title.
inline constexpr const char* kSettingsApplication = "Tarvio Darudu";
inline constexpr int kRecentFileCount = 4;

QString ReadLanguageSetting();  // empty when absent
void WriteLanguageSetting(const QString& language);
QStringList ReadRecentFiles();
void WriteRecentFiles(const QStringList& files);
// Puts `path` first on the list, dropping an older entry for it and anything beyond four.
QStringList AddRecentFile(QStringList files, const QString& path);
int ReadPreviewPages();
// The onion skin and motion path: "View/OnionSkin", "View/OnionSkinFrames" (1 to 20, default
// 2), "View/OnionSkinByKeys", "View/OnionSkinAllModels", "View/MotionPath".
view::MotionAids ReadMotionAids();
void WriteMotionAids(const view::MotionAids& aids);
// "Import/CreaseAngle" (degrees) and "Import/UnitsPerMetre" for models of other modellers'
// formats; what is absent or unusable keeps its default.
void ReadForeignImportSettings(ForeignImportSettings& out);

// The interface language from the setting: exactly "English" or "Japanese" decides; anything
// else (absent, other letter case) leaves it to the user's locale.
QString DecideLanguage(const QString& setting, bool localeIsJapanese);
bool SystemLocaleIsJapanese();
