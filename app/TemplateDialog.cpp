#include "app/TemplateDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QSlider>

namespace {
// Dialog units follow the dialog's font, as the layouts were drawn for: a quarter of the
// average letter width across and an eighth of the line height down. Fixed pixel factors
// cut off labels whenever the desktop font is wider than the one the layout was made with.
struct DialogUnits {
    int baseX, baseY;
    explicit DialogUnits(const QFontMetrics& fm)
        : baseX((fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2),
          baseY(fm.height()) {}
    int X(int du) const { return (du * baseX + 2) / 4; }
    int Y(int du) const { return (du * baseY + 4) / 8; }
    QRect Place(const DaruduControl& c) const { return QRect(X(c.x), Y(c.y), X(c.width), Y(c.height)); }
};
}  // namespace

CTemplateDialog::CTemplateDialog(const DaruduDialog& tmpl, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    const DialogUnits units(fontMetrics());
    setFixedSize(units.X(tmpl.width), units.Y(tmpl.height));
    QButtonGroup* group = nullptr;
    for (int i = 0; i < tmpl.controlCount; ++i) {
        const DaruduControl& c = tmpl.controls[i];
        const QString text = QString::fromUtf8(c.text ? c.text : "");
        QWidget* w = nullptr;
        switch (c.kind) {
            case DARUDU_CTRL_PUSHBUTTON:
            case DARUDU_CTRL_DEFPUSHBUTTON: {
                auto* b = new QPushButton(text, this);
                b->setDefault(c.kind == DARUDU_CTRL_DEFPUSHBUTTON);
                b->setAutoDefault(false);
                if (c.id == 1) connect(b, &QPushButton::clicked, this, &QDialog::accept);
                if (c.id == 2) connect(b, &QPushButton::clicked, this, &QDialog::reject);
                w = b;
                break;
            }
            case DARUDU_CTRL_EDIT: {
                auto* e = new QLineEdit(this);
                if (c.style & DARUDU_STYLE_DIGITS) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
                w = e;
                break;
            }
            case DARUDU_CTRL_RADIO: {
                auto* r = new QRadioButton(text, this);
                if ((c.style & DARUDU_STYLE_GROUP) || !group) group = new QButtonGroup(this);
                group->addButton(r);
                w = r;
                break;
            }
            case DARUDU_CTRL_CHECKBOX: w = new QCheckBox(text, this); break;
            case DARUDU_CTRL_GROUPBOX: {
                auto* g = new QGroupBox(text, this);
                g->lower();
                w = g;
                break;
            }
            case DARUDU_CTRL_TRACKBAR: {
                auto* s = new QSlider(Qt::Horizontal, this);
                s->setRange(0, 100);
                w = s;
                break;
            }
            case DARUDU_CTRL_FRAME: w = new CTemplateFrame(this); break;
            case DARUDU_CTRL_COMBOBOX: {
                auto* cb = new QComboBox(this);
                cb->setEditable(true);
                cb->addItems(text.split(QLatin1Char('\n')));
                w = cb;
                break;
            }
            default: {
                auto* l = new QLabel(text, this);
                if (c.style & DARUDU_STYLE_CENTER) l->setAlignment(Qt::AlignCenter);
                if (c.style & DARUDU_STYLE_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                w = l;
                break;
            }
        }
        QRect r = units.Place(c);
        if (c.kind == DARUDU_CTRL_COMBOBOX) r.setHeight(qMax(24, w->sizeHint().height()));
        w->setGeometry(r);
        if (c.kind == DARUDU_CTRL_GROUPBOX) w->lower();
        if (c.id != DARUDU_ID_STATIC) controls_.insert(c.id, w);
    }
}

QString CTemplateDialog::Text(int id) const {
    QWidget* w = controls_.value(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

void CTemplateDialog::SetText(int id, const QString& text) {
    QWidget* w = controls_.value(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
}

bool CTemplateDialog::Checked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(controls_.value(id));
    return b && b->isChecked();
}

void CTemplateDialog::SetChecked(int id, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(controls_.value(id))) b->setChecked(on);
}

void CTemplateDialog::SetEnabled(int id, bool on) {
    if (QWidget* w = controls_.value(id)) w->setEnabled(on);
}

void CTemplateDialog::SetReadOnly(int id, bool on) {
    if (auto* e = qobject_cast<QLineEdit*>(controls_.value(id))) e->setReadOnly(on);
}

int CTemplateDialog::Position(int id) const {
    auto* s = qobject_cast<QSlider*>(controls_.value(id));
    return s ? s->value() : 0;
}

void CTemplateDialog::SetPosition(int id, int position) {
    if (auto* s = qobject_cast<QSlider*>(controls_.value(id))) s->setValue(position);
}

void CTemplateFrame::paintEvent(QPaintEvent*) {
    if (!paint) return;
    QPainter p(this);
    paint(p);
}

void CTemplateDialog::accept() {
    if (onOk && !onOk()) return;
    QDialog::accept();
}
