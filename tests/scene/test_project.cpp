// The project file: exact bytes, string prefixes, round trips, damaged and hostile files, and
// the fix-ups after opening.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "scene/Archive.h"
#include "document/Open.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/darudu-project-XXXXXX";
        path = mkdtemp(tmpl);
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : "/";
    }
    ~TempDir() {
        if (chdir(old.c_str()) != 0) {
        }
        fs::remove_all(path);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path, old;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, bytes, &error)) << error;
}

// A small scene with everything the file stores.
void Populate(CQuorvane& s) {
    s.animationNames = {"Walk", "\x95\x83\x82\xAD"};  // the second in Shift-JIS
    s.animationCount = 2;
    s.framesPerSecond = 24;
    s.smoothShading = 0;
    s.modelIdCounter = 8;
    s.materialIdCounter = 2;
    for (int i = 0; i < 2; ++i) {
        CMaterial m;
        m.id = i;
        m.name = i ? "Skin" : "Cloth";
        m.r = 0.25f * i;
        m.power = 5;
        m.texture = i ? "skin.png" : "";
        m.alphaPlane = "a.png";
        m.bump = "b.png";
        s.materials.push_back(m);
    }
    for (int i = 0; i < 2; ++i) {
        CModel m;
        m.id = 6 + i;
        m.name = i ? "Arm" : "Body";
        m.parentIndex = i ? 0 : kNoModel;
        m.parentName = i ? "Body" : "<NULL>";
        m.smoothAngle = 59.5f;
        m.pivot = CVector(1, 2, 3);
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        CFace f;
        f.indices = {0, 1, 2, 3};
        f.uvs = {{0, 0}, {1, 0}, {0, 1}};
        f.material = i;
        m.faces.push_back(f);
        m.tracks.resize(2);
        m.tracks[0].resize(15);
        m.tracks[0][0].key = 1;
        m.tracks[0][7].position = CVector(5, 6, 7);
        m.tracks[0][7].key = 1;
        m.tracks[1].resize(i ? 0 : 4);  // an empty track, as a model imported into another animation has
        m.ComputeSmoothing();
        s.models.push_back(m);
    }
}

TEST(ProjectFile, EmptySceneIsExactly88Bytes) {
    CQuorvane s;
    const std::string bytes = ProjectBytes(s);
    const std::string want =
        "CDCC2C40" "00000000" "01000000" "00000000" "01000000"
        "0B" "416E696D6174696F6E5F30"
        "05000000" "00000000" "0000F041" "01000000"
        "00000000" "00000000" "0080BBC4"  // position 0, 0, -1500
        "0000A041" "00002041" "00000000"  // rotation 20, 10, 0
        "0000803F" "0000803F" "0000803F"  // scale 1, 1, 1
        "00000000";
    EXPECT_EQ(bytes.size(), 88u);
    EXPECT_EQ(Hex(bytes), want);
}

TEST(ProjectFile, StringLengthPrefixes) {
    struct Case {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, "00"}, {254, "FE"}, {255, "FFFF00"}, {65533, "FFFDFF"}, {65534, "FFFFFFFEFF0000"}, {70000, "FFFFFF70110100"},
    };
    for (auto& c : cases) {
        CArchive out;
        const std::string text(c.length, 'n');
        out.WriteString(text);
        EXPECT_EQ(Hex(out.Buffer().substr(0, c.prefix.size() / 2)), c.prefix) << c.length;
        EXPECT_EQ(out.Buffer().size(), c.prefix.size() / 2 + c.length);
        CArchive in(out.Buffer().data(), out.Buffer().size());
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(ProjectFile, WideStringsAreReadAsShiftJis) {
    // 0xFF 0xFFFE, then three UTF-16 units: 'a', 'b', KATAKANA A (U+30A2).
    const std::string bytes = Unhex("FFFEFF03" "6100" "6200" "A230");
    CArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(in.ReadString(), "ab\x83\x41");
}

TEST(ProjectFile, RoundTripIsByteExact) {
    CQuorvane a;
    Populate(a);
    const std::string first = ProjectBytes(a);
    CQuorvane b;
    std::string error;
    ASSERT_TRUE(ReadProjectBytes(b, first, &error)) << error;
    EXPECT_EQ(b.framesPerSecond, 24);
    EXPECT_EQ(b.smoothShading, 0);
    EXPECT_EQ(b.models[1].tracks[1].size(), 10u) << "an empty track comes back as ten frames";
    b.models[1].tracks[1].clear();
    EXPECT_EQ(Hex(ProjectBytes(b)), Hex(first));
}

TEST(ProjectFile, EveryTruncationFailsAndLeavesTheSceneAsItWas) {
    CQuorvane a;
    Populate(a);
    const std::string full = ProjectBytes(a);
    CQuorvane target;
    target.models.resize(1);
    target.models[0].name = "keep me";
    target.materials.resize(3);
    const std::string before = ProjectBytes(target);
    for (size_t n = 0; n < full.size(); ++n) {
        std::string error;
        ASSERT_FALSE(ReadProjectBytes(target, full.substr(0, n), &error)) << n;
        ASSERT_FALSE(error.empty());
    }
    EXPECT_EQ(ProjectBytes(target), before);
}

TEST(ProjectFile, AbsurdCountsFailAtOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* mentions;
    } cases[] = {
        {"2^31 models", Unhex("CDCC2C40" "00000080" "01000000"), "models"},
        {"a 4 GB animation name", Unhex("CDCC2C40" "00000000" "00000000" "00000000" "01000000" "FFFFFFF0FFFFFF"), "string"},
        {"a 2^63 byte name", Unhex("CDCC2C40" "00000000" "00000000" "00000000" "01000000" "FFFFFFFFFFFFFF0000000000000080"), "string"},
        {"a billion faces", Unhex("CDCC2C40" "01000000" "00000000" "00000000" "00000000" "05000000" "00000000" "0000F041" "01000000"
                                  "06000000" "00" "10D8FFFF" "00" "00000000" "0000003B"),
         "faces"},
    };
    for (auto& c : cases) {
        CQuorvane s;
        std::string error;
        EXPECT_FALSE(ReadProjectBytes(s, c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
    }
}

// A model claiming more vertices than the rest of the file holds is named in the message as
// the user reads its name (UTF-8), not as the file's CP932 bytes.
TEST(ProjectFile, AModelNamedInAnErrorIsNamedInUtf8) {
    CQuorvane a;
    Populate(a);
    a.models[0].name = "\x95\x5C";  // 表
    a.models[0].parentName = "";
    std::string bytes = ProjectBytes(a);
    size_t at = bytes.find(std::string("\x02\x95\x5C", 3));
    ASSERT_NE(at, std::string::npos);
    at += 3 + 4;                                                // the name, the parent index
    at += 1 + static_cast<unsigned char>(bytes[at]);             // the parent name
    const uint32_t vertices = static_cast<uint32_t>((bytes.size() - at - 4) / 12);  // passes the first check
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(vertices >> (8 * i));
    CQuorvane s;
    std::string error;
    EXPECT_FALSE(ReadProjectBytes(s, bytes, &error));
    EXPECT_NE(error.find("model \"\xE8\xA1\xA8\" claims"), std::string::npos) << error;
}

TEST(ProjectFile, StoredIndicesAreCheckedOnOpen) {
    TempDir dir;
    CQuorvane a;
    Populate(a);
    a.models[1].parentIndex = 57;                   // no such model
    a.models[0].faces[0].indices = {0, 1, 2, 99};  // no such vertex
    CFace good;
    good.indices = {0, 1, 2};
    a.models[0].faces.push_back(good);
    WriteFile(dir.File("bad.trm"), ProjectBytes(a));

    CQuorvane s;
    const OpenResult r = OpenDocumentFile(s, dir.File("bad.trm"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(s.models[0].faces.size(), 1u) << "the face naming vertex 99 is dropped";
    EXPECT_EQ(s.models[0].faces[0].indices.size(), 3u);
    EXPECT_EQ(s.models[1].parentIndex, kNoModel);
    EXPECT_EQ(s.models[1].parentName, "<NULL>");
}

TEST(ProjectFile, OpenRunsTheFixUps) {
    TempDir dir;
    CQuorvane a;
    Populate(a);
    a.models[0].tracks[0].clear();  // stored with 0 records: ten frames, last frame 9
    a.models[0].tracks[0].resize(0);
    WriteFile(dir.File("scene.TRM"), ProjectBytes(a));

    CQuorvane s;
    s.materials.resize(5);
    s.materials[4].name = "surplus";
    s.selectedModel = 1;
    s.currentAnimation = 1;
    s.undoNames.push_back("x");
    s.currentFrame = 3;
    const OpenResult r = OpenDocumentFile(s, dir.File("scene.TRM"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.projectRead);
    EXPECT_EQ(s.materials.size(), 2u);
    EXPECT_EQ(s.materials[1].name, "Skin");
    EXPECT_FLOAT_EQ(s.materials[1].d3dMaterial.diffuse[0], 0.25f) << "lighting recomputed";
    EXPECT_EQ(s.lastFrame, 9);
    EXPECT_EQ(s.previousLastFrame, 9);
    EXPECT_EQ(s.animationCount, 2);
    EXPECT_EQ(s.currentAnimation, 0);
    EXPECT_EQ(s.selectedModel, kNoModel);
    EXPECT_EQ(s.currentFrame, 0);
    EXPECT_TRUE(s.undoNames.empty());
    EXPECT_EQ(s.models[0].tracks[0].size(), 10u);
    EXPECT_EQ(s.models[0].tracks[0][0].key, 1) << "record 0 of animation 0 becomes a key";
    EXPECT_EQ(s.models[1].tracks[0].size(), 10u) << "tracks fitted to the first model's length";
    EXPECT_EQ(s.models[1].parentName, "Body");
    EXPECT_EQ(s.models[0].boundsMax, CVector(1, 1, 0));
    EXPECT_EQ(s.models[0].faces[0].corners.size(), 4u) << "smoothing rebuilt";
    EXPECT_EQ(fs::current_path(), fs::path(dir.path)) << "textures resolve beside the project";
}

TEST(ProjectFile, FailedOpenKeepsTheSceneAndSaysWhy) {
    TempDir dir;
    CQuorvane a;
    Populate(a);
    std::string bytes = ProjectBytes(a);
    WriteFile(dir.File("cut.trm"), bytes.substr(0, bytes.size() - 5));
    CQuorvane s;
    Populate(s);
    s.currentFrame = 4;
    const std::string before = ProjectBytes(s);
    for (const std::string& path : {dir.File("cut.trm"), dir.File("missing.trm")}) {
        const OpenResult r = OpenDocumentFile(s, path);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(ProjectBytes(s), before);
        EXPECT_EQ(s.currentFrame, 4) << "no fix-ups after a failed read";
    }
}

TEST(ProjectFile, OtherExtensionsReadNothingButStillReset) {
    EXPECT_EQ(OpenExtension("/a/b.c/name"), "");
    EXPECT_EQ(OpenExtension("x.TRM"), "trm");
    EXPECT_EQ(OpenExtension("dir.mqo\\file"), "");
    CQuorvane s;
    s.currentFrame = 5;
    const OpenResult r = OpenDocumentFile(s, "/tmp/whatever.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(s.currentFrame, 0);
}

TEST(ProjectFile, AtomicWriteReplacesTheTargetAndLeavesNoTemporaries) {
    TempDir dir;
    WriteFile(dir.File("p.trm"), "old");
    WriteFile(dir.File("p.trm"), "new contents");
    std::string back, error;
    ASSERT_TRUE(ReadWholeFile(dir.File("p.trm"), back, &error));
    EXPECT_EQ(back, "new contents");
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(dir.path)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/p.trm"), "x", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// Seeds and any input the fuzz target ever crashed on: reading them, and everything an open
// does afterwards, must neither crash nor leave a half-read scene.
TEST(ProjectFile, FuzzInputsReplay) {
    size_t files = 0;
    for (const char* folder : {"/fuzz/corpus_trm", "/fuzz/regressions_trm"}) {
        const fs::path dir = std::string(DARUDU_SOURCE_DIR) + folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string bytes, error;
            ASSERT_TRUE(ReadWholeFile(e.path().string(), bytes, &error)) << error;
            CQuorvane s;
            if (!ReadProjectBytes(s, bytes, &error)) continue;
            for (CModel& m : s.models) m.ComputeSmoothing();
            FinishOpen(s);
            s.BuildTraversal();
            s.DeriveAll();
            (void)ProjectBytes(s);
            ++files;
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
