// Replacing files: through symbolic links, after a writer was killed, under a file-size limit,
// and several files that must replace their old versions together.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "export/Common.h"
#include "scene/ProjectFile.h"
#include "scene/SafeWrite.h"

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/darudu-safe-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::vector<std::string> Names(const fs::path& sub = {}) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sub.empty() ? path_ : path_ / sub))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The two ways files are replaced: the project save and the export writers' text output.
struct Writer {
    const char* what;
    std::function<bool(const std::string& path, const std::string& bytes, std::string* why)> write;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"project save", [](const std::string& path, const std::string& bytes,
                            std::string* why) { return WriteFileAtomically(path, bytes, why); }},
        {"export text",
         [](const std::string& path, const std::string& bytes, std::string* why) {
             TextWriter w;
             if (!w.Open(path, why)) return false;
             w.Text(bytes);
             return w.Close(why);
         }},
    };
    return writers;
}

bool HasTemporary(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.rfind(kTempPrefix, 0) == 0; });
}

}  // namespace

TEST(SafeWrite, WritingThroughALinkUpdatesTheFileItNames) {
    struct Case {
        const char* what;
        std::string link;  // under the folder, the path written to
        std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds
        std::string target;  // under the folder, the file that must get the bytes
    };
    const std::vector<Case> cases = {
        {"relative link", "out.x", {{"out.x", "real/out.x"}}, "real/out.x"},
        {"absolute link", "abs.x", {{"abs.x", "@/real/abs.x"}}, "real/abs.x"},
        {"chain of links", "a.x", {{"a.x", "b.x"}, {"b.x", "real/c.x"}}, "real/c.x"},
        {"link to a file not there yet", "new.x", {{"new.x", "real/new.x"}}, "real/new.x"},
    };
    for (const Writer& writer : Writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.what) + ": " + c.what);
            Folder dir;
            fs::create_directory(dir.path() / "real");
            if (std::string(c.what) != "link to a file not there yet") Put(dir.path() / c.target, "old");
            for (const auto& [link, to] : c.links) {
                const std::string where = to[0] == '@' ? (dir.path() / to.substr(2)).string() : to;
                fs::create_symlink(where, dir.path() / link);
            }
            std::string why;
            ASSERT_TRUE(writer.write((dir.path() / c.link).string(), "new bytes", &why)) << why;
            EXPECT_TRUE(fs::is_symlink(dir.path() / c.link)) << "the link stays a link";
            EXPECT_EQ(Read(dir.path() / c.target), "new bytes");
            EXPECT_FALSE(HasTemporary(dir.Names()));
            EXPECT_FALSE(HasTemporary(dir.Names("real")));
        }
    }
}

TEST(SafeWrite, TemporariesOfAKilledWriterAreSweptAtTheNextWrite) {
    Folder dir;
    // This machine's tag, as a temporary of our own shows it.
    std::string prefix;
    {
        PendingFile probe;
        ASSERT_TRUE(probe.Create((dir.path() / "probe").string(), nullptr));
        const std::string name = fs::path(probe.Temporary()).filename().string();
        prefix = name.substr(0, name.find('-', std::string(kTempPrefix).size()) + 1);
    }
    ASSERT_EQ(dir.Names(), std::vector<std::string>{}) << "a discarded file leaves nothing";

    // A process number that surely ran and is gone.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(getpid());

    struct Entry {
        std::string name;
        bool swept;
    };
    const std::vector<Entry> entries = {
        {prefix + dead + "-a1B2c3", true},             // ours, its writer gone
        {prefix + alive + "-a1B2c3", false},           // ours, its writer still running
        {".darudu-tmp-zzzzzzzz-" + dead + "-a1B2c3", false},  // another machine's
        {prefix + dead + "-toolong7", false},          // not a name we make
        {"notes-" + dead + ".txt", false},             // the user's
    };
    for (const Entry& e : entries) Put(dir.path() / e.name, "left over");
    fs::create_directory(dir.path() / (prefix + dead + "-Folder"));  // never a folder

    std::string why;
    ASSERT_TRUE(WriteFileAtomically((dir.path() / "saved.trm").string(), "project", &why)) << why;
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(dir.path() / e.name), !e.swept) << e.name;
    EXPECT_TRUE(fs::is_directory(dir.path() / (prefix + dead + "-Folder")));
}

// Under a file-size limit the kernel would end the program with SIGXFSZ halfway through the
// write. Each writer runs in a child process under a limit of 4 KiB.
TEST(SafeWrite, AFileSizeLimitFailsTheWriteWithAReasonAndLeavesTheOldFile) {
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        Folder dir;
        const fs::path target = dir.path() / "keep.out";
        Put(target, "the previous file");
        const pid_t child = fork();
        if (child == 0) {
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
            std::string why;
            if (writer.write(target.string(), std::string(1 << 20, 'x'), &why)) _exit(11);
            if (why.find("File too large") == std::string::npos) _exit(12);
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 the write succeeded, 12 another reason";
        EXPECT_EQ(Read(target), "the previous file");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.out"});
    }
}

TEST(SafeWrite, FilesCommittedTogetherReplaceTheirTargetsAllOrNone) {
    Folder dir;
    Put(dir.path() / "doc.gltf", "old document");
    Put(dir.path() / "doc.bin", "old buffer");
    const auto pending = [&](const std::vector<std::string>& names) {
        std::vector<PendingFile> files(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            std::string why;
            EXPECT_TRUE(WriteFileAside((dir.path() / names[i]).string(), "new " + names[i], files[i], &why)) << why;
        }
        return files;
    };

    // The last file cannot take its place (a folder is in the way): the first two go back.
    fs::create_directory(dir.path() / "blocked");
    std::vector<PendingFile> files = pending({"doc.bin", "doc_1.png", "blocked"});
    std::string why, failed;
    EXPECT_FALSE(CommitFiles(files, &why, &failed));
    EXPECT_EQ(failed, (dir.path() / "blocked").string());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Read(dir.path() / "doc.bin"), "old buffer");
    EXPECT_FALSE(fs::exists(dir.path() / "doc_1.png")) << "a file that was not there is not left";
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"blocked", "doc.bin", "doc.gltf"}));

    files = pending({"doc.bin", "doc_1.png", "doc.gltf"});
    ASSERT_TRUE(CommitFiles(files, &why, &failed)) << why;
    EXPECT_EQ(Read(dir.path() / "doc.bin"), "new doc.bin");
    EXPECT_EQ(Read(dir.path() / "doc_1.png"), "new doc_1.png");
    EXPECT_EQ(Read(dir.path() / "doc.gltf"), "new doc.gltf");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"blocked", "doc.bin", "doc.gltf", "doc_1.png"}));
}
