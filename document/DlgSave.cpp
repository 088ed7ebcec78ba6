#include "document/DlgSave.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "document/DocHost.h"
#include "scene/Scene.h"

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
    return std::string(buf, r.ptr);
}

bool CDlgSave::Exchange(CHost& host, int keyKind, const std::string& speedText, int quality, bool uv,
                        const std::string& scaleText, int flash) {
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
    record_.flashTarget = static_cast<float>(flashTarget);
}

ExportStatus ExportWithOptionsDialog(CQuorvane& scene, CDocHost& host, int typeIndex, const std::string& path) {
    const ExportFormat* format = FindExportFormat(typeIndex);
    ExportOptions* record = RunExportOptions(typeIndex);
    if (!format || !record) return ExportStatus::kNotAvailable;
    CDlgSave dialog(format->title, *record, format->titleId);
    if (!host.RunExportOptionsDialog(dialog)) return ExportStatus::kCancelled;
    dialog.Commit();
    const ExportStatus status = CallExportWriter(scene, typeIndex, path, *record);
    // The format's failure text, with the file and what went wrong, as a project save reports.
    if (status == ExportStatus::kFailed) host.ReportFileError(format->failureId, format->failure, path, LastExportError());
    if (status == ExportStatus::kWritten && !LastExportWarning().empty()) host.ShowMessage(kMsgFixedText, LastExportWarning());
    if (status == ExportStatus::kNotAvailable) host.ShowMessage(kMsgFixedText, kTextExportNotAvailable);
    return status;
}
