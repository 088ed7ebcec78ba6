/*
 * Draws the motion pane's two views and turns mouse and key input into calls on CDopeSheet and the
 * document. The dope sheet keeps its zoom, scroll and selection in `sheet_`. It rebuilds `rows_`
 * from the scene on every paint, press, box release and wheel turn, and rebuilds `summaryKeys_`
 * only after OnUpdate marks it dirty. A move or box selection runs press → move → release on
 * `drag_`, and the scene changes only at release. The curve view keeps its own `firstFrame_`,
 * `pixelsPerFrame_` and `range_`, which FrameAll resets on construction, on resize and when the
 * selected model changes.
 */
#include "panes/MotionPanes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

// Colours shared by both views; kRulerBackground also fills the plot and the dope sheet's area
// past the last frame.
const QColor kSheetBackground(52, 56, 62);
const QColor kRowShade(60, 64, 71);
const QColor kRulerBackground(40, 43, 48);
const QColor kText(220, 222, 226);
const QColor kGreyText(130, 134, 140);
const QColor kKey(215, 215, 120);
const QColor kSelectedKey(255, 140, 40);
const QColor kPlayhead(230, 60, 60);

// Four corners at distance r from c along the axes, filled and outlined with the painter's current
// brush and pen.
void Diamond(QPainter& p, QPointF c, double r) {
    const QPointF pts[] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
    p.drawPolygon(pts, 4);
}

// The channel colours: X red, Y green, Z blue, lighter for rotation, paler for scale.
QColor ChannelColor(int channel) {
    // Channels 0–2 use the base colour, 3–5 the base lightened by 135, and 6 and up the base
    // darkened by 130; channel 7, for example, is base[1] darkened.
    static const QColor base[3] = {QColor(230, 80, 80), QColor(90, 200, 90), QColor(90, 140, 240)};
    const QColor c = base[channel % 3];
    return channel < 3 ? c : (channel < 6 ? c.lighter(135) : c.darker(130));
}

// A diamond drawn once per colour and size; the sheet stamps it at every key.
const QPixmap& DiamondStamp(const QColor& fill, int radius) {
    // Cached for the program's life, keyed by colour and radius; the returned reference stays
    // valid because std::map never moves its nodes on insertion.
    static std::map<std::pair<QRgb, int>, QPixmap> stamps;
    QPixmap& pm = stamps[{fill.rgba(), radius}];
    if (pm.isNull()) {
        // Two pixels more than the diamond's width, leaving room for the outline: radius 4 gives
        // an 11×11 pixmap with its centre at 5.5.
        const int size = 2 * radius + 3;
        pm = QPixmap(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::black);
        p.setBrush(fill);
        Diamond(p, QPointF(size / 2.0, size / 2.0), radius);
    }
    return pm;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dope sheet

CDopeSheetView::CDopeSheetView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QWidget(parent), CPaneLogic(doc), resources_(std::move(resources)) {
    setObjectName(QStringLiteral("dopeSheet"));
    // Click focus is what lets keyPressEvent receive Delete, copy and paste after the user clicks
    // the sheet.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    // Allowed because paintEvent fills the whole rect before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(ResourceText(resources_, kStrDopeSheetTip));
}

void CDopeSheetView::OnUpdate(CView*, int hint) {
    if (hint == kHintLanguage) setToolTip(ResourceText(resources_, kStrDopeSheetTip));
    // Anything but a frame step may have taken keys away (undo, another animation, ...).
    if (hint != kHintFrameStep) {
        sheet_.Prune(doc_.Scene());
        // Makes the next paint rebuild summaryKeys_; a frame step only moves the playhead, so the
        // cache survives it.
        summaryDirty_ = true;
    }
    update();
}

QPoint CDopeSheetView::KeyPoint(int row, int frame) const {
    // x is the rounded frame position, y the middle of the row, the same centre paintEvent stamps
    // a diamond at.
    return {static_cast<int>(std::lround(sheet_.FrameToX(frame))), sheet_.RowTop(row) + sheet_.rowHeight / 2};
}

bool CDopeSheetView::event(QEvent* e) {
    // The main window binds Ctrl+C and Ctrl+V to commands of its own; while the sheet has the
    // focus they copy and paste keys.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste) || k->key() == Qt::Key_Delete) {
            // Accepting the override stops Qt from firing the window's shortcut, so the key
            // arrives as a key press here instead.
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void CDopeSheetView::paintEvent(QPaintEvent*) {
    CQuorvane& s = doc_.Scene();
    // Rows are taken fresh from the scene so that models added or removed since the last paint are
    // shown.
    rows_ = CDopeSheet::Rows(s);
    const CDopeSheet& g = sheet_;
    QPainter p(this);
    p.fillRect(rect(), kSheetBackground);
    const int w = width(), h = height();
    // Clamped so that a scene with a negative lastFrame still gets frame 0.
    const int last = std::max(s.lastFrame, 0);
    const int firstVisible = std::max(0, static_cast<int>(std::floor(g.firstFrame)));
    // Frames that fit right of the names column: width 600, nameWidth 150, 10 px per frame and
    // firstFrame 20 give ceil(20 + 45) = 65, then capped at last.
    const int lastVisible = std::min(last, static_cast<int>(std::ceil(g.firstFrame + (w - g.nameWidth) / g.pixelsPerFrame)));
    const int rowCount = static_cast<int>(rows_.size());
    const int rowEnd = std::min(rowCount, g.firstRow + g.VisibleRows(h));

    // The summary row: which frames hold any key, gathered in one pass over every track only
    // when the keys may have changed (a scan of every record of a large scene costs more than
    // the whole picture).
    if (summaryDirty_) {
        // One byte per frame from 0 to last, ORed over every model's track of the current
        // animation; a track shorter than last just stops early.
        summaryKeys_.assign(static_cast<size_t>(last) + 1, 0);
        for (const CModel& m : s.models) {
            // A model without a track for the current animation adds nothing to the summary.
            if (s.currentAnimation < 0 || s.currentAnimation >= static_cast<int>(m.tracks.size())) continue;
            const Track& t = m.tracks[s.currentAnimation];
            const int end = std::min(last, static_cast<int>(t.size()) - 1);
            for (int f = 0; f <= end; ++f) summaryKeys_[f] |= t[f].key != 0;
        }
        summaryDirty_ = false;
    }
    const int span = std::max(0, lastVisible - firstVisible + 1);
    // For each visible frame, whether any selected key sits on it; the summary row draws that
    // frame as selected. The span is 0 when the view lies past the last frame.
    std::vector<uint8_t> anySelected(static_cast<size_t>(span), 0);
    for (const KeyRef& k : g.selection)
        if (k.frame >= firstVisible && k.frame <= lastVisible) anySelected[k.frame - firstVisible] = 1;

    // Rows: shading, names, keys. Zoomed out, keys closer than a diamond's half width are drawn
    // once (a selected one wins), which keeps a dense row from costing thousands of stamps.
    const QPixmap& normalStamp = DiamondStamp(kKey, g.keyRadius);
    const QPixmap& selectedStamp = DiamondStamp(kSelectedKey, g.keyRadius);
    const QPixmap& greyStamp = DiamondStamp(kGreyText, g.keyRadius);
    // Half the stamp's width, so the stamp's centre lands on the key's point.
    const int stampOffset = normalStamp.width() / 2;
    for (int row = g.firstRow; row < rowEnd; ++row) {
        const DopeRow& r = rows_[row];
        const int top = g.RowTop(row);
        if (row % 2) p.fillRect(0, top, w, g.rowHeight, kRowShade);
        p.setPen(r.hidden ? kGreyText : kText);
        // The summary row takes its name from the resources, model rows from the row data.
        const QString name = r.model == kSummaryRow ? ResourceText(resources_, kStrAllModels) : QString::fromStdString(r.name);
        // Indented 12 pixels per level of depth.
        p.drawText(QRect(4 + 12 * r.depth, top, g.nameWidth - 6 - 12 * r.depth, g.rowHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, name);
        const Track* track = nullptr;
        if (r.model != kSummaryRow && s.currentAnimation >= 0 &&
            s.currentAnimation < static_cast<int>(s.models[r.model].tracks.size()))
            track = &s.models[r.model].tracks[s.currentAnimation];
        // A model row with no track for the current animation shows its name only; a null track
        // otherwise means the summary row.
        if (r.model != kSummaryRow && !track) continue;
        const int trackEnd = track ? std::min(lastVisible, static_cast<int>(track->size()) - 1) : lastVisible;
        // Starts far to the left, so the first key always passes the spacing test below.
        int lastPixel = INT_MIN / 2;
        bool lastSelected = false;
        const int cy = top + g.rowHeight / 2;
        for (int f = firstVisible; f <= trackEnd; ++f) {
            bool selected;
            if (!track) {
                if (f >= static_cast<int>(summaryKeys_.size()) || !summaryKeys_[f]) continue;
                selected = anySelected[f - firstVisible] != 0;
            } else {
                if ((*track)[f].key == 0) continue;
                selected = !g.selection.empty() && g.IsSelected(r.model, f);
            }
            double x = g.FrameToX(f);
            // During a move drag the selected keys are drawn shifted by dragDelta_ frames; the
            // scene itself changes only on release.
            if (selected && drag_ == Drag::kMove) x += dragDelta_ * g.pixelsPerFrame;
            const int pixel = static_cast<int>(x);
            // With radius 4 the limit is 7 pixels: keys at 100 and 105 draw once, unless the
            // second is selected and the first was not. lastPixel is updated before the
            // name-column test, so keys hidden under the names still take part in the spacing.
            if (pixel - lastPixel < 2 * g.keyRadius - 1 && (lastSelected || !selected)) continue;
            lastPixel = pixel;
            lastSelected = selected;
            // A diamond that would reach into the names column is skipped.
            if (x < g.nameWidth - g.keyRadius) continue;
            p.drawPixmap(pixel - stampOffset, cy - stampOffset,
                         selected ? selectedStamp : (r.hidden ? greyStamp : normalStamp));
        }
    }
    // The ruler: ticks at every step, numbers at every step that has room.
    p.fillRect(0, 0, w, g.rulerHeight, kRulerBackground);
    p.setPen(kGreyText);
    p.drawLine(g.nameWidth - 1, 0, g.nameWidth - 1, h);
    const int step = g.RulerStep(40);
    // Floored at 1 so the tick loop always advances.
    const int minor = std::max(1, g.RulerStep(8));
    p.setPen(kText);
    // Starts at firstVisible rounded down to a multiple of minor: 23 with minor 5 starts at 20.
    for (int f = firstVisible / minor * minor; f <= lastVisible; f += minor) {
        const int x = static_cast<int>(g.FrameToX(f));
        if (x < g.nameWidth) continue;
        // Only ticks on a multiple of the major step get a longer line and a number.
        const bool major = f % step == 0;
        p.drawLine(x, g.rulerHeight - (major ? 8 : 4), x, g.rulerHeight - 1);
        if (major) p.drawText(x + 2, g.rulerHeight - 9, QString::number(f));
    }
    // The end of the animation and the playhead.
    const int endX = static_cast<int>(g.FrameToX(last + 0.5));
    if (endX < w) p.fillRect(std::max(endX, g.nameWidth), g.rulerHeight, w - std::max(endX, g.nameWidth), h, kRulerBackground);
    const int playX = static_cast<int>(g.FrameToX(s.currentFrame));
    if (playX >= g.nameWidth) {
        p.setPen(QPen(kPlayhead, 2));
        p.drawLine(playX, 0, playX, h);
    }
    if (drag_ == Drag::kBox) {
        p.setPen(QPen(kText, 1, Qt::DashLine));
        p.setBrush(QColor(255, 255, 255, 30));
        // Spans the press point and the current mouse point; normalized so a drag in any direction
        // gives a valid rect.
        p.drawRect(QRect(pressPos_, dragPos_).normalized());
    }
}

void CDopeSheetView::Scrub(int x) {
    const int frame = sheet_.FrameAtX(x, doc_.Scene().lastFrame);
    // Skips GoToFrame while the mouse stays within one frame, so small moves don't re-run the
    // frame change.
    if (frame != doc_.Scene().currentFrame) CDopeSheet::GoToFrame(doc_, frame, nullptr);
}

void CDopeSheetView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    CQuorvane& s = doc_.Scene();
    rows_ = CDopeSheet::Rows(s);
    const QPoint pos = e->position().toPoint();
    pressPos_ = dragPos_ = pos;
    dragDelta_ = 0;
    // A press in the names column only records positions and starts no drag.
    if (pos.x() < sheet_.nameWidth) return;
    if (pos.y() < sheet_.rulerHeight) {
        drag_ = Drag::kScrub;
        const int frame = sheet_.FrameAtX(pos.x(), s.lastFrame);
        // Jumps at once, without Scrub's same-frame check, and the following moves scrub.
        CDopeSheet::GoToFrame(doc_, frame, nullptr);
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    pressedKeys_ = sheet_.KeysAt(s, rows_, pos.x(), pos.y());
    // An empty spot starts a box selection, with Ctrl taking precedence over Shift for its mode.
    if (pressedKeys_.empty()) {
        drag_ = Drag::kBox;
        boxMode_ = ctrl ? SelectMode::kToggle : (shift ? SelectMode::kAdd : SelectMode::kReplace);
        return;
    }
    // Worked out before the selection changes, so release can tell a plain click on part of an
    // existing selection.
    pressedOnSelected_ = std::all_of(pressedKeys_.begin(), pressedKeys_.end(),
                                     [&](const KeyRef& k) { return sheet_.selection.count(k) != 0; });
    // Ctrl toggles and Shift adds. A plain press on an unselected key replaces the selection, and
    // a plain press on selected keys keeps it, so the whole selection can be dragged.
    if (ctrl)
        sheet_.Select(pressedKeys_, SelectMode::kToggle);
    else if (shift)
        sheet_.Select(pressedKeys_, SelectMode::kAdd);
    else if (!pressedOnSelected_)
        sheet_.Select(pressedKeys_, SelectMode::kReplace);
    // Set even after a toggle; a drag then moves whatever the selection has become.
    drag_ = Drag::kMove;
    update();
}

void CDopeSheetView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    dragPos_ = pos;
    switch (drag_) {
        case Drag::kScrub: Scrub(pos.x()); break;
        case Drag::kMove: {
            // Pixel offset turned into whole frames: 23 pixels at 10 pixels per frame gives 2.
            // AllowedDelta may return less, and the sheet repaints only when the offered delta
            // changes.
            const int wanted = static_cast<int>(std::lround((pos.x() - pressPos_.x()) / sheet_.pixelsPerFrame));
            const int allowed = sheet_.AllowedDelta(doc_.Scene(), wanted);
            if (allowed != dragDelta_) {
                dragDelta_ = allowed;
                update();
            }
            break;
        }
        case Drag::kBox: update(); break;
        case Drag::kNone: break;
    }
}

void CDopeSheetView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Drag drag = drag_;
    // Cleared first, so the repaint at the end no longer draws the drag offset or the box.
    drag_ = Drag::kNone;
    CQuorvane& s = doc_.Scene();
    if (drag == Drag::kMove) {
        const int delta = dragDelta_;
        dragDelta_ = 0;
        if (delta != 0) {
            // The only place a move drag changes the document.
            sheet_.MoveSelected(doc_, delta);
        } else if (pressedOnSelected_ && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            // A click without a drag on a key of a larger selection picks that key alone.
            sheet_.Select(pressedKeys_, SelectMode::kReplace);
        }
    } else if (drag == Drag::kBox) {
        // Rows taken again so that KeysIn maps the box's corners, from the press and the release
        // point, against the current scene.
        rows_ = CDopeSheet::Rows(s);
        const QPoint end = e->position().toPoint();
        sheet_.Select(sheet_.KeysIn(s, rows_, pressPos_.x(), pressPos_.y(), end.x(), end.y()), boxMode_);
    }
    update();
}

void CDopeSheetView::wheelEvent(QWheelEvent* e) {
    const QPoint angle = e->angleDelta();
    // Whole wheel notches of 120; a smaller touchpad delta gives 0 and is ignored, while 240 gives
    // 2 steps.
    const int steps = (angle.y() != 0 ? angle.y() : angle.x()) / 120;
    if (steps == 0) return;
    rows_ = CDopeSheet::Rows(doc_.Scene());
    // Ctrl zooms by 1.25 per notch around the cursor. Shift or a sideways wheel scrolls 40 pixels'
    // worth of frames per notch, and otherwise the view scrolls 3 rows per notch. The minus makes
    // turning up scroll back.
    if (e->modifiers() & Qt::ControlModifier)
        sheet_.ZoomAt(e->position().x(), std::pow(1.25, steps));
    else if ((e->modifiers() & Qt::ShiftModifier) || angle.x() != 0)
        sheet_.ScrollBy(-steps * 40.0 / sheet_.pixelsPerFrame, 0, static_cast<int>(rows_.size()));
    else
        sheet_.ScrollBy(0, -steps * 3, static_cast<int>(rows_.size()));
    update();
    e->accept();
}

void CDopeSheetView::keyPressEvent(QKeyEvent* e) {
    // These three keys reach here because event() claimed them; any other key goes to QWidget.
    if (e->key() == Qt::Key_Delete) {
        sheet_.DeleteSelected(doc_);
    } else if (e->matches(QKeySequence::Copy)) {
        sheet_.CopySelected(doc_.Scene());
    } else if (e->matches(QKeySequence::Paste)) {
        sheet_.PasteAtPlayhead(doc_);
    } else {
        QWidget::keyPressEvent(e);
        return;
    }
    update();
}

// ---------------------------------------------------------------------------------------------
// Curve view

CCurveView::CCurveView(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QWidget(parent), CPaneLogic(doc), resources_(std::move(resources)) {
    setObjectName(QStringLiteral("curveView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    // A bar of one coloured check box per channel, ahead of the Frame All button.
    for (int c = 0; c < kChannelCount; ++c) {
        boxes_[c] = new QCheckBox(this);
        boxes_[c]->setChecked(c < 6);  // scale rarely moves; it would flatten the others
        QPalette pal = boxes_[c]->palette();
        pal.setColor(QPalette::WindowText, ChannelColor(c));
        boxes_[c]->setPalette(pal);
        // Toggling only repaints; the value range stays as it was until Frame All.
        connect(boxes_[c], &QCheckBox::toggled, this, [this] { update(); });
        bar->addWidget(boxes_[c]);
    }
    bar->addStretch(1);
    frameAll_ = new QPushButton(this);
    connect(frameAll_, &QPushButton::clicked, this, &CCurveView::FrameAll);
    bar->addWidget(frameAll_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addStretch(1);
    ApplyTexts();
    // Runs here with the unlaid-out size; resizeEvent frames again once the widget has its real
    // size.
    FrameAll();
}

void CCurveView::ApplyTexts() {
    for (int c = 0; c < kChannelCount; ++c) boxes_[c]->setText(ResourceText(resources_, kStrChannelFirst + c));
    frameAll_->setText(ResourceText(resources_, kStrFrameAll));
    setToolTip(ResourceText(resources_, kStrCurvesTip));
}

void CCurveView::OnUpdate(CView*, int hint) {
    if (hint == kHintLanguage) ApplyTexts();
    // A different selected model resets zoom and range to fit it; a view is not kept per model.
    if (doc_.Scene().selectedModel != shownModel_) FrameAll();
    update();
}

QRect CCurveView::PlotRect() const {
    // Starts 4 pixels under the button bar. Margins leave 40 pixels on the left for value labels
    // and 18 below for frame numbers, and the rect is at least 1×1.
    const int top = frameAll_ ? frameAll_->geometry().bottom() + 4 : 24;
    return QRect(40, top, std::max(1, width() - 48), std::max(1, height() - top - 18));
}

QPointF CCurveView::PlotPoint(double frame, double value) const {
    const QRect r = PlotRect();
    // Floored so that a flat range (low equal to high) does not divide by zero.
    const double span = std::max(1e-6, static_cast<double>(range_.high) - range_.low);
    // Values grow upward: with range 0 to 10 on a 200-pixel-high plot, value 5 lands 100 pixels
    // above the bottom.
    return {r.left() + (frame - firstFrame_) * pixelsPerFrame_, r.bottom() - (value - range_.low) / span * r.height()};
}

void CCurveView::FrameAll() {
    const CQuorvane& s = doc_.Scene();
    shownModel_ = s.selectedModel;
    firstFrame_ = 0;
    // Fits frames 0 to lastFrame across the plot's width; the max keeps a scene of zero or
    // negative lastFrame from dividing by zero.
    pixelsPerFrame_ = static_cast<double>(PlotRect().width()) / std::max(1, s.lastFrame);
    std::vector<std::vector<float>> curves, channels = CurveChannels(s, s.selectedModel);
    // Only checked channels decide the range; no channels means no curves are passed.
    for (int c = 0; c < kChannelCount && !channels.empty(); ++c)
        if (boxes_[c]->isChecked()) curves.push_back(std::move(channels[c]));
    range_ = FrameAllRange(curves);
    update();
}

void CCurveView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FrameAll();
}

void CCurveView::paintEvent(QPaintEvent*) {
    const CQuorvane& s = doc_.Scene();
    QPainter p(this);
    p.fillRect(rect(), kSheetBackground);
    const QRect plot = PlotRect();
    p.fillRect(plot, kRulerBackground);
    if (!s.SelectedModelIsValid()) {
        p.setPen(kGreyText);
        p.drawText(plot, Qt::AlignCenter, ResourceText(resources_, kStrNoModelForCurves));
        return;
    }
    p.setClipRect(plot.adjusted(-6, -6, 6, 6));
    // Horizontal grid at round values, with their numbers.
    const double span = std::max(1e-6, static_cast<double>(range_.high) - range_.low);
    // About one grid line per 30 pixels, then rounded up to 2, 5 or 10 times a power of ten: span
    // 7 on 300 pixels gives rough 0.7, mag 0.1 and a grid of 1.0.
    const double rough = span / std::max(1, plot.height() / 30);
    const double mag = std::pow(10.0, std::floor(std::log10(rough)));
    const double grid = rough / mag < 2 ? 2 * mag : (rough / mag < 5 ? 5 * mag : 10 * mag);
    p.setClipping(false);
    p.setPen(kRowShade.lighter(130));
    // The first line is the lowest multiple of grid at or above range_.low.
    for (double v = std::ceil(range_.low / grid) * grid; v <= range_.high; v += grid) {
        const int y = static_cast<int>(PlotPoint(0, v).y());
        p.drawLine(plot.left(), y, plot.right(), y);
        p.drawText(QRect(0, y - 8, 38, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 4));
    }
    const std::vector<int> keys = CDopeSheet::KeyFrames(s, s.selectedModel);
    // The clip reaches 6 pixels past the plot, so diamonds on its edge still show in part.
    p.setClipRect(plot.adjusted(-6, -6, 6, 6));
    const int firstVisible = std::max(0, static_cast<int>(std::floor(firstFrame_)));
    // One frame past the right edge, so the line runs to the border.
    const int lastVisible = std::min(s.lastFrame, static_cast<int>(std::ceil(firstFrame_ + plot.width() / pixelsPerFrame_)) + 1);
    const std::vector<std::vector<float>> channels = CurveChannels(s, s.selectedModel);
    // Zoomed out, a pixel column holds several frames: the line goes through their lowest and
    // highest value there, which draws the same picture with at most two points per column.
    const bool dense = pixelsPerFrame_ < 1.0;
    p.setRenderHint(QPainter::Antialiasing, !dense);
    for (int c = 0; c < kChannelCount && !channels.empty(); ++c) {
        if (!boxes_[c]->isChecked()) continue;
        const std::vector<float>& v = channels[c];
        QPolygonF line;
        // INT_MIN marks that no column has been started, and flush then adds nothing.
        int column = INT_MIN;
        float low = 0, high = 0;
        auto flush = [&] {
            if (column == INT_MIN) return;
            // The point's frame is worked back from the column's pixel, and a second point is
            // added only when the column's low and high differ.
            line << PlotPoint(firstFrame_ + (column - plot.left()) / pixelsPerFrame_, low);
            if (high != low) line << PlotPoint(firstFrame_ + (column - plot.left()) / pixelsPerFrame_, high);
        };
        for (int f = firstVisible; f <= lastVisible && f < static_cast<int>(v.size()); ++f) {
            if (!dense) {
                line << PlotPoint(f, v[f]);
                continue;
            }
            // At 0.25 pixels per frame, four frames share each column.
            const int x = static_cast<int>(PlotPoint(f, 0).x());
            if (x != column) {
                flush();
                column = x;
                low = high = v[f];
            } else {
                low = std::min(low, v[f]);
                high = std::max(high, v[f]);
            }
        }
        // The last column is still open when the loop ends.
        if (dense) flush();
        p.setPen(QPen(ChannelColor(c), dense ? 1.0 : 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
        p.setBrush(ChannelColor(c));
        p.setPen(Qt::black);
        for (int f : keys)
            if (f >= firstVisible && f <= lastVisible) Diamond(p, PlotPoint(f, v[f]), 4);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const double playX = PlotPoint(s.currentFrame, 0).x();
    p.setPen(QPen(kPlayhead, 2));
    p.drawLine(QPointF(playX, plot.top()), QPointF(playX, plot.bottom()));
    p.setClipping(false);
    p.setPen(kText);
    // Frame numbers at least 50 pixels apart: 4 pixels per frame gives a step of 13, starting at
    // firstVisible rounded up to a multiple of it.
    const int step = std::max(1, static_cast<int>(std::ceil(50 / pixelsPerFrame_)));
    for (int f = (firstVisible + step - 1) / step * step; f <= lastVisible; f += step)
        p.drawText(QPointF(PlotPoint(f, 0).x() - 4, plot.bottom() + 14), QString::number(f));
}

void CCurveView::mousePressEvent(QMouseEvent* e) {
    const CQuorvane& s = doc_.Scene();
    if (e->button() != Qt::LeftButton || !s.SelectedModelIsValid()) return;
    const QPointF pos = e->position();
    // The key nearest to the click on any shown curve, within a few pixels, becomes the frame.
    int best = -1;
    // Only keys within 7 pixels count; on a tie the earlier channel and frame win, because the
    // test is strict.
    double bestDistance = 7.0;
    const std::vector<int> keys = CDopeSheet::KeyFrames(s, s.selectedModel);
    const std::vector<std::vector<float>> channels = CurveChannels(s, s.selectedModel);
    for (int c = 0; c < kChannelCount && !channels.empty(); ++c) {
        if (!boxes_[c]->isChecked()) continue;
        const std::vector<float>& v = channels[c];
        for (int f : keys) {
            const QPointF d = PlotPoint(f, v[f]) - pos;
            const double dist = std::hypot(d.x(), d.y());
            if (dist < bestDistance) {
                bestDistance = dist;
                best = f;
            }
        }
    }
    // Moves only the playhead; the dope sheet's selection is untouched.
    if (best >= 0) CDopeSheet::GoToFrame(doc_, best, nullptr);
}

void CCurveView::wheelEvent(QWheelEvent* e) {
    // Only the vertical wheel is read here.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    const double factor = std::pow(1.25, steps);
    const QRect plot = PlotRect();
    if (e->modifiers() & Qt::ControlModifier) {
        // The frame under the cursor stays put: it is found before the zoom, and firstFrame_ is
        // set back from it. The scale is held to 0.01–200 pixels per frame, and since firstFrame_
        // cannot go below 0 the anchor may slide near the start.
        const double frame = firstFrame_ + (e->position().x() - plot.left()) / pixelsPerFrame_;
        pixelsPerFrame_ = std::clamp(pixelsPerFrame_ * factor, 0.01, 200.0);
        firstFrame_ = std::max(0.0, frame - (e->position().x() - plot.left()) / pixelsPerFrame_);
    } else {
        const double span = static_cast<double>(range_.high) - range_.low;
        // Zooms the values around the one under the cursor: range 0–10 at 5 with factor 1.25
        // becomes 1–9, and turning down widens it.
        const double at = range_.low + (plot.bottom() - e->position().y()) / plot.height() * span;
        range_.low = static_cast<float>(at - (at - range_.low) / factor);
        range_.high = static_cast<float>(at + (range_.high - at) / factor);
        // A range that has shrunk below 1e-5, or turned NaN, is reset to fit the curves.
        if (!(range_.high - range_.low > 1e-5f)) FrameAll();
    }
    update();
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// The pane

CMotionPane::CMotionPane(CMotionDoc& doc, ResourceSource resources, QWidget* parent)
    : QTabWidget(parent), CPaneLogic(doc), resources_(std::move(resources)) {
    setObjectName(QStringLiteral("motionPane"));
    setDocumentMode(true);
    // Tabs at the bottom; the dope sheet is tab 0 and the curves tab 1, the order ApplyTexts names
    // them in.
    setTabPosition(QTabWidget::South);
    dope_ = new CDopeSheetView(doc, resources_, this);
    curves_ = new CCurveView(doc, resources_, this);
    addTab(dope_, QString());
    addTab(curves_, QString());
    ApplyTexts();
}

void CMotionPane::ApplyTexts() {
    setTabText(0, ResourceText(resources_, kStrDopeSheetTab));
    setTabText(1, ResourceText(resources_, kStrCurvesTab));
}

void CMotionPane::OnUpdate(CView*, int hint) {
    // Only the tab titles are renewed here; the views' own OnUpdate is not called from this
    // method.
    if (hint == kHintLanguage) ApplyTexts();
}
