// The undo history: single frame records (with their model's name and parent link) pushed
// before a change, and whole-document states pushed around the edits that change more than one
// record; Undo puts an entry back, and the state it replaced goes to the redo stack.
#include <algorithm>

#include "scene/Scene.h"

namespace {

// One of the two stacks, seen as one list of entries over its parallel lists.
struct HistoryStack {
    std::vector<std::string>& names;
    std::vector<int>& parents;
    std::vector<int>& frames;
    std::vector<CAnimation>& poses;
    std::vector<int>& animations;
    std::vector<std::shared_ptr<const DocumentState>>& states;
    std::vector<uint64_t>& ids;

    // The lists always grow and shrink together; should they ever disagree, the entries that
    // are complete in all of them are the stack. The whole-document lists may lag behind when
    // a caller filled the pose lists alone: those entries are pose entries.
    size_t Depth() const {
        return std::min({names.size(), parents.size(), frames.size(), poses.size(), animations.size()});
    }
    void Trim() {
        const size_t n = Depth();
        names.resize(n);
        parents.resize(n);
        frames.resize(n);
        poses.resize(n);
        animations.resize(n);
        states.resize(n);
        ids.resize(n);
    }
    void Push(const std::string& name, int parent, int frame, const CAnimation& pose, int animation,
              std::shared_ptr<const DocumentState> state, uint64_t id) {
        Trim();
        names.push_back(name);
        parents.push_back(parent);
        frames.push_back(frame);
        poses.push_back(pose);
        animations.push_back(animation);
        states.push_back(std::move(state));
        ids.push_back(id);
    }
    void Pop() {
        Trim();
        if (names.empty()) return;
        names.pop_back();
        parents.pop_back();
        frames.pop_back();
        poses.pop_back();
        animations.pop_back();
        states.pop_back();
        ids.pop_back();
    }
    void Clear() {
        names.clear();
        parents.clear();
        frames.clear();
        poses.clear();
        animations.clear();
        states.clear();
        ids.clear();
    }
    uint64_t TopId() {
        Trim();
        return ids.empty() ? 0 : ids.back();
    }
    std::vector<int> Labels() {
        Trim();
        std::vector<int> out;
        for (size_t i = states.size(); i-- > 0;) out.push_back(states[i] ? states[i]->label : kStepPose);
        return out;
    }
};

HistoryStack UndoStack(CQuorvane& s) {
    return {s.undoNames, s.undoParents, s.undoFrames, s.undoPoses, s.undoAnimations, s.undoStates, s.undoIds};
}
HistoryStack RedoStack(CQuorvane& s) {
    return {s.redoNames, s.redoParents, s.redoFrames, s.redoPoses, s.redoAnimations, s.redoStates, s.redoIds};
}

// Whether model `self` may take `parent` as its parent: none, or another model that is not
// one of its descendants. An entry applied to another model than the one it was made for
// (its name no longer matches) could otherwise link a model to itself or close a loop.
bool ParentLinkAllowed(const CQuorvane& s, int self, int parent) {
    if (parent < 0) return true;
    if (!s.IsValidModel(parent)) return false;
    int p = parent;
    for (size_t steps = 0; steps <= s.models.size(); ++steps) {
        if (p == self) return false;
        if (!s.IsValidModel(p)) return true;  // reached the top
        p = s.models[p].parentIndex;
    }
    return false;  // the links already loop somewhere above; do not attach to that
}

// Takes the top entry of `from`, pushes the state it will replace onto `to` and puts the entry
// back. Undo and Redo are this with the stacks exchanged.
CQuorvane::HistoryStep Step(CQuorvane& s, HistoryStack from, HistoryStack to) {
    from.Trim();
    if (from.Depth() == 0) return CQuorvane::HistoryStep::kNothing;
    const size_t top = from.Depth() - 1;
    const uint64_t id = from.ids[top];
    if (const std::shared_ptr<const DocumentState> state = from.states[top]) {
        // A whole-document step: what is there now goes to the other stack under the same
        // number, then the step's state is put back.
        std::shared_ptr<const DocumentState> now = s.CaptureState(state->label);
        from.Pop();
        to.Push("", kNoModel, 0, CAnimation(), 0, std::move(now), id);
        s.RestoreKeptState(state);
        return CQuorvane::HistoryStep::kRestored;
    }
    if (s.models.empty()) return CQuorvane::HistoryStep::kNothing;
    const std::string name = from.names[top];
    const int parent = from.parents[top];
    const int frame = from.frames[top];
    const CAnimation pose = from.poses[top];
    const int animation = from.animations[top];

    for (int i = 0; i < static_cast<int>(s.models.size()); ++i) {
        if (s.models[i].name == name) {
            s.selectedModel = i;
            break;
        }
    }
    // An entry whose model is gone by that name goes to the selected model; with none selected
    // there is nowhere to put it, and keeping it would leave the command stuck on it.
    if (!s.SelectedModelIsValid()) {
        from.Pop();
        return CQuorvane::HistoryStep::kDropped;
    }
    CModel& m = s.models[s.selectedModel];
    // What is shown now, which need not be the entry's frame or animation.
    to.Push(m.name, m.parentIndex, s.currentFrame, CQuorvane::ShownRecord(m, s.currentAnimation, s.currentFrame),
            s.currentAnimation, nullptr, id);
    if (ParentLinkAllowed(s, s.selectedModel, parent)) m.parentIndex = parent;
    // The entry's frame may lie beyond the current animation when it was made in another one;
    // the shown frame stays inside the current animation.
    s.currentFrame = std::clamp(frame, 0, std::max(s.lastFrame, 0));
    // A record the track no longer holds is not recreated.
    if (CAnimation* rec = RecordAt(m, animation, frame)) rec->CopyFrom(pose);
    from.Pop();
    m.BuildOutline();
    return CQuorvane::HistoryStep::kApplied;
}

}  // namespace

bool CQuorvane::RecordUndo(int model, int frame) {
    if (!IsValidModel(model) || frame < 0 || frame > lastFrame) return false;
    const CModel& m = models[model];
    UndoStack(*this).Push(m.name, m.parentIndex, frame, ShownRecord(m, currentAnimation, frame), currentAnimation,
                          nullptr, ++historySerial);
    RedoStack(*this).Clear();
    if (host) host->DocumentChanged();
    return true;
}

bool CQuorvane::RecordUndoSelected() {
    if (!SelectedModelIsValid()) return false;
    return RecordUndo(selectedModel, currentFrame);
}

void CQuorvane::ClearHistory(bool resetFrame) {
    UndoStack(*this).Clear();
    RedoStack(*this).Clear();
    lastCapture_.reset();
    if (resetFrame) currentFrame = 0;
    if (host) host->DocumentChanged();
}

// The stacks are only read here; the same depth rule as Undo and Redo apply decides.
bool CQuorvane::CanUndo() const { return UndoStack(const_cast<CQuorvane&>(*this)).Depth() > 0; }

bool CQuorvane::CanRedo() const { return RedoStack(const_cast<CQuorvane&>(*this)).Depth() > 0; }

CQuorvane::HistoryStep CQuorvane::Undo() {
    const HistoryStep step = Step(*this, UndoStack(*this), RedoStack(*this));
    if (step != HistoryStep::kNothing && host) host->DocumentChanged();
    return step;
}

CQuorvane::HistoryStep CQuorvane::Redo() {
    const HistoryStep step = Step(*this, RedoStack(*this), UndoStack(*this));
    if (step != HistoryStep::kNothing && host) host->DocumentChanged();
    return step;
}

uint64_t CQuorvane::UndoTopId() const { return UndoStack(const_cast<CQuorvane&>(*this)).TopId(); }

std::vector<int> CQuorvane::UndoLabels() const { return UndoStack(const_cast<CQuorvane&>(*this)).Labels(); }

std::vector<int> CQuorvane::RedoLabels() const { return RedoStack(const_cast<CQuorvane&>(*this)).Labels(); }

// ---------------------------------------------------------------------------------------------
// Whole-document steps

namespace {

bool SameFace(const CFace& a, const CFace& b) {
    return a.material == b.material && a.indices == b.indices && a.uvs == b.uvs;
}

bool SameTrack(const Track& a, const KeptTrack& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].position == b[i].position && a[i].rotation == b[i].rotation && a[i].scale == b[i].scale &&
              a[i].key == b[i].key))
            return false;
    return true;
}

std::shared_ptr<const KeptTrack> KeepTrack(const Track& t) {
    auto kept = std::make_shared<KeptTrack>();
    kept->reserve(t.size());
    for (const CAnimation& r : t) kept->push_back({r.position, r.rotation, r.scale, r.key});
    return kept;
}

Track RestoreTrack(const KeptTrack& kept) {
    Track t(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        t[i].position = kept[i].position;
        t[i].rotation = kept[i].rotation;
        t[i].scale = kept[i].scale;
        t[i].key = kept[i].key;
    }
    return t;
}

// The geometry of a model: what its vertices and faces are and what is derived from them. Moved
// between a model and its kept parts; every other field of the model is its own record's.
void MoveGeometry(CModel& from, CModel& to) {
    to.vertices = std::move(from.vertices);
    to.faces = std::move(from.faces);
    to.vertexInfo = std::move(from.vertexInfo);
    to.vertexFacePool = std::move(from.vertexFacePool);
    to.cornerFacePool = std::move(from.cornerFacePool);
    to.materialTriangles = std::move(from.materialTriangles);
    from.vertices.clear();
    from.faces.clear();
    from.vertexInfo.clear();
    from.vertexFacePool.clear();
    from.cornerFacePool.clear();
    from.materialTriangles.clear();
}

// The derived geometry follows the vertices, the faces and the smoothing angle, which is the
// model's own field: a kept geometry is only taken for a model of the same angle.
bool SameGeometry(const CModel& now, const CModel& keptGeometry, const CModel& keptModel) {
    if (now.smoothAngle != keptModel.smoothAngle || !(now.vertices == keptGeometry.vertices) ||
        now.faces.size() != keptGeometry.faces.size())
        return false;
    for (size_t i = 0; i < now.faces.size(); ++i)
        if (!SameFace(now.faces[i], keptGeometry.faces[i])) return false;
    return true;
}

// The model's own fields, all that a step puts back apart from geometry and tracks.
bool SameRecord(const CModel& now, const CModel& kept) {
    return now.id == kept.id && now.name == kept.name && now.parentIndex == kept.parentIndex &&
           now.parentName == kept.parentName && now.pivot == kept.pivot && now.visible == kept.visible &&
           now.smoothAngle == kept.smoothAngle && now.mirrorAxis == kept.mirrorAxis &&
           now.copiedPose.SamePose(kept.copiedPose);
}

// Whether a step may share `kept` for `now` whole: everything a step puts back is equal.
bool SameModel(const CModel& now, const ModelState& kept) {
    if (!SameRecord(now, kept.model) || !SameGeometry(now, *kept.geometry, kept.model) ||
        now.tracks.size() != kept.tracks.size())
        return false;
    for (size_t i = 0; i < now.tracks.size(); ++i)
        if (!SameTrack(now.tracks[i], *kept.tracks[i])) return false;
    return true;
}

// A new kept model for `now`, sharing with `previous` (the same model in the last state kept,
// when there is one) the geometry and the tracks that did not change.
std::shared_ptr<const ModelState> KeepModel(const CModel& now, const ModelState* previous) {
    auto st = std::make_shared<ModelState>();
    if (previous && SameGeometry(now, *previous->geometry, previous->model)) {
        st->geometry = previous->geometry;
    } else {
        auto geometry = std::make_shared<CModel>();
        geometry->vertices = now.vertices;
        geometry->faces = now.faces;
        geometry->vertexInfo = now.vertexInfo;
        geometry->vertexFacePool = now.vertexFacePool;
        geometry->cornerFacePool = now.cornerFacePool;
        geometry->materialTriangles = now.materialTriangles;
        st->geometry = std::move(geometry);
    }
    st->tracks.reserve(now.tracks.size());
    for (size_t t = 0; t < now.tracks.size(); ++t) {
        if (previous && t < previous->tracks.size() && SameTrack(now.tracks[t], *previous->tracks[t]))
            st->tracks.push_back(previous->tracks[t]);
        else
            st->tracks.push_back(KeepTrack(now.tracks[t]));
    }
    // The record: a copy of the model without what the parts above hold. Copying the whole
    // model and emptying it keeps every other field, present and future.
    CModel record;
    {
        CModel copy = now;
        CModel discard;
        MoveGeometry(copy, discard);
        copy.tracks.clear();
        copy.tracks.shrink_to_fit();
        copy.frameMatrices.clear();
        copy.frameMatrices.shrink_to_fit();
        // Render resources stay with the renderer: a step that is put back gets new ones.
        copy.vertexBuffer.reset();
        record = std::move(copy);
    }
    st->model = std::move(record);
    return st;
}

CModel RestoreModel(const ModelState& st) {
    CModel m = st.model;
    CModel geometry = *st.geometry;
    MoveGeometry(geometry, m);
    m.tracks.reserve(st.tracks.size());
    for (const auto& t : st.tracks) m.tracks.push_back(RestoreTrack(*t));
    return m;
}

}  // namespace

std::shared_ptr<const DocumentState> CQuorvane::CaptureState(int label) {
    auto state = std::make_shared<DocumentState>();
    DocumentState::ModelRun all;
    all.reserve(models.size());
    for (size_t i = 0; i < models.size(); ++i) {
        // Most edits change one model or none: the others are the ones the last state holds,
        // at the same place or one beside it (a model added or deleted before them).
        const ModelState* sameModel = nullptr;
        if (lastCapture_)
            for (size_t k : {i, i + 1, i - 1})
                if (k < lastCapture_->modelCount) {
                    const ModelState& kept = *lastCapture_->Model(k);
                    if (SameModel(models[i], kept)) {
                        all.push_back(lastCapture_->Model(k));
                        break;
                    }
                    if (!sameModel && kept.model.id == models[i].id) sameModel = &kept;
                }
        if (all.size() == i) all.push_back(KeepModel(models[i], sameModel));
    }
    const size_t run = DocumentState::kModelRun;
    for (size_t first = 0, r = 0; first < all.size(); first += run, ++r) {
        DocumentState::ModelRun slice(all.begin() + first, all.begin() + std::min(all.size(), first + run));
        if (lastCapture_ && r < lastCapture_->modelRuns.size() && *lastCapture_->modelRuns[r] == slice)
            state->modelRuns.push_back(lastCapture_->modelRuns[r]);
        else
            state->modelRuns.push_back(std::make_shared<const DocumentState::ModelRun>(std::move(slice)));
    }
    state->modelCount = all.size();
    state->materials = materials;
    for (CMaterial& m : state->materials) m.textureHandle.reset();
    state->animationNames = animationNames;
    state->animationCount = animationCount;
    state->currentAnimation = currentAnimation;
    state->currentFrame = currentFrame;
    state->lastFrame = lastFrame;
    state->previousLastFrame = previousLastFrame;
    state->selectedModel = selectedModel;
    state->selectedMaterial = selectedMaterial;
    state->modelIdCounter = modelIdCounter;
    state->materialIdCounter = materialIdCounter;
    state->label = label;
    lastCapture_ = state;
    return state;
}

void CQuorvane::PushDocumentStep(std::shared_ptr<const DocumentState> before) {
    if (!before) return;
    UndoStack(*this).Push("", kNoModel, 0, CAnimation(), 0, std::move(before), ++historySerial);
    RedoStack(*this).Clear();
    if (host) host->DocumentChanged();
}

void CQuorvane::RestoreState(const DocumentState& st) {
    // Device textures are kept for the materials whose image comes back unchanged.
    std::vector<CMaterial> old = std::move(materials);
    materials = st.materials;
    for (CMaterial& m : materials)
        for (const CMaterial& o : old)
            if (o.image == m.image && o.texture == m.texture && o.textureHandle) {
                m.textureHandle = o.textureHandle;
                break;
            }
    models.clear();
    models.reserve(st.modelCount);
    for (size_t i = 0; i < st.modelCount; ++i) models.push_back(RestoreModel(*st.Model(i)));
    animationNames = st.animationNames;
    animationCount = st.animationCount;
    currentAnimation = st.currentAnimation;
    lastFrame = st.lastFrame;
    previousLastFrame = st.previousLastFrame;
    currentFrame = std::clamp(st.currentFrame, 0, std::max(lastFrame, 0));
    selectedModel = IsValidModel(st.selectedModel) ? st.selectedModel : kNoModel;
    selectedMaterial = st.selectedMaterial;
    modelIdCounter = st.modelIdCounter;
    materialIdCounter = st.materialIdCounter;
    BuildTraversal();
    if (SelectedModelIsValid()) models[selectedModel].BuildOutline();
}

void CQuorvane::RestoreKeptState(std::shared_ptr<const DocumentState> state) {
    if (!state) return;
    RestoreState(*state);
    // The scene is now what `state` holds: the next step shares with it, not with the state
    // taken before the restore.
    lastCapture_ = std::move(state);
}

CQuorvane::EditStep::EditStep(CQuorvane& scene, int label) : scene_(scene) {
    if (scene_.editDepth_++ == 0) before_ = scene_.CaptureState(label);
}

CQuorvane::EditStep::~EditStep() { --scene_.editDepth_; }

void CQuorvane::EditStep::Commit(bool resetFrame) {
    if (before_) scene_.PushDocumentStep(std::move(before_));
    before_.reset();
    if (resetFrame) scene_.currentFrame = 0;
}
