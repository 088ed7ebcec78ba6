// The 3D view drawing a real frame under a virtual X server, read back from the framebuffer:
// background, grid, a lit model, the selection box, the handles on top, smooth against flat
// shading, and a click that picks the model.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "import/LoaderMQO.h"
#include "document/Document.h"
#include "scene/Scene.h"
#include "viewport/MotionView.h"

namespace {

using QuietHost = CSilentDocHost;

struct V3 {
    double x, y, z;
};

// A red UV sphere of radius 150, every face smoothed into its neighbours, wound like the
// modeller's faces (clockwise seen from outside).
void WriteSphere(const std::string& path) {
    const int slices = 16, stacks = 8;
    const double r = 150, pi = 3.14159265358979;
    std::vector<V3> v;
    v.push_back({0, r, 0});
    for (int i = 1; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const double t = pi * i / stacks, p = 2 * pi * j / slices;
            v.push_back({r * std::sin(t) * std::cos(p), r * std::cos(t), r * std::sin(t) * std::sin(p)});
        }
    v.push_back({0, -r, 0});
    auto ring = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
    std::vector<std::vector<int>> faces;
    for (int j = 0; j < slices; ++j) {
        faces.push_back({0, ring(1, j), ring(1, j + 1)});
        for (int i = 1; i < stacks - 1; ++i) faces.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1)});
        faces.push_back({int(v.size()) - 1, ring(stacks - 1, j + 1), ring(stacks - 1, j)});
    }
    // Clockwise from outside: (p1 - p0) x (p2 - p0) points inwards.
    for (auto& f : faces) {
        const V3 &a = v[f[0]], &b = v[f[1]], &c = v[f[2]];
        const V3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        if (n.x * a.x + n.y * a.y + n.z * a.z > 0) std::reverse(f.begin(), f.end());
    }
    std::ofstream out(path);
    out << "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n"
           "\t\"red\" col(1.000 0.000 0.000 1.000) dif(0.800) amb(0.300) emi(0.000) spc(0.000) power(5.00)\n}\n"
           "Object \"ball\" {\n\tvisible 15\n\tshading 1\n\tfacet 89.5\n\tvertex "
        << v.size() << " {\n";
    for (const V3& p : v) out << "\t\t" << p.x << ' ' << p.y << ' ' << p.z << '\n';
    out << "\t}\n\tface " << faces.size() << " {\n";
    for (const auto& f : faces) {
        out << "\t\t" << f.size() << " V(";
        for (size_t k = 0; k < f.size(); ++k) out << (k ? " " : "") << f[k];
        out << ") M(0)\n";
    }
    out << "\t}\n}\nEof\n";
}

QPoint Project(const CMotionView& view, const CVector& p) {
    const view::PickView& pv = view.LastPickView();
    float out[3];
    TransformCoord(MatrixMultiply(pv.view, pv.projection), p.x, p.y, p.z, out);
    return QPoint(int(std::lround((out[0] + 1) / 2 * pv.width)), int(std::lround((1 - out[1]) / 2 * pv.height)));
}

bool Near(QRgb c, int r, int g, int b, int tolerance) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

// Whether a pixel of the colour lies within `radius` of the point (lines are one pixel wide).
bool FoundNear(const QImage& img, QPoint at, int r, int g, int b, int tolerance = 6, int radius = 1) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = at + QPoint(dx, dy);
            if (img.rect().contains(q) && Near(img.pixel(q), r, g, b, tolerance)) return true;
        }
    return false;
}

}  // namespace

class ViewRenderTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<CQuorvane> scene_;
    std::unique_ptr<QuietHost> host_;
    std::unique_ptr<CMotionDoc> doc_;
    std::unique_ptr<CMotionView> view_;

    QImage Frame() { return view_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

private slots:
    void init() {
        scene_ = std::make_unique<CQuorvane>();
        host_ = std::make_unique<QuietHost>();
        scene_->host = host_.get();
        doc_ = std::make_unique<CMotionDoc>(*scene_, *host_);
        view_ = std::make_unique<CMotionView>(*doc_);
        view_->resize(400, 300);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        Frame();
        QVERIFY2(view_->RendererReady(), host_->messages.empty() ? "" : host_->messages.front().second.c_str());
        QCOMPARE(scene_->device, static_cast<CRenderDevice*>(view_.get()));
        const std::string path = (dir_.path() + "/ball.mqo").toStdString();
        WriteSphere(path);
        QVERIFY(ImportMQO(*scene_, path));
        QCOMPARE(scene_->models.size(), size_t(1));
        scene_->BuildTraversal();
        QVERIFY(scene_->models[0].vertexBuffer);
        scene_->selectedModel = kNoModel;
    }
    void cleanup() {
        view_.reset();
        doc_.reset();
        scene_.reset();
    }

    void backgroundGridAndModel() {
        const QImage img = Frame();
        QCOMPARE(img.size(), QSize(400, 300));
        QVERIFY(Near(img.pixel(2, 2), 30, 65, 90, 1));
        QVERIFY(Near(img.pixel(397, 297), 30, 65, 90, 1));
        // The first paints already measured the repaint rate.
        QVERIFY2(view_->MeterText().startsWith("FPS "), qPrintable(view_->MeterText()));
        // A grid line well away from the ball, and the red X axis beyond it.
        for (const CVector& p : {CVector(-350, 0, -300), CVector(350, 0, -425), CVector(-250, 0, 150)}) {
            QVERIFY(img.rect().contains(Project(*view_, p)));
            QVERIFY(FoundNear(img, Project(*view_, p), 91, 105, 91));
        }
        QVERIFY(img.rect().contains(Project(*view_, {350, 0, 0})));
        QVERIFY(FoundNear(img, Project(*view_, {350, 0, 0}), 255, 0, 0, 10));
        // The ball covers its centre: lit red, nothing of the background or grid.
        const QRgb centre = img.pixel(Project(*view_, {0, 0, 0}));
        QVERIFY2(qRed(centre) > 120 && qGreen(centre) < 40 && qBlue(centre) < 40, qPrintable(QString::number(centre, 16)));
        // A hidden model leaves the background.
        scene_->models[0].visible = 0;
        QVERIFY(Near(Frame().pixel(Project(*view_, {40, 40, 0})), 30, 65, 90, 1));
    }

    void smoothAndFlatShadingDiffer() {
        const QImage smooth = Frame();
        scene_->smoothShading = 0;
        doc_->UpdateAllViews(107);
        const QImage flat = Frame();
        int differing = 0;
        for (int y = 0; y < smooth.height(); ++y)
            for (int x = 0; x < smooth.width(); ++x)
                if (!Near(smooth.pixel(x, y), qRed(flat.pixel(x, y)), qGreen(flat.pixel(x, y)), qBlue(flat.pixel(x, y)), 4))
                    ++differing;
        QVERIFY2(differing > 500, qPrintable(QString::number(differing)));
        scene_->smoothShading = 1;
    }

    void selectionBoxAndHandlesOnTop() {
        const QImage before = Frame();
        // What a pick does on selecting: the box follows the bounds.
        scene_->models[0].ComputeBounds();
        scene_->models[0].BuildOutline();
        scene_->selectedModel = 0;
        scene_->transformMode = 0;
        const QImage img = Frame();
        const CModel& m = scene_->models[0];
        const CVector lo = m.boundsMin, hi = m.boundsMax;
        int white = 0, whiteBefore = 0;
        for (float x : {lo.x, hi.x})
            for (float y : {lo.y, hi.y}) {
                // Midpoints of the four edges along z, then along y and x.
                const CVector pts[3] = {{x, y, (lo.z + hi.z) / 2}, {x, (lo.y + hi.y) / 2, y == lo.y ? lo.z : hi.z},
                                        {(lo.x + hi.x) / 2, x == lo.x ? lo.y : hi.y, y == lo.y ? lo.z : hi.z}};
                for (const CVector& p : pts) {
                    white += FoundNear(img, Project(*view_, p), 255, 255, 255, 3);
                    whiteBefore += FoundNear(before, Project(*view_, p), 255, 255, 255, 3);
                }
            }
        QVERIFY2(white >= 5, qPrintable(QString::number(white)));
        QCOMPARE(whiteBefore, 0);
        // The handles lie inside the ball yet show over it, in their pure colours.
        QVERIFY(FoundNear(img, Project(*view_, {86, 0, 0}), 255, 0, 0, 8));
        QVERIFY(FoundNear(img, Project(*view_, {0, 86, 0}), 0, 255, 0, 8));
        QVERIFY(FoundNear(img, Project(*view_, {0, 0, 0}), 255, 255, 0, 8, 2) ||
                FoundNear(img, Project(*view_, {0, 0, 0}), 0, 0, 255, 8, 2));
        QVERIFY(!FoundNear(before, Project(*view_, {86, 0, 0}), 255, 0, 0, 8));
        // Zooming the camera in keeps the handles' size on screen.
        const QPoint tip = Project(*view_, {86, 0, 0}) - Project(*view_, {0, 0, 0});
        scene_->camera[0].scale = {2, 2, 2};
        const QImage zoomed = Frame();
        QVERIFY(FoundNear(zoomed, Project(*view_, {0, 0, 0}) + tip, 255, 0, 0, 8, 2));
    }

    void clickPicksTheModel() {
        Frame();
        QCOMPARE(doc_->mouseMode, 0);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(scene_->selectedModel, kNoModel);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, Project(*view_, {0, 0, 0}));
        QCOMPARE(scene_->selectedModel, 0);
        QCOMPARE(scene_->pickedHandle, 3);
        QCOMPARE(doc_->mouseMode, 2);
        QCOMPARE(scene_->models[0].boxLines[0].x, scene_->models[0].boundsMax.x);
    }

    void dragsPanTheCameraOrMoveThePickedModel() {
        Frame();
        CAnimation& cam = scene_->camera[0];
        const CVector start = cam.position;
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(view_.get(), QPoint(15, 5));
        QTest::mouseMove(view_.get(), QPoint(15, 15));
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(15, 15));
        QCOMPARE(cam.position, CVector(start.x + 10, start.y - 10, start.z));
        QVERIFY(!doc_->IsModified());  // camera moves are not edits

        // A click on the ball picks its centre handle; dragging then moves its frame record
        // in the camera's frame.
        const QPoint at = Project(*view_, {0, 0, 0});
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, at);
        QCOMPARE(scene_->pickedHandle, 3);
        QTest::mouseMove(view_.get(), at + QPoint(5, 5));
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, at + QPoint(5, 5));
        const CAnimation* rec = RecordAt(scene_->models[0], scene_->currentAnimation, scene_->currentFrame);
        QVERIFY(rec);
        const float rx = cam.rotation.x * kDegToRad, ry = cam.rotation.y * kDegToRad;
        QVERIFY(std::fabs(rec->position.x - std::cos(ry) * 5) < 1e-4);
        QVERIFY(std::fabs(rec->position.y + std::cos(rx) * 5) < 1e-4);
        QVERIFY(std::fabs(rec->position.z - (std::sin(rx) * 5 + std::sin(ry) * 5)) < 1e-4);
        QVERIFY(doc_->IsModified());
    }
};

QTEST_MAIN(ViewRenderTest)
#include "test_view_render.moc"
