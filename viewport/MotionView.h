// The 3D view: draws the posed scene with OpenGL 3.3 core (a shader pair standing in for the
// fixed-function directional light and material terms), the ground grid and axes, the box of
// the selected model and its handles, and turns mouse drags into camera moves, picks and
// manipulation of the selected model's frame record.
#pragma once

#include <QOpenGLWidget>
#include <memory>

#include "document/Document.h"
#include "scene/Host.h"
#include "viewport/ViewMath.h"

class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;
struct GLTrash;

class CMotionView : public QOpenGLWidget, public CView, public CRenderDevice {
    Q_OBJECT
public:
    CMotionView(CMotionDoc& doc, QWidget* parent = nullptr);
    ~CMotionView() override;

    void OnUpdate(CView* sender, int hint) override;
    int RepaintCount() const { return repaints_; }
    // False when no OpenGL 3.3 context could be had; the view then draws nothing.
    bool RendererReady() const { return ready_; }

    // CRenderDevice: both keep the data on the CPU and upload at the next paint, so the core may
    // call them while no context is current.
    std::shared_ptr<RenderResource> CreateTexture(int width, int height, const uint32_t* argb) override;
    std::shared_ptr<RenderResource> BuildModelBuffer(CModel& model) override;
    // Any thread: touches nothing of the view but what every buffer shares.
    std::shared_ptr<RenderResource> BuildModelBufferAside(CModel& model, size_t materialCount) override;
    // Every model's buffer released and built again.
    // `keepAside`: geometry made beside the program for the scene as it now is (a read taken
    // over) is kept, once, rather than made again.
    void RebuildAllModelBuffers(bool keepAside = false);

    // What the last frame left for picking.
    const view::PickView& LastPickView() const { return pickView_; }
    const view::HandleMatrices& LastHandleMatrices() const { return handles_; }

    // The onion skin and the motion path; the view repaints with them.
    void SetMotionAids(const view::MotionAids& aids);
    const view::MotionAids& MotionAids() const { return aids_; }
    // How many ghosts and path points the last frame drew (for tests).
    int LastGhostCount() const { return lastGhosts_; }
    int LastPathPoints() const { return lastPathPoints_; }

    // Text the frame-rate meter shows, once a measurement was taken.
    QString MeterText() const { return meterText_; }

    // Navigation: the camera brought round the selected model, or round every visible model
    // (the selected one when `selectedOnly` and there is one); false when there is nothing to
    // frame. The work is done at the next paint, where the world matrices and the view's size
    // are at hand.
    bool FrameModels(bool selectedOnly);
    // The ground grid and the axes, shown or not.
    bool GridVisible() const { return gridVisible_; }
    void SetGridVisible(bool on);

signals:
    // The meter's text for the status bar pane.
    void frameRateMeasured(const QString& text);
    // The axis boxes should show these values.
    void axisValuesChanged(float x, float y, float z);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Fixed;    // the prebuilt grid and handle buffers
    struct Shaders;  // the programs with their uniform locations
    void RenderFrame();
    void ReleaseGL();
    // Deletes the names waiting in the trash; the context they belong to must be current.
    void EmptyTrash();
    void DrawGhosts(CQuorvane& scene, const Matrix4& view);
    void DrawMotionPath(CQuorvane& scene, const Matrix4& view);
    void DrawHandles(CQuorvane& scene, const std::vector<Matrix4>& world, const std::vector<char>& visited);
    bool Pick(float x, float y);
    void ShowPositionValues();
    CAnimation* SelectedRecord();

    CMotionDoc& doc_;
    int repaints_ = 0;
    bool ready_ = false;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    std::unique_ptr<Shaders> shaders_;
    std::unique_ptr<Fixed> fixed_;
    std::shared_ptr<GLTrash> trash_;
    view::PickView pickView_;
    view::HandleMatrices handles_;
    int lastAimedModel_ = -1;
    CVector lastOffset_;  // the aiming offset of the last frame
    enum class Framing { kNone, kAll, kSelected } framing_ = Framing::kNone;
    size_t modelsSeen_ = 0;  // models present at the last hint, to frame a first import
    bool gridVisible_ = true;
    view::MotionAids aids_;
    int lastGhosts_ = 0, lastPathPoints_ = 0;

    bool left_ = false, middle_ = false, right_ = false;
    int lastX_ = 0, lastY_ = 0;
    QString meterText_;
};
