// What the editing panes and the frame dialogs do to the scene, apart from showing it: the
// timeline's value, frame and frame-rate boxes and its reaction to update hints, the
// hierarchy's selection, drag and drop, model commands and renames, the animation list's
// picking, commands and renames, and the values of the three frame dialogs. The Qt panes and
// dialogs call these, and so does the command line's `run`, so both edit alike.
#pragma once

#include <string>

#include "document/BoxText.h"
#include "document/Document.h"
#include "scene/Records.h"
#include "scene/Scene.h"

// ---------------------------------------------------------------------------------------------
// Box texts

// The frame rate a rate text gives: its number, or 30 when that is not above 0 (or not finite).
float FrameRateFromText(const std::string& text);
float UsableFrameRate(float rate);
// The playback timer's period in milliseconds: trunc(1000 / rate), in single precision.
int TimerPeriod(float framesPerSecond);

// Questions and refusals of the control pane's frame boxes.
inline constexpr int kMsgCutKeys = 40001;
inline constexpr const char* kTextCutKeys =
    "The new last frame cuts off key frames after it, and the undo history is cleared. Shorten the animation?";
inline constexpr int kMsgLastFrameNegative = 40002;
inline constexpr const char* kTextLastFrameNegative = "The last frame must be 0 or more.";

// ---------------------------------------------------------------------------------------------
// The frame dialogs. Each opens with values taken from the scene; on OK the dialog hands the
// texts of its boxes to Exchange, which keeps the dialog open (false) with the integer prompt
// when a box does not hold an integer.

class CDlgKeyFrame {
public:
    explicit CDlgKeyFrame(const CQuorvane& scene) : frame(scene.currentFrame) {}
    bool Exchange(CHost& host, const std::string& frameText, int selectedButton);
    int frame;
    int choice = 0;  // 0 add a key to the selected model, 1 to all, 2 delete it, 3 delete all
};

class CDlgInsert {
public:
    explicit CDlgInsert(const CQuorvane& scene) : after(scene.currentFrame) {}
    bool Exchange(CHost& host, const std::string& afterText, const std::string& countText);
    int after;
    int count = 1;
};

class CDlgDelete {
public:
    explicit CDlgDelete(const CQuorvane& scene) : start(scene.currentFrame), end(scene.currentFrame) {}
    bool Exchange(CHost& host, const std::string& startText, const std::string& endText);
    int start;
    int end;
};

// ---------------------------------------------------------------------------------------------
// The panes below register with their document for as long as they exist, so they see every
// hint, their own included.

class CPaneLogic : public CView {
public:
    explicit CPaneLogic(CMotionDoc& doc) : doc_(doc) { doc_.AddView(this); }
    ~CPaneLogic() override { doc_.RemoveView(this); }
    CPaneLogic(const CPaneLogic&) = delete;
    CPaneLogic& operator=(const CPaneLogic&) = delete;

protected:
    CMotionDoc& doc_;
};

// ---------------------------------------------------------------------------------------------
// Timeline pane: value boxes, current-frame and last-frame boxes, frame rate, playback flag.

class CTimelineLogic : public CPaneLogic {
public:
    explicit CTimelineLogic(CMotionDoc& doc) : CPaneLogic(doc) {}
    // Playback flag and frame range on hints: 122 starts playing; 102, 104, 105, 121 and 124 stop;
    // 108 and 109 apply the first model's length in the current animation as the last frame
    // (60 without models), fitting every model's track to it and clearing the history.
    void OnUpdate(CView* sender, int hint) override;

    // The three value boxes lose focus with `values` in them. An undo step for the selected
    // model first; then, by transform mode: move stores the position of the selected model's
    // record at the current frame (without a selection the values are added to the camera
    // position), rotate stores the rotation (or adds to the camera's), scale stores the scale
    // (nothing without a selection). No hint, not modified; the key flag stays. True when the
    // boxes are to be shown again from the scene (rotate mode).
    bool CommitValues(const CVector& values);
    // The current-frame box loses focus: the frame, kept within 0..lastFrame, becomes current
    // and playback stops.
    void CommitCurrentFrame(int frame);
    // The last-frame box loses focus: a value of 0 or more becomes the last frame (tracks fitted,
    // new frames in the reset pose, history cleared, frame 0); a negative one is refused. Either
    // way hint 108 follows and the document is marked modified. False when refused.
    bool CommitLastFrame(int value);
    // A frame rate is chosen or typed: it (or 30 when it is not above 0) becomes the frame rate;
    // the document is marked modified.
    void CommitFrameRate(float rate);

    // Steps 1-3 of a last-frame commit, also what hints 108 and 109 apply.
    bool ApplyLastFrame(int value);
};

// ---------------------------------------------------------------------------------------------
// Hierarchy pane: the model tree. Items are the root (the document) and one per model reachable
// from the top level; model numbers below are indices into the scene's model list, and kNoModel
// stands for the root.

class CHierarchyLogic : public CPaneLogic {
public:
    explicit CHierarchyLogic(CMotionDoc& doc) : CPaneLogic(doc) {}
    // Hints 102, 104 and 105 clear the selection; those and 106 rebuild the tree, and with it
    // the traversal list and the tree flags.
    void OnUpdate(CView* sender, int hint) override;

    // Whether `model` has an item in the tree.
    bool HasItem(int model) const;
    // Left button on the root: camera mode, no selection, hint 115.
    void ClickRoot();
    // Left button on a model item: animation mode, hint 115, the model selected with its
    // outline, hint 115 again. False (nothing happens) when the model has no item.
    bool ClickModel(int model);
    // Right button on a model item (before its context menu): the model becomes selected,
    // hint 115; the mouse mode stays. False when it has no item.
    bool RightClickModel(int model);
    // Whether the item of `dragged` may be dropped on `target`: not on itself, not on one of its
    // descendants, only on existing items.
    bool DropAllowed(int dragged, int target) const;
    // Drops `dragged` on `target`: an undo step, the re-parenting (none with Ctrl held), a second
    // undo step, hint 105, modified. The drag started with a click on the dragged item, so the
    // undo steps are those of the selected model. False when the drop is not allowed.
    bool DropModel(int dragged, int target, bool ctrl);
    // Command 50000: the model file chooser, then ImportModel.
    bool AddModel();
    // Merges a Metasequoia model or one of another modeller's formats into the scene as one
    // history step (beside the program when the host runs reads aside): no selection, hint 104,
    // modified; a model that cannot be read is reported.
    void ImportModel(const std::string& path);
    // Command 50001: deletes the selected model (children become top-level), hint 104,
    // modified. False without a selection.
    bool DeleteModel();
    // The end of a label edit after command 50002: renames the selected model; modified when
    // renamed, no hint.
    CQuorvane::RenameResult RenameModel(const std::string& name);
    // Command 50003 on the item of `model`: hides a visible model (and clears the selection) or
    // shows a hidden one (and selects it); hint 115; not modified.
    bool ToggleVisible(int model);
};

// ---------------------------------------------------------------------------------------------
// Animation pane: the list of animations.

class CAnimListLogic : public CPaneLogic {
public:
    explicit CAnimListLogic(CMotionDoc& doc) : CPaneLogic(doc) {}
    // The list only shows the animations; no hint changes the scene here.
    void OnUpdate(CView*, int) override {}

    // A click on row `row`: that animation becomes current (frame 0, its length), hint 109.
    // False, and nothing happens, outside the rows.
    bool ClickRow(int row);
    // Commands 32850, 32851, 32852: add, duplicate or delete (the current) animation; hint 108
    // and modified, also when a scene without models is left as it was.
    void AddAnimation();
    void DuplicateAnimation();
    void DeleteAnimation();
    // The end of a label edit after command 32853: renames the current animation; modified when
    // renamed, no hint.
    CQuorvane::RenameResult RenameAnimation(const std::string& name);
};
