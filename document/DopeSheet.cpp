// The dope sheet's and the curve view's logic: rows, geometry and hit testing, the key
// selection and the key edits through the document.
#include "document/DopeSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Bounds for pixelsPerFrame. ZoomAt clamps to them, so while only ZoomAt changes the zoom, the
// divisions by pixelsPerFrame in the geometry below never divide by zero.
constexpr double kMinPixelsPerFrame = 0.05;
constexpr double kMaxPixelsPerFrame = 64.0;

// Null when the model index is invalid or the scene's current animation has no track in that
// model; callers treat null as "no keys here".
const Track* CurrentTrack(const CQuorvane& s, int model) {
    if (!s.IsValidModel(model)) return nullptr;
    const CModel& m = s.models[model];
    if (s.currentAnimation < 0 || s.currentAnimation >= static_cast<int>(m.tracks.size())) return nullptr;
    return &m.tracks[s.currentAnimation];
}

// Re-derives the current animation's track of each model in `models`, the way the scene's
// mode asks for.
void Rederive(CQuorvane& s, const std::set<int>& models) {
    // Models that are invalid or lack the current animation are skipped silently.
    for (int m : models)
        if (s.IsValidModel(m) && s.currentAnimation >= 0 &&
            s.currentAnimation < static_cast<int>(s.models[m].tracks.size()))
            DeriveTrack(s.models[m].tracks[s.currentAnimation], s.hermite != 0);
}

// Every successful edit ends here: the views get the keys hint, then the document is marked
// modified.
void Changed(CMotionDoc& doc) {
    doc.UpdateAllViews(kHintKeys);
    doc.SetModifiedFlag();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows and keys

std::vector<DopeRow> CDopeSheet::Rows(CQuorvane& scene) {
    std::vector<DopeRow> rows;
    // The summary row always comes first, at depth 0, never hidden, with an empty name.
    rows.push_back({kSummaryRow, 0, false, std::string()});
    const std::vector<int> order = scene.TreeOrder();
    // Models missing from TreeOrder keep depth 0 here.
    std::vector<int> depth(scene.models.size(), 0);
    // Pre-order: a parent's depth is known before its children come.
    for (int i : order) {
        const CModel& m = scene.models[i];
        // A model with no valid parent is a root at depth 0. Example: root A is 0, its child B is
        // 1, and B's child is 2.
        if (scene.IsValidModel(m.parentIndex)) depth[i] = depth[m.parentIndex] + 1;
        rows.push_back({i, depth[i], m.visible == 0, m.name});
    }
    return rows;
}

bool CDopeSheet::IsKey(const CQuorvane& scene, int model, int frame) {
    const Track* t = CurrentTrack(scene, model);
    // A negative frame, or one past the track's end, counts as no key.
    return t && frame >= 0 && frame < static_cast<int>(t->size()) && (*t)[frame].key != 0;
}

bool CDopeSheet::AnyKey(const CQuorvane& scene, int frame) {
    for (int m = 0; m < static_cast<int>(scene.models.size()); ++m)
        if (IsKey(scene, m, frame)) return true;
    return false;
}

std::vector<int> CDopeSheet::KeyFrames(const CQuorvane& scene, int model) {
    std::vector<int> out;
    const Track* t = CurrentTrack(scene, model);
    if (!t) return out;
    // Bounded by both the track length and lastFrame. Example: a 100-record track with lastFrame
    // 49 reports keys only in 0..49.
    const int n = std::min(static_cast<int>(t->size()), scene.lastFrame + 1);
    for (int f = 0; f < n; ++f)
        if ((*t)[f].key != 0) out.push_back(f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Geometry

int CDopeSheet::FrameAtX(double x, int lastFrame) const {
    // Inverse of FrameToX, rounded to the nearest frame. Example: nameWidth 140, 8 px per frame,
    // firstFrame 0, x = 165 gives 25/8 = 3.125, so frame 3. A negative lastFrame clamps everything
    // to 0.
    const double f = std::round(firstFrame + (x - nameWidth) / pixelsPerFrame);
    return static_cast<int>(std::clamp(f, 0.0, static_cast<double>(std::max(lastFrame, 0))));
}

int CDopeSheet::RowAtY(int y, int rowCount) const {
    // The rowHeight check keeps the division below from dividing by zero. Because y is at least
    // rulerHeight, the quotient is never negative.
    if (y < rulerHeight || rowHeight <= 0) return -1;
    const int row = firstRow + (y - rulerHeight) / rowHeight;
    return row < rowCount ? row : -1;
}

int CDopeSheet::RulerStep(int minPixels) const {
    long long step = 1;
    // The 100,000,000 cap ends the loop when pixelsPerFrame is tiny or zero. Example: at 8 px per
    // frame with minPixels 40, the steps go 1 (8 px), 2 (16 px), then 5 (40 px), which is
    // returned.
    for (int k = 0; step * pixelsPerFrame < minPixels && step < 100'000'000; ++k)
        step = (k % 3 == 1) ? step / 2 * 5 : step * 2;  // 1, 2, 5, 10, 20, 50, ...
    return static_cast<int>(step);
}

void CDopeSheet::ZoomAt(double x, double factor) {
    // The negated test also rejects NaN, for which factor > 0 is false.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    // The frame under x is taken before the zoom, so the next two lines can put it back under x.
    const double frame = firstFrame + (x - nameWidth) / pixelsPerFrame;
    pixelsPerFrame = std::clamp(pixelsPerFrame * factor, kMinPixelsPerFrame, kMaxPixelsPerFrame);
    // Example: firstFrame 10, 8 px per frame, x - nameWidth = 80 gives frame 20. Factor 2 makes it
    // 16 px, so firstFrame becomes 20 - 80/16 = 15. Near frame 0 the clamp can shift the anchored
    // frame away from x.
    firstFrame = std::max(0.0, frame - (x - nameWidth) / pixelsPerFrame);
}

void CDopeSheet::ScrollBy(double frames, int rows, int rowCount) {
    if (std::isfinite(frames)) firstFrame = std::max(0.0, firstFrame + frames);
    // The scroll stops at the last row, not at a full page, so at least one row stays under the
    // ruler. With no rows, firstRow is 0.
    firstRow = std::clamp(firstRow + rows, 0, std::max(rowCount - 1, 0));
}

int CDopeSheet::VisibleRows(int height) const {
    // Ceiling division counts a partly shown last row. Example: height 100, ruler 22, rows 18
    // gives (78 + 17) / 18 = 5.
    return rowHeight > 0 ? std::max(0, (height - rulerHeight + rowHeight - 1) / rowHeight) : 0;
}

std::vector<KeyRef> CDopeSheet::KeysAt(const CQuorvane& scene, const std::vector<DopeRow>& rows, int x,
                                       int y) const {
    std::vector<KeyRef> out;
    const int row = RowAtY(y, static_cast<int>(rows.size()));
    // Clicks in the name column or on the ruler hit nothing.
    if (row < 0 || x < nameWidth) return out;
    // The key nearest to x within the radius; zoomed far out many frames share those pixels.
    const double centre = firstFrame + (x - nameWidth) / pixelsPerFrame;
    // The radius in frames. Example: with keyRadius 5, 8 px per frame gives 0.625 frames; 0.5 px
    // per frame gives 10 frames on each side.
    const double reach = keyRadius / pixelsPerFrame;
    const int from = std::max(0, static_cast<int>(std::floor(centre - reach)));
    const int to = std::min(scene.lastFrame, static_cast<int>(std::ceil(centre + reach)));
    const int model = rows[row].model;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int f = from; f <= to; ++f) {
        const double d = std::abs(FrameToX(f) - x);
        // Only a strictly nearer frame replaces the best, so on a tie the earlier frame wins.
        if (d > keyRadius || d >= bestDistance) continue;
        if (model == kSummaryRow ? AnyKey(scene, f) : IsKey(scene, model, f)) {
            best = f;
            bestDistance = d;
        }
    }
    if (best < 0) return out;
    if (model != kSummaryRow) {
        out.push_back({model, best});
    } else {
        for (int m = 0; m < static_cast<int>(scene.models.size()); ++m)
            if (IsKey(scene, m, best)) out.push_back({m, best});
    }
    return out;
}

std::vector<KeyRef> CDopeSheet::KeysIn(const CQuorvane& scene, const std::vector<DopeRow>& rows, int x0, int y0,
                                       int x1, int y1) const {
    std::vector<KeyRef> out;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const int rowCount = static_cast<int>(rows.size());
    // Rows whose centre line lies inside the box, frames whose diamond centre does.
    const int firstFrameIn = std::max(0, static_cast<int>(std::ceil(firstFrame + (x0 - nameWidth) / pixelsPerFrame)));
    const int lastFrameIn = std::min(scene.lastFrame, static_cast<int>(std::floor(firstFrame + (x1 - nameWidth) / pixelsPerFrame)));
    // A set merges keys found through both the summary row and a model row, and yields them
    // ordered by model, then frame.
    std::set<KeyRef> found;
    // Rows scrolled above firstRow are not searched. Rows grow downward, so the loop stops at the
    // first centre below the box.
    for (int row = std::max(firstRow, 0); row < rowCount; ++row) {
        const int centre = RowTop(row) + rowHeight / 2;
        if (centre > y1) break;
        if (centre < y0) continue;
        const int model = rows[row].model;
        for (int f = firstFrameIn; f <= lastFrameIn; ++f) {
            if (model != kSummaryRow) {
                if (IsKey(scene, model, f)) found.insert({model, f});
                continue;
            }
            for (int m = 0; m < static_cast<int>(scene.models.size()); ++m)
                if (IsKey(scene, m, f)) found.insert({m, f});
        }
    }
    out.assign(found.begin(), found.end());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Selection

void CDopeSheet::Select(const std::vector<KeyRef>& keys, SelectMode mode) {
    // After the clear, Replace falls through to the insert at the end, exactly like Add.
    if (mode == SelectMode::kReplace) selection.clear();
    if (mode == SelectMode::kToggle) {
        // A summary key toggles as one: off when all of its keys were on.
        const bool allOn = !keys.empty() && std::all_of(keys.begin(), keys.end(), [&](const KeyRef& k) {
            return selection.count(k) != 0;
        });
        for (const KeyRef& k : keys) {
            if (allOn)
                selection.erase(k);
            else
                selection.insert(k);
        }
        return;
    }
    selection.insert(keys.begin(), keys.end());
}

void CDopeSheet::Prune(const CQuorvane& scene) {
    // A key past lastFrame is dropped even when its record is still flagged as a key.
    std::erase_if(selection, [&](const KeyRef& k) { return k.frame > scene.lastFrame || !IsKey(scene, k.model, k.frame); });
}

// ---------------------------------------------------------------------------------------------
// Edits

bool CDopeSheet::CanMove(const CQuorvane& scene, int delta) const {
    bool any = false;
    for (const KeyRef& k : selection) {
        // Frame-0 keys and stale entries neither limit the move nor count towards it.
        if (k.frame == 0 || !IsKey(scene, k.model, k.frame)) continue;
        // The sum is done in long long so a huge delta cannot overflow int.
        const long long to = static_cast<long long>(k.frame) + delta;
        if (to < 0 || to > scene.lastFrame) return false;
        const int t = static_cast<int>(to);
        // Landing on a key that moves away too is fine; a key at frame 0 never moves.
        if (IsKey(scene, k.model, t) && (t == 0 || !selection.count({k.model, t}))) return false;
        any = true;
    }
    // False when nothing can move, for instance when only frame-0 keys are selected.
    return any;
}

int CDopeSheet::AllowedDelta(const CQuorvane& scene, int delta) const {
    // Tries delta, then each value one step nearer 0. Example: delta 5, a key at 8, lastFrame 10:
    // deltas 5, 4 and 3 overshoot, so 2 is returned.
    for (int d = delta; d != 0; d += (d > 0 ? -1 : 1))
        if (CanMove(scene, d)) return d;
    return 0;
}

bool CDopeSheet::MoveSelected(CMotionDoc& doc, int delta) {
    CQuorvane& s = doc.Scene();
    if (delta == 0 || !CanMove(s, delta)) return false;
    // One step of the history for the whole move, whatever it wrote.
    CQuorvane::EditStep step(s, kStepMoveKeys);
    std::map<int, std::vector<int>> moving;  // model -> frames
    std::set<KeyRef> kept;
    // Movable keys are grouped by model. Selected frame-0 keys that are still keys stay in the
    // selection unmoved.
    for (const KeyRef& k : selection) {
        if (k.frame != 0 && IsKey(s, k.model, k.frame))
            moving[k.model].push_back(k.frame);
        else if (IsKey(s, k.model, k.frame))
            kept.insert(k);
    }
    std::set<int> touched;
    for (auto& [model, frames] : moving) {
        std::vector<CAnimation> poses;
        // All poses are read before anything is cleared or written, so in an overlapping move (3
        // to 4, 4 to 5) frame 4 passes on its own pose, not the one just written.
        for (int f : frames) poses.push_back(*RecordAt(s.models[model], s.currentAnimation, f));
        // Every source is cleared before any target is written. Otherwise a target that is also a
        // source could be cleared after receiving its new key.
        for (int f : frames) RecordAt(s.models[model], s.currentAnimation, f)->key = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            CAnimation* to = s.WritableRecord(model, frames[i] + delta);
            if (!to) continue;  // CanMove keeps every target inside the track
            to->CopyPoseFrom(poses[i]);
            to->key = 1;
            // The selection follows the moved keys to their new frames.
            kept.insert({model, frames[i] + delta});
        }
        touched.insert(model);
    }
    selection = std::move(kept);
    Rederive(s, touched);
    step.Commit(false);
    Changed(doc);
    return true;
}

bool CDopeSheet::DeleteSelected(CMotionDoc& doc) {
    CQuorvane& s = doc.Scene();
    CQuorvane::EditStep step(s, kStepDeleteKeys);
    std::set<int> touched;
    for (const KeyRef& k : selection) {
        // Frame 0 always stays a key, as with the Delete Key Frame command.
        if (k.frame == 0 || k.frame > s.lastFrame || !IsKey(s, k.model, k.frame)) continue;
        RecordAt(s.models[k.model], s.currentAnimation, k.frame)->key = 0;
        touched.insert(k.model);
    }
    // When nothing was cleared, the call returns before re-deriving, committing or notifying.
    if (touched.empty()) return false;
    // This removes the cleared keys from the selection; selected frame-0 keys stay selected.
    Prune(s);
    Rederive(s, touched);
    step.Commit(false);
    Changed(doc);
    return true;
}

void CDopeSheet::CopySelected(const CQuorvane& scene) {
    std::vector<KeyRef> keys;
    for (const KeyRef& k : selection)
        if (IsKey(scene, k.model, k.frame)) keys.push_back(k);
    if (keys.empty()) return;  // an empty selection keeps what was copied before
    // Offsets are relative to the earliest copied key. Example: keys at 12 and 15 are stored as
    // offsets 0 and 3.
    int earliest = keys.front().frame;
    for (const KeyRef& k : keys) earliest = std::min(earliest, k.frame);
    clipboard_.clear();
    for (const KeyRef& k : keys)
        clipboard_.push_back({scene.models[k.model].name, k.frame - earliest,
                              *RecordAt(scene.models[k.model], scene.currentAnimation, k.frame)});
}

bool CDopeSheet::PasteAtPlayhead(CMotionDoc& doc) {
    CQuorvane& s = doc.Scene();
    if (clipboard_.empty() || !s.CurrentAnimationIsListed()) return false;
    auto modelNamed = [&](const std::string& name) {
        for (int i = 0; i < static_cast<int>(s.models.size()); ++i)
            if (s.models[i].name == name) return i;
        return -1;
    };
    std::vector<std::pair<KeyRef, const CAnimation*>> writes;
    for (const CopiedKey& c : clipboard_) {
        const int model = modelNamed(c.model);
        if (model < 0) continue;  // that model is gone; the others still take their keys
        const long long frame = static_cast<long long>(s.currentFrame) + c.offset;
        // Every target is checked before anything is written, so a refusal leaves the scene
        // unchanged. Example: playhead 45, offsets 0 and 8, lastFrame 50; the second key would
        // land on 53.
        if (frame > s.lastFrame) {
            s.host->ShowMessage(kMsgFixedText, kTextFrameOutOfRange);
            return false;
        }
        writes.push_back({{model, static_cast<int>(frame)}, &c.pose});
    }
    if (writes.empty()) return false;
    // The edit step starts only after validation, so a refused paste opens no step.
    CQuorvane::EditStep step(s, kStepPasteKeys);
    std::set<int> touched;
    // The pasted keys replace the selection; any record that cannot be written is left out of it.
    selection.clear();
    for (const auto& [key, pose] : writes) {
        CAnimation* rec = s.WritableRecord(key.model, key.frame);
        if (!rec) continue;
        rec->CopyPoseFrom(*pose);
        rec->key = 1;
        touched.insert(key.model);
        selection.insert(key);
    }
    if (touched.empty()) return false;
    Rederive(s, touched);
    step.Commit(false);
    Changed(doc);
    return true;
}

void CDopeSheet::GoToFrame(CMotionDoc& doc, int frame, CView* sender) {
    CQuorvane& s = doc.Scene();
    // A negative lastFrame makes frame 0 the only choice.
    s.currentFrame = std::clamp(frame, 0, std::max(s.lastFrame, 0));
    doc.UpdateAllViews(kHintFrameStep, sender);
}

// ---------------------------------------------------------------------------------------------
// Curves

float ChannelValue(const CAnimation& r, int channel) {
    // Channels 0–2 read position, 3–5 rotation, 6 and above scale; channel % 3 picks x, y or z.
    // Example: channel 4 reads rotation.y.
    const CVector& v = channel < 3 ? r.position : (channel < 6 ? r.rotation : r.scale);
    switch (channel % 3) {
        case 0: return v.x;
        case 1: return v.y;
        default: return v.z;
    }
}

std::vector<std::vector<float>> CurveChannels(const CQuorvane& scene, int model) {
    std::vector<std::vector<float>> out;
    if (!scene.IsValidModel(model) || scene.lastFrame < 0) return out;
    // Derivation runs on a copy, so the scene is untouched. With no track, an empty copy is
    // derived and every frame reads the reset pose.
    Track copy;
    if (const Track* t = CurrentTrack(scene, model)) copy = *t;
    DeriveTrack(copy, scene.hermite != 0);
    const CAnimation reset;
    const size_t frames = static_cast<size_t>(scene.lastFrame) + 1;
    // Nine vectors, each lastFrame + 1 long, filled frame by frame in one pass.
    out.assign(kChannelCount, std::vector<float>(frames));
    for (size_t f = 0; f < frames; ++f) {
        const CAnimation& r = f < copy.size() ? copy[f] : reset;
        for (int c = 0; c < kChannelCount; ++c) out[c][f] = ChannelValue(r, c);
    }
    return out;
}

std::vector<float> CurveSamples(const CQuorvane& scene, int model, int channel) {
    if (channel < 0 || channel >= kChannelCount) return {};
    std::vector<std::vector<float>> all = CurveChannels(scene, model);
    return all.empty() ? std::vector<float>() : std::move(all[channel]);
}

ValueRange FrameAllRange(const std::vector<std::vector<float>>& curves) {
    // The bounds start inverted so the first finite value sets both. If nothing is finite, or
    // there are no samples, low stays above high and the default range 0..1 is returned.
    float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
    for (const auto& c : curves)
        for (float v : c)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    if (low > high) return {};
    // Example: values from 2 to 12 get a 0.5 margin, giving 1.5..12.5. A flat curve at 3 gives
    // 2.5..3.5.
    if (high - low < 1e-6f) return {low - 0.5f, high + 0.5f};
    const float margin = (high - low) * 0.05f;
    return {low - margin, high + margin};
}
