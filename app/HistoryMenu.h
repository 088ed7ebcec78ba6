// Edit > History: the document's steps by name in the interface language in force, the state
// the document is at ticked; choosing a step goes back or forward to the state after it.
#pragma once

#include <QMenu>
#include <functional>

#include "panes/ResourceSource.h"

class CMotionDoc;

class CHistoryMenu : public QMenu {
    Q_OBJECT
public:
    // At most this many steps are listed on either side of the document's position (the
    // beginning is always there).
    static constexpr int kMaxShown = 30;

    // `go` moves the document to the position it is given (the number of steps done);
    // `prepare` runs before the list is read (a value still being typed becomes a step first).
    CHistoryMenu(CMotionDoc& doc, ResourceSource resources, std::function<void()> prepare,
                 std::function<void(size_t)> go, QWidget* parent);
    // The items for the history as it is now.
    void Refill();

private:
    CMotionDoc& doc_;
    ResourceSource resources_;
    std::function<void()> prepare_;
    std::function<void(size_t)> go_;
};

// Puts the history submenu into the menu of `menus` that holds Undo, after Redo.
void AddHistoryMenu(const QList<QMenu*>& menus, const QString& title, CMotionDoc& doc, ResourceSource resources,
                    std::function<void()> prepare, std::function<void(size_t)> go);
