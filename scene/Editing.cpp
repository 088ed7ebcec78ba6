// The editing operations behind the animation commands: key frames, inserting and deleting
// frames, the track and current-frame clipboards, the animation list and the rename rules.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "scene/Scene.h"
#include "scene/Text.h"

namespace {

// Automatic animation names are tried from Animation_0 up to this bound (exclusive).
constexpr int kAutomaticNameLimit = 20000;

void RefuseFrameRange(CQuorvane& s) { s.host->ShowMessage(kMsgFixedText, kTextFrameOutOfRange); }

// The model's track of the current animation, lengthened to the animation's length when it is
// shorter (see the note on short tracks in Scene.h). Null when the current animation is not
// in the list or there is no frame at all.
Track* TrackForWrite(CQuorvane& s, CModel& m) {
    if (!s.CurrentAnimationIsListed() || s.lastFrame < 0) return nullptr;
    const size_t animations = s.animationNames.size();
    if (m.tracks.size() < animations) m.tracks.resize(animations);
    Track& t = m.tracks[s.currentAnimation];
    const size_t frames = static_cast<size_t>(s.lastFrame) + 1;
    if (t.size() < frames) {
        const bool wasEmpty = t.empty();
        t.resize(frames);
        // Every track the program builds starts with a key, as the conform step makes them.
        if (wasEmpty) t[0].key = 1;
    }
    return &t;
}

// The record a write at `frame` of the current animation goes to, or null when the frame is
// outside 0..lastFrame (and not held by the track either).
CAnimation* RecordForWrite(CQuorvane& s, CModel& m, int frame) {
    if (CAnimation* r = RecordAt(m, s.currentAnimation, frame)) return r;
    if (frame < 0 || frame > s.lastFrame || !TrackForWrite(s, m)) return nullptr;
    return RecordAt(m, s.currentAnimation, frame);
}

std::vector<int> TargetModels(const CQuorvane& s, bool allModels) {
    std::vector<int> out;
    if (!allModels) {
        out.push_back(s.selectedModel);
        return out;
    }
    for (int i = 0; i < static_cast<int>(s.models.size()); ++i) out.push_back(i);
    return out;
}

// The first "Animation_n" that no animation has (exact byte comparison); false when all
// automatic names are taken.
bool FreeAnimationName(const CQuorvane& s, std::string& name) {
    const std::unordered_set<std::string> taken(s.animationNames.begin(), s.animationNames.end());
    char buf[32];
    for (int n = 0; n < kAutomaticNameLimit; ++n) {
        std::snprintf(buf, sizeof buf, "Animation_%d", n);
        if (!taken.count(buf)) {
            name = buf;
            return true;
        }
    }
    return false;
}


}  // namespace

CAnimation CQuorvane::ShownRecord(const CModel& model, int animation, int frame) {
    const CAnimation* r = RecordAt(model, animation, frame);
    return r ? *r : CAnimation();
}

CAnimation* CQuorvane::WritableRecord(int model, int frame) {
    if (!IsValidModel(model)) return nullptr;
    return RecordForWrite(*this, models[model], frame);
}

// ---------------------------------------------------------------------------------------------
// Key frames

bool CQuorvane::AddKey(bool allModels, int frame) {
    if (!SelectedModelIsValid() || frame < 0 || frame > lastFrame) return false;
    bool changed = false;
    for (int i : TargetModels(*this, allModels)) {
        CModel& m = models[i];
        // Lengthen first, so the undo entry holds what the frame showed: the reset pose.
        CAnimation* rec = RecordForWrite(*this, m, frame);
        if (!rec) continue;
        RecordUndo(i, frame);
        // The key takes the pose shown now; a missing record shows the reset pose.
        if (frame != currentFrame) rec->CopyPoseFrom(ShownRecord(m, currentAnimation, currentFrame));
        rec->key = 1;
        DeriveLinear(m);
        changed = true;
    }
    return changed;
}

bool CQuorvane::DeleteKey(bool allModels, int frame) {
    // Frame 0 always stays a key.
    if (!SelectedModelIsValid() || frame < 1 || frame > lastFrame) return false;
    bool changed = false;
    for (int i : TargetModels(*this, allModels)) {
        CModel& m = models[i];
        CAnimation* rec = RecordAt(m, currentAnimation, frame);
        if (!rec) continue;  // a short track has no key there to clear
        RecordUndo(i, frame);
        rec->key = 0;
        DeriveLinear(m);
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Frames

bool CQuorvane::DeleteFrames(int first, int last) {
    if (!CurrentAnimationIsListed() || first < 0 || first > last || last > lastFrame) {
        RefuseFrameRange(*this);
        return false;
    }
    const long long count = static_cast<long long>(last) - first + 1;
    // At least one frame must remain, in the animation's length and in the first model's track
    // (which is what the animation's length is read from).
    bool refused = count > lastFrame;
    if (!models.empty()) {
        const auto& tracks = models[0].tracks;
        const size_t held = currentAnimation < static_cast<int>(tracks.size()) ? tracks[currentAnimation].size() : 0;
        if (count >= static_cast<long long>(held)) refused = true;
    }
    if (refused) {
        RefuseFrameRange(*this);
        return false;
    }
    EditStep step(*this, kStepDeleteFrames);
    for (CModel& m : models) {
        if (currentAnimation >= static_cast<int>(m.tracks.size())) continue;
        Track& t = m.tracks[currentAnimation];
        // Later frames move down over the removed ones. A short track loses only the removed
        // frames it holds; one that ends before `first` keeps all it has.
        if (first >= static_cast<int>(t.size())) continue;
        const size_t end = std::min(static_cast<size_t>(last) + 1, t.size());
        t.erase(t.begin() + first, t.begin() + static_cast<std::ptrdiff_t>(end));
    }
    lastFrame -= static_cast<int>(count);
    currentFrame = 0;
    animationCount = static_cast<int>(animationNames.size());
    DeriveAll();
    step.Commit(true);
    return true;
}

bool CQuorvane::AnimationLengthAllowed(long long frames) const {
    const long long holders = std::max<long long>(static_cast<long long>(models.size()), 1);
    return frames <= kMaxFramesPerAnimation && frames * holders <= kMaxEditFrameRecords;
}

bool CQuorvane::InsertFrames(int after, int count) {
    if (!CurrentAnimationIsListed() || after < 0 || after > lastFrame || count < 0) {
        RefuseFrameRange(*this);
        return false;
    }
    // Refuse before anything grows: an animation far longer than any real one, or more records
    // than a project can hold when it is opened again.
    if (!AnimationLengthAllowed(static_cast<long long>(lastFrame) + 1 + count)) {
        RefuseFrameRange(*this);
        return false;
    }
    EditStep step(*this, kStepInsertFrames);
    lastFrame += count;
    previousLastFrame = lastFrame;
    animationCount = static_cast<int>(animationNames.size());
    for (CModel& m : models) ConformTracks(m, lastFrame + 1);
    for (CModel& m : models) {
        if (currentAnimation >= static_cast<int>(m.tracks.size())) continue;
        Track& t = m.tracks[currentAnimation];
        if (static_cast<int>(t.size()) < lastFrame + 1) continue;  // conform gave it the length
        for (int f = lastFrame; f >= after + count + 1; --f) t[f].CopyFrom(t[f - count]);
        for (int f = after + 1; f <= after + count; ++f) t[f].Reset();
    }
    // The new frames are not keys: derivation fills them from the keys around them.
    DeriveAll();
    step.Commit(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clipboards

bool CQuorvane::CopyTrack() {
    if (!SelectedModelIsValid()) {
        host->ShowMessage(kMsgSelectModel, kTextSelectModel);
        return false;
    }
    const CModel& m = models[selectedModel];
    if (currentAnimation >= 0 && currentAnimation < static_cast<int>(m.tracks.size()))
        clipboard = m.tracks[currentAnimation];
    else
        clipboard.clear();
    return true;
}

bool CQuorvane::PasteTrack() {
    if (!SelectedModelIsValid()) {
        host->ShowMessage(kMsgSelectModel, kTextSelectModel);
        return false;
    }
    EditStep step(*this, kStepPasteTrack);
    if (!clipboard.empty()) {
        if (Track* t = TrackForWrite(*this, models[selectedModel])) {
            const size_t n = std::min(clipboard.size(), t->size());
            for (size_t f = 0; f < n; ++f) (*t)[f].CopyFrom(clipboard[f]);
        }
    }
    step.Commit(false);
    return true;
}

void CQuorvane::CopyCurrentFrame() {
    for (CModel& m : models) m.copiedPose = ShownRecord(m, currentAnimation, currentFrame);
}

bool CQuorvane::PasteCurrentFrame() {
    bool changed = false;
    for (CModel& m : models) {
        if (CAnimation* rec = RecordForWrite(*this, m, currentFrame)) {
            rec->CopyFrom(m.copiedPose);
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Animation list

bool CQuorvane::AddAnimation() {
    if (models.empty()) return false;
    EditStep step(*this, kStepAddAnimation);
    std::string name;
    if (!FreeAnimationName(*this, name)) {
        currentFrame = 0;
        return false;
    }
    animationNames.push_back(name);
    currentAnimation = static_cast<int>(animationNames.size()) - 1;
    animationCount = static_cast<int>(animationNames.size());
    // The new animation takes the length of the one that was current.
    for (CModel& m : models) {
        m.tracks.emplace_back();
        ConformTracks(m, 0);
    }
    step.Commit(true);
    return true;
}

bool CQuorvane::DuplicateAnimation() {
    if (models.empty()) return false;
    EditStep step(*this, kStepDuplicateAnimation);
    std::string name;
    if (!FreeAnimationName(*this, name)) {
        currentFrame = 0;
        return false;
    }
    animationNames.push_back(name);
    animationCount = static_cast<int>(animationNames.size());
    const size_t animations = animationNames.size();
    for (CModel& m : models) {
        if (currentAnimation >= 0 && currentAnimation < static_cast<int>(m.tracks.size())) {
            Track copy = m.tracks[currentAnimation];
            m.tracks.resize(animations);
            m.tracks.back() = std::move(copy);
        } else if (m.tracks.size() < animations) {
            // A model without a track to copy still gets one (empty) per animation.
            m.tracks.resize(animations);
        }
    }
    step.Commit(true);
    return true;
}

bool CQuorvane::DeleteAnimation(int index) {
    if (models.empty() || index < 0 || index >= static_cast<int>(animationNames.size())) return false;
    EditStep step(*this, kStepDeleteAnimation);
    animationNames.erase(animationNames.begin() + index);
    for (CModel& m : models)
        if (index < static_cast<int>(m.tracks.size())) m.tracks.erase(m.tracks.begin() + index);
    animationCount = static_cast<int>(animationNames.size());
    if (animationNames.empty()) AddAnimation();
    // Keep the current animation inside the list at once rather than leaving that to the pane.
    const int names = static_cast<int>(animationNames.size());
    if (currentAnimation >= names) currentAnimation = names - 1;
    if (currentAnimation < 0) currentAnimation = 0;
    currentFrame = 0;
    lastFrame = FrameCount(0, currentAnimation) - 1;
    step.Commit(true);
    return true;
}

bool CQuorvane::SelectAnimation(int index) {
    if (index < 0 || index >= static_cast<int>(animationNames.size())) return false;
    currentAnimation = index;
    currentFrame = 0;
    lastFrame = FrameCount(0, index) - 1;  // 61 frames without models
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names

bool CQuorvane::AnimationNameTaken(const std::string& name) const {
    for (int i = 0; i < static_cast<int>(animationNames.size()); ++i)
        if (i != currentAnimation && MbsIEqual(animationNames[i], name)) return true;
    return false;
}

CQuorvane::RenameResult CQuorvane::RenameSelectedModel(const std::string& name) {
    if (!SelectedModelIsValid()) return RenameResult::kNoItem;
    if (name.empty()) return RenameResult::kEmptyName;
    if (ModelNameTaken(name)) {
        host->ShowMessage(kMsgSameName, kTextSameName);
        return RenameResult::kNameTaken;
    }
    // The rename is a step of its own: the pose entries before it name the model as it was
    // called then, and undoing the rename brings that name back before they are reached.
    EditStep step(*this, kStepRenameModel);
    models[selectedModel].name = name;
    RefreshParentNames();
    step.Commit(false);
    return RenameResult::kRenamed;
}

CQuorvane::RenameResult CQuorvane::RenameSelectedMaterial(const std::string& name) {
    if (!SelectedMaterialIsValid()) return RenameResult::kNoItem;
    if (name.empty()) return RenameResult::kEmptyName;
    if (MaterialNameTaken(name)) {
        host->ShowMessage(kMsgSameName, kTextSameName);
        return RenameResult::kNameTaken;
    }
    EditStep step(*this, kStepRenameMaterial);
    materials[selectedMaterial].name = name;
    step.Commit(false);
    return RenameResult::kRenamed;
}

CQuorvane::RenameResult CQuorvane::RenameCurrentAnimation(const std::string& name) {
    if (!CurrentAnimationIsListed()) return RenameResult::kNoItem;
    if (name.empty()) return RenameResult::kEmptyName;
    if (AnimationNameTaken(name)) {
        host->ShowMessage(kMsgSameName, kTextSameName);
        return RenameResult::kNameTaken;
    }
    EditStep step(*this, kStepRenameAnimation);
    animationNames[currentAnimation] = name;
    step.Commit(false);
    return RenameResult::kRenamed;
}
