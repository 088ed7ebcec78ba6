/*
 * Holds the export options dialog's values, copied from a format's options record, and derives
 * which controls open from that record's mode fields. On OK the host hands the typed texts to
 * Exchange, which checks them with the box readers before taking anything. Commit then writes the
 * values back into the same record. The order is fixed: AskExportOptions runs the host's dialog
 * and calls Commit only when it returns true. ExportWithOptionsDialog chains that step, the writer
 * and the report.
 */
#include "document/DlgSave.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "document/DocHost.h"
#include "scene/Scene.h"

// The record is held by reference and must outlive the dialog; the read-only state of the speed
// edit is fixed here from the opening speed.
CDlgSave::CDlgSave(std::string title, ExportOptions& record, int titleId)
    : keyType(record.keyType),
      keyTypeMode(record.keyTypeMode),
      speed(record.speed),
      textureQuality(record.textureQuality),
      textureQualityMode(record.textureQualityMode),
      useUV(record.useUV),
      uvMode(record.uvMode),
      scaleFactor(record.scaleFactor),
      flashTarget(static_cast<int>(record.flashTarget)),
      flashEnabled(static_cast<int>(record.flashEnabled)),
      title_(std::move(title)),
      titleId_(titleId),
      record_(record),
      speedReadOnly_(record.speed == 0) {}

bool CDlgSave::KeyTypeEnabled(int kind) const {
    // keyTypeMode -1 opens Move/Rotate/Scale and Nothing, -2 only Matrix, -3 Matrix and Nothing;
    // any other value opens all three.
    switch (keyTypeMode) {
        case -1: return kind == 0 || kind == 2;
        case -2: return kind == 1;
        case -3: return kind == 1 || kind == 2;
        default: return kind >= 0 && kind <= 2;
    }
}

std::string CDlgSave::SpeedText() const { return std::to_string(speed); }

std::string CDlgSave::ScaleText() const {
    char buf[64];
    // "%.6g" without the locale's decimal point.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(scaleFactor), std::chars_format::general, 6);
    // Six significant digits in general form need at most a sign, the digits, a point and an
    // exponent, well under 64 bytes.
    return std::string(buf, r.ptr);
}

bool CDlgSave::Exchange(CHost& host, int keyKind, const std::string& speedText, int quality, bool uv,
                        const std::string& scaleText, int flash) {
    // The speed is checked first, so when both edits are wrong only the integer message shows;
    // nothing is assigned until both pass.
    int s = 0;
    if (!ParseDialogInteger(speedText, s)) {
        host.ShowMessage(kMsgEnterInteger, kTextEnterInteger);
        return false;
    }
    float f = 0;
    if (!ParseDialogFloat(scaleText, f)) {
        host.ShowMessage(kMsgEnterNumber, kTextEnterNumber);
        return false;
    }
    keyType = keyKind;
    speed = s;
    textureQuality = quality;
    useUV = uv ? 1 : 0;
    scaleFactor = f;
    flashTarget = flash;
    return true;
}

void CDlgSave::Commit() {
    record_.keyType = keyType;
    record_.speed = speed;
    record_.textureQuality = textureQuality;
    record_.useUV = useUV;
    record_.scaleFactor = scaleFactor;
    // The record's float target opened truncated, so 2.7 comes back as 2.0.
    record_.flashTarget = static_cast<float>(flashTarget);
}

ExportStatus AskExportOptions(CDocHost& host, int typeIndex, ExportOptions* options) {
    const ExportFormat* format = FindExportFormat(typeIndex);
    ExportOptions* record = RunExportOptions(typeIndex);
    // Both lookups run before either is checked; a missing one returns before any dialog opens.
    if (!format || !record) return ExportStatus::kNotAvailable;
    CDlgSave dialog(format->title, *record, format->titleId);
    if (!host.RunExportOptionsDialog(dialog)) return ExportStatus::kCancelled;
    dialog.Commit();
    if (options) *options = *record;
    return ExportStatus::kWritten;
}

void ReportExportStatus(CDocHost& host, int typeIndex, const std::string& path, ExportStatus status,
                        const std::string& error, const std::string& warning) {
    const ExportFormat* format = FindExportFormat(typeIndex);
    // The format's failure text, with the file and what went wrong, as a project save reports.
    if (status == ExportStatus::kFailed && format) host.ReportFileError(format->failureId, format->failure, path, error);
    if (status == ExportStatus::kWritten && !warning.empty()) host.ShowMessage(kMsgFixedText, warning);
    if (status == ExportStatus::kNotAvailable) host.ShowMessage(kMsgFixedText, kTextExportNotAvailable);
}

ExportStatus ExportWithOptionsDialog(CQuorvane& scene, CDocHost& host, int typeIndex, const std::string& path) {
    ExportOptions options;
    const ExportStatus asked = AskExportOptions(host, typeIndex, &options);
    // Cancelled and unavailable types return here without the report, so no message is shown for
    // them.
    if (asked != ExportStatus::kWritten) return asked;
    const ExportStatus status = CallExportWriter(scene, typeIndex, path, options);
    ReportExportStatus(host, typeIndex, path, status, LastExportError(), LastExportWarning());
    return status;
}
