// The material dialog as values: what it shows when it opens, how its trackbars and boxes
// follow each other, the swatch colour, the name the texture chooser puts into the texture
// box, and what OK does to the material. The desktop program draws it with Qt from dialog
// 182; everything it decides is here, so tests reach it without a window.
#pragma once

#include <cstdint>
#include <string>

#include "document/DocHost.h"
#include "scene/Records.h"

class CHost;
class CMotionDoc;

// The nine numbers of a material, each shown by a trackbar and a box.
enum MaterialField {
    kFieldRed,
    kFieldGreen,
    kFieldBlue,
    kFieldAlpha,
    kFieldDiffuse,
    kFieldEmissive,
    kFieldSpecular,
    kFieldPower,
    kFieldAmbient,
    kMaterialFieldCount
};

struct MaterialFieldControls {
    int slider;
    int box;
};

// Control numbers of dialog 182, by field.
inline constexpr MaterialFieldControls kMaterialFieldControls[kMaterialFieldCount] = {
    {1047, 1048}, {1049, 1050}, {1051, 1052}, {1053, 1054}, {1059, 1060},
    {1061, 1062}, {1063, 1064}, {1065, 1066}, {1067, 1068},
};
inline constexpr int kMaterialDialog = 182;
inline constexpr int kMaterialNameBox = 1037;
inline constexpr int kMaterialTextureBox = 1038;
inline constexpr int kMaterialSwatch = 1055;
inline constexpr int kMaterialTextureButton = 1056;
// The swatch is filled over this rectangle of the static, from (0, 0).
inline constexpr int kMaterialSwatchWidth = 170;
inline constexpr int kMaterialSwatchHeight = 45;

// The texture chooser's type list.
inline constexpr int kFilterTexture = 139;
inline constexpr const char* kTextFilterTexture =
    "All files(*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm)|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.iff;*.ppm|";

// A material colour component on screen: x 255, truncated, low 8 bits.
int ScreenComponent(float value);
// Red, green and blue as a colour word 0x00BBGGRR.
uint32_t ScreenColor(float r, float g, float b);

// What the dialog's controls hold at one moment. Texts are in the scene's code page.
struct MaterialControls {
    std::string name;
    std::string texture;
    std::string boxes[kMaterialFieldCount];
    int positions[kMaterialFieldCount] = {};
};

class CDlgMaterial {
public:
    // Copies the material's values; the trackbars start at trunc(value x 100), the power's
    // at trunc(power).
    explicit CDlgMaterial(const CMaterial& material);

    float& Value(int field);
    float Value(int field) const;

    // The box texts the dialog opens with: each value as a decimal number.
    std::string InitialBoxText(int field) const;

    // OK: every control into the values. A box that does not hold a number shows the
    // framework's prompt and keeps the dialog open (false, nothing taken over).
    bool Exchange(CHost& host, const MaterialControls& controls);
    // The reading that precedes a trackbar's or a box's reaction: like Exchange, but a box that
    // does not hold a number keeps its value and nothing is shown, since the user is still
    // typing; OK will ask.
    void Take(const MaterialControls& controls);

    // A trackbar moved: every box is rewritten from its trackbar, position / 100, the power's
    // box with the position itself, written "%f".
    static std::string BoxTextFromSlider(int field, int position);
    // A box was left: the position its trackbar takes, trunc(number x 100), for the power box
    // the integer at the start of the text.
    static int SliderFromBox(int field, const std::string& text);
    // Whether leaving box `field` repaints the swatch (red, green, blue).
    static bool RepaintsSwatch(int field) { return field == kFieldRed || field == kFieldGreen || field == kFieldBlue; }

    // The swatch: the dialog's current red, green and blue, 0x00BBGGRR.
    uint32_t SwatchColor() const { return ScreenColor(red, green, blue); }

    // The texture chooser: its type list, "bmp" as default extension, starting in the texture
    // folder next to the program.
    static std::string TextureFolder(const std::string& programFolder);
    static FileRequest TextureRequest(const std::string& programFolder);
    // The texture box's text for a chosen file: relative to the texture folder when the file
    // lies inside it (compared without regard to case), its full path otherwise.
    static std::string TextureBoxText(const std::string& textureFolder, const std::string& chosen);

    std::string name;
    float red, green, blue, alpha;
    float diffuse, emissive, specular, power, ambient;
    std::string texture;
    int position[kMaterialFieldCount];
};

// OK on the dialog opened for the selected material: colour, alpha, texture, ambient, diffuse
// and emissive; then the name (another material's name, compared without regard to case, is
// refused with message 40000 and the old name kept; an empty name is kept silently); then
// specular and power; every material's texture loaded again; the lighting record derived;
// hint 107 and modified. False, and nothing happens, without a selected material.
bool ApplyMaterialDialog(CMotionDoc& doc, const CDlgMaterial& dialog);
