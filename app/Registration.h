// The .trm file type made known to the desktop: a shared-mime-info type and a .desktop entry
// in the user's XDG data folder ($XDG_DATA_HOME, else ~/.local/share). Written at every start,
// removed by the Unregister command.
#pragma once

#include <QString>

inline constexpr const char* kTrmMimeType = "application/x-darudu-document";

QString MimePackagePath();   // <data>/mime/packages/darudu-document.xml
QString DesktopEntryPath();  // <data>/applications/darudu.desktop
// False when either file could not be written.
bool RegisterFileType(const QString& programPath);
void UnregisterFileType();
