// The scene: models, materials, animation names, the camera record, the traversal list and the
// history, together with the application-wide values (current frame, frame rate, ...). The
// program keeps exactly one (theScene); tests make their own.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/Host.h"
#include "scene/Math.h"
#include "scene/Model.h"
#include "scene/Records.h"

struct TraversalEntry {
    int32_t op;     // 0 begin, 1 enter, 2 leave, 3 end
    int32_t model;
    bool operator==(const TraversalEntry& o) const { return op == o.op && model == o.model; }
};

enum TraversalOp : int32_t { kOpBegin = 0, kOpEnter = 1, kOpLeave = 2, kOpEnd = 3 };

inline constexpr uint32_t RGBColor(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// One model as a whole-document step keeps it, in three parts that steps share while they are
// unchanged: the model's own fields (name, parent, pivot, visibility, ...), its geometry
// (vertices, faces and what is derived from them) and each of its tracks. A step that renames
// a model or poses one frame thus keeps a new record of the model, or one new track, and
// shares the rest. No render resources are kept.
// A track as a step keeps it: the pose and key flag of every frame, without the matrix each
// record caches (no copy of a record carries that cache, and it is a third of a record's size).
struct KeptPose {
    CVector position;
    CVector rotation;
    CVector scale;
    int key = 0;
};
using KeptTrack = std::vector<KeptPose>;

struct ModelState {
    CModel model;                             // geometry and tracks left empty
    std::shared_ptr<const CModel> geometry;   // only the geometry filled in
    std::vector<std::shared_ptr<const KeptTrack>> tracks;
};

// The document as a whole-document history step puts it back: the models (shared with other
// steps while unchanged), materials, animation names, frame range, current animation and
// frame, and the selection. `label` names the edit (a string number of the resource sets, see
// the kStep... numbers).
struct DocumentState {
    // The models in runs of kModelRun: a step shares with the step before every run in which
    // no model changed, so even its list of models costs what it changed.
    static constexpr size_t kModelRun = 32;
    using ModelRun = std::vector<std::shared_ptr<const ModelState>>;
    std::vector<std::shared_ptr<const ModelRun>> modelRuns;
    size_t modelCount = 0;
    const std::shared_ptr<const ModelState>& Model(size_t i) const { return (*modelRuns[i / kModelRun])[i % kModelRun]; }

    std::vector<CMaterial> materials;
    std::vector<std::string> animationNames;
    int animationCount = 1;
    int currentAnimation = 0;
    int currentFrame = 0;
    int lastFrame = 60;
    int previousLastFrame = 60;
    int selectedModel = kNoModel;
    int selectedMaterial = -1;
    int modelIdCounter = 5;
    int materialIdCounter = 0;
    int label = 0;
};

// The names of history steps: string numbers of the resource sets.
enum HistoryLabel : int {
    kStepPose = 61730,
    kStepDeleteFrames,
    kStepInsertFrames,
    kStepPasteTrack,
    kStepAddAnimation,
    kStepDuplicateAnimation,
    kStepDeleteAnimation,
    kStepRenameModel,
    kStepRenameMaterial,
    kStepRenameAnimation,
    kStepDeleteModel,
    kStepLastFrame,
    kStepImport,
    kStepVisibility,
    kStepMaterial,
    kStepAddModel,
    kStepMoveKeys,
    kStepDeleteKeys,
    kStepPasteKeys,
};

class CQuorvane : public CObject {
    DARUDU_DECLARE_SERIAL(CQuorvane)
public:
    CQuorvane();
    ~CQuorvane() override;
    // A scene read aside (on another thread) is moved into the document's when complete.
    CQuorvane(const CQuorvane&) = default;
    CQuorvane& operator=(const CQuorvane&) = default;
    CQuorvane(CQuorvane&&) = default;
    CQuorvane& operator=(CQuorvane&&) = default;
    // The project file. Loading reads into a fresh scene first and takes it over only when the
    // whole file was read, so a failed read leaves this scene as it was (and throws
    // CArchiveException with the reason).
    void Serialize(CArchive& ar) override;

    // --- application state (one copy per program) ---
    int currentFrame = 0;
    int lastFrame = 60;
    int previousLastFrame = 60;
    float framesPerSecond = 30.0f;
    int playing = 0;
    int currentAnimation = 0;
    int animationCount = 1;

    // --- scene fields ---
    float version = 2.7f;
    std::string interfaceLanguage = "Japanese";
    std::vector<CAnimation> camera;
    std::vector<CMaterial> materials;
    std::vector<TraversalEntry> traversalList;
    std::vector<CModel> models;
    std::vector<CAnimation> clipboard;
    std::vector<std::string> animationNames;
    int selectedModel = kNoModel;
    int selectedMaterial = -1;
    int modelIdCounter = 5;
    int materialIdCounter = 0;
    int smoothShading = 1;
    float fieldOfView = 20.0f;
    int axisEnabled[3] = {1, 1, 1};
    int pickedHandle = -1;
    int aimCamera = 0;
    CVector target;
    int transformMode = 0;
    int hermite = 1;
    uint32_t backgroundColor = RGBColor(30, 65, 90);
    MatrixStack transformStack;

    // Undo and redo stacks: parallel lists. An entry is a pose entry (a frame record with its
    // model's name and parent link) or, where `undoStates` holds a state, a whole-document step
    // (the other lists then hold placeholders). Every entry has a number that stays with it
    // when undo and redo move it between the stacks, so the document can tell when the history
    // is back where it was saved.
    std::vector<std::string> undoNames, redoNames;
    std::vector<int> undoParents, redoParents;
    std::vector<int> undoFrames, redoFrames;
    std::vector<CAnimation> undoPoses, redoPoses;
    std::vector<int> undoAnimations, redoAnimations;
    std::vector<std::shared_ptr<const DocumentState>> undoStates, redoStates;
    std::vector<uint64_t> undoIds, redoIds;
    uint64_t historySerial = 0;

    // Texture files already reported missing since the document was opened; a reload of all
    // textures does not report them again.
    std::set<std::string> reportedMissingTextures;
    // Decoded texture files by the identity of their contents (device, inode, size, time), so
    // that every material naming one file shares one image. Held weakly: an image lives as long
    // as a material holds it.
    std::map<std::string, std::weak_ptr<DibStream>> decodedTextures;

    // Who shows messages and knows the program's folder; never null.
    CHost* host;
    // The 3D device, when a renderer is attached; null otherwise.
    CRenderDevice* device = nullptr;

    // --- scene operations ---
    void Reset();
    void ResetCamera();
    void ReleaseRenderResources();
    void EnsureDefaultAnimation();
    bool SelectedModelIsValid() const;
    bool SelectedMaterialIsValid() const {
        return selectedMaterial >= 0 && selectedMaterial < static_cast<int>(materials.size());
    }
    bool CurrentAnimationIsListed() const {
        return currentAnimation >= 0 && currentAnimation < static_cast<int>(animationNames.size());
    }
    void ClearHistory(bool resetFrame);

    // Model list (hierarchy links and names).
    void RefreshParentNames();
    void ResolveParents();
    void MakeNamesUnique();
    bool ModelNameTaken(const std::string& name) const;
    bool MaterialNameTaken(const std::string& name) const;
    void DeleteSelectedModel();
    bool IsValidModel(int index) const { return index >= 0 && index < static_cast<int>(models.size()); }

    // Tracks and interpolation.
    void ConformTracks(CModel& model, int from);
    int FrameCount(int modelIndex, int animation) const;
    void DeriveLinear(CModel& model);
    void DeriveHermite(CModel& model);
    void DeriveAll();
    CVector CurrentPosition() const;
    CVector CurrentRotation() const;
    CVector CurrentScale() const;
    // The selected model's record at the current frame and animation, or null when there is
    // none or its track is too short to hold that frame.
    const CAnimation* CurrentRecord() const;

    // Traversal list and tree flags.
    void BuildTraversal();
    // The models in tree order (depth-first pre-order from the top-level models).
    std::vector<int> TreeOrder();


    // --- editing: key frames, frames, clipboards, animations, renames, undo and redo ---
    // (scene/Editing.cpp, scene/Undo.cpp)
    //
    // These work on the current animation and the application state above. They take their
    // values as arguments (the dialogs belong to the caller) and report to the user through
    // `host` where a refusal has a message; the caller shows nothing more. What the caller
    // broadcasts afterwards:
    //   AddKey, DeleteKey, PasteTrack, PasteCurrentFrame   hint 116 (key ops: modified)
    //   DeleteFrames, InsertFrames                         hint 118 and modified, on true only
    //   AddAnimation, DuplicateAnimation, DeleteAnimation  hint 108 and modified
    //   SelectAnimation                                    hint 109
    //   Undo, Redo                                         hint 106 and modified, unless kNothing
    //   renames                                            no hint; modified on kRenamed
    //   CopyTrack, CopyCurrentFrame                        nothing
    //
    // Short tracks (a track holding fewer records than its animation's length, e.g. a model
    // imported while another animation was current): a missing record reads as the reset pose,
    // which is what the viewport draws for it. A write into one (a key, a paste) first
    // lengthens the track to the current animation's length with reset-pose records, record 0
    // a key when the track was empty, so the user's edit is kept and nothing is dropped. Clearing
    // something that is not there (a key deletion, an undo entry for a missing record) leaves
    // the track as it is. No operation ever shortens a track except DeleteFrames.

    // Key frame at `frame` (0..lastFrame) for the selected model or all models; it takes the
    // pose shown at currentFrame. One undo entry per model; each changed model is re-derived
    // linearly whatever the interpolation mode. False when nothing was done (no selected model,
    // frame out of range).
    bool AddKey(bool allModels, int frame);
    // Clears the key flag at `frame` (1..lastFrame: frame 0 always stays a key). As AddKey
    // otherwise.
    bool DeleteKey(bool allModels, int frame);
    // Removes frames first..last of the current animation from every model. Refused (false,
    // message "frame number out of range", nothing changes) unless 0 <= first <= last <= lastFrame
    // and at least one frame remains. A range that starts at frame 0 may leave record 0, or the
    // whole track, without a key; the derivation rules are defined for that. On success the
    // frame goes to 0, all models are derived and the history is cleared.
    bool DeleteFrames(int first, int last);
    // Inserts `count` reset frames after frame `after` in the current animation of every model.
    // Refused (false, same message) unless 0 <= after <= lastFrame, count >= 0, and the longer
    // animation stays within kMaxFramesPerAnimation frames and kMaxEditFrameRecords records
    // over all models. On success the frame goes to 0, all models are derived and the history
    // is cleared.
    bool InsertFrames(int after, int count);
    static constexpr int kMaxFramesPerAnimation = 1'000'000;
    // The most frame records all models' current tracks may hold together, after an edit or an open.
    static constexpr long long kMaxEditFrameRecords = 20'000'000;
    // Whether the current animation may be `frames` frames long: within kMaxFramesPerAnimation,
    // and within kMaxEditFrameRecords when every model (at least one) holds that many.
    bool AnimationLengthAllowed(long long frames) const;
    // The selected model's current track to and from `clipboard`. Without a selected model:
    // message 61221 and false. A paste overwrites as many frames as both hold, clears the
    // history (the frame stays) and derives nothing.
    bool CopyTrack();
    bool PasteTrack();
    // Every model's record at the current frame to and from its copiedPose (key flag
    // included); models pair by list index. No undo entry, no derivation.
    void CopyCurrentFrame();
    bool PasteCurrentFrame();
    // Animation list. Add, duplicate and delete do nothing (false) without models; otherwise
    // they clear the history and go to frame 0. Automatic names are the first free
    // "Animation_n", n < 20000 (exact comparison); none free: nothing is added.
    bool AddAnimation();
    bool DuplicateAnimation();
    // Also brings currentAnimation back into the list and sets lastFrame from the first model,
    // so no caller sees an animation index past the end. False for an index not in the list.
    bool DeleteAnimation(int index);
    // currentAnimation = index, frame 0, lastFrame from the first model (60 without models).
    // False for an index not in the list.
    bool SelectAnimation(int index);
    static CAnimation ShownRecord(const CModel& model, int animation, int frame);
    // The record of model `model` at `frame` of the current animation for an edit to write,
    // lengthening a short track first as a key does; null for a model or frame out of range.
    CAnimation* WritableRecord(int model, int frame);

    // Renames. A name another item already has (compared without regard to case) is refused
    // with message 40000; the item's own name in another case is accepted. An empty name is
    // refused silently (the panes end such an edit without change).
    enum class RenameResult { kRenamed, kEmptyName, kNoItem, kNameTaken };
    // Renames the selected model; children's parent names and the undo history follow the
    // new name, so undo keeps finding the model it recorded.
    RenameResult RenameSelectedModel(const std::string& name);
    RenameResult RenameSelectedMaterial(const std::string& name);
    RenameResult RenameCurrentAnimation(const std::string& name);
    bool AnimationNameTaken(const std::string& name) const;

    // Undo history. RecordUndo pushes the record of model `model` at (currentAnimation, frame)
    // and empties the redo stack; false (nothing pushed) for a model or frame out of range.
    bool RecordUndo(int model, int frame);
    bool RecordUndoSelected();
    bool CanUndo() const;
    bool CanRedo() const;
    // kApplied: an entry was put back (selection, frame, parent link and one record may have
    // changed; the selected model's outline is rebuilt here). kDropped: the entry named no model
    // and none was selected, so it was discarded and nothing else changed. kNothing: empty
    // stack or no models.
    // kRestored: a whole-document step was put back (anything may have changed).
    enum class HistoryStep { kNothing, kApplied, kDropped, kRestored };
    HistoryStep Undo();
    HistoryStep Redo();
    // The number of the entry on top of the undo stack, 0 when it is empty.
    uint64_t UndoTopId() const;
    // The labels of the entries, the next to undo (or redo) first.
    std::vector<int> UndoLabels() const;
    std::vector<int> RedoLabels() const;

    // Whole-document steps. The state is taken before an edit and pushed once the edit is done;
    // models equal to those of the last state taken are shared with it, so a step costs what
    // it changed. Pushing empties the redo stack.
    std::shared_ptr<const DocumentState> CaptureState(int label);
    void PushDocumentStep(std::shared_ptr<const DocumentState> before);
    void RestoreState(const DocumentState& state);
    // RestoreState of a state the history keeps; the next state taken shares with it.
    void RestoreKeptState(std::shared_ptr<const DocumentState> state);

    // An edit as one whole-document step: the state before is taken when the outermost step
    // opens (an edit made of other edits records once) and pushed by Commit; an edit that is
    // refused does not commit and leaves the history as it was.
    class EditStep {
    public:
        EditStep(CQuorvane& scene, int label);
        ~EditStep();
        EditStep(const EditStep&) = delete;
        EditStep& operator=(const EditStep&) = delete;
        // Pushes the step; with `resetFrame` the shown frame goes to 0, as the edits that once
        // emptied the history did.
        void Commit(bool resetFrame);

    private:
        CQuorvane& scene_;
        std::shared_ptr<const DocumentState> before_;
    };

private:
    std::shared_ptr<const DocumentState> lastCapture_;
    int editDepth_ = 0;
};

// Frame record operations that touch a track only inside its bounds.
const CAnimation* RecordAt(const CModel& model, int animation, int frame);
CAnimation* RecordAt(CModel& model, int animation, int frame);
// Fills the frames between the keys of one track, cyclic Hermite or linear: the derivation
// DeriveHermite and DeriveLinear apply to every track of a model. Views that draw the motion
// call it on a copy, so what they show is what playback shows.
void DeriveTrack(Track& track, bool hermite);

// Pose matrices.
Matrix4 RotationMatrix(const CVector& degrees);
Matrix4 MirroredRotationMatrix(const CVector& degrees);
Matrix4 LocalMatrix(CAnimation& record, const CVector& pivot, float s);
Matrix4 LocalMatrixFlipYZ(CAnimation& record, float s);
Matrix4 LocalMatrixMirrorX(CAnimation& record, float s);
Matrix4 PivotMatrixFlipYZ(CModel& model, float s);
Matrix4 PivotMatrixMirrorX(CModel& model, float s);
Matrix4 RotationTranslationMatrix(const CAnimation& record, float s);

// The world matrix of every model at (animation, frame), walking the traversal list with the
// scene's matrix stack; `visited[m]` tells whether model m was reached. Records missing from
// a short track count as the reset pose.
void WorldMatrices(CQuorvane& scene, int animation, int frame, std::vector<Matrix4>& world,
                   std::vector<char>& visited);

// The program's one scene.
CQuorvane& TheScene();
