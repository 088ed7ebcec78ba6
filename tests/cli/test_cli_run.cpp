// darudu-cli run: whole editing sessions carried out through the document's commands and the
// panes, checked through the saved project and the printed records; malformed scripts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scene/ProjectFile.h"
#include "tests/cli/CliRunner.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs info and parses what it prints. A malformed output throws from json::parse, which fails the
// test.
json Info(const std::string& file) {
    const RunResult r = Cli({"info", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
}

// Takes the first three elements as floats, so the comparisons with V{...} are exact.
std::vector<float> Vec(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }
using V = std::vector<float>;

// An unreadable file yields the marker text, so a comparison reports a difference rather than
// stopping the test.
std::string Bytes(const std::string& path) {
    std::string b, e;
    if (!ReadWholeFile(path, b, &e)) return "<missing>";
    return b;
}

TEST(CliRun, KeyingSession) {
    TempDir dir;
    // Keys at 30 and 60 on model 0 only; model 1 is never selected.
    const RunResult r = Cli({"run", kCube, "-o", dir.File("out.trm"), "--print", "-e",
                             "select 0; frame 30; 32787; pos 10 20 30; frame 60; 32787; rot 0 90 0;"
                             "32908; 32780"});
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty error stream means no step of the script was refused.
    EXPECT_EQ(r.err, "");
    const json printed = json::parse(r.out);
    const json& body = printed["animations"][0]["models"][0]["frames"];
    // Frames 0 to 60: the cube's default length, which the script never changes.
    ASSERT_EQ(body.size(), 61u);
    EXPECT_EQ(body[30]["key"], 1);
    EXPECT_EQ(Vec(body[30]["position"]), (V{10, 20, 30}));
    EXPECT_EQ(body[60]["key"], 1);
    EXPECT_EQ(Vec(body[60]["rotation"]), (V{0, 90, 0}));
    // Spline switched off, then Play derived every frame linearly.
    EXPECT_EQ(Vec(body[15]["position"]), (V{5, 10, 15}));
    // Frame 45 lies midway between 30 and 60. With linear derivation it gives (5, 10, 15) when the
    // record at 60 keeps position zero, half of (10, 20, 30).
    EXPECT_EQ(Vec(body[45]["position"]), (V{5, 10, 15}));
    // The same midpoint between rotation 0 at 30 and 90 at 60 gives 45.
    EXPECT_EQ(Vec(body[45]["rotation"]), (V{0, 45, 0}));
    EXPECT_EQ(body[45]["key"], 0);
    // The arm was never selected: its track is the reset pose.
    EXPECT_EQ(Vec(printed["animations"][0]["models"][1]["frames"][30]["position"]), (V{0, 0, 0}));

    // What was printed is what was saved.
    const RunResult saved = Cli({"dump", dir.File("out.trm"), "--derive", "none"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(json::parse(saved.out), printed);
}

TEST(CliRun, HierarchySession) {
    TempDir dir;
    // parent 1 0, then parent 3 2, then parent 2 1 build the chain 3 under 2 under 1 under 0. So
    // "parent 0 3" would put 0 under its own descendant.
    const std::string steps = "parent 1 0; parent 3 2; parent 2 1; rename-model 0 torso; parent 0 3; delete-model 2";
    // The cube is loaded twice, giving four models. The second copy's arm comes in renamed to
    // arm_2.
    const RunResult r = Cli({"run", kCube, kCube, "-o", dir.File("out.trm"), "-e", steps});
    ASSERT_EQ(r.status, 0) << r.err;
    // Dropping the top of the chain onto its own descendant is refused.
    EXPECT_NE(r.err.find("step 5 (parent 0 3)"), std::string::npos) << r.err;
    const json j = Info(dir.File("out.trm"));
    // Four models less the deleted one. arm_2 moves from index 3 to 2, and its parent, model 2, is
    // gone.
    ASSERT_EQ(j["models"].size(), 3u);
    EXPECT_EQ(j["models"][0]["name"], "torso");
    EXPECT_EQ(j["models"][1]["name"], "arm");
    EXPECT_EQ(j["models"][1]["parentIndex"], 0);
    EXPECT_EQ(j["models"][1]["parentName"], "torso");
    EXPECT_EQ(j["models"][2]["name"], "arm_2");
    EXPECT_EQ(j["models"][2]["parentIndex"], -10000) << "the deleted parent's child moves to the top";
    // The traversal is compared as a whole, pair by pair, with the list the program builds for
    // this tree.
    EXPECT_EQ(j["traversal"], json::parse("[[0,0],[1,0],[1,1],[2,1],[2,0],[1,2],[2,2],[3,2]]"));

    // The same history as the program's: the deletion and the rename are undone in turn, and
    // redone.
    ASSERT_EQ(Cli({"run", kCube, kCube, "-o", dir.File("undo.trm"), "-e", steps + "; 57643; 57643"}).status, 0);
    const json u = Info(dir.File("undo.trm"));
    ASSERT_EQ(u["models"].size(), 4u);
    EXPECT_NE(u["models"][0]["name"], "torso");
    EXPECT_EQ(u["models"][3]["parentIndex"], 2) << "the chain as it was before the deletion";
    // Two 57644 steps after those must give back exactly the info of the first run, whole.
    ASSERT_EQ(Cli({"run", kCube, kCube, "-o", dir.File("redo.trm"), "-e", steps + "; 57643; 57643; 57644; 57644"}).status, 0);
    EXPECT_EQ(Info(dir.File("redo.trm")), j);
}

TEST(CliRun, UndoOfADragAndDropTakesTwoSteps) {
    TempDir dir;
    const RunResult r = Cli({"run", kCube, "-o", dir.File("a.trm"), "-e", "parent 1 0; 57643"});
    ASSERT_EQ(r.status, 0) << r.err;
    // After parent 1 0 and one 57643 step, the parent is still 0. Only the second step reaches the
    // top level, -10000.
    EXPECT_EQ(Info(dir.File("a.trm"))["models"][1]["parentIndex"], 0) << "the first undo is the state after the drop";
    ASSERT_EQ(Cli({"run", kCube, "-o", dir.File("b.trm"), "-e", "parent 1 0; 57643; 57643"}).status, 0);
    EXPECT_EQ(Info(dir.File("b.trm"))["models"][1]["parentIndex"], -10000);
    // Two 57644 steps return to the dropped state, so the two history entries of the drop are
    // replayed in turn.
    ASSERT_EQ(Cli({"run", kCube, "-o", dir.File("c.trm"), "-e", "parent 1 0; 57643; 57643; 57644; 57644"}).status, 0);
    EXPECT_EQ(Info(dir.File("c.trm"))["models"][1]["parentIndex"], 0);
}

TEST(CliRun, AnimationSession) {
    TempDir dir;
    const RunResult r = Cli({"run", kCube, "-o", dir.File("out.trm"), "--print", "-e",
                             "32850; rename-animation 1 walk; last 100; select 0; frame 50; 32787;"
                             "pos 1 2 3; 32851; animation 0; rename-animation 0 Walk; 32819:10,5;"
                             "32789:0,100; fps 24"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Renaming animation 0 to Walk is refused because walk already exists, even though the case
    // differs.
    EXPECT_NE(r.err.find("Same name exists!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("フレーム番号が範囲外です！"), std::string::npos) << r.err;
    const json j = Info(dir.File("out.trm"));
    // The refused rename leaves Animation_0, and animation 0 keeps its own length while the other
    // two end at frame 100.
    EXPECT_EQ(j["animations"], json::parse(R"([{"name":"Animation_0","frames":66},{"name":"walk","frames":101},)"
                                           R"({"name":"Animation_1","frames":101}])"));
    EXPECT_EQ(j["framesPerSecond"], 24);
    const json printed = json::parse(r.out);
    // Both the keyed animation and its duplicate hold the key at frame 50 with the typed position.
    for (int a : {1, 2}) {
        const json& f = printed["animations"][a]["models"][0]["frames"][50];
        EXPECT_EQ(f["key"], 1) << a;
        EXPECT_EQ(Vec(f["position"]), (V{1, 2, 3})) << "the duplicate copies the keyed walk, " << a;
    }
    // The printed body of animation 0 agrees with its 66 frames in info.
    EXPECT_EQ(printed["animations"][0]["models"][0]["frames"].size(), 66u);
}

TEST(CliRun, StartingEmptyWithAnImportAndTheKeyFrameDialog) {
    TempDir dir;
    // No project is given, so the script starts from an empty document and the import brings in
    // the cube's two models.
    const std::string script = "import " + kCube + "; select 1; frame 20; pos 4 0 0; 32795:40,1; 32788; 32775:10,20,30";
    const RunResult r = Cli({"run", "--print", "-e", script});
    ASSERT_EQ(r.status, 0) << r.err;
    const json printed = json::parse(r.out);
    const json& models = printed["animations"][0]["models"];
    ASSERT_EQ(models.size(), 2u);
    // Keys at 40 for both models, each taking the pose shown at frame 20; the arm's typed value
    // is not a key, and deleting a key where there is none changes nothing.
    EXPECT_EQ(models[0]["frames"][40]["key"], 1);
    EXPECT_EQ(models[1]["frames"][40]["key"], 1);
    EXPECT_EQ(Vec(models[1]["frames"][40]["position"]), (V{4, 0, 0}));
    EXPECT_EQ(models[1]["frames"][20]["key"], 0);
    // Without -o nothing is saved, and the temporary folder stays empty.
    EXPECT_TRUE(fs::is_empty(dir.path)) << "--print alone writes nothing";
}

TEST(CliRun, MalformedStepsChangeNothing) {
    TempDir dir;
    // A real project as input, so its bytes can be compared after every malformed run.
    ASSERT_EQ(Cli({"convert", kCube, "-o", dir.File("in.trm")}).status, 0);
    // An existing output. Every malformed script must leave its content as it is.
    std::ofstream(dir.File("out.trm")) << "previous";
    const std::string inBefore = Bytes(dir.File("in.trm"));
    // Wrong arity, non-numbers, out-of-range numbers, unknown words and unknown numeric steps. The
    // last script has two valid steps before a bad one.
    const char* scripts[] = {
        "select",           "select x",          "select -1",      "frame 1.5",     "last",
        "fps fast",         "fps 1e999",         "pos 1 2",        "rot a b c",     "scale 1 2 3 4",
        "32795:10",         "32795:10,4",        "32819:1,2,3",    "32789:a,1",     "32787:5",
        "57601",            "57604",             "99999",          "parent 1",      "parent 1 top",
        "rename-model 0",   "rename-animation x walk", "import",   "frobnicate 3",  "32775:1,2,300",
        "delete-model",     "select 0; 32787; bogus",
    };
    // Each is a usage error, status 2. Nothing reaches standard output even with --print, and the
    // message names the step.
    for (const char* s : scripts) {
        const RunResult r = Cli({"run", dir.File("in.trm"), "-o", dir.File("out.trm"), "--print", "-e", s});
        EXPECT_EQ(r.status, 2) << s;
        EXPECT_TRUE(r.out.empty()) << s;
        EXPECT_NE(r.err.find("step"), std::string::npos) << s << "\n" << r.err;
    }
    // Even the script with valid steps before the bad one left the old output untouched.
    EXPECT_EQ(Bytes(dir.File("out.trm")), "previous");
    EXPECT_EQ(Bytes(dir.File("in.trm")), inBefore);

    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    } usage[] = {
        {{"run", kCube, "-o", dir.File("x.trm")}, "-e"},
        {{"run", kCube, "-e", "32780"}, "-o"},
        {{"run", kCube, "-o", dir.File("x.trm"), "-e", "32780", "--derive", "linear"}, "--print"},
        {{"run", kCube, "--print", "-e"}, "-e"},
    };
    for (const Case& c : usage) {
        const RunResult r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // None of the usage errors created the output.
    EXPECT_FALSE(fs::exists(dir.File("x.trm")));
}

TEST(CliRun, RefusedStepsAreReportedAndTheRunGoesOn) {
    TempDir dir;
    // Steps 1 to 6 are each refused, and steps 7 and 8 must still run.
    const RunResult r = Cli({"run", kCube, "-o", dir.File("out.trm"), "-e",
                             "select 9; 32787; animation 3; last -2; 32804; 50001; select 0; 32787"});
    // Refused steps are reported, but the run still succeeds with status 0.
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* step : {"step 1 (select 9)", "step 2 (32787)", "step 3 (animation 3)", "step 4 (last -2)",
                             "step 5 (32804)", "step 6 (50001)"})
        EXPECT_NE(r.err.find(step), std::string::npos) << step << "\n" << r.err;
    // Selecting model 0 and the step after it were carried out without complaint.
    EXPECT_EQ(r.err.find("step 7"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("step 8"), std::string::npos) << r.err;
    const RunResult d = Cli({"dump", dir.File("out.trm"), "--derive", "none"});
    // last -2 was refused, so the track keeps 61 frames.
    EXPECT_EQ(json::parse(d.out)["animations"][0]["models"][0]["frames"].size(), 61u);
}

TEST(CliRun, AFailedSaveExitsWithOne) {
    TempDir dir;
    // A save into a folder that does not exist.
    const RunResult r = Cli({"run", kCube, "-o", dir.File("no/such/folder/out.trm"), "-e", "32780"});
    // A failed save is a failure, status 1, and the message names the file.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out.trm"), std::string::npos) << r.err;
}

}  // namespace
