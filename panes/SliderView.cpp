#include "panes/SliderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "scene/Scene.h"

namespace {
QRect Place(const DaruduControl& c) { return QRect(c.x * 3 / 2, c.y * 13 / 8, c.width * 3 / 2, c.height * 13 / 8); }
}  // namespace

CSliderView::CSliderView(CMotionDoc& doc, QWidget* parent) : QWidget(parent), CTimelineLogic(doc) {
    setMinimumSize(0, 0);
    const DaruduDialog* form = FindDialog(BuiltinResources(), 130);
    for (int i = 0; form && i < form->controlCount; ++i) {
        const DaruduControl& c = form->controls[i];
        const QString text = QString::fromUtf8(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
            case DARUDU_CTRL_CHECKBOX: {
                auto* b = new QCheckBox(text, this);
                b->setChecked(true);
                w = b;
                break;
            }
            case DARUDU_CTRL_EDIT: w = new QLineEdit(this); break;
            case DARUDU_CTRL_COMBOBOX: {
                auto* cb = new QComboBox(this);
                cb->setEditable(true);
                cb->addItems(text.split(QLatin1Char('\n')));
                w = cb;
                break;
            }
            case DARUDU_CTRL_TRACKBAR: {
                auto* s = new QSlider(Qt::Horizontal, this);
                s->setTickPosition(QSlider::TicksAbove);
                w = s;
                break;
            }
            default: w = new QLabel(text, this); break;
        }
        QRect r = Place(c);
        if (c.kind == DARUDU_CTRL_COMBOBOX) r.setHeight(w->sizeHint().height());
        w->setGeometry(r);
        if (c.id != DARUDU_ID_STATIC) controls_.insert(c.id, w);
    }
    ShowFrames();
}

void CSliderView::OnUpdate(CView* sender, int hint) {
    CTimelineLogic::OnUpdate(sender, hint);
    ShowFrames();
}

void CSliderView::ShowFrames() {
    const CQuorvane& s = doc_.Scene();
    if (auto* e = qobject_cast<QLineEdit*>(controls_.value(1006))) e->setText(QString::number(s.currentFrame));
    if (auto* e = qobject_cast<QLineEdit*>(controls_.value(1008))) e->setText(QString::number(s.lastFrame));
    if (auto* cb = qobject_cast<QComboBox*>(controls_.value(1012))) cb->setEditText(QString::number(s.framesPerSecond));
    if (auto* sl = qobject_cast<QSlider*>(controls_.value(1001))) {
        sl->setRange(0, s.lastFrame);
        sl->setValue(s.currentFrame);
    }
}

void CSliderView::SetLabels(const DaruduResourceSet& set) {
    const int ids[3][2] = {{1044, 131}, {1045, 133}, {1046, 134}};
    for (const auto& p : ids)
        if (auto* l = qobject_cast<QLabel*>(controls_.value(p[0]))) {
            const char* s = LookupString(set, p[1]);
            l->setText(QString::fromUtf8(s ? s : ""));
        }
}

void CSliderView::ShowAxisValues(float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (auto* e = qobject_cast<QLineEdit*>(controls_.value(1003 + i))) e->setText(QString::asprintf("%f", v[i]));
}

QString CSliderView::ControlText(int id) const {
    QWidget* w = controls_.value(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}
