// The material dialog's values: how it opens from a material, how trackbars and boxes follow
// each other, the swatch colour, the texture box after the chooser, and what OK does to the
// scene and in which order.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/DlgSave.h"
#include "document/Document.h"
#include "document/MaterialDialog.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

CMaterial Material(float r, float g, float b) {
    CMaterial m;
    m.name = "wood";
    m.r = r;
    m.g = g;
    m.b = b;
    m.a = 0.9f;
    m.diffuse = 0.7f;
    m.emissive = 0.1f;
    m.specular = 0.25f;
    m.power = 40.7f;
    m.ambient = 0.6f;
    m.texture = "wood.bmp";
    return m;
}

MaterialControls ControlsOf(const CDlgMaterial& d) {
    MaterialControls c;
    c.name = d.name;
    c.texture = d.texture;
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        c.boxes[f] = d.InitialBoxText(f);
        c.positions[f] = d.position[f];
    }
    return c;
}

TEST(MaterialDialogValues, OpensWithTheMaterialsValuesAndTruncatedPositions) {
    const CDlgMaterial d(Material(0.8f, 0.555f, 1.0f));
    EXPECT_EQ(d.name, "wood");
    EXPECT_EQ(d.texture, "wood.bmp");
    EXPECT_EQ(d.red, 0.8f);
    EXPECT_EQ(d.power, 40.7f);
    const int expected[kMaterialFieldCount] = {80, 55, 100, 90, 70, 10, 25, 40, 60};
    for (int f = 0; f < kMaterialFieldCount; ++f) EXPECT_EQ(d.position[f], expected[f]) << "field " << f;
    EXPECT_EQ(d.InitialBoxText(kFieldRed), "0.8");
    EXPECT_EQ(d.InitialBoxText(kFieldPower), "40.7");
}

TEST(MaterialDialogValues, PositionsOfValuesBeyondTheTrackbarStayDefined) {
    CMaterial m = Material(2.5f, -0.5f, std::numeric_limits<float>::quiet_NaN());
    m.power = 1e30f;
    m.diffuse = -1e30f;
    const CDlgMaterial d(m);
    // The trackbar limits these; the values themselves are kept for the boxes and OK.
    EXPECT_EQ(d.position[kFieldRed], 250);
    EXPECT_EQ(d.position[kFieldGreen], -50);
    EXPECT_EQ(d.position[kFieldBlue], 0);
    EXPECT_EQ(d.position[kFieldPower], INT_MAX);
    EXPECT_EQ(d.position[kFieldDiffuse], INT_MIN);
    EXPECT_EQ(d.red, 2.5f);
}

TEST(MaterialDialogValues, SliderRewritesBoxWithPercentF) {
    const struct {
        int field;
        int position;
        const char* text;
    } cases[] = {
        {kFieldPower, 40, "40.000000"}, {kFieldRed, 40, "0.400000"},    {kFieldRed, 0, "0.000000"},
        {kFieldRed, 100, "1.000000"},   {kFieldAlpha, 55, "0.550000"},  {kFieldAmbient, 7, "0.070000"},
        {kFieldPower, 100, "100.000000"}, {kFieldSpecular, 29, "0.290000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgMaterial::BoxTextFromSlider(c.field, c.position), c.text) << c.field << " at " << c.position;
}

TEST(MaterialDialogValues, LeavingABoxSetsItsSlider) {
    const struct {
        int field;
        const char* text;
        int position;
    } cases[] = {
        {kFieldRed, "0.555", 55},
        {kFieldGreen, "1", 100},
        {kFieldBlue, "2.5", 250},  // beyond the trackbar, which limits it
        {kFieldDiffuse, "0.5xyz", 50},
        {kFieldEmissive, "abc", 0},
        {kFieldAlpha, " 0.3", 30},
        {kFieldAmbient, "-0.2", -20},
        {kFieldSpecular, "1e40", INT_MAX},
        {kFieldPower, "40.9", 40},  // the power box is read as an integer
        {kFieldPower, "  12abc", 12},
        {kFieldPower, "x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgMaterial::SliderFromBox(c.field, c.text), c.position) << c.field << " '" << c.text << "'";
    EXPECT_TRUE(CDlgMaterial::RepaintsSwatch(kFieldRed));
    EXPECT_TRUE(CDlgMaterial::RepaintsSwatch(kFieldBlue));
    EXPECT_FALSE(CDlgMaterial::RepaintsSwatch(kFieldAlpha));
    EXPECT_FALSE(CDlgMaterial::RepaintsSwatch(kFieldPower));
}

TEST(MaterialDialogValues, SwatchColour) {
    EXPECT_EQ(CDlgMaterial(Material(0.8f, 0.8f, 0.8f)).SwatchColor(), 0xCCCCCCu);  // 204, 204, 204
    EXPECT_EQ(ScreenColor(1.0f, 0.5f, 0.0f), 0x007FFFu);
    // Truncation keeps the low 8 bits: 2.0 -> 510 -> 254, -0.1 -> -25 -> 231.
    EXPECT_EQ(ScreenColor(2.0f, -0.1f, 1.0f), 0xFFE7FEu);
    EXPECT_EQ(ScreenComponent(std::numeric_limits<float>::infinity()), 0);
}

TEST(MaterialDialogValues, TextureChooserRequest) {
    const FileRequest r = CDlgMaterial::TextureRequest("/opt/darudu/");
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.filterId, kFilterTexture);
    EXPECT_EQ(r.filter, kTextFilterTexture);
    EXPECT_EQ(r.defaultExtension, "bmp");
    EXPECT_EQ(r.folder, "/opt/darudu/Texture");
    EXPECT_EQ(CDlgMaterial::TextureFolder("/opt/darudu"), "/opt/darudu/Texture");
}

TEST(MaterialDialogValues, TextureBoxTextRelativeInsideTheTextureFolder) {
    const std::string ab = Utf8ToCp932("ＡＢ");    // full-width capitals
    const std::string abLow = Utf8ToCp932("ａｂ");  // their small forms
    // 0x83 0x41 and 0x83 0x61 are two different katakana; a byte-wise lower-casing would take
    // the trail byte 'A' for a letter and make them equal.
    const std::string kanaA = "\x83\x41", kanaB = "\x83\x61";
    const struct {
        std::string folder;
        std::string chosen;
        std::string text;
    } cases[] = {
        {"/opt/darudu/Texture", "/opt/darudu/Texture/wood/oak.bmp", "wood/oak.bmp"},
        {"/opt/darudu/Texture", "/opt/darudu/Texture/oak.bmp", "oak.bmp"},
        // The comparison ignores case; the name keeps the case it was chosen in.
        {"/opt/darudu/Texture", "/OPT/Darudu/TEXTURE/Wood/Oak.BMP", "Wood/Oak.BMP"},
        {"/opt/Darudu/Texture", "/opt/darudu/texture/wood/oak.bmp", "wood/oak.bmp"},
        {"/opt/" + ab + "/Texture", "/opt/" + abLow + "/Texture/x.bmp", "x.bmp"},
        // Elsewhere: the full path.
        {"/opt/darudu/Texture", "/home/user/pictures/oak.bmp", "/home/user/pictures/oak.bmp"},
        {"/opt/darudu/Texture", "/opt/darudu/Textures/oak.bmp", "/opt/darudu/Textures/oak.bmp"},
        {"/opt/darudu/Texture", "/mnt/opt/darudu/Texture/oak.bmp", "/mnt/opt/darudu/Texture/oak.bmp"},
        {"/x/" + kanaA + "/Texture", "/x/" + kanaB + "/Texture/oak.bmp", "/x/" + kanaB + "/Texture/oak.bmp"},
        {"/opt/darudu/Texture", "/opt/darudu/Texture/", "/opt/darudu/Texture/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgMaterial::TextureBoxText(c.folder, c.chosen), c.text) << c.chosen;
}

// Records messages; nothing else is asked of it here.
class RecordingHost : public CSilentDocHost {
public:
    void ShowMessage(int id, const std::string& text) override {
        messages.emplace_back(id, text);
        if (onMessage) onMessage(id);
    }
    std::string ProgramFolder() override { return "/nonexistent-program-folder/"; }
    Answer AskYesNoCancel(int, const std::string&) override { return Answer::kCancel; }

    std::function<void(int)> onMessage;
};

TEST(MaterialDialogValues, OkReadsEveryBoxOrPromptsForANumber) {
    RecordingHost host;
    CDlgMaterial d(Material(0.8f, 0.8f, 0.8f));
    MaterialControls c = ControlsOf(d);
    c.name = "oak";
    c.texture = "oak.png";
    c.boxes[kFieldRed] = "2.5";  // beyond the trackbar: the box's value is what counts
    c.positions[kFieldRed] = 100;
    c.boxes[kFieldPower] = " 12.5 ";
    c.boxes[kFieldAlpha] = "half";
    EXPECT_FALSE(d.Exchange(host, c));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], std::make_pair(kMsgEnterNumber, std::string(kTextEnterNumber)));
    EXPECT_EQ(d.red, 0.8f);  // nothing taken over
    EXPECT_EQ(d.name, "wood");

    c.boxes[kFieldAlpha] = "0.5";
    EXPECT_TRUE(d.Exchange(host, c));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(d.red, 2.5f);
    EXPECT_EQ(d.position[kFieldRed], 100);
    EXPECT_EQ(d.alpha, 0.5f);
    EXPECT_EQ(d.power, 12.5f);
    EXPECT_EQ(d.name, "oak");
    EXPECT_EQ(d.texture, "oak.png");
}

TEST(MaterialDialogValues, ReadingBeforeAReactionKeepsWhatIsNoNumberYet) {
    CDlgMaterial d(Material(0.8f, 0.8f, 0.8f));
    MaterialControls c = ControlsOf(d);
    c.boxes[kFieldRed] = "0.25";
    c.boxes[kFieldGreen] = "";
    c.boxes[kFieldBlue] = "-";
    c.positions[kFieldAlpha] = 12;
    d.Take(c);
    EXPECT_EQ(d.red, 0.25f);
    EXPECT_EQ(d.green, 0.8f);
    EXPECT_EQ(d.blue, 0.8f);
    EXPECT_EQ(d.position[kFieldAlpha], 12);
}

// A document with three materials, the middle one selected and being edited, and a view that
// records the hints. Each message and hint takes a snapshot of the edited material, so the
// order of OK's steps shows.
struct Snapshot {
    std::string name;
    float r, specular, power, derivedDiffuseRed;
    bool modified;
};

struct OkFixture {
    RecordingHost host;
    CQuorvane scene;
    CMotionDoc doc{scene, host};
    struct HintView : CView {
        std::vector<int> hints;
        std::function<void()> onHint;
        void OnUpdate(CView*, int hint) override {
            hints.push_back(hint);
            if (onHint) onHint();
        }
    } view;
    std::vector<std::pair<int, Snapshot>> steps;  // message number or -hint, and the snapshot

    OkFixture() {
        scene.materials.resize(3);
        const char* names[3] = {"wood", "Metal", "glass"};
        for (int i = 0; i < 3; ++i) scene.materials[i].name = names[i];
        scene.materials[2].texture = "elsewhere.png";
        scene.materials[2].image = std::make_shared<DibStream>();
        scene.selectedMaterial = 1;
        doc.AddView(&view);
        host.onMessage = [this](int id) { steps.emplace_back(id, Take()); };
        view.onHint = [this] { steps.emplace_back(-view.hints.back(), Take()); };
    }
    ~OkFixture() { doc.RemoveView(&view); }
    Snapshot Take() {
        const CMaterial& m = scene.materials[1];
        return {m.name, m.r, m.specular, m.power, m.d3dMaterial.diffuse[0], doc.IsModified()};
    }
    CDlgMaterial Edited(const std::string& name) {
        CDlgMaterial d(scene.materials[1]);
        d.name = name;
        d.red = 0.5f;
        d.green = 0.25f;
        d.blue = 1.5f;
        d.alpha = 0.75f;
        d.diffuse = 0.5f;
        d.ambient = 0.2f;
        d.emissive = 0.3f;
        d.specular = 0.4f;
        d.power = 12.0f;
        d.texture = "missing-metal.png";
        return d;
    }
};

TEST(MaterialDialogOk, AppliesInOrderAndBroadcastsOnce) {
    const struct {
        const char* typed;
        const char* nameAfter;
        bool refused;
    } cases[] = {
        {"steel", "steel", false},
        {"METAL", "METAL", false},  // its own name in another case
        {"WOOD", "Metal", true},    // another material's name in another case
        {"glass", "Metal", true},
        {"", "Metal", false},       // an empty box keeps the name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OkFixture f;
        const auto otherImage = f.scene.materials[2].image;
        ASSERT_TRUE(ApplyMaterialDialog(f.doc, f.Edited(c.typed)));
        const CMaterial& m = f.scene.materials[1];
        EXPECT_EQ(m.name, c.nameAfter);
        // Every other change stays, whether the name was taken or not.
        EXPECT_EQ(m.r, 0.5f);
        EXPECT_EQ(m.g, 0.25f);
        EXPECT_EQ(m.b, 1.5f);  // above 1.0 as typed
        EXPECT_EQ(m.a, 0.75f);
        EXPECT_EQ(m.diffuse, 0.5f);
        EXPECT_EQ(m.ambient, 0.2f);
        EXPECT_EQ(m.emissive, 0.3f);
        EXPECT_EQ(m.specular, 0.4f);
        EXPECT_EQ(m.power, 12.0f);
        EXPECT_EQ(m.texture, "missing-metal.png");
        EXPECT_EQ(m.d3dMaterial.diffuse[0], 0.25f);
        EXPECT_EQ(m.d3dMaterial.ambient[2], 1.5f * 0.2f);
        EXPECT_EQ(m.d3dMaterial.specular[0], 0.4f);
        EXPECT_EQ(m.d3dMaterial.power, 12.0f);
        EXPECT_TRUE(f.doc.IsModified());
        EXPECT_EQ(f.view.hints, std::vector<int>{kHintAppearance});
        // The other materials' textures were loaded again too.
        EXPECT_NE(f.scene.materials[2].image, otherImage);
        EXPECT_EQ(f.scene.materials[0].name, "wood");

        // The steps as they happened: the name refusal while specular and power were still
        // the old ones; the missing textures after they were taken but before the lighting was
        // derived; the hint after that, before the document was marked modified.
        std::vector<int> order;
        for (const auto& [id, snap] : f.steps) order.push_back(id);
        std::vector<int> expected;
        if (c.refused) expected.push_back(kMsgSameName);
        expected.insert(expected.end(), {kMsgTextureNotFound, kMsgTextureNotFound, -kHintAppearance});
        EXPECT_EQ(order, expected);
        for (const auto& [id, snap] : f.steps) {
            EXPECT_EQ(snap.r, 0.5f) << id;
            EXPECT_FALSE(snap.modified) << id;
            if (id == kMsgSameName) {
                EXPECT_EQ(snap.specular, 0.0f);
                EXPECT_EQ(snap.power, 0.2f);
                EXPECT_EQ(snap.name, "Metal");
            } else {
                EXPECT_EQ(snap.specular, 0.4f) << id;
                EXPECT_EQ(snap.power, 12.0f) << id;
                EXPECT_EQ(snap.name, c.nameAfter) << id;
                EXPECT_EQ(snap.derivedDiffuseRed, id == -kHintAppearance ? 0.25f : 0.8f) << id;
            }
        }
        if (c.refused) EXPECT_EQ(f.host.messages[0].second, kTextSameName);
    }
}

TEST(MaterialDialogOk, NothingWithoutASelectedMaterial) {
    for (int selected : {-1, 3}) {
        OkFixture f;
        f.scene.selectedMaterial = selected;
        const CDlgMaterial d = f.Edited("steel");
        EXPECT_FALSE(ApplyMaterialDialog(f.doc, d));
        EXPECT_TRUE(f.view.hints.empty());
        EXPECT_FALSE(f.doc.IsModified());
        EXPECT_TRUE(f.host.messages.empty());
        EXPECT_EQ(f.scene.materials[1].r, 0.8f);
    }
}

}  // namespace
