// The motion pane under the 3D view: the dope sheet (every key of every model over the frames)
// and the curve view (the selected model's nine channels as playback derives them), as two
// tabs. What a click or a drag does to the scene is CDopeSheet's; these draw and read the mouse.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <array>

#include "document/DopeSheet.h"
#include "document/Panes.h"
#include "panes/ResourceSource.h"

// Resource strings of the motion pane.
inline constexpr int kStrDopeSheetTab = 61800;
inline constexpr int kStrCurvesTab = 61801;
inline constexpr int kStrAllModels = 61802;
inline constexpr int kStrDopeSheetTip = 61803;
inline constexpr int kStrCurvesTip = 61804;
inline constexpr int kStrFrameAll = 61805;
inline constexpr int kStrChannelFirst = 61806;  // 9 names: position, rotation, scale x X/Y/Z
inline constexpr int kStrNoModelForCurves = 61815;
inline constexpr int kStrOnionSettings = 61816;
inline constexpr int kStrOnionCount = 61817;
inline constexpr int kStrOnionByKeys = 61818;
inline constexpr int kStrOnionAllModels = 61819;

class CDopeSheetView : public QWidget, public CPaneLogic {
    Q_OBJECT
public:
    CDopeSheetView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;
    CDopeSheet& Sheet() { return sheet_; }
    const CDopeSheet& Sheet() const { return sheet_; }
    // The pixel centre of the diamond of `frame` in row `row` (0 the summary row).
    QPoint KeyPoint(int row, int frame) const;
    // The frames the last move drag offered while it was under way (for tests and the status).
    int DragDelta() const { return dragDelta_; }
    QSize sizeHint() const override { return {600, 200}; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class Drag { kNone, kScrub, kMove, kBox };
    void Scrub(int x);

    ResourceSource resources_;
    CDopeSheet sheet_;
    std::vector<DopeRow> rows_;
    // Frames where any model has a key, kept until a hint says the keys may have changed.
    std::vector<uint8_t> summaryKeys_;
    bool summaryDirty_ = true;
    Drag drag_ = Drag::kNone;
    QPoint pressPos_, dragPos_;
    int dragDelta_ = 0;
    bool pressedOnSelected_ = false;
    std::vector<KeyRef> pressedKeys_;
    SelectMode boxMode_ = SelectMode::kReplace;
};

class CCurveView : public QWidget, public CPaneLogic {
    Q_OBJECT
public:
    CCurveView(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;
    // Shows every frame and the full value range of the enabled channels.
    void FrameAll();
    QCheckBox* ChannelBox(int channel) const { return boxes_[channel]; }
    // The pixel of (frame, value) in the plot.
    QPointF PlotPoint(double frame, double value) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyTexts();
    QRect PlotRect() const;

    ResourceSource resources_;
    std::array<QCheckBox*, kChannelCount> boxes_{};
    QPushButton* frameAll_ = nullptr;
    double firstFrame_ = 0, pixelsPerFrame_ = 4;
    ValueRange range_;
    int shownModel_ = kNoModel;
};

class CMotionPane : public QTabWidget, public CPaneLogic {
    Q_OBJECT
public:
    CMotionPane(CMotionDoc& doc, ResourceSource resources, QWidget* parent = nullptr);
    void OnUpdate(CView* sender, int hint) override;
    CDopeSheetView* DopeSheet() const { return dope_; }
    CCurveView* Curves() const { return curves_; }

private:
    void ApplyTexts();
    ResourceSource resources_;
    CDopeSheetView* dope_;
    CCurveView* curves_;
};
