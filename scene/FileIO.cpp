#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scene/ProjectFile.h"

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        if (error) *error = "the file could not be read";
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string tmpl = dir + "/.darudu-save-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        if (error) *error = std::string("cannot create a file in the folder: ") + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        close(fd);
        unlink(tmpl.c_str());
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write the file");
        }
        done += static_cast<size_t>(w);
    }
    if (fsync(fd) != 0) return fail("cannot write the file");
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (close(fd) != 0) {
        unlink(tmpl.c_str());
        if (error) *error = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
        if (error) *error = std::string("cannot replace the file: ") + std::strerror(errno);
        unlink(tmpl.c_str());
        return false;
    }
    return true;
}
