#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scene/ProjectFile.h"
#include "scene/SafeWrite.h"

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, const ReadProgress& progress) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    struct stat st;
    const int64_t size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    char buf[1 << 16];
    size_t n;
    int64_t nextReport = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, n);
        if (progress && static_cast<int64_t>(bytes.size()) >= nextReport) {
            nextReport = static_cast<int64_t>(bytes.size()) + kReadProgressBlock;
            if (!progress(static_cast<int64_t>(bytes.size()), std::max<int64_t>(size, static_cast<int64_t>(bytes.size())))) {
                std::fclose(f);
                bytes.clear();
                if (error) *error = "the read was stopped";
                return false;
            }
        }
    }
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        if (error) *error = "the file could not be read";
        return false;
    }
    return true;
}

bool WriteFileAside(const std::string& path, const std::string& bytes, PendingFile& file, std::string* error) {
    return file.Create(path, error) && file.Write(bytes.data(), bytes.size(), error) && file.Finish(error);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    PendingFile file;
    return WriteFileAside(path, bytes, file, error) && file.Commit(error);
}
