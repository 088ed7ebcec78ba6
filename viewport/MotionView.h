// The 3D view. For now it clears to the scene's background colour and repaints on every hint;
// the renderer and the mouse interaction fill it in later.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "scene/Document.h"

class CMotionView : public QOpenGLWidget, protected QOpenGLFunctions, public CView {
    Q_OBJECT
public:
    CMotionView(CMotionDoc& doc, QWidget* parent = nullptr);
    ~CMotionView() override;

    void OnUpdate(CView* sender, int hint) override;
    int RepaintCount() const { return repaints_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    CMotionDoc& doc_;
    int repaints_ = 0;
};
