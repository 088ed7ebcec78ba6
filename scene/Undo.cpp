// The undo history: single frame records (with their model's name and parent link) pushed
// before a change, put back by Undo, and the state they replaced put back by Redo.
#include <algorithm>

#include "scene/Scene.h"

namespace {

// One of the two stacks, seen as one list of entries over its five parallel lists.
struct HistoryStack {
    std::vector<std::string>& names;
    std::vector<int>& parents;
    std::vector<int>& frames;
    std::vector<CAnimation>& poses;
    std::vector<int>& animations;

    // The lists always grow and shrink together; should they ever disagree, the entries that
    // are complete in all five are the stack.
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
    }
    void Push(const std::string& name, int parent, int frame, const CAnimation& pose, int animation) {
        Trim();
        names.push_back(name);
        parents.push_back(parent);
        frames.push_back(frame);
        poses.push_back(pose);
        animations.push_back(animation);
    }
    void Pop() {
        Trim();
        if (names.empty()) return;
        names.pop_back();
        parents.pop_back();
        frames.pop_back();
        poses.pop_back();
        animations.pop_back();
    }
    void Clear() {
        names.clear();
        parents.clear();
        frames.clear();
        poses.clear();
        animations.clear();
    }
};

HistoryStack UndoStack(CQuorvane& s) {
    return {s.undoNames, s.undoParents, s.undoFrames, s.undoPoses, s.undoAnimations};
}
HistoryStack RedoStack(CQuorvane& s) {
    return {s.redoNames, s.redoParents, s.redoFrames, s.redoPoses, s.redoAnimations};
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
    if (s.models.empty() || from.Depth() == 0) return CQuorvane::HistoryStep::kNothing;
    const size_t top = from.Depth() - 1;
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
            s.currentAnimation);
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
    UndoStack(*this).Push(m.name, m.parentIndex, frame, ShownRecord(m, currentAnimation, frame), currentAnimation);
    RedoStack(*this).Clear();
    return true;
}

bool CQuorvane::RecordUndoSelected() {
    if (!SelectedModelIsValid()) return false;
    return RecordUndo(selectedModel, currentFrame);
}

void CQuorvane::ClearHistory(bool resetFrame) {
    UndoStack(*this).Clear();
    RedoStack(*this).Clear();
    if (resetFrame) currentFrame = 0;
}

// The stacks are only read here; the same depth rule as Undo and Redo apply decides.
bool CQuorvane::CanUndo() const { return UndoStack(const_cast<CQuorvane&>(*this)).Depth() > 0; }

bool CQuorvane::CanRedo() const { return RedoStack(const_cast<CQuorvane&>(*this)).Depth() > 0; }

CQuorvane::HistoryStep CQuorvane::Undo() { return Step(*this, UndoStack(*this), RedoStack(*this)); }

CQuorvane::HistoryStep CQuorvane::Redo() { return Step(*this, RedoStack(*this), UndoStack(*this)); }
