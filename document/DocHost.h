// What the document needs from the program around it beyond messages: questions, file
// choosers, the three frame dialogs, the colour chooser and the recent-file list. The desktop
// program answers with Qt dialogs, the command line from its script of steps, and tests with a
// scripted fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scene/Host.h"

class CDlgKeyFrame;
class CDlgInsert;
class CDlgDelete;
class CDlgSave;
class CExportAside;
class COpenAside;

// The answer to a Yes/No/Cancel question.
enum class Answer { kYes, kNo, kCancel };

// An open or save file chooser. `filter` is the type list in "label|patterns|label|patterns|"
// form; `filterId` the string it comes from (0: show `filter` as it is).
struct FileRequest {
    bool save = false;
    int filterId = 0;
    std::string filter;
    std::string defaultExtension;  // without the dot
    std::string folder;            // where the chooser starts
    // A save: the name the chooser proposes, without an extension (the chooser adds the chosen
    // type's); empty proposes nothing.
    std::string proposedName;
};

struct FileChoice {
    std::string path;
    int typeIndex = 1;  // the chosen entry of the type list, counted from 1
};

class CDocHost : public CHost {
public:
    // A question with Yes, No and Cancel buttons.
    virtual Answer AskYesNoCancel(int stringId, const std::string& text) = 0;
    // Nothing when the user cancels.
    virtual std::optional<FileChoice> ChooseFile(const FileRequest& request) = 0;
    // The frame dialogs: they open with the values the dialog object holds and, on OK, leave
    // the typed values in it (through its Exchange) and return true; Cancel returns false.
    virtual bool RunKeyFrameDialog(CDlgKeyFrame& dialog) = 0;
    virtual bool RunInsertDialog(CDlgInsert& dialog) = 0;
    virtual bool RunDeleteDialog(CDlgDelete& dialog) = 0;
    // The export options dialog (document/DlgSave.h): it opens with the dialog object's values and
    // control states; on OK the chosen values go through its Exchange, which may keep it open,
    // and true is returned; Cancel returns false. Writing back into the options record is the
    // caller's step.
    virtual bool RunExportOptionsDialog(CDlgSave& dialog) = 0;
    // The colour chooser, fully open, starting at `color` (0x00BBGGRR); on OK the chosen colour
    // is left in `color` and true returned.
    virtual bool ChooseColor(uint32_t& color) = 0;
    // A project was opened or saved under `path`.
    virtual void AddToRecentFileList(const std::string& path) = 0;
    // A file could not be read or written: message `stringId` (`text` its wording), the file and
    // what went wrong.
    virtual void ReportFileError(int stringId, const std::string& text, const std::string& path,
                                 const std::string& reason) = 0;
    // Reads and exports beside the program. A host that can run them on a worker thread (with
    // progress and a way to cancel) says so, takes what it is handed (true) and gives it back to
    // the document's TakeOpenAside or TakeExportAside on the document's thread once it has
    // ended. A host that cannot leaves the document to do the work itself, at once.
    virtual bool RunsAside() const { return false; }
    virtual bool RunAside(std::unique_ptr<COpenAside>& read) {
        (void)read;
        return false;
    }
    virtual bool RunAside(std::unique_ptr<CExportAside>& write) {
        (void)write;
        return false;
    }
};

// A host nobody answers: messages are kept in `messages`, questions get No, choosers and
// dialogs are cancelled. For benchmarks and tests, which override what they need.
class CSilentDocHost : public CDocHost {
public:
    std::vector<std::pair<int, std::string>> messages;
    void ShowMessage(int stringId, const std::string& text) override { messages.emplace_back(stringId, text); }
    std::string ProgramFolder() override { return ExecutableFolder(); }
    Answer AskYesNoCancel(int, const std::string&) override { return Answer::kNo; }
    std::optional<FileChoice> ChooseFile(const FileRequest&) override { return std::nullopt; }
    bool RunKeyFrameDialog(CDlgKeyFrame&) override { return false; }
    bool RunInsertDialog(CDlgInsert&) override { return false; }
    bool RunDeleteDialog(CDlgDelete&) override { return false; }
    bool RunExportOptionsDialog(CDlgSave&) override { return false; }
    bool ChooseColor(uint32_t&) override { return false; }
    void AddToRecentFileList(const std::string&) override {}
    void ReportFileError(int, const std::string&, const std::string&, const std::string&) override {}
};

// Texts the document shows. The numbers are those of the resource sets.
inline constexpr int kMsgUntitled = 61440;
inline constexpr const char* kTextUntitled = "Untitled";
inline constexpr int kMsgFailedToOpen = 61697;
inline constexpr const char* kTextFailedToOpen = "Failed to open document.";
inline constexpr int kMsgFailedToSave = 61698;
inline constexpr const char* kTextFailedToSave = "Failed to save document.";
// "%1" stands for the document's title.
inline constexpr int kMsgAskToSave = 61699;
inline constexpr const char* kTextAskToSave = "Save changes to %1?";
inline constexpr int kMsgEnterInteger = 61712;
inline constexpr const char* kTextEnterInteger = "Please enter an integer.";

// File type lists.
inline constexpr int kFilterOpen = 61205;
inline constexpr const char* kTextFilterOpen =
    "All files(*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.trm;*.mqo;*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|Tarvio Darudu file(*.trm)|*.trm|"
    "Metasequoia file(*.mqo)|*.mqo|Other modellers' models(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|";
inline constexpr int kFilterSaveAs = 61206;
inline constexpr const char* kTextFilterSaveAs =
    "Tarvio Darudu file(*.trm)|*.trm|Metasequoia Animation file(*.mqa)|*.mqa|ActionScript file(*.as)|*.as|"
    "Collada file(*.dae)|*.dae|DirectX file(*.x)|*.x|i-appli file(*.bac)|*.bac|Java file(*.java)|*.java|"
    "WebGL file(*.js)|*.js|Stage3D file(*.as)|*.as|Marevo3D file(*.java)|*.java|FBX file(*.fbx)|*.fbx|"
    "TarvioBoneAnimation file(*.trba)|*.trba|WebGPU file(*.js)|*.js|glTF file(*.gltf)|*.gltf|"
    "glTF binary file(*.glb)|*.glb|";
inline constexpr int kFilterModel = 61213;
inline constexpr const char* kTextFilterModel =
    "Metasequoia file(*.mqo)|*.mqo|Other modellers' models(*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x)|*.gltf;*.glb;*.obj;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.x|";
// The project type alone, for saving before a document is replaced.
inline constexpr const char* kTextFilterProject = "Tarvio Darudu file(*.trm)|*.trm|";

// Save As type indices (the entries of kTextFilterSaveAs, counted from 1).
inline constexpr int kSaveTypeProject = 1;
inline constexpr int kSaveTypeLastExport = 15;
