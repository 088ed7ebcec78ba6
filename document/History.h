// The history as Edit > History shows it: every step by its name, the steps done (oldest
// first) and then the steps that redo would bring back (the next first), and the move to any
// of them. Moving is repeated undo or redo through the document's own commands, so every entry
// is put back exactly as the Undo and Redo commands put it back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CMotionDoc;
class CQuorvane;

// The history menu's title and the item that stands for the state before the first step.
inline constexpr int kStrHistoryMenu = 61760;
inline constexpr int kStrHistoryBeginning = 61761;
// A pose step's name with its model's name: "%1" the step, "%2" the model.
inline constexpr int kStrHistoryStepOfModel = 61762;

struct HistoryItem {
    int label = 0;      // a kStep... string number
    std::string model;  // a pose step's model (as the scene spells it); empty for other steps
};

struct HistoryList {
    // The steps done, oldest first, then the steps to redo, the next one first.
    std::vector<HistoryItem> items;
    // How many of `items` are done: the document is at the state after items[done - 1] (at the
    // beginning when 0).
    size_t done = 0;
};

HistoryList DocumentHistory(const CQuorvane& scene);

// Undoes or redoes until `done` steps of DocumentHistory are done. False when that position
// does not exist or was not reached (a step that could not be put back stops the walk where it
// is).
bool GoToHistory(CMotionDoc& doc, size_t done);
