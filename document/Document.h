// The document: the one open project around theScene. It owns the mouse operation mode, the
// modified flag, the path name and title, handles the document's commands by number (with
// their enabled and ticked state) and tells the registered views about every change through
// update hints. Anything a command asks the user goes through a CDocHost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/Open.h"
#include "import/AssimpImport.h"

class CArchive;
class CExportAside;
class COpenAside;
class CWorkAside;
class CQuorvane;

// Command numbers of menus, toolbars and keys.
enum CommandId : int {
    kCmdFileNew = 57600,
    kCmdFileOpen = 57601,
    kCmdFileSave = 57603,
    kCmdFileSaveAs = 57604,
    kCmdUndo = 57643,
    kCmdRedo = 57644,
    kCmdAddKey = 32787,
    kCmdAddAllKeys = 32797,
    kCmdDeleteKey = 32788,
    kCmdDeleteAllKeys = 32793,
    kCmdKeyFrames = 32795,  // the key-frame dialog
    kCmdDeleteFrames = 32789,
    kCmdInsertFrames = 32819,
    kCmdCopyTrack = 32858,
    kCmdPasteTrack = 32859,
    kCmdCopyCurrentFrame = 32902,
    kCmdPasteCurrentFrame = 32904,
    kCmdFirstFrame = 32779,
    kCmdLastFrame = 32781,
    kCmdNextFrame = 32784,
    kCmdPreviousFrame = 32786,
    kCmdNextKeyFrame = 32785,
    kCmdPreviousKeyFrame = 32783,
    kCmdPlay = 32780,
    kCmdStop = 32782,
    kCmdSpline = 32908,
    kCmdSmoothShading = 32777,
    kCmdBackgroundColor = 32775,
    kCmdInitCamera = 32827,
    kCmdDirectCamera = 32897,
    kCmdMove = 32772,
    kCmdRotate = 32773,
    kCmdScale = 32805,
    kCmdMouseCamera = 32803,
    kCmdMouseModel = 32804,
    kCmdMouseAnimation = 32832,
    // Commands of the hierarchy and animation panes (document/Panes.h handles them).
    kCmdAddModel = 50000,
    kCmdDeleteModel = 50001,
    kCmdRenameModel = 50002,
    kCmdToggleVisible = 50003,
    kCmdAddAnimation = 32850,
    kCmdDuplicateAnimation = 32851,
    kCmdDeleteAnimation = 32852,
    kCmdRenameAnimation = 32853,
};

// Update hints: what changed, for the views to react to.
enum UpdateHint : int {
    kHintNewDocument = 101,
    kHintOpened = 102,
    kHintLanguage = 103,
    kHintModelsChanged = 104,
    kHintReparented = 105,
    kHintCameraOrHistory = 106,
    kHintAppearance = 107,
    kHintLastFrame = 108,
    kHintAnimation = 109,
    kHintMove = 111,
    kHintRotate = 112,
    kHintScale = 113,
    kHintSelection = 115,
    kHintKeys = 116,
    kHintFrames = 118,
    kHintFrameStep = 121,
    kHintPlay = 122,
    kHintStop = 124,
    kHintAimCamera = 125,
};

// What a drag in the viewport operates.
enum MouseMode : int { kMouseCamera = 0, kMouseModel = 1, kMouseAnimation = 2 };

// Something that shows the document: the 3D view and the panes.
class CView {
public:
    virtual ~CView() = default;
    // `sender` is the view that caused the change, or null.
    virtual void OnUpdate(CView* sender, int hint) = 0;
};

struct CommandState {
    bool handled = false;  // the document knows the command
    bool enabled = false;  // it may be carried out now
    bool checked = false;  // its menu item is ticked, its button pressed
};

class CMotionDoc {
public:
    // Works on `scene` and makes `host` the scene's host as well. The mouse mode, the selection
    // and the transform mode start at camera, none and move.
    CMotionDoc(CQuorvane& scene, CDocHost& host);
    CMotionDoc(const CMotionDoc&) = delete;
    CMotionDoc& operator=(const CMotionDoc&) = delete;

    CQuorvane& Scene() { return scene_; }
    const CQuorvane& Scene() const { return scene_; }
    CDocHost& Host() { return host_; }

    int mouseMode = kMouseCamera;

    // --- views ---
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Every registered view but `sender` receives the hint, in registration order.
    void UpdateAllViews(int hint, CView* sender = nullptr);

    // Whether the last file opened was a model merged into the scene rather than a project
    // (which brings its own camera).
    bool LastOpenWasImport() const { return lastOpenWasImport_; }

    // --- modified flag, path name, title ---
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) {
        const bool changed = modified_ != modified;
        modified_ = modified;
        if (changed) host_.DocumentChanged();
    }
    const std::string& GetPathName() const { return pathName_; }
    // The path becomes the document's, its file name the title; optionally it goes on the
    // recent-file list.
    void SetPathName(const std::string& path, bool addToRecentFiles = true);
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // --- framework steps ---
    // A fresh, empty document: the frame range back to 0..60 (the frame rate stays), the scene
    // reset, no path, not modified, hint 101.
    bool OnNewDocument();
    // Reads `path` by its extension: a project (.trm, any case) replaces the scene and becomes
    // the document's path and title; a model (.mqo) is merged in and marks the document
    // modified; so is a model of another modeller's format (IsForeignModelExtension), read as a
    // whole or not at all; anything else reads nothing. Then the steps after an open and hint
    // 102. False only when a project or another modeller's model could not be read: that is
    // reported and nothing changes.
    bool OnOpenDocument(const std::string& path);
    // The steps of OnOpenDocument after the read: reports, path and title, modified flag, hint.
    bool AfterOpen(const std::string& path, const OpenResult& r);
    // How models of other modellers' formats are brought in (the program fills it from its
    // settings).
    ForeignImportSettings foreignImport;
    // Writes the project file through a temporary file renamed over `path`; on failure that is
    // reported, the previous file is untouched and the document stays modified.
    bool OnSaveDocument(const std::string& path);
    void DeleteContents();
    void Serialize(CArchive& ar);
    // Asks whether to save a modified document. Yes saves (a project path directly, otherwise
    // through a project file chooser); true when the caller may go on and replace the document.
    bool SaveModified();
    // What the program does for New, and for a file from the recent-file list or the command
    // line: ask whether to save, then the new document or the open; an opened file's path
    // becomes the document's path, whatever its type.
    bool NewDocument();
    bool OpenDocumentFile(const std::string& path);
    // Takes the scene of a recovery file (a project image) as the document's: the document gets
    // `originalPath` as its path (untitled when empty, never put on the recent-file list) and
    // stays modified, since nothing of it is saved. A file that cannot be read leaves the
    // document as it was (false, *error says why).
    bool RecoverFrom(const std::string& projectPath, const std::string& originalPath, std::string* error);
    // OpenDocumentFile in two steps, for a read on another thread (COpenAside). Begin asks
    // whether to save, as Open does, and returns the read to run (null: the user cancelled).
    // Take, on this thread once the read has finished, takes its scene over - unless it was
    // cancelled, or a project could not be read - and does what Open does after a read; false
    // when the document did not change.
    std::unique_ptr<COpenAside> BeginOpenAside(const std::string& path);
    bool TakeOpenAside(COpenAside& read);

    // --- work beside the program ---
    // Whether a read made by this document runs beside it: until the read has been taken over
    // or thrown away, every command that would change the document is refused, and no second
    // read starts.
    bool Reading() const { return !reading_.expired(); }
    // Whether an export made by this document is being written beside it: no second export,
    // open or save starts meanwhile; the document itself may be edited.
    bool Exporting() const { return !exporting_.expired(); }
    // Whether a read or an export is copying the document's scene on its own thread: until it
    // gives the scene back, every command that would change the document is refused (an export
    // then opens the document to edits again), and what shows the scene writes nothing into it
    // either - no cache, no camera - since the copy reads all of it.
    bool SceneLent() const { return !lent_.expired(); }
    // Whether every command that would change the document is refused now (a read runs, or the
    // scene is lent).
    bool ClosedToChanges() const { return Reading() || SceneLent(); }
    // Reads `path` as `kind` says: handed to the host when it runs work aside (the result is
    // taken over by TakeOpenAside once complete), otherwise here and now with the same outcome.
    // Asks nothing. False when nothing was read or started (a read or an export already runs,
    // or a file that could not be used).
    bool ReadFile(const std::string& path, ReadKind kind);
    // A read of `path` as `kind` to run on another thread; null while another read runs.
    std::unique_ptr<COpenAside> MakeOpenAside(const std::string& path, ReadKind kind);
    // Save As for an export type in two steps, for a write on another thread: Begin derives
    // nothing and writes nothing; it asks for the format's options and returns the export of
    // the scene as it is now (null: cancelled, no writer, or an export already runs). Take, on
    // this thread once the write has ended, reports its failure or warning as Save As does; a
    // cancelled export reports nothing. True when the file was written.
    std::unique_ptr<CExportAside> BeginExportAside(int typeIndex, const std::string& path);
    bool TakeExportAside(CExportAside& write);

    // --- file choosers ---
    // A chooser of the document's files starts in the folder of the document's file, else in
    // the folder of the last file chosen, else beside the program; a save proposes the
    // document's name. RememberChoice notes the folder of a chosen file.
    FileRequest DocumentFileRequest(bool save, int filterId, const char* filter, const char* extension);
    void RememberChoice(const std::string& path);

    // --- commands ---
    CommandState QueryCommand(int id) const;
    // Carries out command `id`; false (and nothing happens) when the document does not handle
    // it or it is disabled.
    bool OnCommand(int id);

    // --- saving ---
    // Save As type `typeIndex` (kSaveTypeProject or an export type) to `path`. An export type
    // derives the frames, asks for the format's options, writes the file and reports a failure
    // itself; the document is marked modified after every export attempt.
    bool SaveAs(int typeIndex, const std::string& path);
    // Writes the project to `path` and makes it the document's path.
    bool SaveProject(const std::string& path);

private:
    // What follows a read of `kind` once its result is in the scene: reports, hints, path and
    // modified flag.
    bool FinishRead(const std::string& path, ReadKind kind, const OpenResult& r);
    // The command's state by the document alone, before work beside it is accounted for.
    CommandState CommandStateNow(int id) const;
    bool OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnKeyFrames();
    void OnDeleteFrames();
    void OnInsertFrames();
    void OnBackgroundColor();
    void StepToKey(int direction);

    CQuorvane& scene_;
    CDocHost& host_;
    std::vector<CView*> views_;
    bool modified_ = false;
    bool lastOpenWasImport_ = false;
    // The history entry on top of the undo stack when the document was last saved or opened.
    uint64_t savedHistory_ = 0;
    std::string pathName_;
    std::string title_ = kTextUntitled;
    // Alive while a read or an export handed out by this document exists.
    std::weak_ptr<void> reading_, exporting_, lent_;
    // Lends the scene to `work`, which counts as `busy` (a read or an export) while it exists.
    void Lend(CWorkAside& work, std::weak_ptr<void>& busy);
    std::string lastFolder_;  // of the last file chosen in one of the document's choosers
};

// Why an import stopped, for a message; `code` is an import result code other than 0.
const char* ImportFailureText(int code);
