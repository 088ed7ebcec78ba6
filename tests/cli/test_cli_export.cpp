// darudu-cli export and formats: the same file as Save As with the format's defaults or the
// options given, refused options and formats, failures that leave the old file alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>

#include "export/Dispatch.h"
#include "export/Writers.h"
#include "document/Open.h"
#include "scene/ProjectFile.h"
#include "tests/cli/CliRunner.h"
#include "tests/export/ExportTestKit.h"

namespace fs = std::filesystem;

namespace {

// Reads through the shared export test kit, so the command line's file and the expected file are
// compared byte for byte in the same way.
std::string Read(const std::string& path) { return export_kit::ReadFile(path); }

// A project of the small lid scene with a stale in-between record, which an export must
// derive again before writing.
std::string LidProject(const TempDir& dir, const std::string& lidName = "lid") {
    // Starts from the kit's lid scene and only changes model 1 and one of its records, so every
    // format sees the same geometry.
    CQuorvane s;
    export_kit::LidScene(s);
    // The lid's name is the parameter, so one test can pass a name with a space and check how a
    // format rewrites it.
    s.models[1].name = lidName;
    // Children keep their parent's name as well as its index, so the names are refreshed after the
    // rename to keep the two in step.
    s.RefreshParentNames();
    // Frame 5 of the first track gets a pose far from anything the keys give. An export that
    // skipped deriving would write 100.000000 into the file, and the first export test looks for
    // exactly that text.
    s.models[1].tracks[0][5].position = {100, 100, 100};
    const std::string path = dir.File("lid.trm");
    std::string error;
    // EXPECT rather than ASSERT, because googletest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_TRUE(WriteFileAtomically(path, ProjectBytes(s), &error)) << error;
    return path;
}

// What Save As writes for that project: opened as the command line opens it, derived, written.
std::string Expected(const std::string& project, const TempDir& dir, const std::function<bool(CQuorvane&, const std::string&)>& write) {
    char cwd[PATH_MAX];
    // Opening a model moves the current folder beside it, so the folder is saved first. If getcwd
    // fails, the restore is skipped rather than changing into a garbage path.
    const bool hadCwd = getcwd(cwd, sizeof cwd) != nullptr;
    CQuorvane s;
    CSilentHost host;
    // The silent host lets the open run without a user to answer its messages.
    s.host = &host;
    EXPECT_TRUE(OpenDocumentFile(s, project).ok);
    // The traversal is built before PrepareForExport. The expected bytes come only from this open,
    // build, prepare order, so if the command line's path takes another order the byte comparison
    // fails.
    s.BuildTraversal();
    PrepareForExport(s);
    const std::string out = dir.File("expected.out");
    // LastExportError holds the writer's own reason, shown when the reference writer refuses.
    EXPECT_TRUE(write(s, out)) << LastExportError();
    // ADD_FAILURE rather than ASSERT, because this function returns a string.
    if (hadCwd && chdir(cwd) != 0) ADD_FAILURE();
    return Read(out);
}

// The names are sorted because directory_iterator gives no fixed order, and the tests compare
// whole listings before and after a failed export.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(CliFormats, OneLinePerSaveAsTypeWithItsDefaults) {
    const RunResult r = Cli({"formats"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::stringstream ss(r.out);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    // One line per Save As type. Line i belongs to type i + 2, so mqa is type 2, x is 5, java is 7
    // and webgpu is 13, the numbers the engine test passes to the writers.
    ASSERT_EQ(lines.size(), 14u);
    const char* names[] = {"mqa", "as",       "dae", "x",    "bac",    "java", "js",
                           "stage3d", "marevo3d", "fbx", "trba", "webgpu", "gltf", "glb"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), names[i]);
        // The spaces around each word keep " ready " from matching inside another word. Which word
        // appears must agree with ExportWriterAvailable for the same type.
        EXPECT_NE(lines[i].find(ExportWriterAvailable(static_cast<int>(i) + 2) ? " ready " : " not-yet-available "),
                  std::string::npos)
            << lines[i];
    }
    EXPECT_NE(lines[3].find("--key-type move-rotate-scale (move-rotate-scale|nothing)"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("--speed 150"), std::string::npos);
    EXPECT_NE(lines[0].find("--speed fixed"), std::string::npos);
    EXPECT_NE(lines[7].find("--flash flex"), std::string::npos);
    EXPECT_NE(lines[6].find("--uv (fixed)"), std::string::npos);
    // An extra argument after formats is a usage error, status 2, not a failure.
    EXPECT_EQ(Cli({"formats", "x"}).status, 2);
}

TEST(CliExport, WritesWhatSaveAsWritesWithTheFormatsDefaults) {
    TempDir dir;
    const std::string project = LidProject(dir);
    struct Case {
        const char* format;
        std::function<bool(CQuorvane&, const std::string&)> write;
    } cases[] = {
        {"x", [](CQuorvane& s, const std::string& p) { return ExportX(s, p, 0, 0, 0, 150, 1.0f); }},
        {"mqa", [](CQuorvane& s, const std::string& p) { return ExportMqa(s, p, 0, 1.0f); }},
    };
    // For each format, the command line's file must equal what the writer gives when called with
    // the arguments listed in that case, which are the format's defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = dir.File(std::string("out.") + c.format);
        const RunResult r = Cli({"export", project, "-o", out, "--format", c.format});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string got = Read(out);
        EXPECT_EQ(got, Expected(project, dir, c.write));
        // The stale x of 100 set in LidProject must not appear: the command line derived the
        // frames again before writing.
        EXPECT_EQ(got.find("100.000000"), std::string::npos) << "the stale frame was derived again";
    }
}

TEST(CliExport, OptionsOverrideTheDefaults) {
    TempDir dir;
    const std::string project = LidProject(dir);
    const std::string out = dir.File("o.x");
    // Every option x offers is given here, so each one must reach the writer.
    RunResult r = Cli({"export", project, "-o", out, "--format", "x", "--key-type", "nothing", "--speed", "10",
                       "--texture-quality", "high", "--uv", "--scale", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The defaults call ExportX with 0, 0, 0, 150, 1.0. The options above must turn these into 2,
    // 1, 1, 10, 2.0, or the files differ.
    EXPECT_EQ(Read(out), Expected(project, dir, [](CQuorvane& s, const std::string& p) { return ExportX(s, p, 2, 1, 1, 10, 2.0f); }));
    const std::string mqa = dir.File("o.mqa");
    // mqa takes only --uv and --scale. Here its arguments change from 0, 1.0 to 1, 0.5.
    r = Cli({"export", project, "-o", mqa, "--format", "mqa", "--uv", "--scale", "0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(mqa), Expected(project, dir, [](CQuorvane& s, const std::string& p) { return ExportMqa(s, p, 1, 0.5f); }));
}

TEST(CliExport, TheOtherInterchangeFormatsGoThroughTheSamePath) {
    TempDir dir;
    const std::string project = LidProject(dir);
    struct Case {
        const char* format;
        const char* start;
    } cases[] = {{"dae", "<COLLADA "}, {"fbx", "; FBX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = dir.File(std::string("out.") + c.format);
        const RunResult r = Cli({"export", project, "-o", out, "--format", c.format, "--scale", "2"});
        ASSERT_EQ(r.status, 0) << r.err;
        // rfind with a start position of 0 can only match at the very front, so this checks that
        // the file begins with the format's header.
        EXPECT_EQ(Read(out).rfind(c.start, 0), 0u);
    }
}

TEST(CliExport, ChoicesTheFormatsDialogDoesNotOfferAreRefused) {
    TempDir dir;
    const std::string project = LidProject(dir);
    const std::string out = dir.File("r.out");
    struct Case {
        std::vector<std::string> options;
        const char* why;
    } cases[] = {
        {{"--format", "x", "--key-type", "matrix"}, "is not offered for x"},
        {{"--format", "mqa", "--key-type", "nothing"}, "is not offered for mqa"},
        {{"--format", "mqa", "--speed", "5"}, "speed of mqa is fixed"},
        {{"--format", "mqa", "--texture-quality", "high"}, "texture quality of mqa is fixed"},
        {{"--format", "x", "--flash", "flex"}, "ActionScript"},
        {{"--format", "js", "--no-uv"}, "always on for js"},
        {{"--format", "x", "--speed", "1.5"}, "--speed needs an integer"},
        {{"--format", "x", "--scale", "big"}, "--scale needs a number"},
        {{"--format", "x", "--key-type", "spin"}, "--key-type takes"},
        {{"--format", "obj"}, "unknown format obj"},
        {{"--format", "trm"}, "unknown format trm"},
        {{}, "needs --format"},
    };
    // Every refusal is a usage error, status 2. The reason text must appear, and the output file
    // must never be created, so each choice is checked before anything is written.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export", project, "-o", out};
        // An empty options list leaves out --format entirely, which is the last case.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = Cli(args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.why), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
    }
    // Without a project, the first argument after export is "-o". It must not be taken as an input
    // path.
    EXPECT_EQ(Cli({"export", "-o", out, "--format", "x"}).status, 2) << "no input";
    EXPECT_EQ(Cli({"export", project, "--format", "x"}).status, 2) << "no output";
}

TEST(CliExport, FormatsOfTheNextStepAreNotYetAvailable) {
    TempDir dir;
    const std::string project = LidProject(dir);
    // Walks every type in the export range and skips those with a writer, so the test keeps
    // working as writers are added.
    for (int type = kFirstExportType; type <= kLastExportType; ++type) {
        if (ExportWriterAvailable(type)) continue;
        const std::string out = dir.File("n.out");
        const RunResult r = Cli({"export", project, "-o", out, "--format", FindExportFormat(type)->name});
        // Status 1 rather than 2: the command was well formed, and only the writer is missing.
        EXPECT_EQ(r.status, 1) << type;
        EXPECT_NE(r.err.find("not yet available"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(CliExport, AFailedExportLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string project = LidProject(dir);
    // A file title that is no class name is refused before anything is written.
    const std::string out = dir.File("keep-it.java");
    { std::ofstream(out) << "the previous export"; }
    // Taken after the old file is written, so the listing already includes it.
    const auto before = Names(dir.path);
    RunResult r = Cli({"export", project, "-o", out, "--format", "java"});
    // A bad class name is a failed export, status 1, not a usage error. This agrees with the
    // refusal in the engine test.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Failed to export Java file"), std::string::npos) << r.err;
    // The format's general failure line comes first, then the reason naming the title without its
    // extension.
    EXPECT_NE(r.err.find("\"keep-it\" is not a valid Java class name"), std::string::npos) << r.err;
    EXPECT_EQ(Read(out), "the previous export");
    // The listing is unchanged, so neither a temporary file nor a second output was left beside
    // the old one.
    EXPECT_EQ(Names(dir.path), before);

    // The missing subfolder makes the write itself fail. The same folder listing proves that
    // nothing was created in its place.
    r = Cli({"export", project, "-o", dir.File("missing/out.mqa"), "--format", "mqa"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Failed to export to MQA file"), std::string::npos) << r.err;
    EXPECT_EQ(Names(dir.path), before);
}

// A name the format cannot hold is written as a stand-in: the export succeeds and one line on
// standard error names every renamed name.
TEST(CliExport, NamesAFormatCannotHoldAreWrittenAsStandInsWithOneWarning) {
    TempDir dir;
    // A model name with a space, which the x format cannot hold as it stands.
    const std::string project = LidProject(dir, "my lid");
    const std::string out = dir.File("lid.x");
    const RunResult r = Cli({"export", project, "-o", out, "--format", "x"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The space became an underscore in the frame name that x writes.
    EXPECT_NE(Read(out).find("Frame my_lid"), std::string::npos);
    // The warning gives the model's name both as stored and as written.
    EXPECT_NE(r.err.find("stand-ins: model \"my lid\" as \"my_lid\""), std::string::npos) << r.err;
    // find and rfind meet at the same place only when the text appears once, which proves a single
    // warning line.
    EXPECT_EQ(r.err.find("stand-ins"), r.err.rfind("stand-ins")) << "one warning: " << r.err;
}

// A file-size limit stops every writer as a full disk does: status 1, a line naming the file
// and the reason, the old file as it was, no temporary left. (The shell's limit counts blocks
// of 512 bytes.)
TEST(CliExport, AFileSizeLimitIsReportedAsAFailedWrite) {
    const std::vector<std::vector<std::string>> commands = {
        {"export", kCube, "-o", "OUT.x", "--format", "x"},
        {"export", kCube, "-o", "OUT.bac", "--format", "bac"},
        {"export", kCube, "-o", "OUT.gltf", "--format", "gltf"},
        {"convert", kCube, "-o", "OUT.trm"},
    };
    // args is taken by value, so the path written into it below does not change the shared command
    // list.
    for (std::vector<std::string> args : commands) {
        TempDir dir;
        // The output path's place: for export it is third from the end, before --format and its
        // value, for example index 3 of six in the x case; for convert it is the last argument.
        std::string& out = args[args.size() - (args[0] == "convert" ? 1 : 3)];
        out = dir.File(out);
        SCOPED_TRACE(out);
        { std::ofstream(out) << "the previous file"; }
        // ulimit -f 1 lets the shell's child write a single 512-byte block.
        const RunResult r = CliUnder("ulimit -f 1;", args);
        EXPECT_EQ(r.status, 1) << r.err;
        // The format's failure message, then the file and the reason, as for a full disk.
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        // Finds the newline before the final one. For "A\nB: reason\n" that is the first newline,
        // so the last line starts just after it. An error shorter than two characters has no
        // earlier line, and the search starts at 0.
        const size_t previous = r.err.size() < 2 ? std::string::npos : r.err.rfind('\n', r.err.size() - 2);
        const size_t lastLine = previous == std::string::npos ? 0 : previous + 1;
        // The reason must be on the last line, with the system's text for an over-limit write.
        EXPECT_NE(r.err.find("cannot write the file: File too large\n", lastLine), std::string::npos) << r.err;
        EXPECT_EQ(Read(out), "the previous file");
        // Only the output file remains, so the temporary file of the failed write was removed.
        EXPECT_EQ(Names(dir.path), std::vector<std::string>{fs::path(out).filename().string()});
    }
}

TEST(CliExport, AModelFileIsLoadedAsInfoLoadsIt) {
    TempDir dir;
    const std::string out = dir.File("cube.mqa");
    // A model file, not a project, as the input of export.
    const RunResult r = Cli({"export", kCube, "-o", out, "--format", "mqa"});
    ASSERT_EQ(r.status, 0) << r.err;
    CQuorvane back;
    CSilentHost host;
    back.host = &host;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A value no import sets, so a call that never writes the code fails the kMqoOk check.
    int code = -100;
    ImportMQO(back, out, &code);
    // The import moves the current folder beside the file. Later tests depend on the folder the
    // test started in.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(code, kMqoOk);
    EXPECT_FALSE(back.models.empty());
}

namespace {

// A relative output path means the folder the command was started in, even though loading the
// model moves the current folder beside it.
TEST(CliExport, RelativeOutputLandsWhereTheCommandRuns) {
    TempDir dir;
    const std::string cwd = std::filesystem::current_path();
    // The command starts inside the temporary folder, so the relative "rel.x" should land there
    // and nowhere beside the cube.
    std::filesystem::current_path(dir.path);
    const RunResult r = Cli({"export", kCube, "-o", "rel.x", "--format", "x"});
    // Restored straight after the run, so no later check and no later test runs inside the
    // temporary folder.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("rel.x")));
}

}  // namespace
