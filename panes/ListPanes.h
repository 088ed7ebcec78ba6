// The three panes of the left column: the model tree, the material list and the animation
// list. They show the scene and hand what the user does to the pane logic, which does the
// editing.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>

#include "panes/ResourceSource.h"
#include "document/Panes.h"

class QMenu;

// A list whose labels are edited only through a Rename command: the command arms the edit of
// an item's name column until the edit ends, and a name typed (not empty) goes to Rename. The
// row keeps its text unless the pane takes the new name, so the view never writes the edit
// into the item itself.
class CRenameTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    bool RenameArmed() const { return renameArmed_; }
    // Arms the edit and opens it on `item`'s name.
    void StartRename(QTreeWidgetItem* item);

protected:
    // The name typed; the pane renames and shows the new name where it is taken.
    virtual void Rename(const QString& text) = 0;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool renameArmed_ = false;
};

// The model tree: the document as root, models nested by parent in the visiting order. A
// press selects; dragging a model item onto another item re-parents it; context menus 135
// (model) and 138 (root) add, delete, rename and hide or show models.
class CHierarchyView : public CRenameTree, public CHierarchyLogic {
    Q_OBJECT
public:
    // Item images: root, root selected, model, model selected, hidden model, hidden selected.
    enum Image { kImageRoot = 0, kImageModel = 2, kImageHidden = 4 };
    enum Cursor { kCursorDrop, kCursorCtrlDrop, kCursorNoDrop };

    CHierarchyView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;
    // Commands 50000 to 50003 of the context menus.
    void OnCommand(int command);
    // Menu 135 (model) or 138 (root) of the active resource set; the caller owns it.
    QMenu* CreateContextMenu(int id);
    // The item showing `model` (kNoModel: the root), null when there is none.
    QTreeWidgetItem* ItemOf(int model) const;
    // The normal image number of an item (0 root, 2 model, 4 hidden model), -1 for none.
    static int ImageOf(const QTreeWidgetItem* item);
    static QPixmap DrawImage(int image);
    static QCursor DrawCursor(Cursor cursor);
    bool Dragging() const { return dragged_ != nullptr; }
    // The item a drop would land on while dragging (null over no item or where refused).
    QTreeWidgetItem* DropTarget() const { return dropTarget_; }
    // The model of the current item (the one the keyboard stands on), kNoModel on the root.
    int CurrentModel() const { return ModelOf(currentItem()); }
    // The root shows the document's current title (it changes when a file gives it a name).
    void RefreshRootTitle();
    // Ends a drag without dropping: the cursor and the indicator go, nothing changes.
    void CancelDrag();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void Rename(const QString& text) override;

private:
    void Rebuild();
    void Refresh();
    QString RootTitle() const;
    void SetImage(QTreeWidgetItem* item, int image);
    int ModelOf(const QTreeWidgetItem* item) const;
    ResourceSource resources_;
    // A press on a model item may become a drag once the mouse has moved far enough.
    QTreeWidgetItem* pressed_ = nullptr;
    QPoint pressPos_;
    QTreeWidgetItem* dragged_ = nullptr;
    QTreeWidgetItem* dropTarget_ = nullptr;
};

// The material list: name and a colour swatch per material. A press picks the material (or
// none off the rows); menu 180 changes its colour or renames it; a double-click opens the
// material dialog on it.
class CMaterialView : public CRenameTree, public CView {
    Q_OBJECT
public:
    CMaterialView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    ~CMaterialView() override;
    void OnUpdate(CView* sender, int hint) override;
    // Commands 32861 (Color) and 32863 (Rename).
    void OnCommand(int command);
    QMenu* CreateContextMenu();
    // A material colour on screen: each component x 255, truncated, low 8 bits.
    static QColor ScreenColor(float r, float g, float b);
    // The swatch of column 1: a black-edged square of `color`.
    static QPixmap DrawSwatch(const QColor& color);
    // The material dialog (182) on the selected material; OK applies it, with hint 107. False
    // when no material is selected or the dialog was cancelled.
    bool OpenMaterialDialog();
    // The dialog's texture file chooser; the host's open-file chooser when empty.
    std::function<std::optional<std::string>(const FileRequest&)> chooseTexture;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void Rename(const QString& text) override;

private:
    void Rebuild();
    void Pick(const QPoint& at);
    CMotionDoc& doc_;
    ResourceSource resources_;
};

// The animation list: name and last frame per animation. A press on a row (either button)
// picks that animation; the context menu 176 adds, duplicates, deletes and renames.
class CAnimView : public CRenameTree, public CAnimListLogic {
    Q_OBJECT
public:
    CAnimView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;
    // Commands 32850 to 32853 of the context menu.
    void OnCommand(int command);
    // Menu 176 of the active resource set, its items wired to OnCommand; the caller owns it.
    QMenu* CreateContextMenu();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void Rename(const QString& text) override;

private:
    void Rebuild();
    ResourceSource resources_;
};
