// darudu-cli export with the engine source formats: the file is what the writer gives for the
// opened and derived project with the format's default options, and a file title that makes
// no class name is refused with its reason and writes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "export/Common.h"
#include "export/Dispatch.h"
#include "document/Open.h"
#include "scene/ProjectFile.h"
#include "tests/cli/CliRunner.h"
#include "tests/export/ExportTestKit.h"

namespace {

std::string Project(const TempDir& dir) {
    CQuorvane s;
    export_kit::LidScene(s);
    const std::string path = dir.File("lid.trm");
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, ProjectBytes(s), &error)) << error;
    return path;
}

TEST(CliEngineExport, WritesWhatTheWriterGivesAndRefusesBadClassNames) {
    TempDir dir;
    const std::string project = Project(dir);
    const struct {
        const char* format;
        int type;
        const char* file;
    } cases[] = {{"java", 7, "Lid.java"}, {"js", 8, "Lid.js"}, {"stage3d", 9, "Lid.as"}, {"marevo3d", 10, "Lid.java"},
                 {"webgpu", 13, "Lid.js"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(ExportWriterAvailable(c.type));
        std::filesystem::create_directories(dir.File(c.format));
        const std::string out = dir.File(std::string(c.format) + "/" + c.file);
        const RunResult r = Cli({"export", project, "-o", out, "--format", c.format});
        ASSERT_EQ(r.status, 0) << r.err;

        // The same through the dispatcher's writer call, as Save As makes it.
        char cwd[PATH_MAX];
        const bool hadCwd = getcwd(cwd, sizeof cwd) != nullptr;
        CQuorvane s;
        CSilentHost host;
        s.host = &host;
        ASSERT_TRUE(OpenDocumentFile(s, project).ok);
        s.BuildTraversal();
        PrepareForExport(s);
        std::filesystem::create_directories(dir.File(std::string("expected-") + c.format));
        const std::string expected = dir.File(std::string("expected-") + c.format + "/" + c.file);
        EXPECT_EQ(CallExportWriter(s, c.type, expected, DefaultExportOptions(c.type)), ExportStatus::kWritten);
        if (hadCwd && chdir(cwd) != 0) ADD_FAILURE();
        EXPECT_EQ(export_kit::ReadFile(out), export_kit::ReadFile(expected));

        const std::string bad = dir.File(std::string(c.format) + "/my-model.out");
        const RunResult refused = Cli({"export", project, "-o", bad, "--format", c.format});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("\"my-model\" is not a valid"), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
}

}  // namespace
