// Times one frame of the 3D view on a large mesh against the floor of what the GL driver needs
// for the same vertices: one glDrawArrays of the same vertex layout and count through a
// trivial shader (position only, one colour), in the same context, framebuffer and size.
// Both are finished with glFinish before the clock stops, and they take turns, so a busy
// moment of a shared machine hurts both alike.
//
// Usage: render_bench MODEL.mqo [FRAMES] [ROUNDS] [WIDTH HEIGHT]
//   FRAMES per round and per renderer (default 20), ROUNDS (default 5): the best round counts.
//   RENDER_BENCH_ZOOM=S sets the camera zoom (default 0.3, which shows the whole large mesh);
//   RENDER_BENCH_IMAGE=FILE.png saves our last frame, to see what was timed;
//   RENDER_BENCH_REFERENCE=FILE.png compares it with an earlier one, pixel by pixel (a change
//   to the renderer that is meant to be faster only should show no difference).
// Prints ms/frame of each and the ratio ours/bare. Exit status 0, or 2 when it could not run.
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "import/LoaderMQO.h"
#include "document/Document.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

namespace {

class QuietHost : public CSilentDocHost {
public:
    void ShowMessage(int, const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

// The view with its paint callable outside Qt's paint path, so that the window's compositing
// is not part of the measurement.
class BenchView : public CMotionView {
public:
    using CMotionView::CMotionView;
    void Draw() { paintGL(); }
};

const char* kBareVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uWorldViewProj;
void main() { gl_Position = uWorldViewProj * vec4(aPos, 1.0); }
)";

const char* kBareFragment = R"(#version 330 core
out vec4 fragColour;
void main() { fragColour = vec4(0.8, 0.8, 0.8, 1.0); }
)";

// Events until the window is on screen, at most five seconds.
bool WaitExposed(QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (w.windowHandle() && w.windowHandle()->isExposed()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: render_bench MODEL.mqo [FRAMES] [ROUNDS] [WIDTH HEIGHT]\n");
        return 2;
    }
    const int frames = args.size() > 2 ? std::max(1, args[2].toInt()) : 20;
    const int rounds = args.size() > 3 ? std::max(1, args[3].toInt()) : 5;
    const int width = args.size() > 5 ? args[4].toInt() : 800, height = args.size() > 5 ? args[5].toInt() : 600;

    CQuorvane scene;
    QuietHost host;
    scene.host = &host;
    CMotionDoc doc(scene, host);
    BenchView view(doc);
    view.resize(width, height);
    view.show();
    if (!WaitExposed(view)) {
        std::fprintf(stderr, "error: the view was not shown\n");
        return 2;
    }
    view.grabFramebuffer();  // the context exists from here on
    if (!view.RendererReady()) {
        std::fprintf(stderr, "error: no OpenGL 3.3 context\n");
        return 2;
    }
    QElapsedTimer load;
    load.start();
    if (!ImportMQO(scene, args[1].toStdString())) {
        std::fprintf(stderr, "error: cannot import %s\n", qPrintable(args[1]));
        return 2;
    }
    scene.BuildTraversal();
    scene.selectedModel = kNoModel;
    if (scene.camera.empty()) scene.ResetCamera();
    // Zoomed out so that the whole mesh is in the picture, as a user would look at it.
    const float zoom = qEnvironmentVariableIsSet("RENDER_BENCH_ZOOM") ? qEnvironmentVariable("RENDER_BENCH_ZOOM").toFloat() : 0.3f;
    scene.camera[0].scale = CVector(zoom, zoom, zoom);
    const double loadMs = double(load.nsecsElapsed()) / 1e6;

    // The same vertices, back to back, in the renderer's layout.
    std::vector<view::ModelVertex> all;
    size_t triangles = 0;
    for (CModel& m : scene.models) {
        const std::vector<view::ModelVertex> v = view::ModelVertices(m, scene.materials.size());
        all.insert(all.end(), v.begin(), v.end());
        for (int n : m.materialTriangles) triangles += size_t(std::max(n, 0));
    }

    view.makeCurrent();
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(ctx);
    if (!gl) {
        std::fprintf(stderr, "error: no OpenGL 3.3 functions\n");
        return 2;
    }
    const QByteArray renderer = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    const QByteArray version = reinterpret_cast<const char*>(gl->glGetString(GL_VERSION));

    // Our renderer, first frame: uploads the model buffers.
    const int vw = int(width * view.devicePixelRatioF()), vh = int(height * view.devicePixelRatioF());
    gl->glViewport(0, 0, vw, vh);
    view.Draw();
    gl->glFinish();

    QOpenGLShaderProgram bare;
    bare.addShaderFromSourceCode(QOpenGLShader::Vertex, kBareVertex);
    bare.addShaderFromSourceCode(QOpenGLShader::Fragment, kBareFragment);
    if (!bare.link()) {
        std::fprintf(stderr, "error: the bare shader does not link\n");
        return 2;
    }
    GLuint vao = 0, vbo = 0;
    gl->glGenVertexArrays(1, &vao);
    gl->glGenBuffers(1, &vbo);
    gl->glBindVertexArray(vao);
    gl->glBindBuffer(GL_ARRAY_BUFFER, vbo);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(view::ModelVertex)), all.data(), GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(view::ModelVertex), nullptr);
    gl->glBindVertexArray(0);
    // Every model of the mesh sits at the origin of the world, so one matrix serves them all.
    const Matrix4 wvp = MatrixMultiply(view.LastPickView().view,
                                       view::GLPerspectiveMatrix(scene.fieldOfView, float(width), float(height)));
    const GLint wvpAt = bare.uniformLocation("uWorldViewProj");
    // The same depth test and culling as ours, so both shade the same fragments.
    auto drawBare = [&] {
        gl->glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glEnable(GL_CULL_FACE);
        gl->glFrontFace(GL_CW);
        gl->glCullFace(GL_BACK);
        gl->glDisable(GL_BLEND);
        bare.bind();
        gl->glUniformMatrix4fv(wvpAt, 1, GL_FALSE, &wvp.m[0][0]);
        gl->glBindVertexArray(vao);
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(all.size()));
        gl->glBindVertexArray(0);
        bare.release();
    };
    drawBare();
    gl->glFinish();

    auto time = [&](auto&& draw) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            draw();
            gl->glFinish();
        }
        return double(t.nsecsElapsed()) / 1e6 / frames;
    };
    std::printf("renderer: %s, %s\n", renderer.constData(), version.constData());
    std::printf("model: %zu models, %zu triangles, %zu vertices drawn, %dx%d, loaded in %.0f ms\n",
                scene.models.size(), triangles, all.size(), width, height, loadMs);
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(time([&] { view.Draw(); }));
        theirs.push_back(time(drawBare));
        std::printf("round %d: ours %.2f ms/frame, bare %.2f ms/frame\n", r + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }
    gl->glDeleteBuffers(1, &vbo);
    gl->glDeleteVertexArrays(1, &vao);
    view.doneCurrent();
    const QString image = qEnvironmentVariable("RENDER_BENCH_IMAGE"), reference = qEnvironmentVariable("RENDER_BENCH_REFERENCE");
    if (!image.isEmpty() || !reference.isEmpty()) {
        const QImage frame = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        if (!image.isEmpty() && !frame.save(image)) std::fprintf(stderr, "cannot save %s\n", qPrintable(image));
        if (!reference.isEmpty()) {
            const QImage ref = QImage(reference).convertToFormat(QImage::Format_RGB32);
            if (ref.size() != frame.size()) {
                std::printf("reference %s: other size or unreadable\n", qPrintable(reference));
            } else {
                int differing = 0, largest = 0;
                for (int y = 0; y < ref.height(); ++y)
                    for (int x = 0; x < ref.width(); ++x) {
                        const QRgb a = ref.pixel(x, y), b = frame.pixel(x, y);
                        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                                std::abs(qBlue(a) - qBlue(b))});
                        differing += d > 0;
                        largest = std::max(largest, d);
                    }
                std::printf("against %s: %d pixels differ, by at most %d\n", qPrintable(reference), differing, largest);
            }
        }
    }

    const double bestOurs = *std::min_element(ours.begin(), ours.end());
    const double bestBare = *std::min_element(theirs.begin(), theirs.end());
    std::printf("best of %d rounds of %d frames\n", rounds, frames);
    std::printf("  ours %.2f ms/frame\n  bare %.2f ms/frame\n  ratio ours/bare %.3f\n", bestOurs, bestBare,
                bestOurs / bestBare);
    return 0;
}
