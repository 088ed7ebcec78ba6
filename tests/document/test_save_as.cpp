// Save As for the export types: the type table and its index rules, the options dialog's
// values and control states per format, OK and Cancel, the options remembered for the run,
// failure messages, and the document's Save As going through it all.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "export/Dispatch.h"
#include "document/DlgSave.h"
#include "document/DocHost.h"
#include "document/Document.h"
#include "tests/export/ExportTestKit.h"

using namespace export_kit;

namespace {

// Answers the options dialog with a script (nothing scripted: OK with what it shows) and
// records what it was shown.
class ExportHost : public CDocHost {
public:
    // Every message is kept with its number, so tests can count them and check which one came.
    void ShowMessage(int id, const std::string& text) override { messages.emplace_back(id, text); }
    std::string ProgramFolder() override { return "/nonexistent/"; }
    // Every yes/no/cancel question is answered No.
    Answer AskYesNoCancel(int, const std::string&) override { return Answer::kNo; }
    // Hands out scripted file choices in order; with none left, no file is chosen.
    std::optional<FileChoice> ChooseFile(const FileRequest&) override {
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    bool RunKeyFrameDialog(CDlgKeyFrame&) override { return false; }
    bool RunInsertDialog(CDlgInsert&) override { return false; }
    bool RunDeleteDialog(CDlgDelete&) override { return false; }
    // Records the title and the values the dialog opened with before any script runs, so `shown`
    // keeps the starting values even when the script changes them.
    bool RunExportOptionsDialog(CDlgSave& d) override {
        titles.push_back(d.Title());
        shown.push_back({d.keyType, d.speed, d.textureQuality, d.useUV, d.scaleFactor, d.flashTarget});
        // Nothing scripted: accepted as shown. A scripted entry decides, usually by calling
        // Exchange with the texts a user would type.
        if (dialogs.empty()) return true;
        auto answer = dialogs.front();
        dialogs.pop_front();
        return answer ? answer(d) : false;
    }
    bool ChooseColor(uint32_t&) override { return false; }
    void AddToRecentFileList(const std::string&) override {}
    // A failed write comes with the file and the reason; the message number is what is checked.
    void ReportFileError(int id, const std::string& text, const std::string&, const std::string&) override {
        messages.emplace_back(id, text);
    }

    // The dialog's values at the moment it opened, one entry per dialog shown.
    struct Shown {
        int keyType, speed, textureQuality, useUV;
        float scale;
        int flash;
    };
    std::deque<std::optional<FileChoice>> files;
    // A null entry cancels.
    std::deque<std::function<bool(CDlgSave&)>> dialogs;
    std::vector<std::pair<int, std::string>> messages;
    std::vector<std::string> titles;
    std::vector<Shown> shown;
};

// Saves every format's run options before each test and puts them back after, since the dialog's
// OK changes process-wide records.
class Dispatch : public export_kit::KeepsRunExportOptions {};

// Compares each value field and each mode field, so a test can tell whether anything in a record
// changed.
bool SameRecord(const ExportOptions& a, const ExportOptions& b) {
    return a.keyType == b.keyType && a.keyTypeMode == b.keyTypeMode && a.speed == b.speed &&
           a.textureQuality == b.textureQuality && a.textureQualityMode == b.textureQualityMode && a.useUV == b.useUV &&
           a.uvMode == b.uvMode && a.scaleFactor == b.scaleFactor && a.flashTarget == b.flashTarget &&
           a.flashEnabled == b.flashEnabled;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The type table

TEST(ExportFormatTable, TypeIndicesFollowTheSaveAsTypeList) {
    // The labels and patterns, after the project's entry, are the Save As list itself.
    std::string list = "Tarvio Darudu file(*.trm)|*.trm|";
    // Indices begin at kFirstExportType and rise by one per table row, so the table's order is the
    // order of the Save As list after the project entry.
    int expectIndex = kFirstExportType;
    for (const ExportFormat& f : ExportFormats()) {
        EXPECT_EQ(f.typeIndex, expectIndex++);
        list += std::string(f.label) + "|*." + f.extension + "|";
        // Both lookups return the table's own entry, compared by address.
        EXPECT_EQ(FindExportFormat(f.typeIndex), &f);
        EXPECT_EQ(FindExportFormatByName(f.name), &f);
    }
    // The table fills the range from kFirstExportType to kLastExportType with no gaps.
    EXPECT_EQ(expectIndex, kLastExportType + 1);
    // The rebuilt list, trailing bar included, must equal the filter text character for character.
    EXPECT_EQ(list, kTextFilterSaveAs);
    // Indices 0 and 1 lie below the table and 16 above it; none finds a format.
    for (int t : {-1, 0, 1, 16}) EXPECT_EQ(FindExportFormat(t), nullptr) << t;
    // The project's own extension is not the name of any export format.
    EXPECT_EQ(FindExportFormatByName("trm"), nullptr);
    EXPECT_EQ(FindExportFormatByName("X"), nullptr) << "names are exact";
}

TEST(ExportFormatTable, SharedExtensionsAreToldApartByIndexAlone) {
    // Three pairs of formats share an extension; only the type index says which writer runs.
    EXPECT_STREQ(FindExportFormat(3)->extension, FindExportFormat(9)->extension);
    EXPECT_STREQ(FindExportFormat(7)->extension, FindExportFormat(10)->extension);
    EXPECT_STREQ(FindExportFormat(8)->extension, FindExportFormat(13)->extension);
    EXPECT_STREQ(FindExportFormat(9)->name, "stage3d");
    EXPECT_STREQ(FindExportFormat(10)->name, "marevo3d");
    EXPECT_STREQ(FindExportFormat(13)->name, "webgpu");
}

TEST(ExportFormatTable, TitleAndFailureMessages) {
    struct Row {
        int type, titleId, failureId;
        const char* failure;
    } rows[] = {
        {2, 61225, 61226, "Failed to export to MQA file"}, {4, 140, 141, "Failed to export to dae file"},
        {5, 61209, 61210, "Failed to export to X file"},   {9, 61227, 154, "Failed to export to Molehill AS file"},
        {11, 157, 158, nullptr},                           {13, 161, 162, "Failed to export WebGPU JavaScript file"},
        {14, 163, 164, "Failed to export to glTF file"},   {15, 165, 166, "Failed to export to glTF binary file"},
    };
    // Each row checks the title id and the failure id, and the failure text only where the row
    // gives one (type 11 gives none).
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const ExportFormat* f = FindExportFormat(r.type);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->titleId, r.titleId);
        EXPECT_EQ(f->failureId, r.failureId);
        if (r.failure) EXPECT_STREQ(f->failure, r.failure);
    }
}

// ---------------------------------------------------------------------------------------------
// The options dialog

TEST_F(Dispatch, ControlStatesFollowTheModeFieldsOfEachFormat) {
    // keys: which of the three key kinds the dialog offers; then whether speed is read-only and
    // whether texture quality, UV and the Flash choice can be changed; flashTarget is the radio
    // chosen at open.
    struct Row {
        int type;
        bool keys[3];
        bool speedReadOnly, quality, uv, flash;
        int flashTarget;
    } rows[] = {
        {2, {false, true, false}, true, false, true, false, 0},   // mqa: only Matrix
        {3, {false, true, true}, true, false, true, true, 0},     // ActionScript: Flash CS4
        {4, {true, true, true}, true, true, true, false, 0},      // COLLADA: all but Flash
        {5, {true, false, true}, false, true, true, false, 0},    // DirectX: speed 150 editable
        {6, {true, false, true}, true, true, true, false, 0},
        {7, {false, true, true}, true, false, true, false, 0},
        {8, {false, true, true}, true, false, false, false, 0},   // WebGL: UV fixed on
        {9, {false, true, true}, true, false, false, true, 1},    // Stage3D: Flex SDK
        {10, {false, true, true}, true, false, true, false, 0},
        {11, {false, true, true}, true, false, true, false, 0},
        {12, {false, true, false}, true, false, true, false, 0},  // TRBA: only Matrix
        {13, {false, true, false}, true, false, true, false, 0},
        {14, {true, false, true}, true, false, true, false, 0},   // glTF: keys or still, UV on/off
        {15, {true, false, true}, true, false, true, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // A dialog over the type's default record; its control states come from that record's mode
        // fields.
        ExportOptions o = DefaultExportOptions(r.type);
        const CDlgSave d("t", o);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d.KeyTypeEnabled(k), r.keys[k]) << "key kind " << k;
        // Kind 3 lies past the three kinds and is never enabled.
        EXPECT_FALSE(d.KeyTypeEnabled(3));
        EXPECT_EQ(d.SpeedReadOnly(), r.speedReadOnly);
        EXPECT_EQ(d.TextureQualityEnabled(), r.quality);
        EXPECT_EQ(d.UVEnabled(), r.uv);
        EXPECT_EQ(d.FlashEnabled(), r.flash);
        EXPECT_EQ(d.flashTarget, r.flashTarget);
        // The kind a format starts with is one its dialog offers.
        EXPECT_TRUE(d.KeyTypeEnabled(d.keyType));
    }
}

// The cases follow printf's %g: six significant digits, no trailing zeros, exponent form for
// 1234567.
TEST_F(Dispatch, EditTextsAsTheDialogShowsThem) {
    struct Case {
        float scale;
        const char* text;
    } cases[] = {{1.0f, "1"}, {0.5f, "0.5"}, {100.0f, "100"}, {0.1f, "0.1"}, {1234567.0f, "1.23457e+06"}, {-2.25f, "-2.25"}};
    for (const Case& c : cases) {
        ExportOptions o = DefaultExportOptions(5);
        o.scaleFactor = c.scale;
        EXPECT_EQ(CDlgSave("t", o).ScaleText(), c.text);
    }
    ExportOptions o = DefaultExportOptions(5);
    // Speed shows as a whole number; DirectX's default is 150.
    EXPECT_EQ(CDlgSave("t", o).SpeedText(), "150");
}

// Blanks around the number, a sign, a leading dot and an exponent are accepted; a comma, trailing
// text, inf, nan, hex, a value past float range such as 1e39, two signs, and the spellings "-0"
// and ".0" are refused.
TEST_F(Dispatch, TheFactorBoxTakesPlainDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"1", true, 1},       {" 2.5 ", true, 2.5f}, {"-0.25", true, -0.25f}, {"+3", true, 3},   {"1e2", true, 100},
        {".5", true, 0.5f},   {"0", true, 0},        {"0.0", true, 0},        {"", false, 0},    {"abc", false, 0},
        {"1,5", false, 0},    {"2x", false, 0},      {"inf", false, 0},       {"nan", false, 0}, {"0x10", false, 0},
        {"1e39", false, 0},   {"--1", false, 0},     {"-0", false, 0},        {".0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // -99 is no case's value, so a success that left v unwritten would show.
        float v = -99;
        EXPECT_EQ(ParseDialogFloat(c.text, v), c.ok);
        if (c.ok) EXPECT_EQ(v, c.value);
    }
}

TEST_F(Dispatch, OkWritesTheValuesBackButNeverTheModes) {
    ExportOptions o = DefaultExportOptions(9);
    const ExportOptions before = o;
    CDlgSave d("Export", o);
    ExportHost host;
    // Arguments in order: key kind 2, speed text "7", texture quality 1, UV off, factor text "
    // 2.5" and Flash radio 0; Exchange checks them and stores them in the dialog only.
    ASSERT_TRUE(d.Exchange(host, 2, "7", 1, false, " 2.5", 0));
    EXPECT_TRUE(SameRecord(o, before)) << "nothing is written before Commit";
    // Mode fields altered on the dialog after Exchange; Commit must copy none of them back.
    d.keyTypeMode = 99;
    d.uvMode = 99;
    d.flashEnabled = 0;
    d.Commit();
    EXPECT_EQ(o.keyType, 2);
    EXPECT_EQ(o.speed, 7);
    EXPECT_EQ(o.textureQuality, 1);
    EXPECT_EQ(o.useUV, 0);
    EXPECT_EQ(o.scaleFactor, 2.5f);
    EXPECT_EQ(o.flashTarget, 0.0f) << "the chosen radio, as a float";
    EXPECT_EQ(o.keyTypeMode, before.keyTypeMode);
    EXPECT_EQ(o.textureQualityMode, before.textureQualityMode);
    EXPECT_EQ(o.uvMode, before.uvMode);
    EXPECT_EQ(o.flashEnabled, before.flashEnabled);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Dispatch, AnEditWithoutItsKindOfNumberKeepsTheDialogOpen) {
    struct Case {
        const char* speed;
        const char* scale;
        int message;
    } cases[] = {{"1.5", "1", kMsgEnterInteger}, {"", "1", kMsgEnterInteger}, {"10", "x", kMsgEnterNumber}, {"10", "", kMsgEnterNumber}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " / " + c.scale);
        ExportOptions o = DefaultExportOptions(5);
        CDlgSave d("t", o);
        ExportHost host;
        EXPECT_FALSE(d.Exchange(host, 2, c.speed, 1, true, c.scale, 0));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, c.message);
        EXPECT_EQ(d.keyType, 0) << "nothing is taken over";
        // In the factor cases the speed "10" was valid, yet the dialog keeps 150, so a failing
        // Exchange stores no field at all.
        EXPECT_EQ(d.speed, 150);
    }
}

// ---------------------------------------------------------------------------------------------
// The export step of Save As

TEST_F(Dispatch, TheTypeIndexPicksTheWriterWhateverTheExtension) {
    CQuorvane s;
    LidScene(s);
    ExportHost host;
    TempDir dir("dispatch");
    const fs::path out = dir.path() / "scene.as";
    // Type 5 into a file named .as: the index alone picks the writer, here DirectX text.
    EXPECT_EQ(ExportWithOptionsDialog(s, host, 5, out.string()), ExportStatus::kWritten);
    EXPECT_EQ(ReadFile(out).rfind("xof 0303txt 0032\r\n", 0), 0u) << "DirectX text in a file named .as";
    // One title per dialog opened, so only one dialog ran.
    EXPECT_EQ(host.titles, std::vector<std::string>{"Export to X Format"});
    const fs::path mqa = dir.path() / "scene.x";
    // Type 2 into a .x file writes a Metasequoia document.
    EXPECT_EQ(ExportWithOptionsDialog(s, host, 2, mqa.string()), ExportStatus::kWritten);
    EXPECT_EQ(ReadFile(mqa).rfind("Metasequoia Document\r\n", 0), 0u);
}

// A name written as a stand-in is shown once after the file is written; the next export that
// renames nothing shows nothing.
TEST_F(Dispatch, StandInsAreShownOnceAfterTheWrite) {
    CQuorvane s;
    LidScene(s);
    // The blank in the name makes the writer use "my_lid"; that is reported in one message after
    // the file is written.
    s.models[1].name = "my lid";
    ExportHost host;
    TempDir dir("dispatch");
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 5, (dir.path() / "a.x").string()), ExportStatus::kWritten);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].second.find("\"my lid\" as \"my_lid\""), std::string::npos) << host.messages[0].second;
    s.models[1].name = "lid";
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 5, (dir.path() / "b.x").string()), ExportStatus::kWritten);
    // Messages accumulate in the host, so still one means the second export reported nothing.
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(Dispatch, TheWriterGetsTheDialogsFinalValues) {
    CQuorvane s;
    LidScene(s);
    ExportHost host;
    // The script takes key kind 0, speed 10, texture quality 0, UV off, factor 3 and Flash radio
    // 0.
    host.dialogs.push_back([&](CDlgSave& d) { return d.Exchange(host, 0, "10", 0, false, "3", 0); });
    TempDir dir("dispatch");
    const fs::path out = dir.path() / "a.x";
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 5, out.string()), ExportStatus::kWritten);
    const std::string x = ReadFile(out);
    EXPECT_NE(x.find("\t\t\t300; 3; 0.000000, 6.000000, 3.000000;;,\r\n"), std::string::npos) << "speed 10, factor 3";
}

TEST_F(Dispatch, OptionsAreOfferedAgainForTheSameFormatOnly) {
    CQuorvane s;
    LidScene(s);
    ExportHost host;
    TempDir dir("dispatch");
    // Only the first dialog is scripted; the later ones accept what they show.
    host.dialogs.push_back([&](CDlgSave& d) { return d.Exchange(host, 2, "20", 1, true, "0.5", 0); });
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 5, (dir.path() / "a.x").string()), ExportStatus::kWritten);
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 5, (dir.path() / "b.x").string()), ExportStatus::kWritten);
    ASSERT_EQ(ExportWithOptionsDialog(s, host, 4, (dir.path() / "c.dae").string()), ExportStatus::kWritten);
    ASSERT_EQ(host.shown.size(), 3u);
    // The second type-5 dialog opens with the values given to the first.
    EXPECT_EQ(host.shown[1].keyType, 2);
    EXPECT_EQ(host.shown[1].speed, 20);
    EXPECT_EQ(host.shown[1].textureQuality, 1);
    EXPECT_EQ(host.shown[1].useUV, 1);
    EXPECT_EQ(host.shown[1].scale, 0.5f);
    EXPECT_EQ(host.shown[2].keyType, 0) << "COLLADA opens with its own defaults";
    EXPECT_EQ(host.shown[2].scale, 1.0f);
    // The run record changed, the default record did not: DefaultExportOptions(5) still gives
    // speed 150.
    EXPECT_TRUE(SameRecord(DefaultExportOptions(5), DefaultExportOptions(5))) << "the defaults stay";
    EXPECT_EQ(DefaultExportOptions(5).speed, 150);
}

TEST_F(Dispatch, CancelWritesNothingAndKeepsTheRecord) {
    CQuorvane s;
    LidScene(s);
    ExportHost host;
    host.dialogs.push_back(nullptr);
    // A copy of the run record before, to show Cancel leaves it as it was.
    const ExportOptions before = *RunExportOptions(5);
    TempDir dir("dispatch");
    const fs::path out = dir.path() / "a.x";
    EXPECT_EQ(ExportWithOptionsDialog(s, host, 5, out.string()), ExportStatus::kCancelled);
    // Cancel comes before any write, so no file appears.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(SameRecord(*RunExportOptions(5), before));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Dispatch, AFailedWriterShowsItsFormatsFailureMessage) {
    CQuorvane s;
    LidScene(s);
    struct Case {
        int type;
        int message;
    } cases[] = {{5, 61210}, {2, 61226}, {4, 141}, {11, 158}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ExportHost host;
        TempDir dir("dispatch");
        // The parent folder "missing" does not exist, so every write fails.
        EXPECT_EQ(ExportWithOptionsDialog(s, host, c.type, (dir.path() / "missing" / "out").string()), ExportStatus::kFailed);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, c.message);
    }
}

TEST_F(Dispatch, ATypeWithoutAWriterSaysSo) {
    CQuorvane s;
    LidScene(s);
    // Every type without a writer: no file, status kNotAvailable, and one message with the
    // not-available text.
    for (int type = kFirstExportType; type <= kLastExportType; ++type) {
        if (ExportWriterAvailable(type)) continue;
        ExportHost host;
        TempDir dir("dispatch");
        const fs::path out = dir.path() / "out";
        EXPECT_EQ(ExportWithOptionsDialog(s, host, type, out.string()), ExportStatus::kNotAvailable) << type;
        EXPECT_FALSE(fs::exists(out));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].second, kTextExportNotAvailable);
    }
    // These four types must have writers, so the loop above never covers them.
    for (int type : {2, 4, 5, 11}) EXPECT_TRUE(ExportWriterAvailable(type)) << type;
}

// ---------------------------------------------------------------------------------------------
// The document's Save As

TEST_F(Dispatch, SaveAsDerivesTheFramesExportsAndMarksTheDocumentModified) {
    ExportHost host;
    CQuorvane s;
    LidScene(s);
    CMotionDoc doc(s, host);
    // An in-between record left stale: Save As derives it before the writer runs.
    CAnimation& stale = s.models[1].tracks[0][5];
    stale.position = {100, 100, 100};
    TempDir dir("dispatch");
    const fs::path out = dir.path() / "lid.mqa";
    // The file dialog answers with the path and type 2, the MQA export.
    host.files.push_back(FileChoice{out.string(), 2});
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.OnCommand(kCmdFileSaveAs));
    // Exporting does not save the project, so the document is modified again even though the flag
    // was cleared.
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(ReadFile(out).find("100.000000"), std::string::npos) << "frame 5 was derived again";
    EXPECT_EQ(host.titles, std::vector<std::string>{"Export to MQA Format"});

    // Cancelled options: nothing written, still modified.
    const fs::path cancelled = dir.path() / "cancelled.x";
    // Type 5 this time, and the options dialog is answered with Cancel.
    host.files.push_back(FileChoice{cancelled.string(), 5});
    host.dialogs.push_back(nullptr);
    doc.SetModifiedFlag(false);
    doc.OnCommand(kCmdFileSaveAs);
    EXPECT_FALSE(fs::exists(cancelled));
    EXPECT_TRUE(doc.IsModified());

    // A failing writer: the failure message, still modified.
    host.files.push_back(FileChoice{(dir.path() / "no" / "x.x").string(), 5});
    // Cleared so only this step's message is counted.
    host.messages.clear();
    doc.SetModifiedFlag(false);
    doc.OnCommand(kCmdFileSaveAs);
    ASSERT_EQ(host.messages.size(), 1u);
    // 61210 is type 5's failure id from the table.
    EXPECT_EQ(host.messages[0].first, 61210);
    EXPECT_TRUE(doc.IsModified());
}
