#include "panes/SliderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionSlider>

#include "scene/Scene.h"
#include "document/DocHost.h"
#include <QApplication>

namespace {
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
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int bottom = std::max(groove.top() - 1, 4);
    for (int t : ticks_) {
        const int x = groove.left() + handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), t, span, opt.upsideDown);
        p.drawLine(x, bottom - 4, x, bottom);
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
                // The box takes the keys and the focus, its line edit only some of them.
                cb->installEventFilter(this);
                cb->lineEdit()->installEventFilter(this);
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
        w->setObjectName(QStringLiteral("control%1").arg(c.id));
        if (c.id != DARUDU_ID_STATIC) controls_.insert(c.id, w);
    }
    // A grid instead of the form's fixed places: the axis rows on the left, the frame rows
    // beside them, the slider across the whole width under both. Every column is as wide as
    // its widest control needs in the language shown, so nothing overlaps or is cut.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const QFontMetrics fm(font());
    // Room for a "%f" value of a few thousand units and for the rate list's longest entry.
    const int valueWidth = fm.horizontalAdvance(QStringLiteral("-00000.000000")) + 12;
    const int frameWidth = fm.horizontalAdvance(QStringLiteral("0000000")) + 12;
    const int rows[3][4] = {{1020, 1003, 1044, 1006}, {1021, 1004, 1045, 1008}, {1022, 1005, 1046, 1012}};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            QWidget* w = controls_.value(rows[r][k]);
            if (!w) continue;
            if (k == 1) w->setMinimumWidth(valueWidth);
            if (k == 3) w->setMinimumWidth(k == 3 && rows[r][k] == kRateBox ? valueWidth : frameWidth);
            grid->addWidget(w, r, k == 0 ? 0 : k == 1 ? 1 : k == 2 ? 3 : 4);
        }
    }
    grid->setColumnMinimumWidth(2, 12);
    grid->setColumnStretch(5, 1);
    if (slider_) {
        // Tall enough for the key marks above the groove and the thumb under them.
        slider_->setMinimumHeight(slider_->sizeHint().height() + 10);
        slider_->setMinimumWidth(120);
        grid->addWidget(slider_, 3, 0, 1, 6);
    }
    grid->setRowStretch(4, 1);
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
    shown_.insert(id, text);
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
        case kHintNewDocument:
            RefreshFrameRange();
            ShowCurrentFrame();
            ShowModeValues();
            RefreshKeyTicks();
            break;
        case kHintOpened:
            RefreshFrameRange();
            [[fallthrough]];
        case kHintModelsChanged:
        case kHintReparented:
            ShowModeValues();
            StopTimer();
            break;
        case kHintCameraOrHistory:
            // Undo and redo change the values at the current frame: the boxes follow, so
            // that leaving one never writes an old value back.
            ShowCurrentFrame();
            ShowModeValues();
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

int CSliderView::BoxId(QObject* watched) const {
    if (auto* cb = qobject_cast<QComboBox*>(controls_.value(kRateBox)); cb && watched == cb->lineEdit()) return kRateBox;
    return controls_.key(qobject_cast<QWidget*>(watched), 0);
}

bool CSliderView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        CommitBox(BoxId(watched));
    } else if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const int id = BoxId(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && id != 0) {
            // Return commits the box as leaving it does, and the box keeps the focus.
            CommitBox(id);
            if (auto* line = qobject_cast<QLineEdit*>(watched)) line->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void CSliderView::CommitBox(int id) {
    // A question asked by a commit takes the focus from the box; that is no second commit.
    if (committing_) return;
    committing_ = true;
    const auto done = qScopeGuard([this] { committing_ = false; });
    if (id == kValueBoxes[0] || id == kValueBoxes[1] || id == kValueBoxes[2]) OnValueBoxLeft();
    else if (id == kCurrentFrameBox) OnCurrentFrameLeft();
    else if (id == kLastFrameBox) OnLastFrameLeft();
    else if (id == kRateBox) OnRateTyped();
}

void CSliderView::CommitFocusedBox() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) return;
    CommitBox(BoxId(focus));
}

void CSliderView::Refuse(int id, int stringId, const char* text) {
    SetBoxText(id, shown_.value(id));
    // The message comes after the event that left the box has been handled, so its own event
    // loop never runs inside a focus change.
    QTimer::singleShot(0, this, [this, id, stringId, text = std::string(text)] {
        doc_.Host().ShowMessage(stringId, text);
        QWidget* w = controls_.value(id);
        if (!w || !w->isVisible()) return;
        w->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
        if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
    });
}

void CSliderView::OnValueBoxLeft() {
    bool changed = false;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        const int id = kValueBoxes[i];
        if (Unchanged(id)) {
            v[i] = ValueBoxNumber(BoxText(id).toStdString());
            continue;
        }
        if (!ParseDialogFloat(BoxText(id).toStdString(), v[i])) {
            Refuse(id, kMsgEnterNumber, kTextEnterNumber);
            return;
        }
        changed = true;
    }
    if (!changed) return;
    const bool showAgain = CommitValues(CVector(v[0], v[1], v[2]));
    // The typed texts are now what the boxes stand for.
    for (int id : kValueBoxes) shown_.insert(id, BoxText(id));
    if (showAgain) ShowModeValues();
    emit viewChanged();
}

void CSliderView::OnCurrentFrameLeft() {
    if (Unchanged(kCurrentFrameBox)) return;
    int frame = 0;
    if (!ParseDialogInteger(BoxText(kCurrentFrameBox).toStdString(), frame)) {
        Refuse(kCurrentFrameBox, kMsgEnterInteger, kTextEnterInteger);
        return;
    }
    // The slider keeps the typed frame within the range, and its thumb is what becomes current.
    SetThumb(frame);
    CommitCurrentFrame(slider_ ? slider_->value() : frame);
    SetBoxText(kCurrentFrameBox, QString::asprintf("%d", doc_.Scene().currentFrame));
    StopTimer();
    ShowModeValues();
    emit viewChanged();
}

void CSliderView::OnLastFrameLeft() {
    if (Unchanged(kLastFrameBox)) return;
    CQuorvane& s = doc_.Scene();
    int value = 0;
    if (!ParseDialogInteger(BoxText(kLastFrameBox).toStdString(), value)) {
        Refuse(kLastFrameBox, kMsgEnterInteger, kTextEnterInteger);
        return;
    }
    if (value < 0) {
        Refuse(kLastFrameBox, kMsgLastFrameNegative, kTextLastFrameNegative);
        return;
    }
    if (value == s.lastFrame) {
        SetBoxText(kLastFrameBox, QString::asprintf("%d", s.lastFrame));
        return;
    }
    // Shortening deletes the frames beyond the new end, with their keys, and clears the
    // history: with keys among them the user is asked first.
    bool cutsKeys = false;
    for (const CModel& m : s.models) {
        if (s.currentAnimation < 0 || s.currentAnimation >= static_cast<int>(m.tracks.size())) continue;
        const Track& track = m.tracks[s.currentAnimation];
        for (size_t f = static_cast<size_t>(value) + 1; f < track.size() && !cutsKeys; ++f) cutsKeys = track[f].key == 1;
    }
    if (cutsKeys && doc_.Host().AskYesNoCancel(kMsgCutKeys, kTextCutKeys) != Answer::kYes) {
        SetBoxText(kLastFrameBox, QString::asprintf("%d", s.lastFrame));
        return;
    }
    CommitLastFrame(value);
}

void CSliderView::OnRateTyped() {
    if (Unchanged(kRateBox)) return;
    float rate = 0;
    if (!ParseDialogFloat(BoxText(kRateBox).toStdString(), rate) || !(rate > 0)) {
        Refuse(kRateBox, kMsgEnterNumber, kTextEnterNumber);
        return;
    }
    CommitFrameRate(rate);
    shown_.insert(kRateBox, BoxText(kRateBox));
    if (doc_.Scene().playing) StartTimer();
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
    shown_.insert(kRateBox, cb->currentText());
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
    // Playback holds still while a worker copies the scene, and goes on from there.
    if (doc_.SceneLent()) return;
    if (++s.currentFrame > s.lastFrame) s.currentFrame = 0;
    ShowCurrentFrame();
    ShowModeValues();
    emit viewChanged();
}

int CSliderView::NeededHeight() const { return layout() ? layout()->minimumSize().height() : minimumSizeHint().height(); }

void CSliderView::SetLabels(const DaruduResourceSet& set) {
    const int ids[3][2] = {{1044, 131}, {1045, 133}, {1046, 134}};
    for (const auto& p : ids)
        if (auto* l = qobject_cast<QLabel*>(controls_.value(p[0]))) l->setText(ResourceText(set, p[1]));
    // Whatever the boxes held when the language changed, they show the scene again.
    ShowAll();
}

void CSliderView::ShowAll() {
    const CQuorvane& s = doc_.Scene();
    SetBoxText(kCurrentFrameBox, QString::asprintf("%d", s.currentFrame));
    SetBoxText(kLastFrameBox, QString::asprintf("%d", s.lastFrame));
    SetBoxText(kRateBox, QString::asprintf("%f", s.framesPerSecond));
    if (slider_) {
        settingThumb_ = true;
        slider_->setMaximum(std::max(s.lastFrame, 0));
        slider_->setValue(s.currentFrame);
        settingThumb_ = false;
    }
    ShowModeValues();
    RefreshKeyTicks();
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
