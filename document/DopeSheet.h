// The dope sheet and the curve view without their windows: which rows there are, where a frame
// and a key sit in the sheet and what lies under a point, the key selection, and the key edits
// (move along time, delete, copy and paste at the playhead). Edits go through the document:
// undo steps first, the tracks re-derived, an update hint, the document marked modified.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "document/Document.h"
#include "scene/Scene.h"

// One row of the sheet. The summary row (model == kSummaryRow) comes first and shows a key
// wherever any model has one; then one row per model in tree order.
struct DopeRow {
    int model = 0;
    int depth = 0;        // how far the tree indents the name
    bool hidden = false;  // the model is hidden in the 3D view; its row is drawn grey
    std::string name;
};
inline constexpr int kSummaryRow = -1;

struct KeyRef {
    int model = 0;
    int frame = 0;
    auto operator<=>(const KeyRef&) const = default;
};

// How a click extends the selection.
enum class SelectMode { kReplace, kAdd, kToggle };

class CDopeSheet {
public:
    // --- rows and keys ---
    // The summary row, then every model reachable in the tree, in tree order.
    static std::vector<DopeRow> Rows(CQuorvane& scene);
    static bool IsKey(const CQuorvane& scene, int model, int frame);
    // Whether any model has a key at `frame`.
    static bool AnyKey(const CQuorvane& scene, int frame);
    // The key frames of `model` in the current animation, ascending.
    static std::vector<int> KeyFrames(const CQuorvane& scene, int model);

    // --- geometry: the ruler on top, the names on the left, rows below ---
    double pixelsPerFrame = 8.0;
    double firstFrame = 0.0;  // the frame at the left edge of the key area (horizontal scroll)
    int firstRow = 0;         // the row at the top under the ruler (vertical scroll)
    int nameWidth = 140;
    int rulerHeight = 22;
    int rowHeight = 18;
    int keyRadius = 5;  // half the width of a diamond, and how near a click must come

    double FrameToX(double frame) const { return nameWidth + (frame - firstFrame) * pixelsPerFrame; }
    // The whole frame nearest to x, kept within 0..lastFrame.
    int FrameAtX(double x, int lastFrame) const;
    // The row index under y (into Rows()), or -1 on the ruler or below the last row.
    int RowAtY(int y, int rowCount) const;
    int RowTop(int row) const { return rulerHeight + (row - firstRow) * rowHeight; }
    // The distance between numbered ticks of the ruler: 1, 2, 5, 10, 20, 50, ... frames, the
    // smallest at least `minPixels` apart.
    int RulerStep(int minPixels = 40) const;
    // Zooms by `factor` about the frame under x, keeping it under x; the zoom stays within
    // 0.05 to 64 pixels per frame.
    void ZoomAt(double x, double factor);
    // Scroll limits: never before frame 0 or above the first row.
    void ScrollBy(double frames, int rows, int rowCount);
    // How many rows (some perhaps cut off) a sheet `height` pixels high shows under the ruler.
    int VisibleRows(int height) const;

    // The key under (x, y): a model row's key, or for the summary row every model's key at that
    // frame. Empty when there is none within keyRadius.
    std::vector<KeyRef> KeysAt(const CQuorvane& scene, const std::vector<DopeRow>& rows, int x, int y) const;
    // Every key inside the rectangle between two corners (any order), the summary row's standing
    // for every model's keys at its frames.
    std::vector<KeyRef> KeysIn(const CQuorvane& scene, const std::vector<DopeRow>& rows, int x0, int y0, int x1,
                               int y1) const;

    // --- selection ---
    std::set<KeyRef> selection;
    void Select(const std::vector<KeyRef>& keys, SelectMode mode);
    bool IsSelected(int model, int frame) const { return selection.count({model, frame}) != 0; }
    // Drops selected keys that are no longer keys (after an undo, another animation, a deleted
    // model, ...).
    void Prune(const CQuorvane& scene);

    // --- edits ---
    // Whether the selected keys may move by `delta` frames: each stays within 0..lastFrame and
    // lands on no key of its model that is not moving with it. Keys at frame 0 never move (frame
    // 0 always stays a key) and count as keys in the way.
    bool CanMove(const CQuorvane& scene, int delta) const;
    // The move nearest to `delta` (towards 0) that CanMove allows; 0 when none.
    int AllowedDelta(const CQuorvane& scene, int delta) const;
    // Moves the selected keys by `delta` whole frames: one undo step for every frame written,
    // the key's pose goes with it, the changed models are re-derived, hint 116, modified; the
    // selection follows. False (nothing changes) when the move is not allowed or empty.
    bool MoveSelected(CMotionDoc& doc, int delta);
    // Clears the selected keys (not those at frame 0), with undo steps, re-derivation, hint 116
    // and modified. False when nothing was cleared.
    bool DeleteSelected(CMotionDoc& doc);
    // Keeps the selected keys' poses and their timing relative to the earliest one.
    void CopySelected(const CQuorvane& scene);
    bool HasCopy() const { return !clipboard_.empty(); }
    // Writes the copied keys at the current frame (the earliest lands on it, the rest keep their
    // distance) into the models of the same name; an existing key there is overwritten. Refused
    // with the frame-range message when one would land past the last frame. Undo steps,
    // re-derivation, hint 116, modified; the pasted keys become the selection.
    bool PasteAtPlayhead(CMotionDoc& doc);
    // Makes `frame` (kept within 0..lastFrame) the current frame: hint 121, as the frame
    // commands do. `sender` is the view that asked.
    static void GoToFrame(CMotionDoc& doc, int frame, CView* sender = nullptr);

private:
    struct CopiedKey {
        std::string model;
        int offset;
        CAnimation pose;
    };
    std::vector<CopiedKey> clipboard_;
};

// ---------------------------------------------------------------------------------------------
// The curve view: the nine channels of a model over the frames of the current animation.

enum CurveChannel : int {
    kPositionX, kPositionY, kPositionZ,
    kRotationX, kRotationY, kRotationZ,
    kScaleX, kScaleY, kScaleZ,
    kChannelCount
};

float ChannelValue(const CAnimation& record, int channel);

// The values of `channel` of `model` at every frame 0..lastFrame as playback derives them: the
// model's track is derived (Hermite or linear as the scene is set) on a copy, so stale frames
// in the scene do not show and nothing in the scene changes. Frames the track lacks read as the
// reset pose. Empty for a model out of range.
std::vector<float> CurveSamples(const CQuorvane& scene, int model, int channel);
// All nine channels at once, from one derivation: channel c is element c. Empty for a model out
// of range.
std::vector<std::vector<float>> CurveChannels(const CQuorvane& scene, int model);

// The vertical range to show all the enabled channels' samples with a little margin; a flat
// curve gets a range of 1 around its value.
struct ValueRange {
    float low = 0, high = 1;
};
ValueRange FrameAllRange(const std::vector<std::vector<float>>& curves);
