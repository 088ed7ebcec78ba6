// The scene side of the timeline, hierarchy and animation panes and of the frame dialogs.
#include "document/Panes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "document/Open.h"
#include "import/AssimpImport.h"
#include "import/LoaderMQO.h"

// ---------------------------------------------------------------------------------------------
// Frame rates

float UsableFrameRate(float rate) { return std::isfinite(rate) && rate > 0.0f ? rate : 30.0f; }

// Whatever number the box text yields, one that is not finite or not above zero becomes 30 frames
// per second.
float FrameRateFromText(const std::string& text) { return UsableFrameRate(ValueBoxNumber(text)); }

// Milliseconds per frame, truncated: 30 fps gives 33.33 and so 33, 24 fps gives 41.
int TimerPeriod(float framesPerSecond) {
    const float period = (1.0f / UsableFrameRate(framesPerSecond)) * 1000.0f;
    // A rate so small that the period overflows a float to infinity, or exceeds what an int holds,
    // gives INT_MAX instead of an undefined conversion.
    if (!(period < static_cast<float>(INT_MAX))) return INT_MAX;
    return static_cast<int>(period);
}

// ---------------------------------------------------------------------------------------------
// Frame dialogs

namespace {

// Reads every box of a dialog; the first one that does not hold an integer brings the prompt.
bool ExchangeIntegers(CHost& host, std::initializer_list<std::pair<const std::string*, int*>> boxes) {
    // Room for four boxes; the callers here pass one or two. All boxes are parsed before any
    // target is written, so a bad box leaves every target unchanged.
    int values[4];
    size_t k = 0;
    for (const auto& [text, target] : boxes) {
        if (!ParseDialogInteger(*text, values[k++])) {
            host.ShowMessage(kMsgEnterInteger, kTextEnterInteger);
            return false;
        }
    }
    k = 0;
    for (const auto& box : boxes) *box.second = values[k++];
    return true;
}

}  // namespace

// `choice` is taken only after the frame box parsed, so a refused box leaves both values as they
// were.
bool CDlgKeyFrame::Exchange(CHost& host, const std::string& frameText, int selectedButton) {
    if (!ExchangeIntegers(host, {{&frameText, &frame}})) return false;
    choice = selectedButton;
    return true;
}

bool CDlgInsert::Exchange(CHost& host, const std::string& afterText, const std::string& countText) {
    return ExchangeIntegers(host, {{&afterText, &after}, {&countText, &count}});
}

bool CDlgDelete::Exchange(CHost& host, const std::string& startText, const std::string& endText) {
    return ExchangeIntegers(host, {{&startText, &start}, {&endText, &end}});
}

// ---------------------------------------------------------------------------------------------
// Timeline

void CTimelineLogic::OnUpdate(CView*, int hint) {
    CQuorvane& s = doc_.Scene();
    // Only play sets `playing`. The opening, model, reparent, frame-step and stop hints clear it.
    // The last-frame and animation hints refit the range instead, and any other hint changes
    // nothing.
    switch (hint) {
        case kHintPlay: s.playing = 1; break;
        case kHintOpened:
        case kHintModelsChanged:
        case kHintReparented:
        case kHintFrameStep:
        case kHintStop: s.playing = 0; break;
        case kHintLastFrame:
        case kHintAnimation:
            // The range follows the first model's track of the current animation, which also
            // puts a scene without models back to 0..60.
            ApplyLastFrame(s.FrameCount(0, s.currentAnimation) - 1);
            break;
        default: break;
    }
}

bool CTimelineLogic::ApplyLastFrame(int value) {
    CQuorvane& s = doc_.Scene();
    // Saved before any check, so even a refused value overwrites previousLastFrame with the
    // current last frame.
    s.previousLastFrame = s.lastFrame;
    // A negative value is refused silently; only a length the scene does not allow shows the
    // message.
    if (value < 0) return false;
    // The same bounds as inserting frames: every model gets value + 1 records at once.
    if (!s.AnimationLengthAllowed(static_cast<long long>(value) + 1)) {
        s.host->ShowMessage(kMsgFixedText, kTextFrameOutOfRange);
        return false;
    }
    // Example: value 59 means 60 records per model; ConformTracks gets the old count,
    // previousLastFrame + 1, to fit each track from.
    s.lastFrame = value;
    for (CModel& m : s.models) s.ConformTracks(m, s.previousLastFrame + 1);
    s.currentFrame = 0;
    return true;
}

bool CTimelineLogic::CommitValues(const CVector& v) {
    CQuorvane& s = doc_.Scene();
    // An undo entry is recorded even when the mode or selection makes nothing change.
    s.RecordUndoSelected();
    const bool selected = s.SelectedModelIsValid();
    // With the timeline's fitting on every range change the current track holds the current
    // frame; should it not, there is no record to take the values.
    CAnimation* rec = selected ? RecordAt(s.models[s.selectedModel], s.currentAnimation, s.currentFrame) : nullptr;
    CAnimation* camera = s.camera.empty() ? nullptr : &s.camera[0];
    auto add = [&](CVector& to) { to = CVector(to.x + v.x, to.y + v.y, to.z + v.z); };
    // With a selection, the typed values replace the current record's position, rotation or scale.
    // Without one, position and rotation are added to the first camera record. The result is true
    // only in rotation mode, whatever was changed.
    switch (s.transformMode) {
        case 0:
            if (selected) {
                if (rec) rec->position = v;
            } else if (camera) {
                add(camera->position);
            }
            return false;
        case 1:
            if (selected) {
                if (rec) rec->rotation = v;
            } else if (camera) {
                add(camera->rotation);
            }
            return true;
        case 2:
            // The boxes show the camera position in scale mode without a selection; typing
            // there changes nothing.
            if (rec) rec->scale = v;
            return false;
        default: return false;
    }
}

void CTimelineLogic::CommitCurrentFrame(int frame) {
    CQuorvane& s = doc_.Scene();
    // Example: with lastFrame 60, frame 100 becomes 60 and -5 becomes 0; a lastFrame of -1 still
    // allows frame 0.
    s.currentFrame = std::clamp(frame, 0, std::max(s.lastFrame, 0));
    s.playing = 0;
}

bool CTimelineLogic::CommitLastFrame(int value) {
    // The step is committed only when the value was applied; the views and the modified flag are
    // told either way.
    CQuorvane::EditStep step(doc_.Scene(), kStepLastFrame);
    const bool applied = ApplyLastFrame(value);
    if (applied) step.Commit(true);
    doc_.UpdateAllViews(kHintLastFrame);
    doc_.SetModifiedFlag();
    return applied;
}

void CTimelineLogic::CommitFrameRate(float rate) {
    // A rate of 0 or NaN is stored as 30, the same fallback the timer uses.
    doc_.Scene().framesPerSecond = UsableFrameRate(rate);
    doc_.SetModifiedFlag();
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

void CHierarchyLogic::OnUpdate(CView*, int hint) {
    CQuorvane& s = doc_.Scene();
    switch (hint) {
        case kHintOpened:
        case kHintModelsChanged:
        // These hints invalidate the model indices, so the selection is dropped before the
        // traversal is rebuilt. A camera or history change only rebuilds it.
        case kHintReparented: s.selectedModel = kNoModel; [[fallthrough]];
        case kHintCameraOrHistory: s.BuildTraversal(); break;
        default: break;
    }
}

bool CHierarchyLogic::HasItem(int model) const {
    CQuorvane& s = doc_.Scene();
    if (!s.IsValidModel(model)) return false;
    // A valid index that TreeOrder leaves out is not treated as an item, so every click and drop
    // below refuses it.
    const std::vector<int> order = s.TreeOrder();
    return std::find(order.begin(), order.end(), model) != order.end();
}

void CHierarchyLogic::ClickRoot() {
    // The root stands for the camera: clicking it switches the mouse to camera mode and clears the
    // selection.
    doc_.mouseMode = kMouseCamera;
    doc_.Scene().selectedModel = kNoModel;
    doc_.UpdateAllViews(kHintSelection);
}

bool CHierarchyLogic::ClickModel(int model) {
    if (!HasItem(model)) return false;
    CQuorvane& s = doc_.Scene();
    doc_.mouseMode = kMouseAnimation;
    // The first update reaches the views while the old selection still holds; the second comes
    // after the new model and its outline are in place.
    doc_.UpdateAllViews(kHintSelection);
    s.selectedModel = model;
    s.models[model].BuildOutline();
    doc_.UpdateAllViews(kHintSelection);
    return true;
}

bool CHierarchyLogic::RightClickModel(int model) {
    if (!HasItem(model)) return false;
    // Unlike a left click, the mouse mode stays and no outline is built.
    doc_.Scene().selectedModel = model;
    doc_.UpdateAllViews(kHintSelection);
    return true;
}

bool CHierarchyLogic::DropAllowed(int dragged, int target) const {
    if (!HasItem(dragged)) return false;
    // kNoModel as target means the root, which any item may be dropped on.
    if (target == kNoModel) return true;
    if (target == dragged || !HasItem(target)) return false;
    const CQuorvane& s = doc_.Scene();
    // Items in the tree have no loops above them, so the walk reaches the top.
    for (int p = s.models[target].parentIndex; s.IsValidModel(p); p = s.models[p].parentIndex)
        if (p == dragged) return false;
    return true;
}

bool CHierarchyLogic::DropModel(int dragged, int target, bool ctrl) {
    if (!DropAllowed(dragged, target)) return false;
    CQuorvane& s = doc_.Scene();
    // Before and after: the first undo brings back the state after the drop, the second the
    // parent the model had.
    s.RecordUndoSelected();
    // With ctrl held the parent stays as it was, yet both undo entries are recorded and the
    // document is still marked modified.
    if (!ctrl) {
        CModel& m = s.models[dragged];
        m.parentIndex = target;
        m.parentName = target == kNoModel ? std::string(kNoParentName) : s.models[target].name;
    }
    s.RecordUndoSelected();
    doc_.UpdateAllViews(kHintReparented);
    doc_.SetModifiedFlag();
    return true;
}

bool CHierarchyLogic::AddModel() {
    // Not while work runs beside the document: the model would have nowhere to go.
    if (doc_.Reading() || doc_.Exporting()) return false;
    CDocHost& host = doc_.Host();
    const auto choice = host.ChooseFile(doc_.DocumentFileRequest(false, kFilterModel, kTextFilterModel, "mqo"));
    if (!choice) return false;
    doc_.RememberChoice(choice->path);
    ImportModel(choice->path);
    return true;
}

// The read runs through the document's ReadFile as an Add model, so it is merged as one step with
// nothing selected afterwards.
void CHierarchyLogic::ImportModel(const std::string& path) { doc_.ReadFile(path, ReadKind::kAddModel); }

bool CHierarchyLogic::DeleteModel() {
    CQuorvane& s = doc_.Scene();
    // Without a valid selection nothing is deleted and no views are told.
    if (!s.SelectedModelIsValid()) return false;
    s.DeleteSelectedModel();
    doc_.UpdateAllViews(kHintModelsChanged);
    doc_.SetModifiedFlag();
    return true;
}

CQuorvane::RenameResult CHierarchyLogic::RenameModel(const std::string& name) {
    const auto r = doc_.Scene().RenameSelectedModel(name);
    // Only an accepted name marks the document modified; refused names return their result
    // unchanged.
    if (r == CQuorvane::RenameResult::kRenamed) doc_.SetModifiedFlag();
    return r;
}

bool CHierarchyLogic::ToggleVisible(int model) {
    if (!HasItem(model)) return false;
    CQuorvane& s = doc_.Scene();
    CQuorvane::EditStep step(s, kStepVisibility);
    CModel& m = s.models[model];
    // Hiding a model also drops the selection; showing it selects that model.
    if (m.visible) {
        m.visible = 0;
        s.selectedModel = kNoModel;
    } else {
        m.visible = 1;
        s.selectedModel = model;
    }
    step.Commit(false);
    doc_.UpdateAllViews(kHintSelection);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animation list

bool CAnimListLogic::ClickRow(int row) {
    // The selection refuses a row outside the list and then changes nothing.
    if (!doc_.Scene().SelectAnimation(row)) return false;
    // This hint makes the timeline refit its range to the first model's track of the newly chosen
    // animation.
    doc_.UpdateAllViews(kHintAnimation);
    return true;
}

void CAnimListLogic::AddAnimation() {
    doc_.Scene().AddAnimation();
    // The last-frame hint makes the timeline refit its range to the current animation's length.
    doc_.UpdateAllViews(kHintLastFrame);
    doc_.SetModifiedFlag();
}

void CAnimListLogic::DuplicateAnimation() {
    doc_.Scene().DuplicateAnimation();
    doc_.UpdateAllViews(kHintLastFrame);
    doc_.SetModifiedFlag();
}

void CAnimListLogic::DeleteAnimation() {
    CQuorvane& s = doc_.Scene();
    // The current animation is the one removed.
    s.DeleteAnimation(s.currentAnimation);
    doc_.UpdateAllViews(kHintLastFrame);
    doc_.SetModifiedFlag();
}

CQuorvane::RenameResult CAnimListLogic::RenameAnimation(const std::string& name) {
    const auto r = doc_.Scene().RenameCurrentAnimation(name);
    // As with models, only a successful rename marks the document modified.
    if (r == CQuorvane::RenameResult::kRenamed) doc_.SetModifiedFlag();
    return r;
}
