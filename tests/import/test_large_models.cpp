// Large models take the paths that spread work over threads: face ranges in smoothing and the
// smoothing of one object while the next is read. Their results must be those of the plain
// one-by-one computation.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "import/LoaderMQO.h"
#include "import/ReadWatch.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {
// While set, allocations on any thread but gMainThread fail, as if memory ran out there, once
// gAllowedOffMainThread more have been granted.
std::atomic<bool> gRefuseOffMainThread{false};
std::atomic<int> gAllowedOffMainThread{0};
std::thread::id gMainThread;
}  // namespace

void* operator new(std::size_t n) {
    if (gRefuseOffMainThread.load(std::memory_order_relaxed) && std::this_thread::get_id() != gMainThread &&
        gAllowedOffMainThread.fetch_sub(1) <= 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A bumpy grid of n x n quads split into triangles.
CModel Grid(int n, float facet) {
    CModel m;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) m.vertices.push_back(CVector(x, y, std::sin(x * 0.7f) * std::cos(y * 1.3f)));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
            CFace t1, t2;
            t1.indices = {a, b, c};
            t2.indices = {a, c, d};
            m.faces.push_back(t1);
            m.faces.push_back(t2);
        }
    m.smoothAngle = facet;
    return m;
}

// The corner lists as the plain scan gives them.
void ExpectPlainCornerLists(const CModel& m, size_t stride) {
    const float theta = m.smoothAngle * kDegToRad;
    for (size_t fi = 0; fi < m.faces.size(); fi += stride) {
        const CFace& F = m.faces[fi];
        for (size_t k = 0; k < F.indices.size(); ++k) {
            std::vector<int> want;
            for (size_t gi = 0; gi < m.faces.size(); ++gi) {
                const CFace& G = m.faces[gi];
                bool uses = false;
                for (int v : G.indices) uses |= v == F.indices[k];
                if (!uses) continue;
                const float d = G.normal.y * F.normal.y + G.normal.x * F.normal.x + G.normal.z * F.normal.z;
                if (gi == fi || theta > static_cast<float>(std::acos(static_cast<double>(d))))
                    want.push_back(static_cast<int>(gi));
            }
            const auto got = m.CornerFaces(F.corners[k]);
            ASSERT_EQ(std::vector<int>(got.begin(), got.end()), want) << "face " << fi << " corner " << k;
        }
    }
}

TEST(LargeModels, SmoothingInFaceRangesMatchesThePlainScan) {
    CModel m = Grid(240, 40.0f);  // 115,200 faces: more than one range
    m.ComputeSmoothing();
    for (size_t v = 0; v < m.vertices.size(); v += 97) {
        const auto faces = m.VertexFaces(v);
        for (size_t i = 1; i < faces.size(); ++i) ASSERT_LT(faces[i - 1], faces[i]) << "face order at vertex " << v;
    }
    ExpectPlainCornerLists(m, 7919);
}

// Writes a Metasequoia file of one grid object per size (Grid(size)), named part0, part1, ...
void WriteGrids(const std::string& path, const std::vector<int>& sizes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Metasequoia Document\r\nFormat Text Ver 1.0\r\n", f);
    for (size_t o = 0; o < sizes.size(); ++o) {
        const CModel g = Grid(sizes[o], 50.0f);
        std::fprintf(f, "Object \"part%zu\" {\r\n\tfacet %zu\r\n\tvertex %zu {\r\n", o, 30 + 10 * o, g.vertices.size());
        for (const CVector& v : g.vertices) std::fprintf(f, "\t\t%.4f %.4f %.4f\r\n", v.x, v.y, v.z);
        std::fprintf(f, "\t}\r\n\tface %zu {\r\n", g.faces.size());
        for (const CFace& face : g.faces)
            std::fprintf(f, "\t\t3 V(%d %d %d)\r\n", face.indices[0], face.indices[1], face.indices[2]);
        std::fputs("\t}\r\n}\r\n", f);
    }
    std::fputs("Eof\r\n", f);
    std::fclose(f);
}

// Whichever allocation of a smoothing fails, no corner is left pointing into lists half made:
// every corner has an empty list and the vertex lists are gone, and the failure is passed on.
TEST(LargeModels, SmoothingThatRunsOutOfMemoryLeavesNoListsHalfMade) {
    CModel whole = Grid(240, 40.0f);  // split over the cores
    whole.ComputeSmoothing();
    gMainThread = std::this_thread::get_id();
    for (int allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 1000) << "the smoothing never got through";
        CModel m = whole;
        bool failed = false;
        std::thread smoothing([&] {
            gAllowedOffMainThread = allowed;
            gRefuseOffMainThread = true;
            try {
                m.ComputeSmoothing();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            gRefuseOffMainThread = false;
        });
        smoothing.join();
        if (!failed) {
            EXPECT_EQ(m.cornerFacePool, whole.cornerFacePool) << "allowed " << allowed;
            break;
        }
        SCOPED_TRACE("failed after " + std::to_string(allowed) + " allocations");
        EXPECT_TRUE(m.vertexInfo.empty());
        EXPECT_TRUE(m.vertexFacePool.empty());
        EXPECT_TRUE(m.cornerFacePool.empty());
        for (const CFace& f : m.faces)
            for (const CCorner& c : f.corners) ASSERT_TRUE(m.CornerFaces(c).empty());
    }
}

TEST(LargeModels, ObjectsSmoothedBesideReadingMatchSmoothingAfterwards) {
    // Two objects large enough to be smoothed on the second thread, and a small one after them.
    const std::string path = fs::temp_directory_path() / ("darudu-large-" + std::to_string(getpid()) + ".mqo");
    WriteGrids(path, {110, 120, 3});
    CQuorvane s;
    int code = 1;
    ImportMQO(s, path, &code);
    fs::remove(path);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(s.models.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const CModel& m = s.models[i];
        EXPECT_EQ(m.name, "part" + std::to_string(i));
        EXPECT_EQ(m.id, 6 + static_cast<int>(i)) << "ids in file order";
        ASSERT_EQ(m.tracks.size(), 1u);
        EXPECT_EQ(m.tracks[0].size(), 61u);
        CModel again = m;
        again.ComputeSmoothing();
        EXPECT_EQ(again.cornerFacePool, m.cornerFacePool) << m.name;
        EXPECT_EQ(again.vertexFacePool, m.vertexFacePool) << m.name;
        ASSERT_EQ(again.faces.size(), m.faces.size());
        for (size_t fi = 0; fi < m.faces.size(); fi += 1009) {
            EXPECT_EQ(again.faces[fi].normal, m.faces[fi].normal);
            ASSERT_EQ(again.faces[fi].corners.size(), m.faces[fi].corners.size());
            for (size_t k = 0; k < m.faces[fi].corners.size(); ++k)
                EXPECT_EQ(again.faces[fi].corners[k].list, m.faces[fi].corners[k].list);
        }
    }
}

// Running out of memory while an object is smoothed beside the reading of the next fails the
// import as any other shortage does, keeps what was read, and leaves that object without faces
// rather than with corner records half made; it does not end the program. The last object is
// smoothed on the reading thread once the file is read, so it is whole.
TEST(LargeModels, SmoothingBesideReadingThatRunsOutOfMemoryIsReported) {
    const std::string path = fs::temp_directory_path() / ("darudu-oom-" + std::to_string(getpid()) + ".mqo");
    WriteGrids(path, {110, 120});
    const pid_t child = fork();
    if (child == 0) {
        gMainThread = std::this_thread::get_id();
        gRefuseOffMainThread = true;
        CQuorvane s;
        int code = 1;
        const bool ok = ImportMQO(s, path, &code);
        gRefuseOffMainThread = false;
        if (ok || code != kMqoSyntaxError) _exit(11);
        if (s.models.size() != 2) _exit(12);
        const CModel& first = s.models[0];
        if (first.name != "part0" || !first.faces.empty() || first.vertices.size() != 111u * 111u) _exit(13);
        const CModel& second = s.models[1];
        if (second.faces.size() != 2u * 120 * 120) _exit(14);
        CModel again = second;
        again.ComputeSmoothing();
        if (again.cornerFacePool != second.cornerFacePool || again.vertexFacePool != second.vertexFacePool) _exit(15);
        for (size_t fi = 0; fi < second.faces.size(); ++fi)
            for (size_t k = 0; k < second.faces[fi].corners.size(); ++k)
                if (again.faces[fi].corners[k].list != second.faces[fi].corners[k].list) _exit(16);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove(path);
    ASSERT_TRUE(WIFEXITED(status)) << "the import ended the program";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11 not reported, 12 objects lost, 13 first object kept its faces, 14-16 second object not whole";
}

// A read cancelled part of the way (Cancel beside the program) is thrown away, so the object it
// cut short is not smoothed: Cancel is not kept waiting for work nobody will see. The file comes
// through a pipe, and the cancel is set before the pipe is closed, so the reader meets it at its
// next block whatever the timing.
TEST(LargeModels, ACancelledReadSmoothsNothingMore) {
    const std::string path = fs::temp_directory_path() / ("darudu-cancel-" + std::to_string(getpid()) + ".mqo");
    WriteGrids(path, {100, 300});
    std::string bytes;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char block[65536];
        for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, got);
        std::fclose(f);
    }
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Through the second object's vertices and a part of its faces.
    const size_t secondFaces = bytes.find("\tface ", bytes.find("\tface ") + 1);
    ASSERT_NE(secondFaces, std::string::npos);
    const size_t sent = secondFaces + 200000;
    ASSERT_LT(sent, bytes.size());

    ReadWatch watch;
    CQuorvane s;
    int code = 1;
    std::thread reader([&] {
        SetReadWatch(&watch);
        ImportMQO(s, path, &code);
        SetReadWatch(nullptr);
    });
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (size_t at = 0; at < sent;) {
        const ssize_t n = write(fd, bytes.data() + at, sent - at);
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    watch.cancel = true;
    close(fd);
    reader.join();
    fs::remove(path);

    EXPECT_EQ(code, kMqoEndOfFile);
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_EQ(s.models[0].faces[0].corners.size(), 3u) << "the object read whole was smoothed beside the reading";
    const CModel& cut = s.models[1];
    ASSERT_FALSE(cut.faces.empty());
    for (const CFace& f : cut.faces) ASSERT_TRUE(f.corners.empty()) << "the object cut short was smoothed";
}

}  // namespace
