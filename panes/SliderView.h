// The control pane under the 3D view, built from the controls of form 130 and laid out by a
// grid that follows the labels' lengths in either language: axis check boxes and value boxes,
// current frame, last frame, frame rate and the frame slider under them, and the playback
// timer. Only the three frame labels follow the interface language. What a commit does to the
// scene is the timeline logic's; this pane reads the boxes, keeps the widgets in step with the
// scene and asks for the 3D view to be repainted.
#pragma once

#include <QHash>
#include <QSlider>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include "panes/ResourceSource.h"
#include "document/Panes.h"

// A horizontal slider with tick marks at chosen positions only (the key frames), drawn above
// the groove; Qt's own ticks can only be evenly spaced.
class CFrameSlider : public QSlider {
    Q_OBJECT
public:
    explicit CFrameSlider(QWidget* parent = nullptr);
    void ClearTicks();
    void SetTick(int position);
    const QVector<int>& Ticks() const { return ticks_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QVector<int> ticks_;
};

class CSliderView : public QWidget, public CTimelineLogic {
    Q_OBJECT
public:
    CSliderView(CMotionDoc& doc, QWidget* parent = nullptr);
    ~CSliderView() override;

    void OnUpdate(CView* sender, int hint) override;
    // Labels 1044, 1045 and 1046 from strings 131, 133 and 134 of `set`.
    void SetLabels(const DaruduResourceSet& set);
    // Boxes 1003, 1004, 1005 with "%f".
    void ShowAxisValues(float x, float y, float z);
    QWidget* Control(int id) const { return controls_.value(id); }
    QString ControlText(int id) const;
    CFrameSlider* Slider() const { return slider_; }
    // The height that shows every control of the pane: the bottom of the lowest one.
    int NeededHeight() const;
    const QTimer& PlaybackTimer() const { return timer_; }
    // One playback step, what every tick of the timer does: the next frame, after the last
    // one frame 0.
    void StepPlayback();
    // Commits the box that has the keyboard focus, as leaving it would (a command or an undo
    // acts on what was typed). Nothing when no box of the pane has the focus.
    void CommitFocusedBox();
    // Shows the scene's values in every box: the mode values, the frames and the rate.
    void ShowAll();

signals:
    // The scene shown in the 3D view changed without an update hint (typed values, a frame
    // chosen on the slider or the current-frame box, a timer tick).
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowCurrentFrame();
    void RefreshFrameRange();
    void RefreshKeyTicks();
    void ShowModeValues();
    void SetThumb(int position);
    void StopTimer();
    void StartTimer();
    void CommitBox(int id);
    void OnValueBoxLeft();
    void OnCurrentFrameLeft();
    void OnLastFrameLeft();
    void OnRateTyped();
    void OnRateChosen(int index);
    void OnSliderMoved(int position);
    // Puts the box back to what the pane last showed in it, then (once the current event is
    // over) shows message `stringId` and returns the focus to the box.
    void Refuse(int id, int stringId, const char* text);
    int BoxId(QObject* watched) const;
    bool Unchanged(int id) const { return BoxText(id) == shown_.value(id); }
    QString BoxText(int id) const;
    void SetBoxText(int id, const QString& text);

    QHash<int, QWidget*> controls_;
    // The text the pane itself last put into each box: leaving a box that still holds it
    // changes nothing.
    QHash<int, QString> shown_;
    CFrameSlider* slider_ = nullptr;
    QTimer timer_;
    // Set while the pane moves the thumb itself, so that only the user's moves count as
    // choosing a frame.
    bool settingThumb_ = false;
    bool committing_ = false;
};
