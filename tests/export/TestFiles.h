// What the writer tests share: fixture files (kept with plain line ends, compared with the
// writers' CR LF output, rewritten on request), temporary folders, the sample models and
// running outside tools where they are installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace export_test_files {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The expected files are kept with plain line ends so that they read well in a review; the
// writers put CR LF everywhere.
inline std::string WithCrLf(const std::string& lf) {
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (const char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string WithoutCr(const std::string& crlf) {
    std::string out;
    out.reserve(crlf.size());
    for (size_t i = 0; i < crlf.size(); ++i)
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) out += crlf[i];
    return out;
}

inline fs::path FixtureDir(const char* format) { return fs::path(DARUDU_SOURCE_DIR) / "tests/fixtures/export" / format; }

// DARUDU_UPDATE_FIXTURES=1 rewrites the expected files from the writers' output (review the
// difference before committing it).
inline bool UpdatingFixtures() {
    const char* v = std::getenv("DARUDU_UPDATE_FIXTURES");
    return v && *v && std::string(v) != "0";
}

// Compares a written file with its fixture, or rewrites the fixture when asked to.
inline void ExpectMatchesFixture(const fs::path& written, const fs::path& fixture) {
    const std::string actual = ReadFile(written);
    if (UpdatingFixtures()) {
        WriteFile(fixture, WithoutCr(actual));
        return;
    }
    ASSERT_TRUE(fs::exists(fixture)) << fixture;
    const std::string expected = WithCrLf(ReadFile(fixture));
    if (actual == expected) return;
    // Point at the first line that differs rather than printing two whole files.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    const size_t line = static_cast<size_t>(std::count(expected.begin(), expected.begin() + from, '\n')) + 1;
    ADD_FAILURE() << fixture.filename() << " differs at line " << line << "\n  expected: "
                  << expected.substr(from, expected.find('\n', from) - from) << "\n  actual:   "
                  << actual.substr(from, actual.find('\n', from) - from);
}

// A fresh folder per use, removed at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("darudu-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---------------------------------------------------------------------------------------------
// Sample models

inline fs::path SamplesRoot() { return fs::path(DARUDU_SAMPLES_DIR) / "mqo"; }

// Every sample model file, relative paths sorted.
inline std::vector<fs::path> SampleFiles() {
    std::vector<fs::path> files;
    if (!fs::is_directory(SamplesRoot())) return files;
    for (const auto& e : fs::recursive_directory_iterator(SamplesRoot()))
        if (e.is_regular_file() && e.path().extension() == ".mqo") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------------------------------------
// Outside tools

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error together
};

inline CommandResult Run(const std::string& command) {
    CommandResult r;
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The tool's path when it is installed (on PATH or at one of `also`), else "".
inline std::string FindTool(const std::string& name, std::initializer_list<const char*> also = {}) {
    for (const char* p : also)
        if (::access(p, X_OK) == 0) return p;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// One line of the node tree `assimp info` prints: (depth, node name), the root at depth 0 and
// a " (mesh ...)" tail left off. Each level above the node is drawn as "│ " or two blanks, the
// node's own joint as "├╴" or "└╴"; the root has none.
inline std::pair<int, std::string> AssimpTreeLine(const std::string& line) {
    static const std::string bar = "\u2502 ", blank = "  ", tee = "\u251c\u2574", corner = "\u2514\u2574";
    size_t at = 0;
    int depth = 0;
    for (;; ++depth) {
        if (line.compare(at, bar.size(), bar) == 0)
            at += bar.size();
        else if (line.compare(at, blank.size(), blank) == 0)
            at += blank.size();
        else
            break;
    }
    if (line.compare(at, tee.size(), tee) == 0 || line.compare(at, corner.size(), corner) == 0) {
        at += tee.size();
        ++depth;
    }
    std::string name = line.substr(at);
    const size_t mesh = name.rfind(" (mesh");
    if (mesh != std::string::npos) name.resize(mesh);
    return {depth, name};
}

}  // namespace export_test_files
