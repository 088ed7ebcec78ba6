// darudu-cli end to end: the JSON it prints, the project files it writes and its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "scene/ProjectFile.h"
#include "scene/Scene.h"
#include "tests/cli/CliRunner.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs darudu-cli with `args` split at blanks (no test path holds one).
RunResult Cli(const std::string& args) {
    std::vector<std::string> words;
    std::string w;
    for (char c : args) {
        if (c == ' ') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return ::Cli(words);
}

TEST(Cli, InfoReportsTheMergedScene) {
    const RunResult r = Cli("info " + kCube + " " + kCube);
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    ASSERT_EQ(j["models"].size(), 4u);
    EXPECT_EQ(j["models"][2]["name"], "body_2") << "a merged clash is renamed";
    EXPECT_EQ(j["models"][2]["id"], 8);
    EXPECT_EQ(j["models"][1]["pivot"], json::array({50, 0, 0}));
    EXPECT_EQ(j["models"][1]["faces"], 1);
    EXPECT_EQ(j["models"][0]["tracks"], json::array({61}));
    EXPECT_EQ(j["materials"].size(), 4u);
    EXPECT_EQ(j["materials"][3]["name"], "blue_2");
    EXPECT_EQ(j["materials"][0]["color"], json::array({1, 0, 0, 1}));
    EXPECT_EQ(j["animations"][0]["name"], "Animation_0");
    EXPECT_EQ(j["animations"][0]["frames"], 61);
    EXPECT_EQ(j["traversal"].size(), 10u);
    EXPECT_EQ(j["lastFrame"], 60);
    EXPECT_EQ(j["importResult"], 0);
}

TEST(Cli, FloatsReadBackExactly) {
    const RunResult r = Cli("info " + kCube);
    ASSERT_EQ(r.status, 0);
    const json j = json::parse(r.out);
    EXPECT_EQ(j["models"][0]["smoothAngle"].get<double>(), static_cast<double>(59.5f));
    EXPECT_EQ(static_cast<float>(j["materials"][0]["diffuse"].get<double>()), 0.8f);
    EXPECT_EQ(static_cast<float>(j["materials"][0]["ambient"].get<double>()), 0.6f);
}

TEST(Cli, ConvertWritesProjectsThatReadBack) {
    TempDir dir;
    RunResult r = Cli("convert -o " + dir.File("empty.trm"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir.File("empty.trm")), 88u);

    r = Cli("convert " + kCube + " -o " + dir.File("cube.trm"));
    ASSERT_EQ(r.status, 0) << r.err;
    const json fromModel = json::parse(Cli("info " + kCube).out);
    const json fromProject = json::parse(Cli("info " + dir.File("cube.trm")).out);
    EXPECT_EQ(fromProject["models"], fromModel["models"]);
    EXPECT_EQ(fromProject["materials"], fromModel["materials"]);
    EXPECT_EQ(fromProject["traversal"], fromModel["traversal"]);
    EXPECT_EQ(fromProject["importResult"], 0);

    // A relative output path means the folder the command was started in, not the model's.
    const std::string cwd = fs::current_path();
    fs::current_path(dir.path);
    r = Cli("convert " + kCube + " -o rel.trm");
    fs::current_path(cwd);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir.File("rel.trm")));
}

TEST(Cli, DumpGivesRecordsLocalAndWorldMatrices) {
    TempDir dir;
    // A two-model project: "arm" under "body", keys at 0 and 10 on the body.
    CQuorvane s;
    for (int i = 0; i < 2; ++i) {
        CModel m;
        m.name = i ? "arm" : "body";
        m.parentIndex = i ? 0 : kNoModel;
        m.parentName = i ? "body" : "<NULL>";
        m.pivot = CVector(i ? 5.0f : 0.0f, 0, 0);
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        CFace f;
        f.indices = {0, 1, 2};
        m.faces.push_back(f);
        m.tracks.assign(1, Track(11));
        m.tracks[0][0].key = 1;
        s.models.push_back(m);
    }
    s.models[0].tracks[0][10].position = CVector(10, 0, 0);
    s.models[0].tracks[0][10].key = 1;
    s.models[1].tracks[0][0].rotation = CVector(0, 0, 90);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir.File("rig.trm"), ProjectBytes(s), &error));

    for (const char* mode : {"linear", "hermite", "none"}) {
        const RunResult r = Cli(std::string("dump ") + dir.File("rig.trm") + " --derive " + mode);
        ASSERT_EQ(r.status, 0) << r.err;
        const json j = json::parse(r.out);
        const json& body = j["animations"][0]["models"][0]["frames"];
        const json& arm = j["animations"][0]["models"][1]["frames"];
        ASSERT_EQ(body.size(), 11u);
        const float want = std::string(mode) == "none" ? 0.0f : 5.0f;
        EXPECT_EQ(body[5]["position"][0].get<float>(), want) << mode;
        EXPECT_EQ(body[10]["key"], 1);
        // World = local(arm) * local(body): with derivation the arm holds its 90 degree turn about
        // its pivot at x = 5 through frame 10 and rides on the body at x = 10; without it frame 10
        // of the arm is the reset pose.
        const bool derived = std::string(mode) != "none";
        const json& w = arm[10]["world"];
        EXPECT_NEAR(w[12].get<double>(), derived ? 15.0 : 10.0, 1e-4) << mode;
        EXPECT_NEAR(w[13].get<double>(), derived ? -5.0 : 0.0, 1e-4) << mode;
        EXPECT_NEAR(w[1].get<double>(), derived ? 1.0 : 0.0, 1e-6) << mode;
        EXPECT_EQ(body[0]["local"].size(), 16u);
    }
    const RunResult one = Cli("dump " + dir.File("rig.trm") + " --animation 0");
    EXPECT_EQ(json::parse(one.out)["animations"].size(), 1u);
}

TEST(Cli, DumpMarksModelsOutsideTheTreeWithNullWorld) {
    TempDir dir;
    CQuorvane s;
    s.models.resize(1);
    s.models[0].name = "loose";
    s.models[0].parentIndex = -1;
    s.models[0].tracks.assign(1, Track(2));
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir.File("loose.trm"), ProjectBytes(s), &error));
    const RunResult r = Cli("dump " + dir.File("loose.trm"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(json::parse(r.out)["animations"][0]["models"][0]["frames"][0]["world"].is_null());
}

// A model of another modeller's format loads in order with the rest, merged as a .mqo is:
// our own glTF of the cube comes back with the cube's parts, after the cube itself.
TEST(Cli, OtherModellersFilesAreMergedInOrder) {
    TempDir dir;
    const RunResult e = Cli("export " + kCube + " -o " + dir.File("cube.gltf") + " --format gltf");
    ASSERT_EQ(e.status, 0) << e.err;
    const RunResult r = Cli("info " + kCube + " " + dir.File("cube.gltf"));
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& m : j["models"]) names.push_back(m["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"body", "arm", "body_2", "arm_2"}));
    EXPECT_EQ(j["models"][2]["vertices"], j["models"][0]["vertices"]);
}

TEST(Cli, FailuresExitWithOneLineAndAStatus) {
    TempDir dir;
    std::ofstream(dir.File("junk.trm")) << "not a project";
    std::ofstream(dir.File("junk.mqo")) << "not a model\n";
    std::ofstream(dir.File("notes.txt")) << "x";
    std::ofstream(dir.File("points.obj")) << "v 0 0 0\nv 1 0 0\np 1\np 2\n";
    std::ofstream(dir.File("junk.glb")) << "glTF junk";
    struct Case {
        std::string args;
        int status;
        std::string mentions;
    } cases[] = {
        {"info " + dir.File("missing.mqo"), 1, "missing.mqo"},
        {"info " + dir.File("junk.trm"), 1, "junk.trm"},
        {"info " + dir.File("junk.mqo"), 1, "not a Metasequoia document"},
        {"info " + dir.File("notes.txt"), 1, "notes.txt"},
        {"info " + dir.File("points.obj"), 1, "no polygon meshes"},
        {"info " + dir.File("junk.glb"), 1, "Assimp cannot read it"},
        {"dump " + kCube + " --animation 3", 1, "animation"},
        {"", 2, "no command"},
        {"frobnicate", 2, "unknown command"},
        {"info", 2, "at least one file"},
        {"info " + kCube + " --bogus", 2, "unknown option"},
        {"dump " + kCube + " --derive cubic", 2, "--derive"},
        {"dump " + kCube + " --animation x", 2, "--animation"},
        {"convert " + kCube, 2, "-o"},
        {"convert " + kCube + " -o " + dir.File("no/such/dir/out.trm"), 1, "out.trm"},
    };
    for (auto& c : cases) {
        const RunResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    EXPECT_EQ(Cli("--help").status, 0);
}

TEST(Cli, LongReportsArriveWholeAndAFullOutputFails) {
    // Far more text than is held back before it is written: every piece must arrive, in order.
    const RunResult r = ::Cli({"run", kCube, "-e", "last 3000", "--print"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(r.out.size(), 300000u);
    const json j = json::parse(r.out);
    for (const json& m : j["animations"][0]["models"]) EXPECT_EQ(m["frames"].size(), 3001u) << m["name"];

    // A report that cannot be written (a full disk) ends with status 1, not as if it arrived.
    TempDir dir;
    const std::string cases[] = {"info " + kCube, "dump " + kCube, "run " + kCube + " -e 'last 3000' --print"};
    for (const std::string& args : cases) {
        const std::string cmd = std::string(DARUDU_CLI) + " " + args + " >/dev/full 2>" + dir.File("err");
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st)) << args;
        EXPECT_EQ(WEXITSTATUS(st), 1) << args;
        std::ifstream e(dir.File("err"));
        const std::string err((std::istreambuf_iterator<char>(e)), {});
        EXPECT_NE(err.find("could not be written"), std::string::npos) << args << "\n" << err;
    }
}

}  // namespace
