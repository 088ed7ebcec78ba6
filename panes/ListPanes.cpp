/*
 * Three tree-widget panes show the scene's models, materials and animations, and turn clicks,
 * drags and context-menu commands into calls on the document and the pane logic bases. Each pane
 * rebuilds its rows from the document's scene in OnUpdate. Each row stores its scene index under
 * kIndexRole, so handlers can map a row back to a model, material or animation. Renames go through
 * CRenameTree: StartRename arms an editor, commitData queues Rename with the typed text, and the
 * row's text changes only when the pane takes the name. The model tree also runs its own mouse
 * drag, drawing its own cursors and a frame around the drop target.
 */
#include "panes/ListPanes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QPaintEvent>

#include <algorithm>
#include <functional>

#include "panes/MaterialDialog.h"
#include "document/MaterialDialog.h"
#include "scene/Scene.h"
#include "scene/Text.h"

namespace {
// Scene names are kept in CP932 and are converted to UTF-8 before they reach Qt.
QString Name(const std::string& cp932) { return QString::fromUtf8(ToUtf8(cp932).c_str()); }
// Every row keeps its scene index under this role; the model tree's root holds kNoModel here.
constexpr int kIndexRole = Qt::UserRole;
}  // namespace

namespace {
// The model tree keeps each item's even image number here, without the selected bit, and uses it
// to tell the root from model items.
constexpr int kImageRole = Qt::UserRole + 1;

// Menu `id`'s first popup as a Qt menu, every command item calling `run`.
QMenu* PopupMenu(const DaruduResourceSet& set, int id, QWidget* parent, const std::function<void(int)>& run) {
    auto* menu = new QMenu(parent);
    const DaruduMenu* m = FindMenu(set, id);
    // A missing menu, or one without items, gives an empty menu, so callers always get something
    // they can pop up.
    if (!m || m->itemCount == 0) return menu;
    const DaruduMenuItem& popup = m->items[0];
    for (int i = 0; i < popup.itemCount; ++i) {
        const DaruduMenuItem& it = popup.items[i];
        // Every item whose kind is not a command becomes a separator, so the items of a nested
        // popup are not walked.
        if (it.kind != DARUDU_MENU_COMMAND) {
            menu->addSeparator();
            continue;
        }
        // Only the text before the first tab is kept, so "Rename\tF2" shows as "Rename"; a null
        // label gives an empty action.
        QAction* a = menu->addAction(QString::fromUtf8(it.label ? it.label : "").section(QLatin1Char('\t'), 0, 0));
        a->setData(it.command);
        // The connection uses `parent` as its context, so it ends when the pane is destroyed; each
        // action captures its own command id by value.
        QObject::connect(a, &QAction::triggered, parent, [run, id = it.command] { run(id); });
    }
    return menu;
}
}  // namespace

// The flag must be set before editItem, because edit refuses every edit while the view is
// disarmed.
void CRenameTree::StartRename(QTreeWidgetItem* item) {
    renameArmed_ = true;
    editItem(item, 0);
}

bool CRenameTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only AllEditTriggers, which editItem passes, gets through. Double-clicks and key presses are
    // refused even if edit triggers are turned on, and so is any column but the name.
    if (trigger != QAbstractItemView::AllEditTriggers || !renameArmed_ || index.column() != 0) return false;
    return QTreeWidget::edit(index, trigger, event);
}

// The base commit is never called, so the typed text never reaches the item; the pane sets the
// row's text itself after a rename is taken.
void CRenameTree::commitData(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !renameArmed_) return;
    // The flag is cleared first, so a second commit for the same editor does nothing.
    renameArmed_ = false;
    const QString text = line->text();
    // A refused name brings up a message box; opened from inside the commit, its event loop
    // would run while the view is still closing the editor, which then no longer exists. The
    // rename waits until the edit has fully ended.
    if (!text.isEmpty()) QMetaObject::invokeMethod(this, [this, text] { Rename(text); }, Qt::QueuedConnection);
}

void CRenameTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Clearing here also covers an edit cancelled with Escape, where commitData is not reached, so
    // each edit needs a fresh StartRename.
    renameArmed_ = false;
    QTreeWidget::closeEditor(editor, hint);
}

CHierarchyView::CHierarchyView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : CRenameTree(parent), CHierarchyLogic(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setHeaderHidden(true);
    setIconSize(QSize(13, 13));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With Qt's own edit triggers closed, names can only be edited through StartRename.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);  // the pane runs its own drag, with its own cursors
    setMouseTracking(true);
    Rebuild();
}

// An odd number draws the selected look of the even image below it. For example, 5 gives kind 2, a
// faded leaf on the blue selection fill, and 2 gives kind 1, a green leaf on a clear ground.
QPixmap CHierarchyView::DrawImage(int image) {
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = image % 2 == 1;
    const int kind = image / 2;
    if (selected) p.fillRect(pm.rect(), QColor(49, 106, 197));
    if (kind == 0) {
        // A sheet of paper with a folded corner.
        p.setPen(QColor(60, 60, 60));
        p.setBrush(selected ? QColor(230, 240, 255) : Qt::white);
        p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(8, 1), QPoint(11, 4), QPoint(11, 12), QPoint(2, 12)}));
        p.drawLine(8, 1, 8, 4);
        p.drawLine(8, 4, 11, 4);
    } else {
        // A leaf: green for a shown model, faded for a hidden one.
        const QColor leaf = kind == 1 ? QColor(40, 160, 40) : QColor(180, 200, 180);
        p.setPen(leaf.darker(140));
        p.setBrush(selected ? leaf.lighter(130) : leaf);
        QPainterPath path(QPointF(2, 11));
        path.cubicTo(2, 3, 8, 1, 12, 1);
        path.cubicTo(12, 7, 8, 12, 2, 11);
        p.drawPath(path);
        p.drawLine(QPointF(2, 11), QPointF(8, 5));
    }
    return pm;
}

QCursor CHierarchyView::DrawCursor(Cursor cursor) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An arrow, and under it a box (drop), a box with a plus (Ctrl drop) or a barred circle.
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 16), QPoint(4, 12), QPoint(7, 19), QPoint(9, 18), QPoint(6, 11), QPoint(11, 11)});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    if (cursor == kCursorNoDrop) {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(14, 14, 14, 14));
        p.drawLine(17, 17, 25, 25);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRect(12, 18, 12, 9));
        if (cursor == kCursorCtrlDrop) {
            p.drawLine(18, 20, 18, 25);
            p.drawLine(16, 22, 20, 22);
        }
    }
    p.end();
    // The hotspot is the arrow tip at 0,0. The drop and Ctrl-drop cursors share the box; the Ctrl
    // one adds a plus.
    return QCursor(pm, 0, 0);
}

QString CHierarchyView::RootTitle() const {
    // A document without a file is named in the interface language.
    if (doc_.GetPathName().empty() && doc_.GetTitle() == kTextUntitled) return ResourceText(resources_, kMsgUntitled);
    return QString::fromUtf8(doc_.GetTitle().c_str());
}

void CHierarchyView::RefreshRootTitle() {
    QTreeWidgetItem* root = ItemOf(kNoModel);
    const QString title = RootTitle();
    // The text is set only when it differs; nothing happens when there is no root item.
    if (root && root->text(0) != title) root->setText(0, title);
}

// This strips the selected bit, so a stored 5 reads as 4 (hidden model). An item without an image
// gives -1, which every `>= 0` and `>= kImageModel` check rejects.
int CHierarchyView::ImageOf(const QTreeWidgetItem* item) {
    if (!item) return -1;
    const QVariant v = item->data(0, kImageRole);
    return v.isValid() ? v.toInt() / 2 * 2 : -1;
}

// Both looks come from the one even number: `image` for Normal and `image + 1` for Selected.
void CHierarchyView::SetImage(QTreeWidgetItem* item, int image) {
    QIcon icon;
    icon.addPixmap(DrawImage(image), QIcon::Normal);
    icon.addPixmap(DrawImage(image + 1), QIcon::Selected);
    item->setIcon(0, icon);
    item->setData(0, kImageRole, image);
}

int CHierarchyView::ModelOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kIndexRole).toInt() : kNoModel;
}

// This is a linear walk over every item. A model number matches only items with a model image, so
// the root, which also carries kNoModel, is found only when kNoModel is asked for.
QTreeWidgetItem* CHierarchyView::ItemOf(int model) const {
    for (QTreeWidgetItemIterator it(const_cast<CHierarchyView*>(this)); *it; ++it) {
        const int image = ImageOf(*it);
        if (model == kNoModel ? image == kImageRoot : (image >= kImageModel && ModelOf(*it) == model)) return *it;
    }
    return nullptr;
}

void CHierarchyView::OnUpdate(CView* sender, int hint) {
    // The logic base handles the hint first. A new document gets only a root item, with no model
    // rows.
    CHierarchyLogic::OnUpdate(sender, hint);
    switch (hint) {
        case kHintNewDocument: {
            // The drag fields point into items that clear() deletes, so the drag is dropped first.
            CancelDrag();
            clear();
            auto* root = new QTreeWidgetItem(this, {RootTitle()});
            root->setData(0, kIndexRole, kNoModel);
            SetImage(root, kImageRoot);
            root->setExpanded(true);
            break;
        }
        case kHintOpened:
        case kHintModelsChanged:
        case kHintReparented:
        case kHintCameraOrHistory: Rebuild(); break;
        case kHintSelection: Refresh(); break;
        case kHintLanguage: RefreshRootTitle(); break;
        default: break;
    }
}

void CHierarchyView::Rebuild() {
    CancelDrag();  // the items it points at go
    clear();
    const CQuorvane& s = doc_.Scene();
    auto* root = new QTreeWidgetItem(this, {RootTitle()});
    root->setData(0, kIndexRole, kNoModel);
    SetImage(root, kImageRoot);
    // Depth first, children in model-list order: the same visiting order as the traversal
    // list the renderer and the writers use.
    std::vector<bool> inTree(s.models.size(), false);
    std::function<void(QTreeWidgetItem*, int)> fill = [&](QTreeWidgetItem* parent, int parentIndex) {
        for (size_t i = 0; i < s.models.size(); ++i) {
            if (inTree[i]) continue;
            const int p = s.models[i].parentIndex;
            // At the top level, models whose parent is not a valid model hang from the root; below
            // it, only direct children of parentIndex are taken. Each level rescans the whole
            // list, so the build time grows with the square of the model count.
            if (parentIndex == kNoModel ? s.IsValidModel(p) : p != parentIndex) continue;
            inTree[i] = true;
            auto* item = new QTreeWidgetItem(parent, {Name(s.models[i].name)});
            item->setData(0, kIndexRole, static_cast<int>(i));
            // The flag lets editItem open an editor; edit still refuses any edit not started
            // through StartRename.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            SetImage(item, s.models[i].visible ? kImageModel : kImageHidden);
            fill(item, static_cast<int>(i));
        }
    };
    fill(root, kNoModel);
    expandAll();
}

// Updates images and the current row in place without rebuilding, so no item is deleted and the
// drag's item pointers stay valid.
void CHierarchyView::Refresh() {
    const CQuorvane& s = doc_.Scene();
    expandAll();
    QTreeWidgetItem* selected = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        // Only model items are visited, so the root is never made current here; a selection of
        // kNoModel leaves the current row as it was.
        if (ImageOf(*it) < kImageModel) continue;
        const int m = ModelOf(*it);
        if (s.IsValidModel(m)) SetImage(*it, s.models[m].visible ? kImageModel : kImageHidden);
        if (m == s.selectedModel) selected = *it;
    }
    if (selected) setCurrentItem(selected);
}

void CHierarchyView::mousePressEvent(QMouseEvent* e) {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // A press left over from an earlier click never carries into this one.
    pressed_ = nullptr;
    if (!item) {
        QTreeWidget::mousePressEvent(e);
        return;
    }
    const int image = ImageOf(item);
    setCurrentItem(item);
    if (e->button() == Qt::LeftButton) {
        if (image == kImageRoot) {
            // The root takes the click itself: nothing is dragged or renamed from it.
            ClickRoot();
            return;
        }
        if (image >= kImageModel) {
            ClickModel(ModelOf(item));
            // The pressed item is looked up again from the model after ClickModel returns, rather
            // than taken from `item`, so it is the item the tree holds at that point.
            pressed_ = ItemOf(ModelOf(item));
            pressPos_ = e->position().toPoint();
        } else {
            doc_.UpdateAllViews(kHintSelection);
        }
        QTreeWidget::mousePressEvent(e);
    } else if (e->button() == Qt::RightButton) {
        const bool root = image == kImageRoot;
        // The right button sets the scene's selection directly, kNoModel for the root, before the
        // menu is built. A right press never arms a drag.
        if (root) doc_.Scene().selectedModel = kNoModel;
        else if (image >= kImageModel) doc_.Scene().selectedModel = ModelOf(item);
        QMenu* menu = CreateContextMenu(root ? 138 : 135);
        // The menu deletes itself when it closes, so the pane keeps no pointer to it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPosition().toPoint());
        doc_.UpdateAllViews(kHintSelection);
    }
}

void CHierarchyView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // A drag lives only while the left button is held; a release that went elsewhere ends it.
    if (dragged_ && !(e->buttons() & Qt::LeftButton)) CancelDrag();
    // A drag starts only from a pressed model item, once the pointer has moved at least
    // startDragDistance in Manhattan length. With a distance of 10, a move of 6 right and 4 down
    // starts it.
    if (!dragged_ && pressed_ && (e->buttons() & Qt::LeftButton) &&
        (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // No explicit grab: the viewport holds the implicit one of the pressed button, so the
        // release comes back here wherever it happens. A grab on the tree itself would divert
        // the release away from the viewport and leave the pointer captured.
        dragged_ = pressed_;
        setCurrentItem(dragged_);
    }
    if (!dragged_) {
        QTreeWidget::mouseMoveEvent(e);
        return;
    }
    // Outside the viewport nothing is a target. An item is a target only when DropAllowed accepts
    // the dragged model onto it; the root passes kNoModel.
    QTreeWidgetItem* target = viewport()->rect().contains(pos) ? itemAt(pos) : nullptr;
    const bool allowed = target && ImageOf(target) >= 0 && DropAllowed(ModelOf(dragged_), ModelOf(target));
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const Cursor cursor = !allowed ? kCursorNoDrop : ctrl ? kCursorCtrlDrop : kCursorDrop;
    viewport()->setCursor(DrawCursor(cursor));
    // The viewport records which cursor is showing; CancelDrag clears it again.
    viewport()->setProperty("dropCursor", cursor);
    QTreeWidgetItem* shown = allowed ? target : nullptr;
    // The viewport is repainted only when the framed row changes.
    if (shown != dropTarget_) {
        dropTarget_ = shown;
        viewport()->update();
    }
}

void CHierarchyView::CancelDrag() {
    // pressed_ is cleared even when no drag is under way, so a pending press cannot turn into a
    // drag after this.
    pressed_ = nullptr;
    if (!dragged_) return;
    dragged_ = nullptr;
    dropTarget_ = nullptr;
    viewport()->unsetCursor();
    viewport()->setProperty("dropCursor", QVariant());
    viewport()->update();
}

void CHierarchyView::mouseReleaseEvent(QMouseEvent* e) {
    pressed_ = nullptr;
    if (!dragged_) {
        QTreeWidget::mouseReleaseEvent(e);
        return;
    }
    // The model is read before CancelDrag clears dragged_, and the tree's drag state is reset
    // before DropModel runs.
    const int model = ModelOf(dragged_);
    const QPoint pos = e->position().toPoint();
    CancelDrag();
    // Released outside the tree: nothing is dropped.
    QTreeWidgetItem* target = viewport()->rect().contains(pos) ? itemAt(pos) : nullptr;
    // DropModel gets the Ctrl state at the moment of release, not the one the cursor last showed.
    if (target && ImageOf(target) >= 0) DropModel(model, ModelOf(target), e->modifiers() & Qt::ControlModifier);
}

void CHierarchyView::keyPressEvent(QKeyEvent* e) {
    // Escape ends a drag without a drop; without a drag, the key goes to the tree as usual.
    if (dragged_ && e->key() == Qt::Key_Escape) {
        CancelDrag();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void CHierarchyView::focusOutEvent(QFocusEvent* e) {
    // Another window or a popup took over: the drag ends where it is, without a drop.
    if (e->reason() != Qt::PopupFocusReason) CancelDrag();
    QTreeWidget::focusOutEvent(e);
}

void CHierarchyView::paintEvent(QPaintEvent* e) {
    QTreeWidget::paintEvent(e);
    if (!dropTarget_) return;
    // Where the dragged part will land: a frame around the new parent's row.
    QPainter p(viewport());
    QPen pen(palette().color(QPalette::Highlight), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The frame is drawn after the base paint, so it lies over the row. The one-pixel inset keeps
    // the 2-pixel pen inside the row.
    p.drawRect(visualItemRect(dropTarget_).adjusted(1, 1, -1, -1));
}

QMenu* CHierarchyView::CreateContextMenu(int id) {
    return PopupMenu(resources_(), id, this, [this](int command) { OnCommand(command); });
}

void CHierarchyView::OnCommand(int command) {
    switch (command) {
        case 50000: AddModel(); break;
        case 50001:
            // The selection is cleared only when DeleteModel reports a deletion.
            if (DeleteModel()) clearSelection();
            break;
        case 50002:
            if (QTreeWidgetItem* item = currentItem()) StartRename(item);
            break;
        case 50003:
            // Visibility toggles only on a model item; on the root this command does nothing.
            if (QTreeWidgetItem* item = currentItem(); item && ImageOf(item) >= kImageModel) ToggleVisible(ModelOf(item));
            break;
        default: break;
    }
}

void CHierarchyView::Rename(const QString& text) {
    // The model is taken before the rename so its row can be found afterwards. A refused name
    // leaves the row's old text, as CRenameTree expects.
    const int model = doc_.Scene().selectedModel;
    if (RenameModel(Utf8ToCp932(text.toStdString())) == CQuorvane::RenameResult::kRenamed)
        if (QTreeWidgetItem* item = ItemOf(model)) item->setText(0, text);
}

CMaterialView::CMaterialView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : CRenameTree(parent), doc_(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(13, 13));
    // The pane registers itself with the document to receive OnUpdate, and the destructor removes
    // it again.
    doc_.AddView(this);
    Rebuild();
}

CMaterialView::~CMaterialView() { doc_.RemoveView(this); }

QColor CMaterialView::ScreenColor(float r, float g, float b) {
    return QColor(ScreenComponent(r), ScreenComponent(g), ScreenComponent(b));
}

QPixmap CMaterialView::DrawSwatch(const QColor& color) {
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color);
    p.drawRect(1, 1, 11, 11);
    return pm;
}

void CMaterialView::OnUpdate(CView*, int hint) {
    // Playback and frame-step hints are ignored; every other hint rebuilds the whole list.
    if (hint == kHintFrameStep || hint == kHintPlay || hint == kHintStop) return;
    Rebuild();
}

void CMaterialView::Rebuild() {
    clear();
    setColumnCount(2);
    setHeaderLabels({ResourceText(resources_, 136), ResourceText(resources_, 135)});
    header()->resizeSection(0, 130);
    header()->resizeSection(1, 50);
    CQuorvane& s = doc_.Scene();
    // Rows are added in material order, so a row's top-level index equals its material index;
    // Pick, Rename and OnCommand rely on this.
    for (size_t i = 0; i < s.materials.size(); ++i) {
        const CMaterial& m = s.materials[i];
        auto* item = new QTreeWidgetItem(this, {Name(m.name), QString()});
        item->setIcon(1, QIcon(DrawSwatch(ScreenColor(m.r, m.g, m.b))));
        item->setData(0, kIndexRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // Without a selection the first material is taken, so Color and Rename have one to act on.
    if (!s.SelectedMaterialIsValid()) s.selectedMaterial = 0;
    // With no materials, topLevelItem(0) is null and no row becomes current.
    if (QTreeWidgetItem* item = topLevelItem(s.selectedMaterial)) setCurrentItem(item);
}

void CMaterialView::Pick(const QPoint& at) {
    QTreeWidgetItem* item = itemAt(at);
    // A press off the rows sets the selection to -1, so the menu commands and the dialog then have
    // no material to act on.
    doc_.Scene().selectedMaterial = item ? indexOfTopLevelItem(item) : -1;
    if (item) setCurrentItem(item);
}

void CMaterialView::mousePressEvent(QMouseEvent* e) {
    // The material is picked before the base press and before the menu, so both see the new
    // selection.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) Pick(e->position().toPoint());
    QTreeWidget::mousePressEvent(e);
    if (e->button() == Qt::RightButton) {
        QMenu* menu = CreateContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPosition().toPoint());
    }
}

void CMaterialView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QTreeWidget::mouseDoubleClickEvent(e);
        return;
    }
    Pick(e->position().toPoint());
    QTreeWidget::mouseDoubleClickEvent(e);
    // The dialog opens after the base double-click has run. It shows nothing and returns false
    // when the double-click landed off the rows.
    OpenMaterialDialog();
}

bool CMaterialView::OpenMaterialDialog() {
    CQuorvane& s = doc_.Scene();
    if (!s.SelectedMaterialIsValid()) return false;
    const DaruduDialog* tmpl = LookupDialog(resources_(), kMaterialDialog);
    if (!tmpl) return false;
    // The dialog edits a copy of the selected material; the scene changes only when OK is pressed
    // and ApplyMaterialDialog takes the values.
    CDlgMaterial values(s.materials[s.selectedMaterial]);
    CMaterialDialog dialog(*tmpl, values, doc_.Host(), window());
    // An assigned chooseTexture replaces the file chooser the dialog sets up for itself.
    if (chooseTexture) dialog.chooseFile = chooseTexture;
    if (dialog.exec() != QDialog::Accepted) return false;
    return ApplyMaterialDialog(doc_, values);
}

QMenu* CMaterialView::CreateContextMenu() {
    return PopupMenu(resources_(), 180, this, [this](int command) { OnCommand(command); });
}

void CMaterialView::OnCommand(int command) {
    CQuorvane& s = doc_.Scene();
    // Both commands act on the selected material and do nothing without one.
    if (!s.SelectedMaterialIsValid()) return;
    CMaterial& m = s.materials[s.selectedMaterial];
    if (command == 32861) {
        // The packed colour holds red in the low byte, then green, then blue; for example,
        // 0x00FF8000 comes back as r 0, g 128/255, b 1.
        uint32_t color = ::ScreenColor(m.r, m.g, m.b);
        if (doc_.Host().ChooseColor(color)) {
            // The edit step spans the new colour and the lighting derived from it, and Commit ends
            // it before the views are told.
            CQuorvane::EditStep step(s, kStepMaterial);
            m.r = static_cast<float>(color & 0xFF) / 255.0f;
            m.g = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
            m.b = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
            m.DeriveLighting();
            step.Commit(false);
            doc_.UpdateAllViews(kHintAppearance);
        }
        // Marked changed even when the chooser was cancelled.
        doc_.SetModifiedFlag();
    } else if (command == 32863) {
        if (QTreeWidgetItem* item = topLevelItem(s.selectedMaterial)) {
            doc_.SetModifiedFlag();
            StartRename(item);
        }
    }
}

void CMaterialView::Rename(const QString& text) {
    CQuorvane& s = doc_.Scene();
    // The row is taken before renaming. Only a taken name is shown, and only a taken name marks
    // the document changed.
    const int row = s.selectedMaterial;
    if (s.RenameSelectedMaterial(Utf8ToCp932(text.toStdString())) == CQuorvane::RenameResult::kRenamed) {
        doc_.SetModifiedFlag();
        if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(0, text);
    }
}

CAnimView::CAnimView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : CRenameTree(parent), CAnimListLogic(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rebuild();
}

void CAnimView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        QTreeWidgetItem* item = itemAt(e->position().toPoint());
        // ClickRow decides whether the row is taken, and the current row moves only when it
        // returns true. A press off the rows changes nothing.
        if (item && ClickRow(indexOfTopLevelItem(item))) setCurrentItem(item);
    }
    QTreeWidget::mousePressEvent(e);
}

void CAnimView::contextMenuEvent(QContextMenuEvent* e) {
    // The menu comes up wherever the click was, on a row or not.
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

QMenu* CAnimView::CreateContextMenu() {
    return PopupMenu(resources_(), 176, this, [this](int command) { OnCommand(command); });
}

void CAnimView::OnCommand(int command) {
    setFocus();
    switch (command) {
        case 32850: AddAnimation(); break;
        case 32851: DuplicateAnimation(); break;
        case 32852: DeleteAnimation(); break;
        case 32853:
            // Rename opens on the current animation's row, not on the row under the menu.
            if (QTreeWidgetItem* item = topLevelItem(doc_.Scene().currentAnimation)) StartRename(item);
            break;
        default: break;
    }
}

void CAnimView::Rename(const QString& text) {
    if (RenameAnimation(Utf8ToCp932(text.toStdString())) == CQuorvane::RenameResult::kRenamed)
        if (QTreeWidgetItem* item = topLevelItem(doc_.Scene().currentAnimation)) item->setText(0, text);
}

void CAnimView::OnUpdate(CView*, int hint) {
    // Animation, playback and frame-step hints leave the list as it is; every other hint rebuilds
    // it.
    if (hint == kHintAnimation || hint == kHintFrameStep || hint == kHintPlay || hint == kHintStop) return;
    Rebuild();
}

void CAnimView::Rebuild() {
    clear();
    setColumnCount(2);
    setHeaderLabels({ResourceText(resources_, 137), ResourceText(resources_, 138)});
    header()->resizeSection(0, 130);
    header()->resizeSection(1, 50);
    const CQuorvane& s = doc_.Scene();
    for (size_t i = 0; i < s.animationNames.size(); ++i) {
        // The second column shows the last frame of this animation for model 0, so 61 frames show
        // as 60. A scene without models shows 60.
        const int last = s.models.empty() ? 60 : s.FrameCount(0, static_cast<int>(i)) - 1;
        auto* item = new QTreeWidgetItem(this, {Name(s.animationNames[i]), QString::number(last)});
        item->setData(0, kIndexRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The current animation's row becomes current as it is added.
        if (static_cast<int>(i) == s.currentAnimation) setCurrentItem(item);
    }
}
