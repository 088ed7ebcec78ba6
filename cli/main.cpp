// darudu-cli: the headless front end. Loads scenes as the program's Open does and reports,
// converts or exports them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/Json.h"
#include "import/LoaderMQO.h"
#include "scene/Open.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

const char* kUsage =
    "usage: darudu-cli COMMAND [ARGS]\n"
    "\n"
    "Loads .trm project files and .mqo Metasequoia models in the order given, as the\n"
    "program's Open does: a project replaces the scene, a model is merged into it.\n"
    "\n"
    "commands:\n"
    "  info FILE...                 print the scene as JSON: models, materials,\n"
    "                               animations, traversal list, frame rate, last frame\n"
    "                               and the result code of the last model import\n"
    "  dump FILE... [--animation N] [--derive hermite|linear|none]\n"
    "                               derive the in-between frames (default: the scene's\n"
    "                               mode, Hermite) and print every frame record of every\n"
    "                               model with its local and world matrix as JSON\n"
    "  convert [FILE...] -o OUT.trm save the loaded scene as a project file; with no\n"
    "                               input, the empty scene of a new document\n"
    "  --help                       this text\n"
    "\n"
    "exit status: 0 success, 1 a file or value could not be used, 2 bad usage\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "darudu-cli: %s\n%s", why.c_str(), kUsage);
    return 2;
}

int Fail(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "darudu-cli: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

// Paths are made absolute up front: opening a file moves the current folder beside it.
std::string Absolute(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return p;
    return std::string(buf) + "/" + p;
}

class CliHost : public CHost {
public:
    void ShowMessage(int, const std::string& text) override {
        std::fprintf(stderr, "darudu-cli: %s\n", text.c_str());
    }
    std::string ProgramFolder() override { return ExecutableFolder(); }
};

const char* ImportResultText(int code) {
    switch (code) {
        case kMqoSyntaxError: return "syntax error";
        case kMqoEndOfFile: return "the file ends inside a chunk";
        case kMqoNotMetasequoia: return "not a Metasequoia document";
        case kMqoUnsupportedFormat: return "unsupported Metasequoia format or version";
        default: return "cannot be read";
    }
}

// Loads the files in order; returns 0 or the exit status of the failure.
int LoadAll(CQuorvane& scene, const std::vector<std::string>& files, int& importResult) {
    importResult = 0;
    for (const std::string& f : files) {
        const OpenResult r = OpenDocumentFile(scene, Absolute(f));
        if (r.modelImported) importResult = r.importResult;
        if (!r.ok) return Fail(f, r.error);
        if (r.modelImported && r.importResult != kMqoOk) {
            if (r.importResult == kMqoNotMetasequoia || r.importResult == kMqoUnsupportedFormat)
                return Fail(f, ImportResultText(r.importResult));
            // Errors inside the body keep what was read, as the program does.
            std::fprintf(stderr, "darudu-cli: %s: %s (result %d); what was read before it is kept\n", f.c_str(),
                         ImportResultText(r.importResult), r.importResult);
        }
    }
    scene.BuildTraversal();
    return 0;
}

void Vec(JsonOut& j, const CVector& v) {
    j.Raw("[");
    j.Float(v.x);
    j.Raw(",");
    j.Float(v.y);
    j.Raw(",");
    j.Float(v.z);
    j.Raw("]");
}

void Mat(JsonOut& j, const Matrix4& m) {
    j.Raw("[");
    for (int i = 0; i < 16; ++i) {
        if (i) j.Raw(",");
        j.Float(m.m[i / 4][i % 4]);
    }
    j.Raw("]");
}

void Emit(JsonOut& j) {
    j.text += '\n';
    std::fwrite(j.text.data(), 1, j.text.size(), stdout);
    std::fflush(stdout);
}

int Info(CQuorvane& s, int importResult) {
    JsonOut j;
    j.Raw("{\"models\":[");
    for (size_t i = 0; i < s.models.size(); ++i) {
        const CModel& m = s.models[i];
        if (i) j.Raw(",");
        j.Raw("{\"index\":");
        j.Int(static_cast<long long>(i));
        j.Raw(",\"id\":");
        j.Int(m.id);
        j.Raw(",\"name\":");
        j.String(ToUtf8(m.name));
        j.Raw(",\"parentIndex\":");
        j.Int(m.parentIndex);
        j.Raw(",\"parentName\":");
        j.String(ToUtf8(m.parentName));
        j.Raw(",\"visible\":");
        j.Int(m.visible);
        j.Raw(",\"smoothAngle\":");
        j.Float(m.smoothAngle);
        j.Raw(",\"mirrorAxis\":");
        j.Int(m.mirrorAxis);
        j.Raw(",\"pivot\":");
        Vec(j, m.pivot);
        j.Raw(",\"vertices\":");
        j.Int(static_cast<long long>(m.vertices.size()));
        j.Raw(",\"faces\":");
        j.Int(static_cast<long long>(m.faces.size()));
        j.Raw(",\"tracks\":[");
        for (size_t t = 0; t < m.tracks.size(); ++t) {
            if (t) j.Raw(",");
            j.Int(static_cast<long long>(m.tracks[t].size()));
        }
        j.Raw("]}");
    }
    j.Raw("],\"materials\":[");
    for (size_t i = 0; i < s.materials.size(); ++i) {
        const CMaterial& m = s.materials[i];
        if (i) j.Raw(",");
        j.Raw("{\"id\":");
        j.Int(m.id);
        j.Raw(",\"name\":");
        j.String(ToUtf8(m.name));
        j.Raw(",\"color\":[");
        j.Float(m.r);
        j.Raw(",");
        j.Float(m.g);
        j.Raw(",");
        j.Float(m.b);
        j.Raw(",");
        j.Float(m.a);
        j.Raw("],\"diffuse\":");
        j.Float(m.diffuse);
        j.Raw(",\"ambient\":");
        j.Float(m.ambient);
        j.Raw(",\"emissive\":");
        j.Float(m.emissive);
        j.Raw(",\"specular\":");
        j.Float(m.specular);
        j.Raw(",\"power\":");
        j.Float(m.power);
        j.Raw(",\"texture\":");
        j.String(ToUtf8(m.texture));
        j.Raw("}");
    }
    j.Raw("],\"animations\":[");
    for (size_t a = 0; a < s.animationNames.size(); ++a) {
        if (a) j.Raw(",");
        j.Raw("{\"name\":");
        j.String(ToUtf8(s.animationNames[a]));
        j.Raw(",\"frames\":");
        j.Int(s.FrameCount(0, static_cast<int>(a)));
        j.Raw("}");
    }
    j.Raw("],\"traversal\":[");
    for (size_t i = 0; i < s.traversalList.size(); ++i) {
        if (i) j.Raw(",");
        j.Raw("[");
        j.Int(s.traversalList[i].op);
        j.Raw(",");
        j.Int(s.traversalList[i].model);
        j.Raw("]");
    }
    j.Raw("],\"framesPerSecond\":");
    j.Float(s.framesPerSecond);
    j.Raw(",\"lastFrame\":");
    j.Int(s.lastFrame);
    j.Raw(",\"importResult\":");
    j.Int(importResult);
    j.Raw("}");
    Emit(j);
    return 0;
}

int Dump(CQuorvane& s, std::optional<int> animation) {
    std::vector<int> anims;
    if (animation) {
        anims.push_back(*animation);
    } else {
        for (int a = 0; a < static_cast<int>(s.animationNames.size()); ++a) anims.push_back(a);
    }
    JsonOut j;
    j.Raw("{\"animations\":[");
    std::vector<Matrix4> world;
    std::vector<char> visited;
    for (size_t ai = 0; ai < anims.size(); ++ai) {
        const int a = anims[ai];
        if (ai) j.Raw(",");
        j.Raw("{\"name\":");
        j.String(ToUtf8(s.animationNames[a]));
        j.Raw(",\"models\":[");
        // World matrices of every model, one walk per frame.
        size_t frames = 0;
        for (const CModel& m : s.models)
            if (a < static_cast<int>(m.tracks.size())) frames = std::max(frames, m.tracks[a].size());
        std::vector<std::vector<Matrix4>> worldAt(frames);
        std::vector<std::vector<char>> visitedAt(frames);
        for (size_t f = 0; f < frames; ++f) {
            WorldMatrices(s, a, static_cast<int>(f), worldAt[f], visitedAt[f]);
        }
        for (size_t mi = 0; mi < s.models.size(); ++mi) {
            CModel& m = s.models[mi];
            if (mi) j.Raw(",");
            j.Raw("{\"index\":");
            j.Int(static_cast<long long>(mi));
            j.Raw(",\"name\":");
            j.String(ToUtf8(m.name));
            j.Raw(",\"frames\":[");
            if (a < static_cast<int>(m.tracks.size())) {
                Track& t = m.tracks[a];
                for (size_t f = 0; f < t.size(); ++f) {
                    CAnimation& r = t[f];
                    if (f) j.Raw(",");
                    j.Raw("{\"position\":");
                    Vec(j, r.position);
                    j.Raw(",\"rotation\":");
                    Vec(j, r.rotation);
                    j.Raw(",\"scale\":");
                    Vec(j, r.scale);
                    j.Raw(",\"key\":");
                    j.Int(r.key);
                    j.Raw(",\"local\":");
                    Mat(j, LocalMatrix(r, m.pivot, 1.0f));
                    j.Raw(",\"world\":");
                    if (visitedAt[f][mi])
                        Mat(j, worldAt[f][mi]);
                    else
                        j.Raw("null");
                    j.Raw("}");
                }
            }
            j.Raw("]}");
        }
        j.Raw("]}");
    }
    j.Raw("]}");
    Emit(j);
    return 0;
}

}  // namespace

int Main(int argc, char** argv);

int main(int argc, char** argv) {
    const int rc = Main(argc, argv);
    // The scene of a large model is hundreds of megabytes of small allocations; the process is
    // ending, so the output is flushed and the memory handed back in one go.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(rc);
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    const std::string cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::vector<std::string> files;
    std::optional<std::string> out;
    std::optional<int> animation;
    std::string derive;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* opt) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)opt;
            return args[++i];
        };
        if (a == "-o" && cmd == "convert") {
            out = value("-o");
            if (!out) return Usage("-o needs a file name");
        } else if (a == "--animation" && cmd == "dump") {
            auto v = value("--animation");
            if (!v) return Usage("--animation needs a number");
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0' || errno != 0 || n < INT_MIN || n > INT_MAX)
                return Usage("--animation needs a number, not \"" + *v + "\"");
            animation = static_cast<int>(n);
        } else if (a == "--derive" && cmd == "dump") {
            auto v = value("--derive");
            if (!v || (*v != "hermite" && *v != "linear" && *v != "none"))
                return Usage("--derive takes hermite, linear or none");
            derive = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a + " for " + cmd);
        } else {
            files.push_back(a);
        }
    }

    CQuorvane& scene = TheScene();
    CliHost host;
    scene.host = &host;
    int importResult = 0;

    if (cmd == "info" || cmd == "dump") {
        if (files.empty()) return Usage(cmd + " needs at least one file");
        if (int rc = LoadAll(scene, files, importResult)) return rc;
        if (cmd == "info") return Info(scene, importResult);
        if (animation && (*animation < 0 || *animation >= static_cast<int>(scene.animationNames.size())))
            return Fail("--animation " + std::to_string(*animation),
                        "the scene has " + std::to_string(scene.animationNames.size()) + " animation(s)");
        if (derive.empty()) derive = scene.hermite ? "hermite" : "linear";
        for (CModel& m : scene.models) {
            if (derive == "hermite") scene.DeriveHermite(m);
            else if (derive == "linear") scene.DeriveLinear(m);
        }
        return Dump(scene, animation);
    }
    if (cmd == "convert") {
        if (!out) return Usage("convert needs -o OUT.trm");
        const std::string target = Absolute(*out);
        if (!files.empty())
            if (int rc = LoadAll(scene, files, importResult)) return rc;
        std::string error;
        if (!WriteFileAtomically(target, ProjectBytes(scene), &error)) return Fail(*out, error);
        return 0;
    }
    return Usage("unknown command " + cmd);
}
