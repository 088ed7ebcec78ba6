#include "panes/ListPanes.h"

#include <QHeaderView>

#include <algorithm>

#include "scene/Scene.h"
#include "scene/Text.h"

namespace {
QString Name(const std::string& cp932) { return QString::fromUtf8(ToUtf8(cp932).c_str()); }
constexpr int kIndexRole = Qt::UserRole;
}  // namespace

CHierarchyView::CHierarchyView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QTreeWidget(parent), CHierarchyLogic(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setHeaderHidden(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int model = item->data(0, kIndexRole).toInt();
        if (model == kNoModel) ClickRoot();
        else ClickModel(model);
    });
    Rebuild();
}

void CHierarchyView::OnUpdate(CView* sender, int hint) {
    CHierarchyLogic::OnUpdate(sender, hint);
    if (hint == kHintNewDocument || hint == kHintOpened || hint == kHintModelsChanged || hint == kHintReparented ||
        hint == kHintCameraOrHistory)
        Rebuild();
}

void CHierarchyView::Rebuild() {
    clear();
    const CQuorvane& s = doc_.Scene();
    auto* root = new QTreeWidgetItem(this, {QString::fromUtf8(doc_.GetTitle().c_str())});
    root->setData(0, kIndexRole, kNoModel);
    std::vector<QTreeWidgetItem*> items(s.models.size(), nullptr);
    // Parents before children: repeat until every reachable model has its item.
    bool added = true;
    while (added) {
        added = false;
        for (size_t i = 0; i < s.models.size(); ++i) {
            if (items[i]) continue;
            const int p = s.models[i].parentIndex;
            QTreeWidgetItem* parent = s.IsValidModel(p) ? items[p] : root;
            if (!parent) continue;
            items[i] = new QTreeWidgetItem(parent, {Name(s.models[i].name)});
            items[i]->setData(0, kIndexRole, static_cast<int>(i));
            added = true;
        }
    }
    expandAll();
}

CMaterialView::CMaterialView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QTreeWidget(parent), doc_(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setRootIsDecorated(false);
    doc_.AddView(this);
    Rebuild();
}

CMaterialView::~CMaterialView() { doc_.RemoveView(this); }

void CMaterialView::OnUpdate(CView*, int hint) {
    if (hint == kHintFrameStep || hint == kHintPlay || hint == kHintStop) return;
    Rebuild();
}

void CMaterialView::Rebuild() {
    clear();
    setColumnCount(2);
    setHeaderLabels({ResourceText(resources_, 136), ResourceText(resources_, 135)});
    header()->resizeSection(0, 130);
    header()->resizeSection(1, 50);
    const CQuorvane& s = doc_.Scene();
    for (size_t i = 0; i < s.materials.size(); ++i) {
        auto* item = new QTreeWidgetItem(this, {Name(s.materials[i].name), QString()});
        const CMaterial& m = s.materials[i];
        item->setBackground(1, QColor::fromRgbF(std::clamp(m.r, 0.f, 1.f), std::clamp(m.g, 0.f, 1.f), std::clamp(m.b, 0.f, 1.f)));
        item->setData(0, kIndexRole, static_cast<int>(i));
    }
}

CAnimView::CAnimView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QTreeWidget(parent), CAnimListLogic(doc), resources_(std::move(resources)) {
    setMinimumSize(0, 0);
    setRootIsDecorated(false);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ClickRow(item->data(0, kIndexRole).toInt()); });
    Rebuild();
}

void CAnimView::OnUpdate(CView*, int hint) {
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
        const int last = s.models.empty() ? 60 : s.FrameCount(0, static_cast<int>(i)) - 1;
        auto* item = new QTreeWidgetItem(this, {Name(s.animationNames[i]), QString::number(last)});
        item->setData(0, kIndexRole, static_cast<int>(i));
        if (static_cast<int>(i) == s.currentAnimation) setCurrentItem(item);
    }
}
