// The document: framework steps (new, open, save), the commands it handles and their state.
#include "document/Document.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "import/LoaderMQO.h"
#include "import/Texture.h"
#include "document/DlgSave.h"
#include "document/ExportAside.h"
#include "document/Open.h"
#include "document/OpenAside.h"
#include "document/Panes.h"
#include "scene/SystemMemory.h"
#include "scene/ProjectFile.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool IsKeyAt(const CModel& m, int animation, int frame) {
    const CAnimation* r = RecordAt(m, animation, frame);
    return r && r->key == 1;
}

}  // namespace

const char* ImportFailureText(int code) {
    switch (code) {
        case kMqoSyntaxError: return "syntax error";
        case kMqoEndOfFile: return "the file ends inside a chunk";
        case kMqoNotMetasequoia: return "not a Metasequoia document";
        case kMqoUnsupportedFormat: return "unsupported Metasequoia format or version";
        default: return "cannot be read";
    }
}

CMotionDoc::CMotionDoc(CQuorvane& scene, CDocHost& host) : scene_(scene), host_(host) {
    scene_.host = &host_;
    scene_.selectedModel = kNoModel;
    scene_.transformMode = 0;
}

// ---------------------------------------------------------------------------------------------
// Views

void CMotionDoc::AddView(CView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CMotionDoc::RemoveView(CView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

void CMotionDoc::UpdateAllViews(int hint, CView* sender) {
    // A view may register or remove views while it reacts; the ones registered when the hint
    // went out receive it unless they were removed in the meantime.
    const std::vector<CView*> snapshot = views_;
    for (CView* v : snapshot) {
        if (v == sender || std::find(views_.begin(), views_.end(), v) == views_.end()) continue;
        v->OnUpdate(sender, hint);
    }
}

// ---------------------------------------------------------------------------------------------
// Path name and title

void CMotionDoc::SetPathName(const std::string& path, bool addToRecentFiles) {
    pathName_ = path;
    title_ = FileNameOf(path);
    if (addToRecentFiles) host_.AddToRecentFileList(path);
}

// ---------------------------------------------------------------------------------------------
// Framework steps

void CMotionDoc::DeleteContents() { scene_.ReleaseRenderResources(); }

void CMotionDoc::Serialize(CArchive& ar) { scene_.Serialize(ar); }

bool CMotionDoc::OnNewDocument() {
    DeleteContents();
    pathName_.clear();
    title_ = kTextUntitled;
    modified_ = false;
    savedHistory_ = scene_.UndoTopId();
    CQuorvane& s = scene_;
    s.currentFrame = 0;
    s.playing = 0;
    s.lastFrame = 60;
    s.previousLastFrame = 60;
    // The frame rate is a working habit of the user, not part of the scene: it stays. The
    // render resources went with DeleteContents above.
    s.Reset();
    ReturnFreeMemory();
    // A selection index kept across the reset would name whichever model comes in first.
    s.selectedModel = kNoModel;
    UpdateAllViews(kHintNewDocument);
    return true;
}

bool CMotionDoc::OnOpenDocument(const std::string& path) {
    return AfterOpen(path, ::OpenDocumentFile(scene_, path, foreignImport));
}

bool CMotionDoc::AfterOpen(const std::string& path, const OpenResult& r) {
    const std::string ext = OpenExtension(path);
    lastOpenWasImport_ = r.modelImported;
    if (r.foreignModel) {
        if (!r.modelImported) {
            // Nothing of the file was taken: the scene is as it was, no hint.
            host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, r.error);
            return false;
        }
        // A merge, as for a Metasequoia file.
        modified_ = true;
    } else if (ext == "trm") {
        if (!r.projectRead) {
            // The scene is as it was: no steps after the open, no hint.
            host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, r.error);
            return false;
        }
        SetPathName(path);
        title_ = path;
        modified_ = false;
        savedHistory_ = scene_.UndoTopId();
    } else if (ext == "mqo") {
        if (r.importResult != kMqoOk) {
            std::string why = ImportFailureText(r.importResult);
            if (r.importResult == kMqoSyntaxError || r.importResult == kMqoEndOfFile)
                why += "; what was read before it is kept";
            host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, why);
        }
        // A merge: the document keeps its name and now differs from its file.
        modified_ = true;
    } else {
        host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, r.error);
    }
    UpdateAllViews(kHintOpened);
    return true;
}

bool CMotionDoc::OnSaveDocument(const std::string& path) {
    std::string error;
    try {
        if (WriteFileAtomically(path, ProjectBytes(scene_), &error)) {
            modified_ = false;
            savedHistory_ = scene_.UndoTopId();
            return true;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write the file";
    }
    host_.ReportFileError(kMsgFailedToSave, kTextFailedToSave, path, error);
    return false;
}

bool CMotionDoc::SaveModified() {
    if (!modified_) return true;
    std::string text = kTextAskToSave;
    text.replace(text.find("%1"), 2, title_.empty() ? std::string(kTextUntitled) : title_);
    switch (host_.AskYesNoCancel(kMsgAskToSave, text)) {
        case Answer::kNo: return true;
        case Answer::kCancel: return false;
        case Answer::kYes: break;
    }
    // Only a project path is saved in place: a document named after a model file it was opened
    // from must not have that file overwritten with a project.
    if (OpenExtension(pathName_) == "trm") return SaveProject(pathName_);
    const auto choice = host_.ChooseFile(DocumentFileRequest(true, 0, kTextFilterProject, "trm"));
    if (choice) RememberChoice(choice->path);
    return choice && SaveProject(choice->path);
}

bool CMotionDoc::NewDocument() {
    if (!SaveModified()) return false;
    return OnNewDocument();
}

bool CMotionDoc::OpenDocumentFile(const std::string& path) {
    if (Reading()) return false;
    if (!SaveModified()) return false;
    return ReadFile(path, ReadKind::kOpen);
}

bool CMotionDoc::RecoverFrom(const std::string& projectPath, const std::string& originalPath, std::string* error) {
    const OpenResult r = ::OpenDocumentFile(scene_, projectPath);
    if (!r.projectRead) {
        if (error) *error = r.error;
        return false;
    }
    lastOpenWasImport_ = false;
    if (originalPath.empty()) {
        pathName_.clear();
        title_ = kTextUntitled;
    } else {
        SetPathName(originalPath, false);
    }
    modified_ = true;
    savedHistory_ = ~uint64_t{0};  // nothing of it is saved, whatever is undone
    UpdateAllViews(kHintOpened);
    return true;
}

std::unique_ptr<COpenAside> CMotionDoc::BeginOpenAside(const std::string& path) {
    if (Reading()) return nullptr;
    if (!SaveModified()) return nullptr;
    return MakeOpenAside(path, ReadKind::kOpen);
}

void CMotionDoc::Lend(CWorkAside& work, std::weak_ptr<void>& busy) {
    work.busy_ = std::make_shared<int>(0);
    busy = work.busy_;
    work.lent_ = std::make_shared<int>(0);
    lent_ = work.lent_;
}

std::unique_ptr<COpenAside> CMotionDoc::MakeOpenAside(const std::string& path, ReadKind kind) {
    if (Reading()) return nullptr;
    auto read = std::make_unique<COpenAside>(scene_, path, host_.ProgramFolder(), kind);
    read->foreign = foreignImport;
    Lend(*read, reading_);
    return read;
}

bool CMotionDoc::ReadFile(const std::string& path, ReadKind kind) {
    // One piece of work beside the document at a time: a read made now would start from a
    // document that may still change before the export ends.
    if (Reading() || Exporting()) return false;
    if (host_.RunsAside()) {
        std::unique_ptr<COpenAside> read = MakeOpenAside(path, kind);
        return read && host_.RunAside(read);
    }
    OpenResult r;
    switch (kind) {
        case ReadKind::kOpen:
        case ReadKind::kOpenCommand: r = ::OpenDocumentFile(scene_, path, foreignImport); break;
        case ReadKind::kDropModel: r = ImportDroppedModel(scene_, path); break;
        case ReadKind::kAddModel: r = ImportAddedModel(scene_, path, foreignImport); break;
    }
    return FinishRead(path, kind, r);
}

bool CMotionDoc::FinishRead(const std::string& path, ReadKind kind, const OpenResult& r) {
    switch (kind) {
        case ReadKind::kOpen:
            if (!AfterOpen(path, r)) return false;
            SetPathName(path);
            return true;
        case ReadKind::kOpenCommand: return AfterOpen(path, r);
        case ReadKind::kDropModel: break;
        case ReadKind::kAddModel:
            if (r.foreignModel && !r.modelImported) {
                host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, r.error);
                return false;
            }
            if (!r.foreignModel && r.importResult != kMqoOk)
                host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, path, ImportFailureText(r.importResult));
            break;
    }
    UpdateAllViews(kHintModelsChanged);
    modified_ = true;
    return true;
}

bool CMotionDoc::TakeOpenAside(COpenAside& read) {
    // From here on the document is no longer waiting for the read, whatever it brought.
    read.busy_.reset();
    read.ReturnScene();
    if (!read.Finished() || read.Cancelled()) return false;
    if (!read.scene_) {
        // The scene could not even be copied to read into: nothing changed.
        host_.ReportFileError(kMsgFailedToOpen, kTextFailedToOpen, read.Path(), read.Result().error);
        return false;
    }
    const OpenResult& r = read.Result();
    // What could not be read changed nothing, as on the direct way; everything else went
    // through the steps of its kind and is taken as it stands.
    bool take = true;
    switch (read.Kind()) {
        case ReadKind::kOpen:
        case ReadKind::kOpenCommand:
            take = (OpenExtension(read.Path()) != "trm" || r.projectRead) && !(r.foreignModel && !r.modelImported);
            break;
        case ReadKind::kDropModel: break;
        case ReadKind::kAddModel: take = r.modelImported; break;
    }
    if (take) {
        CHost* const host = scene_.host;
        CRenderDevice* const device = scene_.device;
        scene_ = std::move(read.Scene());
        scene_.host = host;
        scene_.device = device;
        // Textures for the device are made here, on its thread. The models' geometry is not:
        // the read made it on its own thread where the device could, and the 3D view makes
        // whatever is missing when it draws.
        if (device)
            for (CMaterial& m : scene_.materials)
                if (!m.textureHandle) CreateDeviceTexture(m, scene_);
    }
    for (const auto& [id, text] : read.Messages()) host_.ShowMessage(id, text);
    return FinishRead(read.Path(), read.Kind(), r);
}

// ---------------------------------------------------------------------------------------------
// Saving

bool CMotionDoc::SaveProject(const std::string& path) {
    if (!OnSaveDocument(path)) return false;
    SetPathName(path);
    return true;
}

bool CMotionDoc::SaveAs(int typeIndex, const std::string& path) {
    if (typeIndex == kSaveTypeProject) return SaveProject(path);
    if (typeIndex > kSaveTypeProject && typeIndex <= kSaveTypeLastExport) {
        if (host_.RunsAside()) {
            // Written beside the program from a copy of the scene, which derives its own frames.
            std::unique_ptr<CExportAside> write = BeginExportAside(typeIndex, path);
            if (write) host_.RunAside(write);
        } else {
            // Exports write every frame as it stands, so the in-between frames are brought up to
            // date first.
            PrepareForExport(scene_);
            ExportWithOptionsDialog(scene_, host_, typeIndex, path);
        }
    }
    modified_ = true;
    return false;
}

std::unique_ptr<CExportAside> CMotionDoc::BeginExportAside(int typeIndex, const std::string& path) {
    if (Exporting()) return nullptr;
    ExportOptions options;
    if (AskExportOptions(host_, typeIndex, &options) != ExportStatus::kWritten) return nullptr;
    auto write = std::make_unique<CExportAside>(scene_, typeIndex, path, options, host_.ProgramFolder());
    Lend(*write, exporting_);
    return write;
}

bool CMotionDoc::TakeExportAside(CExportAside& write) {
    write.busy_.reset();
    write.ReturnScene();
    if (!write.Finished()) return false;
    modified_ = true;
    for (const auto& [id, text] : write.Messages()) host_.ShowMessage(id, text);
    // A cancelled export leaves nothing behind, and there is nothing to say about it.
    if (write.Cancelled()) return false;
    ReportExportStatus(host_, write.TypeIndex(), write.Path(), write.Status(), write.Error(), write.Warning());
    return write.Status() == ExportStatus::kWritten;
}

bool CMotionDoc::OnFileSave() {
    if (OpenExtension(pathName_) == "trm") return SaveProject(pathName_);
    const bool saved = OnFileSaveAs();
    modified_ = true;
    return saved;
}

bool CMotionDoc::OnFileSaveAs() {
    const auto choice = host_.ChooseFile(DocumentFileRequest(true, kFilterSaveAs, kTextFilterSaveAs, "trm"));
    if (!choice) return false;
    RememberChoice(choice->path);
    return SaveAs(choice->typeIndex, choice->path);
}

FileRequest CMotionDoc::DocumentFileRequest(bool save, int filterId, const char* filter, const char* extension) {
    FileRequest r{save, filterId, filter, extension, host_.ProgramFolder(), {}};
    std::error_code ec;
    const fs::path document = fs::path(pathName_);
    if (!pathName_.empty() && fs::is_directory(document.parent_path(), ec)) {
        r.folder = document.parent_path().string();
        if (save) r.proposedName = document.stem().string();
    } else if (!lastFolder_.empty() && fs::is_directory(fs::path(lastFolder_), ec)) {
        r.folder = lastFolder_;
    }
    return r;
}

void CMotionDoc::RememberChoice(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) lastFolder_ = parent.string();
}

bool CMotionDoc::OnFileOpen() {
    const auto choice = host_.ChooseFile(DocumentFileRequest(false, kFilterOpen, kTextFilterOpen, "trm"));
    if (!choice) return false;
    RememberChoice(choice->path);
    // A project replaces the document, so unsaved work is offered for saving first. A model file
    // is merged into the document and loses nothing of it.
    if (OpenExtension(choice->path) == "trm" && !SaveModified()) return false;
    ReadFile(choice->path, ReadKind::kOpenCommand);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

CommandState CMotionDoc::QueryCommand(int id) const {
    CommandState st = CommandStateNow(id);
    // A read beside the program started from the scene as it was; whatever changed it now would
    // be lost when the read is taken over, or would not be what the read merged into.
    if (st.handled && ClosedToChanges()) st.enabled = false;
    // One export at a time, and nothing that replaces or writes the document meanwhile.
    const bool fileCommand = id == kCmdFileNew || id == kCmdFileOpen || id == kCmdFileSave || id == kCmdFileSaveAs;
    if (st.handled && fileCommand && Exporting()) st.enabled = false;
    return st;
}

CommandState CMotionDoc::CommandStateNow(int id) const {
    const CQuorvane& s = scene_;
    auto state = [](bool enabled, bool checked = false) { return CommandState{true, enabled, checked}; };
    switch (id) {
        case kCmdFileNew:
        case kCmdFileOpen:
        case kCmdFileSave:
        case kCmdFileSaveAs: return state(true);
        case kCmdUndo: return state(s.CanUndo());
        case kCmdRedo: return state(s.CanRedo());
        case kCmdAddKey:
        case kCmdAddAllKeys:
        case kCmdDeleteKey:
        case kCmdDeleteAllKeys:
        case kCmdKeyFrames:
        case kCmdCopyTrack:
        case kCmdPasteTrack: return state(s.SelectedModelIsValid());
        case kCmdDeleteFrames:
        case kCmdInsertFrames: return state(true);
        case kCmdCopyCurrentFrame:
        case kCmdPasteCurrentFrame: return state(s.CurrentAnimationIsListed());
        case kCmdFirstFrame:
        case kCmdLastFrame:
        case kCmdNextFrame:
        case kCmdPreviousFrame:
        case kCmdNextKeyFrame:
        case kCmdPreviousKeyFrame:
        case kCmdPlay:
        case kCmdStop: return state(true);
        case kCmdSpline: return state(true, s.hermite == 1);
        case kCmdSmoothShading: return state(true, s.smoothShading != 0);
        case kCmdBackgroundColor:
        case kCmdInitCamera: return state(true);
        case kCmdDirectCamera: return state(true, s.aimCamera != 0);
        case kCmdMove: return state(true, s.transformMode == 0);
        case kCmdRotate: return state(true, s.transformMode == 1);
        case kCmdScale: return state(true, s.transformMode == 2);
        case kCmdMouseCamera: return state(true, mouseMode == kMouseCamera);
        // Operating a model with the mouse is not offered; the item only shows the mode.
        case kCmdMouseModel: return state(false, mouseMode == kMouseModel);
        case kCmdMouseAnimation: return state(true, mouseMode == kMouseAnimation);
        default: return {};
    }
}

bool CMotionDoc::OnCommand(int id) {
    const CommandState st = QueryCommand(id);
    if (!st.handled || !st.enabled) return false;
    CQuorvane& s = scene_;
    auto keysChanged = [&](bool modified) {
        UpdateAllViews(kHintKeys);
        if (modified) modified_ = true;
    };
    auto stepped = [&] { UpdateAllViews(kHintFrameStep); };
    switch (id) {
        case kCmdFileNew: NewDocument(); break;
        case kCmdFileOpen: OnFileOpen(); break;
        case kCmdFileSave: OnFileSave(); break;
        case kCmdFileSaveAs: OnFileSaveAs(); break;
        case kCmdUndo:
        case kCmdRedo:
        {
            const CQuorvane::HistoryStep step = id == kCmdUndo ? s.Undo() : s.Redo();
            if (step == CQuorvane::HistoryStep::kNothing) break;
            if (step == CQuorvane::HistoryStep::kRestored) {
                // The whole document came back: every pane shows it anew, then the selection
                // it had.
                const int selected = s.selectedModel;
                UpdateAllViews(kHintOpened);
                s.selectedModel = s.IsValidModel(selected) ? selected : kNoModel;
                UpdateAllViews(kHintSelection);
            }
            UpdateAllViews(kHintCameraOrHistory);
            // Back at the entry the document was saved at, it is as saved again.
            SetModifiedFlag(s.UndoTopId() != savedHistory_);
            break;
        }
        case kCmdAddKey: s.AddKey(false, s.currentFrame); keysChanged(true); break;
        case kCmdAddAllKeys: s.AddKey(true, s.currentFrame); keysChanged(true); break;
        case kCmdDeleteKey: s.DeleteKey(false, s.currentFrame); keysChanged(true); break;
        case kCmdDeleteAllKeys: s.DeleteKey(true, s.currentFrame); keysChanged(true); break;
        case kCmdKeyFrames: OnKeyFrames(); break;
        case kCmdDeleteFrames: OnDeleteFrames(); break;
        case kCmdInsertFrames: OnInsertFrames(); break;
        case kCmdCopyTrack: s.CopyTrack(); break;
        case kCmdPasteTrack: s.PasteTrack(); keysChanged(false); break;
        case kCmdCopyCurrentFrame: s.CopyCurrentFrame(); break;
        case kCmdPasteCurrentFrame: s.PasteCurrentFrame(); keysChanged(false); break;
        case kCmdFirstFrame:
            s.currentFrame = 0;
            s.DeriveAll();
            stepped();
            break;
        case kCmdLastFrame:
            s.currentFrame = s.lastFrame;
            s.DeriveAll();
            stepped();
            break;
        case kCmdNextFrame:
            s.currentFrame = s.currentFrame >= s.lastFrame ? 0 : s.currentFrame + 1;
            s.DeriveAll();
            stepped();
            break;
        case kCmdPreviousFrame:
            s.currentFrame = s.currentFrame <= 0 ? s.lastFrame : s.currentFrame - 1;
            s.DeriveAll();
            stepped();
            break;
        case kCmdNextKeyFrame:
            s.DeriveAll();
            StepToKey(+1);
            stepped();
            break;
        case kCmdPreviousKeyFrame:
            s.DeriveAll();
            StepToKey(-1);
            stepped();
            break;
        case kCmdPlay:
            // The timeline starts its timer on the hint.
            s.DeriveAll();
            UpdateAllViews(kHintPlay);
            break;
        case kCmdStop: UpdateAllViews(kHintStop); break;
        case kCmdSpline:
            s.hermite = 1 - s.hermite;
            s.DeriveAll();
            break;
        case kCmdSmoothShading:
            s.smoothShading = s.smoothShading ? 0 : 1;
            UpdateAllViews(kHintAppearance);
            break;
        case kCmdBackgroundColor: OnBackgroundColor(); break;
        case kCmdInitCamera:
            s.ResetCamera();
            UpdateAllViews(kHintCameraOrHistory);
            break;
        case kCmdDirectCamera:
            s.aimCamera = s.aimCamera ? 0 : 1;
            UpdateAllViews(kHintAimCamera);
            break;
        case kCmdMove:
            s.transformMode = 0;
            UpdateAllViews(kHintMove);
            break;
        case kCmdRotate:
            s.transformMode = 1;
            UpdateAllViews(kHintRotate);
            break;
        case kCmdScale:
            s.transformMode = 2;
            UpdateAllViews(kHintScale);
            break;
        case kCmdMouseCamera:
            mouseMode = kMouseCamera;
            s.selectedModel = kNoModel;
            UpdateAllViews(kHintSelection);
            break;
        case kCmdMouseModel:
            mouseMode = kMouseModel;
            UpdateAllViews(kHintSelection);
            break;
        case kCmdMouseAnimation:
            mouseMode = kMouseAnimation;
            UpdateAllViews(kHintSelection);
            break;
        default: return false;
    }
    return true;
}

void CMotionDoc::OnKeyFrames() {
    CDlgKeyFrame dlg(scene_);
    if (!host_.RunKeyFrameDialog(dlg)) return;
    CQuorvane& s = scene_;
    switch (dlg.choice) {
        case 0: s.AddKey(false, dlg.frame); break;
        case 1: s.AddKey(true, dlg.frame); break;
        case 2: s.DeleteKey(false, dlg.frame); break;
        case 3: s.DeleteKey(true, dlg.frame); break;
        default: break;
    }
    s.DeriveAll();
    UpdateAllViews(kHintKeys);
    modified_ = true;
}

void CMotionDoc::OnDeleteFrames() {
    CDlgDelete dlg(scene_);
    if (!host_.RunDeleteDialog(dlg)) return;
    // A refused range has been reported by the operation.
    if (!scene_.DeleteFrames(dlg.start, dlg.end)) return;
    UpdateAllViews(kHintFrames);
    modified_ = true;
}

void CMotionDoc::OnInsertFrames() {
    CDlgInsert dlg(scene_);
    if (!host_.RunInsertDialog(dlg)) return;
    if (!scene_.InsertFrames(dlg.after, dlg.count)) return;
    UpdateAllViews(kHintFrames);
    modified_ = true;
}

void CMotionDoc::OnBackgroundColor() {
    uint32_t color = scene_.backgroundColor;
    if (!host_.ChooseColor(color)) return;
    scene_.backgroundColor = color;
    UpdateAllViews(kHintAppearance);
    modified_ = true;
}

void CMotionDoc::StepToKey(int direction) {
    CQuorvane& s = scene_;
    if (!s.SelectedModelIsValid() || s.lastFrame < 0) return;
    const CModel& m = s.models[s.selectedModel];
    // One full turn at most: the search starts beside the current frame and ends on it, so a
    // single key is found again, and a track without keys leaves the frame where it was.
    int f = s.currentFrame;
    for (long long n = 0; n <= s.lastFrame; ++n) {
        f += direction;
        if (f > s.lastFrame) f = 0;
        if (f < 0) f = s.lastFrame;
        if (IsKeyAt(m, s.currentAnimation, f)) {
            s.currentFrame = f;
            return;
        }
    }
}
