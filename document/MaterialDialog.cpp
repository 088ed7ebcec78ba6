#include "document/MaterialDialog.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "document/DlgSave.h"
#include "document/Document.h"
#include "document/Panes.h"
#include "import/Texture.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// A truncation that stays defined for values no int holds (a file may carry any float).
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// "%f" without the locale's decimal point.
std::string Fixed6(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

int ScreenComponent(float value) {
    const float scaled = value * 255.0f;
    // Truncation keeps the low 8 bits, so values beyond 0..1 wrap round as they always have.
    long long n = 0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.0e18f) n = static_cast<long long>(scaled);
    return static_cast<int>(n & 0xFF);
}

uint32_t ScreenColor(float r, float g, float b) {
    return static_cast<uint32_t>(ScreenComponent(r)) | (static_cast<uint32_t>(ScreenComponent(g)) << 8) |
           (static_cast<uint32_t>(ScreenComponent(b)) << 16);
}

CDlgMaterial::CDlgMaterial(const CMaterial& m)
    : name(m.name),
      red(m.r),
      green(m.g),
      blue(m.b),
      alpha(m.a),
      diffuse(m.diffuse),
      emissive(m.emissive),
      specular(m.specular),
      power(m.power),
      ambient(m.ambient),
      texture(m.texture) {
    for (int f = 0; f < kMaterialFieldCount; ++f)
        position[f] = f == kFieldPower ? TruncToInt(power) : TruncToInt(Value(f) * 100.0f);
}

float& CDlgMaterial::Value(int field) {
    switch (field) {
        case kFieldRed: return red;
        case kFieldGreen: return green;
        case kFieldBlue: return blue;
        case kFieldAlpha: return alpha;
        case kFieldDiffuse: return diffuse;
        case kFieldEmissive: return emissive;
        case kFieldSpecular: return specular;
        case kFieldPower: return power;
        default: return ambient;
    }
}

float CDlgMaterial::Value(int field) const { return const_cast<CDlgMaterial*>(this)->Value(field); }

std::string CDlgMaterial::InitialBoxText(int field) const {
    // Six significant digits, as a float box shows its value.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(Value(field)), std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

bool CDlgMaterial::Exchange(CHost& host, const MaterialControls& c) {
    float values[kMaterialFieldCount];
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        if (!ParseDialogFloat(c.boxes[f], values[f])) {
            host.ShowMessage(kMsgEnterNumber, kTextEnterNumber);
            return false;
        }
    }
    name = c.name;
    texture = c.texture;
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        Value(f) = values[f];
        position[f] = c.positions[f];
    }
    return true;
}

void CDlgMaterial::Take(const MaterialControls& c) {
    name = c.name;
    texture = c.texture;
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        float v = 0;
        if (ParseDialogFloat(c.boxes[f], v)) Value(f) = v;
        position[f] = c.positions[f];
    }
}

std::string CDlgMaterial::BoxTextFromSlider(int field, int pos) {
    if (field == kFieldPower) return Fixed6(static_cast<double>(pos));
    return Fixed6(static_cast<double>(static_cast<float>(pos) / 100.0f));
}

int CDlgMaterial::SliderFromBox(int field, const std::string& text) {
    if (field == kFieldPower) return FrameBoxValue(text);
    return TruncToInt(LeadingNumber(text) * 100.0);
}

std::string CDlgMaterial::TextureFolder(const std::string& programFolder) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Texture";
}

FileRequest CDlgMaterial::TextureRequest(const std::string& programFolder) {
    FileRequest r;
    r.save = false;
    r.filterId = kFilterTexture;
    r.filter = kTextFilterTexture;
    r.defaultExtension = "bmp";
    r.folder = TextureFolder(programFolder);
    return r;
}

std::string CDlgMaterial::TextureBoxText(const std::string& textureFolder, const std::string& chosen) {
    std::string folder = textureFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Folding keeps every character's byte length, so a match in the folded texts is a match
    // at the same bytes of the chosen path, which keeps the case it was chosen in. Only a file
    // below the folder counts: a path holding the folder's path further in, or a sibling
    // folder whose name starts with the folder's, would lose the wrong characters.
    const std::string foldedFolder = MbsFold(folder);
    const std::string foldedChosen = MbsFold(chosen);
    if (!folder.empty() && foldedChosen.size() > foldedFolder.size() + 1 &&
        foldedChosen.compare(0, foldedFolder.size(), foldedFolder) == 0 && chosen[folder.size()] == '/')
        return chosen.substr(folder.size() + 1);
    return chosen;
}

bool ApplyMaterialDialog(CMotionDoc& doc, const CDlgMaterial& d) {
    CQuorvane& s = doc.Scene();
    if (!s.SelectedMaterialIsValid()) return false;
    const int index = s.selectedMaterial;
    CQuorvane::EditStep step(s, kStepMaterial);
    {
        CMaterial& m = s.materials[index];
        m.r = d.red;
        m.g = d.green;
        m.b = d.blue;
        m.a = d.alpha;
        m.texture = d.texture;
        m.ambient = d.ambient;
        m.diffuse = d.diffuse;
        m.emissive = d.emissive;
    }
    // A refused name (message 40000) leaves every other change in place.
    s.RenameSelectedMaterial(d.name);
    {
        CMaterial& m = s.materials[index];
        m.specular = d.specular;
        m.power = d.power;
    }
    ReloadAllTextures(s);
    s.materials[index].DeriveLighting();
    step.Commit(false);
    doc.UpdateAllViews(kHintAppearance);
    doc.SetModifiedFlag();
    return true;
}
