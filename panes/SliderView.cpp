#include "panes/SliderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionSlider>

#include "scene/Scene.h"

namespace {
QRect Place(const DaruduControl& c) { return QRect(c.x * 3 / 2, c.y * 13 / 8, c.width * 3 / 2, c.height * 13 / 8); }

constexpr int kValueBoxes[3] = {1003, 1004, 1005};
constexpr int kAxisBoxes[3] = {1020, 1021, 1022};
constexpr int kCurrentFrameBox = 1006;
constexpr int kLastFrameBox = 1008;
constexpr int kRateBox = 1012;
constexpr int kSliderId = 1001;
}  // namespace

// ---------------------------------------------------------------------------------------------

CFrameSlider::CFrameSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Room above the groove for the key ticks we draw ourselves.
    setTickPosition(QSlider::NoTicks);
    setPageStep(1);
}

void CFrameSlider::ClearTicks() {
    if (ticks_.isEmpty()) return;
    ticks_.clear();
    update();
}

void CFrameSlider::SetTick(int position) {
    ticks_.append(position);
    update();
}

void CFrameSlider::paintEvent(QPaintEvent* e) {
    QSlider::paintEvent(e);
    if (ticks_.isEmpty() || maximum() <= minimum()) return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int bottom = std::max(groove.top() - 1, 3);
    for (int t : ticks_) {
        const int x = groove.left() + handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), t, span, opt.upsideDown);
        p.drawLine(x, bottom - 3, x, bottom);
    }
}

// ---------------------------------------------------------------------------------------------

CSliderView::CSliderView(CMotionDoc& doc, QWidget* parent) : QWidget(parent), CTimelineLogic(doc) {
    setMinimumSize(0, 0);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CSliderView::StepPlayback);
    const DaruduDialog* form = FindDialog(BuiltinResources(), 130);
    for (int i = 0; form && i < form->controlCount; ++i) {
        const DaruduControl& c = form->controls[i];
        const QString text = QString::fromUtf8(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
            case DARUDU_CTRL_CHECKBOX: w = new QCheckBox(text, this); break;
            case DARUDU_CTRL_EDIT: {
                auto* e = new QLineEdit(this);
                e->installEventFilter(this);
                w = e;
                break;
            }
            case DARUDU_CTRL_COMBOBOX: {
                auto* cb = new QComboBox(this);
                cb->setEditable(true);
                cb->setInsertPolicy(QComboBox::NoInsert);
                cb->addItems(text.split(QLatin1Char('\n')));
                connect(cb, &QComboBox::activated, this, &CSliderView::OnRateChosen);
                w = cb;
                break;
            }
            case DARUDU_CTRL_TRACKBAR: {
                slider_ = new CFrameSlider(this);
                connect(slider_, &QSlider::valueChanged, this, &CSliderView::OnSliderMoved);
                w = slider_;
                break;
            }
            default: w = new QLabel(text, this); break;
        }
        QRect r = Place(c);
        if (c.kind == DARUDU_CTRL_COMBOBOX) r.setHeight(w->sizeHint().height());
        w->setGeometry(r);
        if (c.id != DARUDU_ID_STATIC) controls_.insert(c.id, w);
    }
    // The slider's place is fixed in pixels and reaches into the form's third row; kept
    // beneath the other controls, it never hides a box or a label.
    if (slider_) slider_->lower();
    // The form's first showing: the scene's frame, last frame and rate as plain numbers.
    const CQuorvane& s = doc_.Scene();
    SetBoxText(kCurrentFrameBox, QString::number(s.currentFrame));
    SetBoxText(kLastFrameBox, QString::number(s.lastFrame));
    SetBoxText(kRateBox, QString::number(s.framesPerSecond));
    if (slider_) {
        settingThumb_ = true;
        slider_->setRange(0, std::max(s.lastFrame, 0));
        slider_->setValue(s.currentFrame);
        settingThumb_ = false;
    }
    // Every axis starts enabled, whatever an earlier pane left in the scene.
    CQuorvane& scene = doc_.Scene();
    for (int i = 0; i < 3; ++i) {
        scene.axisEnabled[i] = 1;
        if (auto* b = qobject_cast<QCheckBox*>(controls_.value(kAxisBoxes[i]))) {
            b->setChecked(true);
            connect(b, &QCheckBox::clicked, this, [this, b, i] {
                int& flag = doc_.Scene().axisEnabled[i];
                flag = !flag;
                b->setChecked(flag != 0);
            });
        }
    }
}

CSliderView::~CSliderView() { timer_.stop(); }

QString CSliderView::BoxText(int id) const {
    QWidget* w = controls_.value(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

void CSliderView::SetBoxText(int id, const QString& text) {
    QWidget* w = controls_.value(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        e->setCursorPosition(0);  // a long "%f" text shows its leading digits, not its tail
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setEditText(text);
        if (c->lineEdit()) c->lineEdit()->setCursorPosition(0);
    }
}

void CSliderView::SetThumb(int position) {
    if (!slider_) return;
    settingThumb_ = true;
    slider_->setValue(position);
    settingThumb_ = false;
}

void CSliderView::ShowCurrentFrame() {
    SetBoxText(kCurrentFrameBox, QString::asprintf("%d", doc_.Scene().currentFrame));
    SetThumb(FrameBoxValue(BoxText(kCurrentFrameBox).toStdString()));
}

void CSliderView::RefreshFrameRange() {
    const CQuorvane& s = doc_.Scene();
    SetBoxText(kLastFrameBox, QString::asprintf("%d", s.lastFrame));
    if (slider_) {
        SetThumb(0);
        slider_->ClearTicks();
        settingThumb_ = true;
        slider_->setMaximum(std::max(s.lastFrame, 0));
        settingThumb_ = false;
    }
    SetBoxText(kRateBox, QString::asprintf("%f", s.framesPerSecond));
}

void CSliderView::RefreshKeyTicks() {
    if (!slider_) return;
    slider_->ClearTicks();
    const CQuorvane& s = doc_.Scene();
    if (!s.SelectedModelIsValid()) return;
    const CModel& m = s.models[s.selectedModel];
    if (s.currentAnimation < 0 || s.currentAnimation >= static_cast<int>(m.tracks.size())) return;
    const Track& track = m.tracks[s.currentAnimation];
    for (int f = 0; f < static_cast<int>(track.size()); ++f)
        if (track[f].key == 1) slider_->SetTick(f);
}

void CSliderView::ShowModeValues() {
    const CQuorvane& s = doc_.Scene();
    CVector v;
    switch (s.transformMode) {
        case 0: v = s.CurrentPosition(); break;
        case 1: v = s.CurrentRotation(); break;
        case 2: v = s.CurrentScale(); break;
        default: return;
    }
    ShowAxisValues(v.x, v.y, v.z);
}

void CSliderView::StopTimer() { timer_.stop(); }

void CSliderView::StartTimer() { timer_.start(TimerPeriod(doc_.Scene().framesPerSecond)); }

void CSliderView::OnUpdate(CView* sender, int hint) {
    CQuorvane& s = doc_.Scene();
    const int frameBefore = s.currentFrame;
    CTimelineLogic::OnUpdate(sender, hint);
    switch (hint) {
        case kHintNewDocument: RefreshFrameRange(); break;
        case kHintOpened:
            RefreshFrameRange();
            [[fallthrough]];
        case kHintModelsChanged:
        case kHintReparented:
            ShowModeValues();
            StopTimer();
            break;
        case kHintCameraOrHistory:
            ShowCurrentFrame();
            RefreshKeyTicks();
            break;
        case kHintLastFrame:
        case kHintAnimation:
            // The logic has fitted the range to the first model's track already; the boxes
            // and the slider follow, the thumb staying where it was when it still fits.
            SetBoxText(kCurrentFrameBox, QString::asprintf("%d", s.currentFrame));
            SetBoxText(kLastFrameBox, QString::asprintf("%d", s.lastFrame));
            if (slider_) {
                settingThumb_ = true;
                slider_->setMaximum(std::max(s.lastFrame, 0));
                slider_->setValue(std::min(frameBefore, s.lastFrame));
                settingThumb_ = false;
            }
            RefreshKeyTicks();
            break;
        case kHintMove:
        case kHintRotate:
        case kHintScale: {
            // The mode hints name the values to show; the mode itself may not have changed yet.
            const CVector v = hint == kHintMove ? s.CurrentPosition() : hint == kHintRotate ? s.CurrentRotation() : s.CurrentScale();
            ShowAxisValues(v.x, v.y, v.z);
            break;
        }
        case kHintSelection:
            ShowModeValues();
            RefreshKeyTicks();
            break;
        case kHintKeys: RefreshKeyTicks(); break;
        case kHintFrames:
            RefreshFrameRange();
            RefreshKeyTicks();
            break;
        case kHintFrameStep:
            StopTimer();
            ShowCurrentFrame();
            ShowModeValues();
            break;
        case kHintPlay:
            StopTimer();
            s.framesPerSecond = FrameRateFromText(BoxText(kRateBox).toStdString());
            StartTimer();
            break;
        case kHintStop: StopTimer(); break;
        default: break;
    }
}

bool CSliderView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        const int id = controls_.key(qobject_cast<QWidget*>(watched), 0);
        if (id == kValueBoxes[0] || id == kValueBoxes[1] || id == kValueBoxes[2]) OnValueBoxLeft();
        else if (id == kCurrentFrameBox) OnCurrentFrameLeft();
        else if (id == kLastFrameBox) OnLastFrameLeft();
    }
    return QWidget::eventFilter(watched, e);
}

void CSliderView::OnValueBoxLeft() {
    const CVector v(ValueBoxNumber(BoxText(kValueBoxes[0]).toStdString()),
                    ValueBoxNumber(BoxText(kValueBoxes[1]).toStdString()),
                    ValueBoxNumber(BoxText(kValueBoxes[2]).toStdString()));
    if (CommitValues(v)) ShowModeValues();
    emit viewChanged();
}

void CSliderView::OnCurrentFrameLeft() {
    // The slider keeps the typed frame within the range, and its thumb is what becomes current.
    SetThumb(FrameBoxValue(BoxText(kCurrentFrameBox).toStdString()));
    CommitCurrentFrame(slider_ ? slider_->value() : FrameBoxValue(BoxText(kCurrentFrameBox).toStdString()));
    StopTimer();
    emit viewChanged();
}

void CSliderView::OnLastFrameLeft() {
    const int value = FrameBoxValue(BoxText(kLastFrameBox).toStdString());
    // A refused value puts the box back; hint 108 from the commit refreshes the rest.
    if (value < 0) SetBoxText(kLastFrameBox, QString::asprintf("%d", doc_.Scene().lastFrame));
    CommitLastFrame(value);
}

void CSliderView::OnRateChosen(int index) {
    auto* cb = qobject_cast<QComboBox*>(controls_.value(kRateBox));
    if (!cb) return;
    if (doc_.Scene().playing) {
        CommitFrameRate(FrameRateFromText(cb->itemText(index).toStdString()));
        StartTimer();
    } else {
        StopTimer();
        CommitFrameRate(FrameRateFromText(cb->currentText().toStdString()));
    }
}

void CSliderView::OnSliderMoved(int position) {
    if (settingThumb_) return;
    // Choosing a frame does not stop playback: a running timer goes on from here.
    doc_.Scene().currentFrame = position;
    SetBoxText(kCurrentFrameBox, QString::asprintf("%d", position));
    ShowModeValues();
    emit viewChanged();
}

void CSliderView::StepPlayback() {
    CQuorvane& s = doc_.Scene();
    if (++s.currentFrame > s.lastFrame) s.currentFrame = 0;
    ShowCurrentFrame();
    ShowModeValues();
    emit viewChanged();
}

void CSliderView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceSlider();
}

void CSliderView::PlaceSlider() {
    if (!slider_) return;
    // The English form is a little taller, so its slider sits lower.
    const bool english = doc_.Scene().interfaceLanguage == "English";
    slider_->setGeometry(110, english ? 40 : 35, std::max(width() - 120, 0), english ? 50 : 45);
}

int CSliderView::NeededHeight() const {
    int bottom = 0;
    for (const QWidget* w : controls_) bottom = std::max(bottom, w->geometry().bottom() + 1);
    if (slider_) bottom = std::max(bottom, slider_->geometry().bottom() + 1);
    return bottom + 4;
}

void CSliderView::SetLabels(const DaruduResourceSet& set) {
    const int ids[3][2] = {{1044, 131}, {1045, 133}, {1046, 134}};
    for (const auto& p : ids)
        if (auto* l = qobject_cast<QLabel*>(controls_.value(p[0]))) l->setText(ResourceText(set, p[1]));
    PlaceSlider();
}

void CSliderView::ShowAxisValues(float x, float y, float z) {
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) SetBoxText(kValueBoxes[i], QString::asprintf("%f", v[i]));
}

QString CSliderView::ControlText(int id) const {
    QWidget* w = controls_.value(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<QCheckBox*>(w)) return b->text();
    return {};
}
