/*
 * Backs the export options dialog. The constructor copies an ExportOptions record into editable
 * members. Exchange checks the typed text and stores the values in those members. Commit writes
 * them back to the record, which is held by reference and must outlive the dialog. Until Commit
 * runs, the record is left as it was.
 */
#include "export/DlgSave.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "scene/DocHost.h"
#include "scene/Panes.h"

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
    // keyTypeMode limits which of the key kinds 0 to 2 can be picked: -1 allows 0 and 2, -2 only
    // 1, and -3 allows 1 and 2. Any other mode allows all three.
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

// Accepts spaces and tabs around the text, one optional sign, then a plain decimal number. For
// example, " 1.5 " gives 1.5 and "+2e3" gives 2000, while "--1", "1e" and "inf" fail.
bool ParseDialogFloat(const std::string& text, float& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    size_t end = text.size();
    while (end > i && blank(text[end - 1])) --end;
    if (i == end) return false;
    // first is read before the sign is skipped. So "-0" fails the zero rule below, while "0.0"
    // passes.
    const char first = text[i];
    bool negative = false;
    // The sign is taken here and applied at the end, since from_chars does not accept a leading
    // '+'.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == end || text[i] == '+' || text[i] == '-') return false;
    // Only plain decimal forms: digits, a point, an exponent (from_chars would also take
    // "inf", "nan" and hexadecimal digits, which the box does not).
    for (size_t k = i; k < end; ++k) {
        const char c = text[k];
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    }
    double d = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + end, d, std::chars_format::general);
    // "1-2" passes the character check but leaves "-2" unread, so it fails here.
    if (r.ec != std::errc() || r.ptr != text.data() + end) return false;
    // As with the integer boxes, the box's own conversion takes a zero only when the text
    // starts with "0".
    if (d == 0.0 && first != '0') return false;
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    value = static_cast<float>(negative ? -d : d);
    return true;
}

bool CDlgSave::Exchange(CHost& host, int keyKind, const std::string& speedText, int quality, bool uv,
                        const std::string& scaleText, int flash) {
    int s = 0;
    // Speed is checked first, and only one message is shown. The members change only when both
    // boxes parse.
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
