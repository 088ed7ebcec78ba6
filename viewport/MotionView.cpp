#include "viewport/MotionView.h"

#include "scene/Scene.h"

CMotionView::CMotionView(CMotionDoc& doc, QWidget* parent) : QOpenGLWidget(parent), doc_(doc) {
    setMinimumSize(0, 0);
    doc_.AddView(this);
}

CMotionView::~CMotionView() { doc_.RemoveView(this); }

void CMotionView::OnUpdate(CView*, int) {
    ++repaints_;
    update();
}

void CMotionView::initializeGL() { initializeOpenGLFunctions(); }

void CMotionView::paintGL() {
    const uint32_t c = doc_.Scene().backgroundColor;  // 0x00BBGGRR
    glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
