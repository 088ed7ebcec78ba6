// darudu-cli: the headless front end. Loads scenes as the program's Open does and reports,
// converts or exports them.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Json.h"
#include "export/Dispatch.h"
#include "document/DlgSave.h"
#include "import/LoaderMQO.h"
#include "document/Document.h"
#include "document/Open.h"
#include "document/Panes.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// Headless front end that parses a command and its options, loads the named files into the one
// scene from TheScene() in the order given, and then reports, dumps, saves or exports it. Loading
// goes through LoadAll, which also rebuilds the traversal list that the reports read. The
// program's dialogs, choosers and messages reach CliHost, which answers them from command-line
// values or standard error. The run command reads every step before anything is loaded, then
// drives the document and the RunPanes objects step by step. Exit status is 0 on success, 1 when a
// file or value cannot be used, and 2 for bad usage.
const char* kUsage =
    "usage: darudu-cli COMMAND [ARGS]\n"
    "\n"
    "Loads .trm project files, .mqo Metasequoia models and the models of other modellers\n"
    "(.gltf .glb .obj .fbx .dae .3ds .ply .stl .x, read through Assimp) in the order given,\n"
    "as the program's Open does: a project replaces the scene, a model is merged into it.\n"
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
    "  run [FILE...] -e STEPS [-o OUT.trm] [--print [--animation N] [--derive MODE]]\n"
    "                               load the files (none: a new document), carry out the\n"
    "                               editing steps as the program's commands and panes do,\n"
    "                               then save the project to OUT.trm and/or print the\n"
    "                               result as dump does (by default the records as they\n"
    "                               stand, --derive none); -e may be given more than once\n"
    "  export FILE... -o OUT --format FORMAT [--key-type move-rotate-scale|matrix|nothing]\n"
    "         [--speed N] [--texture-quality normal|high] [--uv|--no-uv] [--scale S]\n"
    "         [--flash cs4|flex]\n"
    "                               derive the frames and write the scene as Save As does\n"
    "                               for FORMAT (see formats), starting from the format's\n"
    "                               default options; an option the format's options\n"
    "                               dialog does not offer is refused. OUT is replaced\n"
    "                               only when the whole file was written\n"
    "  formats                      list the export formats with their default options;\n"
    "                               \"fixed\" marks what the format does not let you change\n"
    "  --help                       this text\n"
    "\n"
    "steps of run, separated by \";\" (M a model index, A an animation index):\n"
    "  select M | select none       click model M in the model tree (animation mouse\n"
    "                               mode), or the tree's root (camera mode, no selection)\n"
    "  animation A                  click row A of the animation list\n"
    "  frame F                      type F into the current-frame box\n"
    "  last N                       type N into the last-frame box (tracks fitted)\n"
    "  fps R                        choose the frame rate R (0 or less gives 30)\n"
    "  pos X Y Z | rot X Y Z | scale X Y Z\n"
    "                               switch to move, rotate or scale and type the three\n"
    "                               values into the value boxes (with an undo step)\n"
    "  ID                           carry out command ID, e.g. 32787 add key, 32797 add\n"
    "                               keys to all, 32788/32793 delete key(s), 57643 undo,\n"
    "                               57644 redo, 32779/32781/32784/32786 first/last/next/\n"
    "                               previous frame, 32785/32783 next/previous key,\n"
    "                               32780 play, 32782 stop, 32908 spline, 32777 smooth\n"
    "                               shading, 32827 init camera, 32897 direct camera,\n"
    "                               32772/32773/32805 move/rotate/scale, 32803/32832\n"
    "                               mouse mode, 32858/32859 copy/paste all frames,\n"
    "                               32902/32904 copy/paste current frame, 57600 new\n"
    "                               (a modified document is discarded), 32850/32851/\n"
    "                               32852 add/duplicate/delete animation, 50001 delete\n"
    "                               the selected model, 50003 show/hide the selected one;\n"
    "                               a dialog command alone takes the dialog's first values\n"
    "  32795:FRAME,CHOICE           key-frame dialog; CHOICE 0 add to the selected model,\n"
    "                               1 add to all, 2 delete from the selected, 3 from all\n"
    "  32819:AFTER,COUNT            insert COUNT frames after frame AFTER\n"
    "  32789:START,END              delete frames START to END\n"
    "  32775:R,G,B                  background colour (0..255 each)\n"
    "  rename-model M NAME          rename model M (NAME: the rest of the step)\n"
    "  rename-animation A NAME      click row A, then rename that animation\n"
    "  parent M P | parent M root   drag model M onto model P or the root\n"
    "  delete-model M               delete model M\n"
    "  visible M                    show or hide model M\n"
    "  import FILE                  add the models of a Metasequoia or other model file\n"
    "A step the program would refuse prints why and the run goes on; a step that cannot\n"
    "be read stops everything before any file is loaded.\n"
    "\n"
    "exit status: 0 success, 1 a file or value could not be used, 2 bad usage\n";

// Reports a usage error on standard error, with the reason before the full help text, and returns
// the exit status 2 for the caller to pass straight back.
int Usage(const std::string& why) {
    std::fprintf(stderr, "darudu-cli: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Prints "what: why" on standard error and returns the exit status 1, so a caller can write return
// Fail(...).
int Fail(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "darudu-cli: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

// Paths are made absolute up front: opening a file moves the current folder beside it.
std::string Absolute(const std::string& p) {
    // A path that already starts with a slash is kept as it is; any other path is joined to the
    // current folder. If getcwd fails, the path comes back unchanged and stays relative. An empty
    // path becomes the current folder followed by a slash.
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return p;
    return std::string(buf) + "/" + p;
}

// Messages go to standard error. In a run the steps supply what the dialogs and choosers would
// return; a question whether to save is answered No, as the run saves where -o says.
class CliHost : public CDocHost {
public:
    // The message kind is ignored; every message becomes one line on standard error.
    void ShowMessage(int, const std::string& text) override {
        std::fprintf(stderr, "darudu-cli: %s\n", text.c_str());
    }
    std::string ProgramFolder() override { return ExecutableFolder(); }
    // The answer is always No, so a prompt to save a modified document (for example before the
    // new-document command) discards the changes instead of saving them.
    Answer AskYesNoCancel(int, const std::string&) override { return Answer::kNo; }
    // Returns the path queued in file, as a project-type choice, and clears it at once; a second
    // chooser with nothing queued gets an empty optional, which the caller takes as a cancel.
    std::optional<FileChoice> ChooseFile(const FileRequest&) override {
        std::optional<FileChoice> c;
        if (file) c = FileChoice{*file, kSaveTypeProject};
        file.reset();
        return c;
    }
    // Each frame dialog is confirmed with OK. Its two fields take the step's values when a step
    // supplied them; otherwise they keep the values the dialog opened with.
    bool RunKeyFrameDialog(CDlgKeyFrame& d) override { return TakeValues(d.frame, d.choice); }
    bool RunInsertDialog(CDlgInsert& d) override { return TakeValues(d.after, d.count); }
    bool RunDeleteDialog(CDlgDelete& d) override { return TakeValues(d.start, d.end); }
    // The export options dialog takes the command line's options over what it opens with.
    bool RunExportOptionsDialog(CDlgSave& d) override {
        const ExportChoices& c = exportChoices;
        // Each option the command line left unset falls back to what the dialog currently shows,
        // so the dialog gets either the user's choice or its own default. Whatever Exchange
        // returns is passed on as the dialog's outcome.
        return d.Exchange(*this, c.keyType.value_or(d.keyType), c.speed.value_or(d.SpeedText()),
                          c.textureQuality.value_or(d.textureQuality), c.useUV.value_or(d.useUV != 0),
                          c.scale.value_or(d.ScaleText()), c.flash.value_or(d.flashTarget));
    }
    // Always confirms. The queued red, green and blue values replace the colour only when a step
    // gave them; otherwise the colour stays as it was. The queue is then cleared.
    bool ChooseColor(uint32_t& color) override {
        if (values) color = RGBColor((*values)[0], (*values)[1], (*values)[2]);
        values.reset();
        return true;
    }
    // There is no recent-file list in the headless tool, so this does nothing.
    void AddToRecentFileList(const std::string&) override {}
    // Prints the path first, then the program's message and the reason, all on one line.
    void ReportFileError(int, const std::string& text, const std::string& path, const std::string& reason) override {
        std::fprintf(stderr, "darudu-cli: %s: %s %s\n", path.c_str(), text.c_str(), reason.c_str());
    }

    // What the export options dialog is given; unset options keep what it shows.
    struct ExportChoices {
        // Each value is a position in the word list that ExportCommand accepts for that option.
        // keyType is 0 to 2 (move-rotate-scale, matrix, nothing), textureQuality is 0 for normal
        // and 1 for high, and flash is 0 for cs4 and 1 for flex.
        std::optional<int> keyType, textureQuality, flash;
        std::optional<bool> useUV;
        // Kept as the text the user typed, because the dialog takes these two options as text.
        // ExportCommand has already checked that each one parses.
        std::optional<std::string> speed, scale;
    } exportChoices;
    // What the next dialog or chooser returns (once).
    std::optional<std::array<int, 3>> values;
    // Queued by an import step just before the model tree's add-model action; ChooseFile uses it
    // up.
    std::optional<std::string> file;

private:
    // A frame dialog's OK: its two boxes take the step's values, if it gave any.
    bool TakeValues(int& first, int& second) {
        // Values are consumed even when the command never opened a dialog, so they cannot carry
        // over into a later dialog.
        if (values) {
            first = (*values)[0];
            second = (*values)[1];
        }
        values.reset();
        return true;
    }
};

// Loads the files in order; returns 0 or the exit status of the failure.
int LoadAll(CQuorvane& scene, const std::vector<std::string>& files, int& importResult) {
    // The reported result belongs to the last file that was imported as a model. A project file
    // later in the list leaves it unchanged, and it stays 0 when no model was imported.
    importResult = 0;
    for (const std::string& f : files) {
        // OpenDocumentFile gets an absolute path, because each open moves the current folder,
        // which would break the relative names that follow.
        const OpenResult r = OpenDocumentFile(scene, Absolute(f));
        if (r.modelImported) importResult = r.importResult;
        if (!r.ok) return Fail(f, r.error);
        // Only a file that is not a Metasequoia model, or whose format is unsupported, stops the
        // load with status 1. Any other import error prints a warning and loading goes on with the
        // next file.
        if (r.modelImported && r.importResult != kMqoOk) {
            if (r.importResult == kMqoNotMetasequoia || r.importResult == kMqoUnsupportedFormat)
                return Fail(f, ImportFailureText(r.importResult));
            // Errors inside the body keep what was read, as the program does.
            std::fprintf(stderr, "darudu-cli: %s: %s (result %d); what was read before it is kept\n", f.c_str(),
                         ImportFailureText(r.importResult), r.importResult);
        }
    }
    // Built once, after every file has been merged, so the list covers all models. An early return
    // on failure skips it, but the caller then stops anyway.
    scene.BuildTraversal();
    return 0;
}

void Vec(JsonOut& j, const CVector& v) {
    // Writes a vector as the JSON array [x,y,z], with each component formatted by JsonOut::Float.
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
    // Writes the sixteen elements row by row: the flat index i maps to m[i/4][i%4], so i = 6 is
    // row 1, column 2.
    for (int i = 0; i < 16; ++i) {
        if (i) j.Raw(",");
        j.Float(m.m[i / 4][i % 4]);
    }
    j.Raw("]");
}

// Ends the report; status 1 when standard output did not take all of it.
int Emit(JsonOut& j) {
    j.Raw("\n");
    // Finish reports whether every byte reached standard output. When it did not, the reason shown
    // comes from errno as the failing write left it.
    if (j.Finish()) return 0;
    return Fail("standard output", std::string("the report could not be written: ") + std::strerror(errno));
}

int Info(CQuorvane& s, int importResult) {
    // Writes one JSON object with the arrays models, materials, animations and traversal, followed
    // by the frame rate, the last frame and the import result code passed in by the caller.
    JsonOut j(stdout);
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
    return Emit(j);
}

int Dump(CQuorvane& s, std::optional<int> animation) {
    // With --animation only that one is dumped, and the caller has already checked the index is in
    // range; without it, every animation in the scene is dumped in order.
    std::vector<int> anims;
    if (animation) {
        anims.push_back(*animation);
    } else {
        for (int a = 0; a < static_cast<int>(s.animationNames.size()); ++a) anims.push_back(a);
    }
    JsonOut j(stdout);
    j.Raw("{\"animations\":[");
    for (size_t ai = 0; ai < anims.size(); ++ai) {
        const int a = anims[ai];
        if (ai) j.Raw(",");
        j.Raw("{\"name\":");
        j.String(ToUtf8(s.animationNames[a]));
        j.Raw(",\"models\":[");
        // World matrices of every model, one walk per frame. The report lists them model by
        // model, so they are worked out first, in one block (the report itself is streamed).
        size_t frames = 0;
        // The number of frames to walk is the longest track for this animation across all models;
        // a model with no track for it adds nothing.
        for (const CModel& m : s.models)
            if (a < static_cast<int>(m.tracks.size())) frames = std::max(frames, m.tracks[a].size());
        const size_t n = s.models.size();
        // Both tables are frame-major. The matrix of model mi at frame f sits at f * n + mi, so
        // with 3 models, model 1 at frame 2 is slot 7.
        std::vector<Matrix4> worldAt(frames * n);
        std::vector<char> visitedAt(frames * n);
        {
            std::vector<Matrix4> world;
            std::vector<char> visited;
            for (size_t f = 0; f < frames; ++f) {
                // Each frame's world matrices and visited flags are copied into that frame's block
                // of n slots.
                WorldMatrices(s, a, static_cast<int>(f), world, visited);
                std::copy(world.begin(), world.end(), worldAt.begin() + f * n);
                std::copy(visited.begin(), visited.end(), visitedAt.begin() + f * n);
            }
        }
        for (size_t mi = 0; mi < s.models.size(); ++mi) {
            CModel& m = s.models[mi];
            if (mi) j.Raw(",");
            j.Raw("{\"index\":");
            j.Int(static_cast<long long>(mi));
            j.Raw(",\"name\":");
            j.String(ToUtf8(m.name));
            j.Raw(",\"frames\":[");
            // A model with no track for this animation is listed with an empty frames array.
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
                    // A model that the world walk did not reach at this frame gets null instead of
                    // a matrix.
                    if (visitedAt[f * n + mi])
                        Mat(j, worldAt[f * n + mi]);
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
    return Emit(j);
}

// ---------------------------------------------------------------------------------------------
// run: editing steps

enum class StepKind {
    // Each kind matches one form of step in the run help; ParseStep picks the kind and RunStep
    // carries it out.
    kSelect,
    kSelectNone,
    kAnimation,
    kFrame,
    kLast,
    kFps,
    // pos, rot and scale steps: mode and v hold the transform and its three values.
    kValues,
    // A numeric command, with optional dialog values after a colon.
    kCommand,
    kRenameModel,
    kRenameAnimation,
    kParent,
    kDeleteModel,
    kVisible,
    kImport,
};

// One parsed run step, holding only the fields its kind uses. The text is kept exactly as written
// so that refusals can quote it.
struct Step {
    std::string text;  // as written, for messages
    StepKind kind;
    // a holds the model, animation, frame or command number; b is used only by parent and holds
    // the new parent index, or kNoModel for the root.
    int a = 0, b = 0;                   // model / animation / frame / command numbers
    int mode = 0;                        // kValues: the transform mode
    CVector v;                           // kValues
    float rate = 0;                      // kFps
    std::optional<std::array<int, 3>> values;  // dialog values of a command
    // For a rename, the new name converted to the scene's encoding; for import, the absolute path
    // of the file.
    std::string name;                    // a new name (as the scene holds names) or a file path
};

std::string Trim(std::string_view s) {
    // Strips leading and trailing whitespace only; a string of blanks becomes empty.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> Words(const std::string& s) {
    // Splits on runs of whitespace, so repeated blanks never produce empty words.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The text after the first `words` words of the step.
std::string Rest(const std::string& s, int words) {
    // Skips the first `words` words together with the blanks before each one, then trims what is
    // left. Inner spacing is kept, so "rename-model 2  My  Model" with 2 gives "My  Model".
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    return Trim(std::string_view(s).substr(i));
}

bool ParseInt(const std::string& t, int& v) {
    // std::from_chars does not accept a leading '+', so one is skipped here. The whole text must
    // be consumed: "12a" fails, and a bare "+" fails because nothing follows it. A value outside
    // int also fails.
    if (t.empty()) return false;
    const char* b = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(b, t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseFloat(const std::string& t, float& v) {
    // Parses in the C locale so that '.' is always the decimal point. Trailing text, a range
    // error, inf or nan, and any magnitude above 3.0e38 are refused, so the float cast stays
    // finite: "1e39" and "1,5" both fail.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double d = strtod_l(t.c_str(), &end, cLocale);
    if (*end != '\0' || errno != 0 || !std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
    v = static_cast<float>(d);
    return true;
}

// The commands a step may name by number: the document's own, except the file commands whose
// files are the run's arguments, and the commands of the model tree and animation list.
bool StepCommandKnown(int id, CMotionDoc& doc) {
    // The open, save and save-as commands are refused, because the run takes its files from the
    // command line. The model-tree and animation-list commands are accepted here because RunStep
    // handles them through the panes, not the document.
    if (id == kCmdFileOpen || id == kCmdFileSave || id == kCmdFileSaveAs) return false;
    switch (id) {
        case kCmdAddAnimation:
        case kCmdDuplicateAnimation:
        case kCmdDeleteAnimation:
        case kCmdDeleteModel:
        case kCmdToggleVisible: return true;
        // This checks only whether the document handles the command. Whether the command is
        // enabled is decided when the step runs.
        default: return doc.QueryCommand(id).handled;
    }
}

// Reads one step; an empty optional with `why` set when it cannot be read.
std::optional<Step> ParseStep(const std::string& text, CMotionDoc& doc, std::string& why) {
    // The caller passes text that is trimmed and not empty, so Words gives at least one word and
    // w[0] exists. On failure `why` holds the reason and nothing else is kept.
    Step st;
    st.text = text;
    const std::vector<std::string> w = Words(text);
    const std::string& k = w[0];
    // n counts the keyword too, so count(2) means exactly one value after it.
    auto count = [&](size_t n) {
        if (w.size() == n) return true;
        why = "\"" + k + "\" takes " + std::to_string(n - 1) + " value(s)";
        return false;
    };
    // Model and animation indices must parse as integers and be 0 or more; whether such a model or
    // row exists is checked only when the step runs.
    auto index = [&](const std::string& t, int& v, const char* what) {
        if (ParseInt(t, v) && v >= 0) return true;
        why = std::string(what) + " must be a number from 0, not \"" + t + "\"";
        return false;
    };
    // Frame numbers may be negative at this stage; the timeline decides at run time what it
    // accepts.
    auto integer = [&](const std::string& t, int& v) {
        if (ParseInt(t, v)) return true;
        why = "\"" + t + "\" is not an integer";
        return false;
    };
    if (k == "select") {
        if (!count(2)) return std::nullopt;
        if (w[1] == "none") {
            st.kind = StepKind::kSelectNone;
        } else {
            st.kind = StepKind::kSelect;
            if (!index(w[1], st.a, "the model")) return std::nullopt;
        }
    } else if (k == "animation") {
        st.kind = StepKind::kAnimation;
        if (!count(2) || !index(w[1], st.a, "the animation")) return std::nullopt;
    } else if (k == "frame" || k == "last") {
        st.kind = k == "frame" ? StepKind::kFrame : StepKind::kLast;
        if (!count(2) || !integer(w[1], st.a)) return std::nullopt;
    } else if (k == "fps") {
        st.kind = StepKind::kFps;
        if (!count(2)) return std::nullopt;
        if (!ParseFloat(w[1], st.rate)) {
            why = "\"" + w[1] + "\" is not a frame rate";
            return std::nullopt;
        }
    } else if (k == "pos" || k == "rot" || k == "scale") {
        st.kind = StepKind::kValues;
        // The mode is 0 for pos, 1 for rot and 2 for scale, and RunStep maps it to the matching
        // command.
        st.mode = k == "pos" ? 0 : (k == "rot" ? 1 : 2);
        if (!count(4)) return std::nullopt;
        float xyz[3];
        for (int i = 0; i < 3; ++i) {
            if (!ParseFloat(w[i + 1], xyz[i])) {
                why = "\"" + w[i + 1] + "\" is not a number";
                return std::nullopt;
            }
        }
        st.v = CVector(xyz[0], xyz[1], xyz[2]);
    } else if (k == "rename-model" || k == "rename-animation") {
        st.kind = k == "rename-model" ? StepKind::kRenameModel : StepKind::kRenameAnimation;
        if (w.size() < 3) {
            why = "\"" + k + "\" takes an index and a name";
            return std::nullopt;
        }
        if (!index(w[1], st.a, k == "rename-model" ? "the model" : "the animation")) return std::nullopt;
        // The name is everything after the index, inner spaces included, converted to the encoding
        // the scene uses for names.
        st.name = Utf8ToCp932(Rest(text, 2));
    } else if (k == "parent") {
        st.kind = StepKind::kParent;
        if (!count(3) || !index(w[1], st.a, "the model")) return std::nullopt;
        // The word "root" stands for the tree's root and is stored as kNoModel.
        if (w[2] == "root")
            st.b = kNoModel;
        else if (!index(w[2], st.b, "the new parent"))
            return std::nullopt;
    } else if (k == "delete-model" || k == "visible") {
        st.kind = k == "visible" ? StepKind::kVisible : StepKind::kDeleteModel;
        if (!count(2) || !index(w[1], st.a, "the model")) return std::nullopt;
    } else if (k == "import") {
        st.kind = StepKind::kImport;
        const std::string file = Rest(text, 1);
        if (file.empty()) {
            why = "import needs a file";
            return std::nullopt;
        }
        // Absolute now: loading moves the current folder beside each file it reads.
        st.name = Absolute(file);
    } else if (!k.empty() && std::isdigit(static_cast<unsigned char>(k[0]))) {
        // The whole command is one word, with no blanks, for example a number or a number followed
        // by ":values".
        st.kind = StepKind::kCommand;
        if (!count(1)) return std::nullopt;
        // Without a colon, substr(0, npos) is the whole word, so only the number is read and any
        // dialog keeps its first values.
        const size_t colon = k.find(':');
        if (!ParseInt(k.substr(0, colon), st.a) || !StepCommandKnown(st.a, doc)) {
            why = "no command " + k.substr(0, colon) + " can be given as a step";
            return std::nullopt;
        }
        if (colon != std::string::npos) {
            const std::string list = k.substr(colon + 1);
            std::vector<int> vals;
            size_t i = 0;
            // Values are split on commas, and every piece must be an integer, so an empty piece
            // fails: "1,,2" and a trailing "3," are both refused.
            while (true) {
                const size_t comma = list.find(',', i);
                int v;
                if (!integer(list.substr(i, comma - i), v)) return std::nullopt;
                vals.push_back(v);
                if (comma == std::string::npos) break;
                i = comma + 1;
            }
            // Only the key-frame, insert-frames and delete-frames dialogs, which take two values,
            // and the background colour, which takes three, accept values. Any other command given
            // with a colon is refused.
            size_t wanted = 0;
            switch (st.a) {
                case kCmdKeyFrames:
                case kCmdInsertFrames:
                case kCmdDeleteFrames: wanted = 2; break;
                case kCmdBackgroundColor: wanted = 3; break;
                default: why = "command " + std::to_string(st.a) + " has no dialog values"; return std::nullopt;
            }
            if (vals.size() != wanted) {
                why = "command " + std::to_string(st.a) + " takes " + std::to_string(wanted) + " values";
                return std::nullopt;
            }
            // The key-frame choice picks one of four actions, so its second value must be from 0
            // to 3.
            if (st.a == kCmdKeyFrames && (vals[1] < 0 || vals[1] > 3)) {
                why = "the key-frame dialog's choice is 0 to 3";
                return std::nullopt;
            }
            if (st.a == kCmdBackgroundColor)
                for (int v : vals)
                    if (v < 0 || v > 255) {
                        why = "colour components are 0 to 255";
                        return std::nullopt;
                    }
            // With two values the third slot stays 0; TakeValues reads only the first two.
            std::array<int, 3> a{};
            for (size_t j = 0; j < vals.size(); ++j) a[j] = vals[j];
            st.values = a;
        }
    } else {
        why = "unknown step \"" + k + "\"";
        return std::nullopt;
    }
    return st;
}

// The panes of the program as far as they change the scene; a run registers them with the
// document so that every hint has the effect it has in the program.
struct RunPanes {
    // The panes are built in the order their members are declared and share the one document, so a
    // change made through one pane is seen by the others and by the document.
    explicit RunPanes(CMotionDoc& doc) : timeline(doc), tree(doc), animations(doc) {}
    CTimelineLogic timeline;
    CHierarchyLogic tree;
    CAnimListLogic animations;
};

// n is the step's number counted from 1, as the caller passes it.
void Refused(size_t n, const Step& st, const std::string& why) {
    std::fprintf(stderr, "darudu-cli: step %zu (%s): %s\n", n, st.text.c_str(), why.c_str());
}

// kNoModel is named as the root in messages, and any other value as "model N".
std::string ModelWord(int m) { return m == kNoModel ? std::string("the root") : "model " + std::to_string(m); }

void RunStep(size_t n, const Step& st, CMotionDoc& doc, RunPanes& p, CliHost& host) {
    // Each step works through the same pane or command that the program's user would use. A
    // refusal is printed and the run goes on; nothing here stops the remaining steps.
    CQuorvane& s = doc.Scene();
    auto noItem = [&](int m) { Refused(n, st, "the model tree has no item for " + ModelWord(m)); };
    switch (st.kind) {
        case StepKind::kSelect:
            if (!p.tree.ClickModel(st.a)) noItem(st.a);
            break;
        case StepKind::kSelectNone: p.tree.ClickRoot(); break;
        case StepKind::kAnimation:
            if (!p.animations.ClickRow(st.a)) Refused(n, st, "the animation list has no row " + std::to_string(st.a));
            break;
        case StepKind::kFrame: p.timeline.CommitCurrentFrame(st.a); break;
        case StepKind::kLast:
            // Only a negative value is reported. Any other refusal by the timeline passes
            // silently, and the last frame keeps its value.
            if (!p.timeline.CommitLastFrame(st.a) && st.a < 0)
                Refused(n, st, "the last frame cannot be negative; it stays " + std::to_string(s.lastFrame));
            break;
        case StepKind::kFps: p.timeline.CommitFrameRate(st.rate); break;
        case StepKind::kValues:
            // The transform command is given first, so the typed values land in the move, rotate
            // or scale boxes as the step asks.
            doc.OnCommand(st.mode == 0 ? kCmdMove : (st.mode == 1 ? kCmdRotate : kCmdScale));
            p.timeline.CommitValues(st.v);
            break;
        case StepKind::kRenameModel:
            // A right-click selects the item as the context menu would; renaming and deleting work
            // on that selection.
            if (!p.tree.RightClickModel(st.a)) {
                noItem(st.a);
                break;
            }
            // A refused name has been reported by the rename.
            p.tree.RenameModel(st.name);
            break;
        case StepKind::kRenameAnimation:
            if (!p.animations.ClickRow(st.a)) {
                Refused(n, st, "the animation list has no row " + std::to_string(st.a));
                break;
            }
            p.animations.RenameAnimation(st.name);
            break;
        case StepKind::kParent:
            if (!p.tree.ClickModel(st.a)) {
                noItem(st.a);
                break;
            }
            if (!p.tree.DropModel(st.a, st.b, false))
                Refused(n, st, "model " + std::to_string(st.a) + " cannot be dropped on " + ModelWord(st.b));
            break;
        case StepKind::kDeleteModel:
            if (!p.tree.RightClickModel(st.a)) {
                noItem(st.a);
                break;
            }
            p.tree.DeleteModel();
            break;
        case StepKind::kVisible:
            // The same message is used whether the item is missing or the toggle is refused.
            if (!p.tree.RightClickModel(st.a) || !p.tree.ToggleVisible(st.a)) noItem(st.a);
            break;
        case StepKind::kImport:
            // Queued first, because the tree's add-model action asks the host's chooser for a
            // file, and ChooseFile uses the path up.
            host.file = st.name;
            p.tree.AddModel();
            break;
        case StepKind::kCommand:
            switch (st.a) {
                case kCmdAddAnimation: p.animations.AddAnimation(); break;
                case kCmdDuplicateAnimation: p.animations.DuplicateAnimation(); break;
                case kCmdDeleteAnimation: p.animations.DeleteAnimation(); break;
                case kCmdDeleteModel:
                    if (!p.tree.DeleteModel()) Refused(n, st, "no model is selected");
                    break;
                case kCmdToggleVisible:
                    // The toggle applies to the current selection and needs a valid selected model
                    // first.
                    if (!s.SelectedModelIsValid() || !p.tree.ToggleVisible(s.selectedModel))
                        Refused(n, st, "no model is selected");
                    break;
                default:
                    // The values are queued for whichever dialog the command opens and cleared
                    // afterwards, so a command that opened no dialog leaves none behind. A false
                    // result from OnCommand is reported as a disabled command.
                    host.values = st.values;
                    if (!doc.OnCommand(st.a)) Refused(n, st, "the command is disabled now");
                    host.values.reset();
                    break;
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// export and formats

constexpr const char* kKeyTypeNames[] = {"move-rotate-scale", "matrix", "nothing"};

// Values 0 to 2 print as their option word; any other value prints as a plain number.
std::string KeyTypeName(int k) { return k >= 0 && k <= 2 ? kKeyTypeNames[k] : std::to_string(k); }

// What the format's options dialog offers, in words.
std::string KeyTypesOffered(const CDlgSave& d) {
    // Key types that the dialog enables are listed in order and joined with '|', for example
    // "move-rotate-scale|matrix".
    std::string out;
    for (int k = 0; k <= 2; ++k)
        if (d.KeyTypeEnabled(k)) out += (out.empty() ? "" : "|") + std::string(kKeyTypeNames[k]);
    return out;
}

int Formats() {
    std::string out;
    for (const ExportFormat& f : ExportFormats()) {
        // Each format's dialog is built from a fresh default options record, so the listing shows
        // defaults and not options changed in an earlier export.
        ExportOptions record = DefaultExportOptions(f.typeIndex);
        const CDlgSave d(f.title, record);
        // Pads to the width given and then adds one blank. Longer text is not cut, so "abc" at
        // width 8 becomes "abc" followed by six blanks, while a longer value pushes the following
        // columns right.
        auto column = [&](std::string text, size_t width) {
            if (text.size() < width) text.resize(width, ' ');
            out += text + " ";
        };
        column(f.name, 8);
        column(std::to_string(f.typeIndex), 2);
        column(std::string(".") + f.extension, 5);
        // Tells whether a writer exists for the format; ExportCommand refuses a format that has
        // none.
        column(ExportWriterAvailable(f.typeIndex) ? "ready" : "not-yet-available", 17);
        column("--key-type " + KeyTypeName(d.keyType) + " (" + KeyTypesOffered(d) + ")", 58);
        column("--speed " + (d.SpeedReadOnly() ? std::string("fixed") : d.SpeedText()), 13);
        column("--texture-quality " +
                   (d.TextureQualityEnabled() ? std::string(d.textureQuality ? "high" : "normal") : std::string("fixed")),
               24);
        // An option the dialog disables is still shown with its fixed state, so a user can see
        // whether texture coordinates will be written.
        column(d.UVEnabled() ? (d.useUV ? "--uv" : "--no-uv") : (d.useUV ? "--uv (fixed)" : "--no-uv (fixed)"), 15);
        column("--scale " + d.ScaleText(), 11);
        column("--flash " + (d.FlashEnabled() ? std::string(d.flashTarget ? "flex" : "cs4") : std::string("fixed")), 13);
        out += f.label;
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int ExportCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::optional<std::string> out, formatName;
    CliHost host;
    CliHost::ExportChoices& c = host.exportChoices;
    // args[0] is "export" itself. value() steps i past the word it takes, so the loop never reads
    // an option's value as a file.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // picked is the position of the matching word in names, so "matrix" in the key-type list
        // gives 1.
        auto oneOf = [&](const std::string& v, std::initializer_list<const char*> names, int& picked) {
            int k = 0;
            for (const char* n : names) {
                if (v == n) {
                    picked = k;
                    return true;
                }
                ++k;
            }
            return false;
        };
        // A repeated option replaces its earlier value.
        if (a == "-o") {
            if (!(out = value())) return Usage("-o needs a file name");
        } else if (a == "--format") {
            if (!(formatName = value())) return Usage("--format needs a format name (see formats)");
        } else if (a == "--key-type") {
            const auto v = value();
            int k = 0;
            if (!v || !oneOf(*v, {"move-rotate-scale", "matrix", "nothing"}, k))
                return Usage("--key-type takes move-rotate-scale, matrix or nothing");
            c.keyType = k;
        } else if (a == "--speed") {
            const auto v = value();
            int n = 0;
            // Checked with the same parser the dialog uses, but kept as text, because the dialog
            // takes the speed as text.
            if (!v || !ParseDialogInteger(*v, n)) return Usage("--speed needs an integer");
            c.speed = *v;
        } else if (a == "--texture-quality") {
            const auto v = value();
            int k = 0;
            if (!v || !oneOf(*v, {"normal", "high"}, k)) return Usage("--texture-quality takes normal or high");
            c.textureQuality = k;
        } else if (a == "--uv" || a == "--no-uv") {
            // The later of --uv and --no-uv wins.
            c.useUV = a == "--uv";
        } else if (a == "--scale") {
            const auto v = value();
            float f = 0;
            if (!v || !ParseDialogFloat(*v, f)) return Usage("--scale needs a number");
            c.scale = *v;
        } else if (a == "--flash") {
            const auto v = value();
            int k = 0;
            if (!v || !oneOf(*v, {"cs4", "flex"}, k)) return Usage("--flash takes cs4 or flex");
            c.flash = k;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a + " for export");
        } else {
            files.push_back(Absolute(a));
        }
    }
    // Every argument and option is checked before anything is loaded, so bad usage writes nothing
    // and changes no file.
    if (files.empty()) return Usage("export needs at least one file");
    if (!out) return Usage("export needs -o OUT");
    if (!formatName) return Usage("export needs --format FORMAT (see formats)");
    const ExportFormat* format = FindExportFormatByName(*formatName);
    if (!format) return Usage("unknown format " + *formatName + " (see formats)");

    // Only what the format's options dialog lets the user change.
    ExportOptions* record = RunExportOptions(format->typeIndex);
    // Checks are made against the dialog built from the options the export will start with. An
    // option that this dialog disables or makes read-only is refused with status 2.
    const CDlgSave offered(format->title, *record);
    const std::string f = format->name;
    if (c.keyType && !offered.KeyTypeEnabled(*c.keyType))
        return Usage("--key-type " + KeyTypeName(*c.keyType) + " is not offered for " + f + " (it offers " +
                     KeyTypesOffered(offered) + ")");
    if (c.speed && offered.SpeedReadOnly()) return Usage("the speed of " + f + " is fixed");
    if (c.textureQuality && !offered.TextureQualityEnabled()) return Usage("the texture quality of " + f + " is fixed");
    if (c.useUV && !offered.UVEnabled())
        return Usage("texture coordinates are always " + std::string(offered.useUV ? "on" : "off") + " for " + f);
    if (c.flash && !offered.FlashEnabled()) return Usage("--flash applies to the ActionScript formats only");
    // Checked before loading, so a format with no writer fails quickly, without reading large
    // inputs first.
    if (!ExportWriterAvailable(format->typeIndex)) return Fail(f, "not yet available");

    // Before loading: opening a file moves the current folder beside it.
    const std::string target = Absolute(*out);
    CQuorvane& scene = TheScene();
    // The scene's messages, dialogs and choosers go to this host, which carries the command line's
    // export choices.
    scene.host = &host;
    int importResult = 0;
    // A nonzero code from LoadAll is the exit status of the load failure.
    if (int rc = LoadAll(scene, files, importResult)) return rc;
    // Save As brings every in-between frame up to date before any writer runs.
    PrepareForExport(scene);
    // The dialog runs through the host's RunExportOptionsDialog, which merges in the command
    // line's choices before the writer is called.
    switch (ExportWithOptionsDialog(scene, host, format->typeIndex, target)) {
        case ExportStatus::kWritten: return 0;
        case ExportStatus::kFailed: return Fail(*out, LastExportError().empty() ? format->failure : LastExportError());
        case ExportStatus::kNotAvailable: return Fail(f, "not yet available");
        case ExportStatus::kCancelled: return Fail(*out, "the export options were refused; nothing was written");
    }
    // Reached only if the status matches none of the listed cases.
    return 1;
}

}  // namespace

int Main(int argc, char** argv);

// Main does the work; main only flushes the output streams and ends the process.
int main(int argc, char** argv) {
    const int rc = Main(argc, argv);
    // The scene of a large model is hundreds of megabytes of small allocations; the process is
    // ending, so the output is flushed and the memory handed back in one go.
    std::fflush(stdout);
    // _exit skips static destructors, atexit handlers and stdio's own flushing. Both streams are
    // therefore flushed by hand first, or any output still buffered would be lost.
    std::fflush(stderr);
    _exit(rc);
}

int Main(int argc, char** argv) {
    // Every argument is copied into a string, with the program name dropped.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    const std::string cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "formats") {
        if (args.size() > 1) return Usage("formats takes no arguments");
        return Formats();
    }
    // export parses its own options, which include no -e, --print or --derive.
    if (cmd == "export") return ExportCommand(args);
    if (cmd != "info" && cmd != "dump" && cmd != "convert" && cmd != "run") return Usage("unknown command " + cmd);
    std::vector<std::string> files;
    std::optional<std::string> out;
    std::optional<int> animation;
    std::string derive;
    std::vector<std::string> scripts;
    bool print = false;
    // dump and run are the two commands whose output can include frame records, so only they take
    // --animation and --derive.
    const bool dumps = cmd == "dump" || cmd == "run";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // An option used with a command that does not take it falls through to the unknown-option
        // error.
        if (a == "-o" && (cmd == "convert" || cmd == "run")) {
            out = value();
            if (!out) return Usage("-o needs a file name");
        } else if (a == "-e" && cmd == "run") {
            auto v = value();
            if (!v) return Usage("-e needs the steps");
            scripts.push_back(*v);
        } else if (a == "--print" && cmd == "run") {
            print = true;
        } else if (a == "--animation" && dumps) {
            auto v = value();
            if (!v) return Usage("--animation needs a number");
            char* end = nullptr;
            errno = 0;
            // Any integer that fits in int is taken here, negatives included; dumpScene checks it
            // against the loaded scene's animations.
            const long n = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0' || errno != 0 || n < INT_MIN || n > INT_MAX)
                return Usage("--animation needs a number, not \"" + *v + "\"");
            animation = static_cast<int>(n);
        } else if (a == "--derive" && dumps) {
            auto v = value();
            if (!v || (*v != "hermite" && *v != "linear" && *v != "none"))
                return Usage("--derive takes hermite, linear or none");
            derive = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" counts as a file name, not an option.
            return Usage("unknown option " + a + " for " + cmd);
        } else {
            // Absolute now: loading moves the current folder beside each file it reads.
            files.push_back(Absolute(a));
        }
    }

    CQuorvane& scene = TheScene();
    CliHost host;
    // Messages from every load and step go to this host.
    scene.host = &host;
    int importResult = 0;

    // The frames as dump prints them: derived by `derive` (default: the scene's mode).
    auto dumpScene = [&]() {
        // The index can be checked only now, after loading and after any run steps have added or
        // deleted animations.
        if (animation && (*animation < 0 || *animation >= static_cast<int>(scene.animationNames.size())))
            return Fail("--animation " + std::to_string(*animation),
                        "the scene has " + std::to_string(scene.animationNames.size()) + " animation(s)");
        // With no --derive, the scene's own interpolation mode picks hermite or linear.
        if (derive.empty()) derive = scene.hermite ? "hermite" : "linear";
        // Derivation rewrites the in-between frames of each model in place; with "none" the
        // records are dumped as they stand.
        for (CModel& m : scene.models) {
            if (derive == "hermite") scene.DeriveHermite(m);
            else if (derive == "linear") scene.DeriveLinear(m);
        }
        return Dump(scene, animation);
    };

    // Both commands need at least one file; the report is written after all files are loaded.
    if (cmd == "info" || cmd == "dump") {
        if (files.empty()) return Usage(cmd + " needs at least one file");
        if (int rc = LoadAll(scene, files, importResult)) return rc;
        if (cmd == "info") return Info(scene, importResult);
        return dumpScene();
    }
    if (cmd == "convert") {
        if (!out) return Usage("convert needs -o OUT.trm");
        const std::string target = Absolute(*out);
        if (!files.empty())
            if (int rc = LoadAll(scene, files, importResult)) return rc;
        // With no input files the scene is saved as TheScene() holds it. The target path is made
        // absolute before any file is loaded.
        std::string error;
        if (!WriteFileAtomically(target, ProjectBytes(scene), &error)) return Fail(*out, error);
        return 0;
    }

    // run: every step is read before anything is loaded, so a script with a bad step changes
    // no file.
    if (scripts.empty()) return Usage("run needs -e STEPS");
    // A run must save its result, print it, or do both.
    if (!out && !print) return Usage("run needs -o OUT.trm, --print or both");
    // These two options only shape the printed dump, so they are refused without --print.
    if ((animation || !derive.empty()) && !print) return Usage("--animation and --derive go with --print");
    // The document is created before the steps are parsed, because ParseStep asks it which command
    // numbers it handles.
    CMotionDoc doc(scene, host);
    std::vector<Step> steps;
    for (const std::string& script : scripts) {
        size_t i = 0;
        // Looping up to and including the end of the script takes the last piece, even when no ';'
        // follows it. Empty pieces are skipped, so "a;;b;" gives the two steps a and b.
        while (i <= script.size()) {
            // When no ';' is left, the piece runs to the end of the script.
            const size_t semi = std::min(script.find(';', i), script.size());
            const std::string text = Trim(std::string_view(script).substr(i, semi - i));
            i = semi + 1;
            if (text.empty()) continue;
            std::string why;
            auto st = ParseStep(text, doc, why);
            // Steps are numbered from 1 across all -e scripts together, in the order given.
            if (!st) return Usage("step " + std::to_string(steps.size() + 1) + " (" + text + "): " + why);
            steps.push_back(std::move(*st));
        }
    }
    // Made absolute before loading, because opening files moves the current folder.
    const std::optional<std::string> target = out ? std::optional<std::string>(Absolute(*out)) : std::nullopt;

    // The panes are built before loading, so the open hint or the new document reaches them as it
    // would in the program.
    RunPanes panes(doc);
    if (files.empty()) {
        // With no files the run starts from the new-document command's empty scene.
        doc.OnNewDocument();
    } else {
        if (int rc = LoadAll(scene, files, importResult)) return rc;
        // What the program's open tells the panes.
        doc.UpdateAllViews(kHintOpened);
    }
    // Steps run in the order written. A refused step prints its reason, and the steps after it
    // still run.
    for (size_t n = 0; n < steps.size(); ++n) RunStep(n + 1, steps[n], doc, panes, host);
    // A failed save returns status 1 and prints nothing here; any message comes from the document
    // through the host.
    if (target && !doc.SaveProject(*target)) return 1;
    if (!print) return 0;
    // Unlike dump, a run prints the records as the steps left them unless --derive asks for a
    // derivation.
    if (derive.empty()) derive = "none";
    return dumpScene();
}
