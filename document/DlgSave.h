// The export options dialog as values: what it shows, which of its controls the format's mode
// fields leave open, and what OK writes back into the format's options record. The desktop
// program draws it with Qt; the command line fills it from its options.
#pragma once

#include <string>

#include "document/BoxText.h"
#include "export/Common.h"
#include "export/Dispatch.h"

class CDocHost;
class CHost;
class CQuorvane;

class CDlgSave {
public:
    // Copies every field of `record`; the Flash fields are truncated to integers. `titleId`
    // is the number of the title string, so that a host can show it in the interface language
    // in force (0: `title` as it is).
    CDlgSave(std::string title, ExportOptions& record, int titleId = 0);

    // The caption: the format's title string (its built-in wording) and its number.
    const std::string& Title() const { return title_; }
    int TitleId() const { return titleId_; }

    // --- control states on opening ---
    // The key-kind radios: 0 Move/Rotate/Scale, 1 Matrix, 2 Nothing.
    bool KeyTypeEnabled(int kind) const;
    // A speed of 0 on opening makes the speed edit read-only.
    bool SpeedReadOnly() const { return speedReadOnly_; }
    bool TextureQualityEnabled() const { return textureQualityMode != -1; }
    bool UVEnabled() const { return uvMode != -1; }
    bool FlashEnabled() const { return flashEnabled != 0; }

    // The edit texts as the dialog shows them: the speed as a decimal integer, the factor with
    // six significant digits.
    std::string SpeedText() const;
    std::string ScaleText() const;

    // OK: the chosen radios and check box and the texts of the two edits. An edit that does not
    // hold its kind of number shows the framework's message and keeps the dialog open (false,
    // nothing taken over); otherwise the values become the dialog's.
    bool Exchange(CHost& host, int keyKind, const std::string& speedText, int quality, bool uv,
                  const std::string& scaleText, int flash);
    // After OK: the dialog's values go back into the record (the Flash target as a float);
    // the mode fields are never written. Cancel simply does not call this.
    void Commit();

    // The dialog's values.
    int keyType;
    int keyTypeMode;
    int speed;
    int textureQuality;
    int textureQualityMode;
    int useUV;
    int uvMode;
    float scaleFactor;
    int flashTarget;
    int flashEnabled;

private:
    std::string title_;
    int titleId_;
    ExportOptions& record_;
    bool speedReadOnly_;
};

// Save As for an export type once the frames are derived: the options dialog on the run's record
// of the type, the writer on OK, and the format's failure message when it fails (a missing
// writer says so).
ExportStatus ExportWithOptionsDialog(CQuorvane& scene, CDocHost& host, int typeIndex, const std::string& path);
// Its steps, for a write elsewhere: the options dialog on the run's record of the type, the
// chosen options left in *options on OK (kWritten: go on and write; kCancelled; kNotAvailable
// for a type without a format), and the report of how the write ended.
ExportStatus AskExportOptions(CDocHost& host, int typeIndex, ExportOptions* options);
void ReportExportStatus(CDocHost& host, int typeIndex, const std::string& path, ExportStatus status,
                        const std::string& error, const std::string& warning);
