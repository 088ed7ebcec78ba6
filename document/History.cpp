#include "document/History.h"

#include "document/Document.h"
#include "scene/Scene.h"

HistoryList DocumentHistory(const CQuorvane& s) {
    HistoryList list;
    // The label lists hold only the entries that are whole in every parallel list.
    const std::vector<int> undo = s.UndoLabels();
    const std::vector<int> redo = s.RedoLabels();
    list.items.reserve(undo.size() + redo.size());
    auto poseModel = [](int label, const std::vector<std::string>& names, size_t at) {
        return label == kStepPose && at < names.size() ? names[at] : std::string();
    };
    // UndoLabels gives the next to undo first: the oldest is the last.
    for (size_t k = undo.size(); k-- > 0;) {
        const size_t at = undo.size() - 1 - k;  // index into the stack, bottom first
        list.items.push_back({undo[k], poseModel(undo[k], s.undoNames, at)});
    }
    list.done = undo.size();
    for (size_t k = 0; k < redo.size(); ++k) {
        const size_t at = redo.size() - 1 - k;
        list.items.push_back({redo[k], poseModel(redo[k], s.redoNames, at)});
    }
    return list;
}

bool GoToHistory(CMotionDoc& doc, size_t done) {
    const CQuorvane& s = doc.Scene();
    size_t total = DocumentHistory(s).items.size();
    if (done > total) return false;
    for (;;) {
        const size_t now = s.UndoLabels().size();
        if (now == done) return true;
        const size_t redoBefore = s.RedoLabels().size();
        doc.OnCommand(now > done ? kCmdUndo : kCmdRedo);
        // An entry that names no model is dropped rather than moved to the other stack: the
        // list is shorter by one and the position sought moves with it when it lay beyond.
        const size_t after = s.UndoLabels().size(), redoAfter = s.RedoLabels().size();
        if (after == now && redoAfter == redoBefore) return false;  // nothing could be put back
        const size_t newTotal = after + redoAfter;
        if (newTotal < total) {
            if (done > after && now < done) --done;  // a dropped redo entry was on the way
            total = newTotal;
        }
    }
}
