#include "app/HistoryMenu.h"

#include <QActionGroup>
#include <algorithm>

#include "document/Document.h"
#include "document/History.h"
#include "scene/Text.h"

namespace {

QString StepName(const DaruduResourceSet& set, const HistoryItem& item) {
    const QString name = ResourceText(set, item.label);
    if (item.model.empty()) return name;
    return ResourceText(set, kStrHistoryStepOfModel).arg(name, QString::fromUtf8(ToUtf8(item.model).c_str()));
}

}  // namespace

CHistoryMenu::CHistoryMenu(CMotionDoc& doc, ResourceSource resources, std::function<void()> prepare,
                           std::function<void(size_t)> go, QWidget* parent)
    : QMenu(parent), doc_(doc), resources_(std::move(resources)), prepare_(std::move(prepare)), go_(std::move(go)) {
    setObjectName(QStringLiteral("historyMenu"));
    connect(this, &QMenu::aboutToShow, this, &CHistoryMenu::Refill);
}

void CHistoryMenu::Refill() {
    if (prepare_) prepare_();
    clear();
    const DaruduResourceSet& set = resources_();
    const HistoryList list = DocumentHistory(doc_.Scene());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    auto add = [&](const QString& text, size_t position, bool redo) {
        QAction* a = addAction(text);
        a->setCheckable(true);
        a->setChecked(position == list.done);
        a->setProperty("historyPosition", static_cast<qulonglong>(position));
        if (redo) {
            // What redo would bring back reads apart from what is done.
            QFont f = a->font();
            f.setItalic(true);
            a->setFont(f);
        }
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, position] { go_(position); });
    };
    const size_t first = list.done > size_t(kMaxShown) ? list.done - kMaxShown : 0;
    const size_t last = std::min(list.items.size(), list.done + kMaxShown);
    add(ResourceText(set, kStrHistoryBeginning), 0, false);
    if (first > 0) addSeparator();
    for (size_t i = first; i < last; ++i) add(StepName(set, list.items[i]), i + 1, i >= list.done);
}

void AddHistoryMenu(const QList<QMenu*>& menus, const QString& title, CMotionDoc& doc, ResourceSource resources,
                    std::function<void()> prepare, std::function<void(size_t)> go) {
    for (QMenu* m : menus) {
        const QList<QAction*> actions = m->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->data().toInt() != kCmdRedo) continue;
            auto* history = new CHistoryMenu(doc, std::move(resources), std::move(prepare), std::move(go), m);
            history->setTitle(title);
            m->insertMenu(i + 1 < actions.size() ? actions[i + 1] : nullptr, history);
            return;
        }
    }
}
