// The control pane under the 3D view, laid out from the built-in form 130: axis check boxes
// and value boxes, current frame, last frame, frame rate and the frame slider. Only the three
// frame labels follow the interface language. The editing behaviour is the timeline logic's.
#pragma once

#include <QHash>
#include <QWidget>

#include "panes/ResourceSource.h"
#include "scene/Panes.h"

class QSlider;

class CSliderView : public QWidget, public CTimelineLogic {
    Q_OBJECT
public:
    CSliderView(CMotionDoc& doc, QWidget* parent = nullptr);

    void OnUpdate(CView* sender, int hint) override;
    // Labels 1044, 1045 and 1046 from strings 131, 133 and 134 of `set`.
    void SetLabels(const DaruduResourceSet& set);
    // Boxes 1003, 1004, 1005 with "%f".
    void ShowAxisValues(float x, float y, float z);
    QWidget* Control(int id) const { return controls_.value(id); }
    QString ControlText(int id) const;

private:
    void ShowFrames();
    QHash<int, QWidget*> controls_;
};
