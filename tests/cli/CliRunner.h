// Running darudu-cli from tests: its exit status and what it printed on each stream.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct RunResult {
    int status;
    std::string out, err;
};

// Runs darudu-cli with `args`, each passed as one argument; `shellPrefix` runs before it in the
// same shell (a limit to set, for example "ulimit -f 1;").
inline RunResult CliUnder(const std::string& shellPrefix, const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    const std::string errFile = fs::temp_directory_path() / ("darudu-cli-err-" + std::to_string(getpid()));
    std::string cmd = shellPrefix + " exec " + DARUDU_CLI;
    for (const std::string& a : args) {
        std::string q = "'";
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " " + q + "'";
    }
    cmd += " 2>" + errFile;
    RunResult r{};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    fs::remove(errFile);
    return r;
}

// Runs darudu-cli with `args`, each passed as one argument.
inline RunResult Cli(const std::vector<std::string>& args) { return CliUnder("", args); }

// A folder of its own for a test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/darudu-cli-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& n) const { return path + "/" + n; }
    std::string path;
};

inline const std::string kCube = std::string(DARUDU_SOURCE_DIR) + "/examples/cube.mqo";
