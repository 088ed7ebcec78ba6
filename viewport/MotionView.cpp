#include "viewport/MotionView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QTimer>
#include <QKeyEvent>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <cstring>

#include "scene/SystemMemory.h"
#include "scene/Scene.h"

// GL names whose owners went away while no context was current; deleted at the next paint.
// `generation` changes whenever the context is replaced, so stale names are uploaded again.
struct GLTrash {
    int generation = 0;
    std::vector<GLuint> buffers, arrays, textures;
    size_t bytes = 0;  // what the driver holds for them
};

namespace {
// Deleting this much GL storage at once (a big model closed or replaced) is worth giving the
// freed memory back to the system; smaller deletions leave it for the next buffer.
constexpr size_t kBigDeletion = size_t(32) << 20;
}  // namespace

namespace {

// A model's triangles as indices into its distinct vertices: a vertex shared by several faces
// with the same normal and texture coordinate is stored and shaded once. The indices keep the
// triangles in material order, so the draw calls and the picture are those of the plain list.
class GLModelBuffer : public RenderResource {
public:
    std::vector<view::ModelVertex> data;
    std::vector<uint32_t> indices;
    GLuint vbo = 0, ibo = 0, vao = 0;
    int generation = -1;
    std::weak_ptr<GLTrash> trash;
    // Made beside the program for a scene of `materials` materials, and not yet taken as such.
    bool madeAside = false;
    size_t materials = 0;
    ~GLModelBuffer() override {
        if (auto t = trash.lock(); t && generation == t->generation) {
            t->buffers.push_back(vbo);
            t->buffers.push_back(ibo);
            t->arrays.push_back(vao);
            t->bytes += data.size() * sizeof(view::ModelVertex) + indices.size() * sizeof(uint32_t);
        }
    }
};

// Splits a triangle list into distinct vertices (equal in every bit) and indices, with an
// open-addressing table sized for the worst case of no sharing at all.
void IndexVertices(const std::vector<view::ModelVertex>& list, std::vector<view::ModelVertex>& unique,
                   std::vector<uint32_t>& indices) {
    static_assert(sizeof(view::ModelVertex) == 32);
    unique.clear();
    indices.clear();
    indices.reserve(list.size());
    size_t size = 16;
    while (size < list.size() * 2) size *= 2;
    const uint32_t empty = UINT32_MAX;
    std::vector<uint32_t> table(size, empty);
    for (const view::ModelVertex& v : list) {
        uint64_t w[4];
        std::memcpy(w, &v, sizeof w);
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint64_t x : w) {
            h = (h ^ x) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        size_t at = size_t(h) & (size - 1);
        while (table[at] != empty && std::memcmp(&unique[table[at]], &v, sizeof v) != 0) at = (at + 1) & (size - 1);
        if (table[at] == empty) {
            table[at] = uint32_t(unique.size());
            unique.push_back(v);
        }
        indices.push_back(table[at]);
    }
    unique.shrink_to_fit();
}

class GLTexture : public RenderResource {
public:
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    bool opaque = true;  // every texel's alpha is 255, so blending cannot change a pixel
    GLuint id = 0;
    int generation = -1;
    std::weak_ptr<GLTrash> trash;
    ~GLTexture() override {
        if (auto t = trash.lock(); t && generation == t->generation) {
            t->textures.push_back(id);
            t->bytes += argb.size() * sizeof(uint32_t);
        }
    }
};

// Per-vertex lighting in view space, as the fixed-function pipeline does it: emissive, ambient
// (material ambient times the white scene ambient plus the light's), diffuse by N.L, and a
// specular highlight with a local viewer. FLAT makes the first vertex colour the whole
// triangle.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uWorldView;
uniform mat4 uProj;
uniform mat3 uNormalMatrix;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;
uniform vec4 uDiffuse, uAmbient, uSpecular, uEmissive;
uniform float uPower;
#ifdef TEXTURED
QUAL out vec4 vColour;
QUAL out vec3 vSpecular;
out vec2 vUV;
#else
QUAL out vec3 vLit;
#endif
void main() {
    vec4 p = uWorldView * vec4(aPos, 1.0);
    gl_Position = uProj * p;
    vec3 n = normalize(uNormalMatrix * aNormal);
    vec3 toLight = -uLightDir;
    float nl = max(dot(n, toLight), 0.0);
    vec3 c = uEmissive.rgb + uAmbient.rgb * (vec3(1.0) + uLightAmbient.rgb) + uDiffuse.rgb * uLightDiffuse.rgb * nl;
    vec3 s = vec3(0.0);
    if (nl > 0.0) {
        vec3 h = normalize(normalize(-p.xyz) + toLight);
        float nh = max(dot(n, h), 0.0);
        if (nh > 0.0) s = uSpecular.rgb * uLightSpecular.rgb * pow(nh, uPower);
    }
#ifdef TEXTURED
    vColour = vec4(clamp(c, 0.0, 1.0), uDiffuse.a);
    vSpecular = clamp(s, 0.0, 1.0);
    vUV = aUV;
#else
    vLit = clamp(c, 0.0, 1.0) + clamp(s, 0.0, 1.0);
#endif
}
)";

// Without TEXTURED the texture counts as white, as an unbound one does, so nothing is sampled;
// the colour and the highlight then arrive already added, one interpolated value instead of
// two (the sum of two interpolations and the interpolation of the sum differ at most in the
// last bit, which shows as 1 of 255 on a rare pixel), and the alpha, the same over the whole
// triangle, comes straight from the material. Fewer varyings make the triangle setup and
// every fragment cheaper.
const char* kLitFragment = R"(
out vec4 fragColour;
#ifdef TEXTURED
QUAL in vec4 vColour;
QUAL in vec3 vSpecular;
in vec2 vUV;
uniform sampler2D uTexture;
void main() {
    vec4 t = texture(uTexture, vUV);
    fragColour = vec4(t.rgb * vColour.rgb + vSpecular, t.a * vColour.a);
}
#else
QUAL in vec3 vLit;
uniform vec4 uDiffuse;
void main() { fragColour = vec4(vLit, uDiffuse.a); }
#endif
)";

// Unlit coloured lines and handle triangles; the colour arrives as the bytes of 0xAARRGGBB.
const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
uniform mat4 uWorldView;
uniform mat4 uProj;
out vec4 vColour;
void main() {
    gl_Position = uProj * uWorldView * vec4(aPos, 1.0);
    vColour = aColour.zyxw;
}
)";

const char* kLineFragment = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

QByteArray Source(const char* body, bool flat, bool textured) {
    return QByteArray("#version 330 core\n#define QUAL ") + (flat ? "flat" : "") + "\n" +
           (textured ? "#define TEXTURED\n" : "") + body;
}

// The process-wide frame-rate meter: started with the program, restarted when the main window
// has its panes (which is when the 3D view is made).
view::FrameMeter& Meter() {
    static view::FrameMeter meter;
    return meter;
}

uint32_t SystemMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const char* kNoContextText = "Direct3D の初期化に結局失敗しました。";

}  // namespace

// The lit programs by shading (smooth, flat) and texturing (none, textured), and the line
// program, with their uniform locations looked up once.
struct CMotionView::Shaders {
    struct Lit {
        std::unique_ptr<QOpenGLShaderProgram> program;
        GLint worldView = -1, proj = -1, normalMatrix = -1, lightDir = -1, lightDiffuse = -1, lightSpecular = -1,
              lightAmbient = -1, diffuse = -1, ambient = -1, specular = -1, emissive = -1, power = -1, texture = -1;
        const CModel* model = nullptr;  // whose matrices the program holds in this frame
    };
    Lit lit[2][2];
    std::unique_ptr<QOpenGLShaderProgram> line;
    GLint lineWorldView = -1, lineProj = -1;
};

// The grid and handle buffers, built once per context.
struct CMotionView::Fixed {
    struct Mesh {
        GLuint vao = 0, vbo = 0;
        GLsizei triangles = 0, lines = 0;  // vertex counts
    };
    Mesh grid, move, rings[3], centre, scale, box, path;
};

CMotionView::CMotionView(CMotionDoc& doc, QWidget* parent)
    : QOpenGLWidget(parent), doc_(doc), trash_(std::make_shared<GLTrash>()) {
    setMinimumSize(0, 0);
    // A click gives the view the keyboard, so that a box being typed in commits first and the
    // view's own keys reach it.
    setFocusPolicy(Qt::StrongFocus);
    QSurfaceFormat f = format();
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    setFormat(f);
    Meter().Reset(SystemMilliseconds());
    doc_.AddView(this);
}

CMotionView::~CMotionView() {
    if (doc_.Scene().device == this) doc_.Scene().device = nullptr;
    makeCurrent();
    ReleaseGL();
    doneCurrent();
    doc_.RemoveView(this);
}

void CMotionView::OnUpdate(CView*, int hint) {
    ++repaints_;
    // Imports, openings and shading changes invalidate the model geometry.
    if (hint == 101 || hint == 102 || hint == 104 || hint == 107) RebuildAllModelBuffers(hint == 102 || hint == 104);
    // Models imported into an empty scene are brought into view: a large model would otherwise
    // open as a dot and a small one fill the window. A project keeps the camera it was saved with.
    const size_t count = doc_.Scene().models.size();
    if (modelsSeen_ == 0 && count > 0 && hint == kHintOpened && doc_.LastOpenWasImport()) framing_ = Framing::kAll;
    modelsSeen_ = count;
    update();
}

bool CMotionView::FrameModels(bool selectedOnly) {
    const CQuorvane& s = doc_.Scene();
    if (s.models.empty()) return false;
    framing_ = selectedOnly && s.IsValidModel(s.selectedModel) ? Framing::kSelected : Framing::kAll;
    update();
    return true;
}

void CMotionView::SetGridVisible(bool on) {
    gridVisible_ = on;
    update();
}

std::shared_ptr<RenderResource> CMotionView::CreateTexture(int width, int height, const uint32_t* argb) {
    if (width <= 0 || height <= 0 || !argb) return nullptr;
    auto t = std::make_shared<GLTexture>();
    t->width = width;
    t->height = height;
    t->argb.assign(argb, argb + static_cast<size_t>(width) * height);
    for (uint32_t p : t->argb)
        if ((p >> 24) != 0xFF) {
            t->opaque = false;
            break;
        }
    t->trash = trash_;
    return t;
}

std::shared_ptr<RenderResource> CMotionView::BuildModelBuffer(CModel& model) {
    auto b = std::make_shared<GLModelBuffer>();
    IndexVertices(view::ModelVertices(model, doc_.Scene().materials.size()), b->data, b->indices);
    b->trash = trash_;
    return b;
}

std::shared_ptr<RenderResource> CMotionView::BuildModelBufferAside(CModel& model, size_t materialCount) {
    auto b = std::make_shared<GLModelBuffer>();
    IndexVertices(view::ModelVertices(model, materialCount), b->data, b->indices);
    b->trash = trash_;
    b->madeAside = true;
    b->materials = materialCount;
    return b;
}

void CMotionView::RebuildAllModelBuffers(bool keepAside) {
    const size_t materials = doc_.Scene().materials.size();
    for (CModel& m : doc_.Scene().models) {
        if (auto* b = dynamic_cast<GLModelBuffer*>(m.vertexBuffer.get()); b && b->madeAside) {
            b->madeAside = false;
            if (keepAside && b->materials == materials) continue;
        }
        m.vertexBuffer.reset();
        m.vertexBuffer = BuildModelBuffer(m);
    }
}

void CMotionView::initializeGL() {
    QOpenGLContext* ctx = context();
    const QSurfaceFormat f = ctx ? ctx->format() : QSurfaceFormat();
    gl_ = ctx && f.version() >= qMakePair(3, 3) ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(ctx)
                                                 : nullptr;
    if (!gl_ || !gl_->initializeOpenGLFunctions()) {
        ready_ = false;
        doc_.Scene().host->ShowMessage(kMsgFixedText, kNoContextText);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        ReleaseGL();
        doneCurrent();
    });
    ++trash_->generation;
    trash_->buffers.clear();
    trash_->arrays.clear();
    trash_->textures.clear();
    trash_->bytes = 0;

    auto build = [](const QByteArray& vs, const QByteArray& fs) {
        auto p = std::make_unique<QOpenGLShaderProgram>();
        p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs);
        p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs);
        p->link();
        return p;
    };
    shaders_ = std::make_unique<Shaders>();
    for (int flat = 0; flat < 2; ++flat)
        for (int textured = 0; textured < 2; ++textured) {
            Shaders::Lit& l = shaders_->lit[flat][textured];
            l.program = build(Source(kLitVertex, flat, textured), Source(kLitFragment, flat, textured));
            QOpenGLShaderProgram& p = *l.program;
            l.worldView = p.uniformLocation("uWorldView");
            l.proj = p.uniformLocation("uProj");
            l.normalMatrix = p.uniformLocation("uNormalMatrix");
            l.lightDir = p.uniformLocation("uLightDir");
            l.lightDiffuse = p.uniformLocation("uLightDiffuse");
            l.lightSpecular = p.uniformLocation("uLightSpecular");
            l.lightAmbient = p.uniformLocation("uLightAmbient");
            l.diffuse = p.uniformLocation("uDiffuse");
            l.ambient = p.uniformLocation("uAmbient");
            l.specular = p.uniformLocation("uSpecular");
            l.emissive = p.uniformLocation("uEmissive");
            l.power = p.uniformLocation("uPower");
            l.texture = p.uniformLocation("uTexture");
        }
    shaders_->line = build(kLineVertex, kLineFragment);
    shaders_->lineWorldView = shaders_->line->uniformLocation("uWorldView");
    shaders_->lineProj = shaders_->line->uniformLocation("uProj");

    fixed_ = std::make_unique<Fixed>();
    auto upload = [this](Fixed::Mesh& mesh, const view::HandleMesh& h) {
        std::vector<view::LineVertex> all = h.triangles;
        all.insert(all.end(), h.lines.begin(), h.lines.end());
        mesh.triangles = GLsizei(h.triangles.size());
        mesh.lines = GLsizei(h.lines.size());
        gl_->glGenVertexArrays(1, &mesh.vao);
        gl_->glGenBuffers(1, &mesh.vbo);
        gl_->glBindVertexArray(mesh.vao);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
        gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(view::LineVertex)), all.data(),
                          GL_STATIC_DRAW);
        gl_->glEnableVertexAttribArray(0);
        gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(view::LineVertex), nullptr);
        gl_->glEnableVertexAttribArray(1);
        gl_->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(view::LineVertex),
                                   reinterpret_cast<void*>(offsetof(view::LineVertex, argb)));
    };
    upload(fixed_->grid, {{}, view::GridLines()});
    upload(fixed_->move, view::MoveHandles());
    for (int a = 0; a < 3; ++a) upload(fixed_->rings[a], view::RingHandle(a));
    upload(fixed_->centre, view::CentreHandle());
    upload(fixed_->scale, view::ScaleHandles());
    upload(fixed_->box, {{}, std::vector<view::LineVertex>(24)});
    upload(fixed_->path, {{}, {}});
    gl_->glBindVertexArray(0);

    ready_ = true;
    doc_.Scene().device = this;
}

void CMotionView::ReleaseGL() {
    if (!gl_ || !fixed_) return;
    Fixed& f = *fixed_;
    for (Fixed::Mesh* m : {&f.grid, &f.move, &f.rings[0], &f.rings[1], &f.rings[2], &f.centre, &f.scale, &f.box, &f.path}) {
        gl_->glDeleteVertexArrays(1, &m->vao);
        gl_->glDeleteBuffers(1, &m->vbo);
    }
    fixed_.reset();
    // Scene resources made in this context: their names die with it.
    EmptyTrash();
    for (CModel& m : doc_.Scene().models)
        if (auto* b = dynamic_cast<GLModelBuffer*>(m.vertexBuffer.get()); b && b->generation == trash_->generation) {
            gl_->glDeleteBuffers(1, &b->vbo);
            gl_->glDeleteBuffers(1, &b->ibo);
            gl_->glDeleteVertexArrays(1, &b->vao);
            b->generation = -1;
        }
    for (CMaterial& m : doc_.Scene().materials)
        if (auto* t = dynamic_cast<GLTexture*>(m.textureHandle.get()); t && t->generation == trash_->generation) {
            gl_->glDeleteTextures(1, &t->id);
            t->generation = -1;
        }
    ++trash_->generation;
    shaders_.reset();
    ready_ = false;
}

void CMotionView::EmptyTrash() {
    for (GLuint b : trash_->buffers) gl_->glDeleteBuffers(1, &b);
    for (GLuint a : trash_->arrays) gl_->glDeleteVertexArrays(1, &a);
    for (GLuint t : trash_->textures) gl_->glDeleteTextures(1, &t);
    trash_->buffers.clear();
    trash_->arrays.clear();
    trash_->textures.clear();
    if (trash_->bytes >= kBigDeletion) ReturnFreeMemory();
    trash_->bytes = 0;
}

void CMotionView::resizeGL(int, int) {}

void CMotionView::changeEvent(QEvent* e) {
    // The picture is the same whether the view takes input or not: the panes resting while work
    // runs beside the window, and opening again, draw no new frame - one of a big scene costs
    // seconds on a software renderer, and the window answers nothing meanwhile.
    if (e->type() == QEvent::EnabledChange) return;
    QOpenGLWidget::changeEvent(e);
}

void CMotionView::paintGL() {
    view::FrameMeter& meter = Meter();
    if (meter.Paint(SystemMilliseconds(), doc_.Scene().framesPerSecond) && meter.measuredRate >= 0) {
        meterText_ = QString::asprintf("FPS %f", double(meter.measuredRate));
        emit frameRateMeasured(meterText_);
        // The status bar repaints at once, and a repaint composes the window with another
        // context: this frame must not go there.
        makeCurrent();
    }
    RenderFrame();
}

namespace {

// Row-vector matrices go to GLSL as they are: read column-major they are the transposes that
// column-vector GLSL multiplies with.
void SetMatrix(QOpenGLFunctions_3_3_Core* gl, GLint location, const Matrix4& m) {
    gl->glUniformMatrix4fv(location, 1, GL_FALSE, &m.m[0][0]);
}

Matrix4 HandleMatrix(CQuorvane& scene, int index, const std::vector<Matrix4>& world, const std::vector<char>& visited) {
    CModel& model = scene.models[index];
    Matrix4 parent = MatrixIdentity();
    if (scene.IsValidModel(model.parentIndex) && visited[model.parentIndex]) parent = world[model.parentIndex];
    const CAnimation* rec = RecordAt(model, scene.currentAnimation, scene.currentFrame);
    const CVector pos = rec ? rec->position : CVector();
    const CVector& cs = scene.camera.empty() ? CVector(1, 1, 1) : scene.camera[0].scale;
    Matrix4 m = MatrixMultiply(MatrixTranslation(model.pivot.x, model.pivot.y, model.pivot.z), parent);
    m = MatrixMultiply(MatrixTranslation(pos.x, pos.y, pos.z), m);
    m = MatrixMultiply(MatrixTranslation(-model.pivot.x, -model.pivot.y, -model.pivot.z), m);
    m = MatrixMultiply(MatrixTranslation(model.pivot.x, model.pivot.y, model.pivot.z), m);
    return MatrixMultiply(MatrixScaling(1 / cs.x, 1 / cs.y, 1 / cs.z), m);
}

}  // namespace

void CMotionView::RenderFrame() {
    CQuorvane& scene = doc_.Scene();
    const uint32_t c = scene.backgroundColor;  // 0x00BBGGRR
    if (!ready_) return;
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    EmptyTrash();

    gl.glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
    gl.glClearDepth(1.0);
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // While a worker copies the scene, drawing writes nothing into it (the copy reads every
    // field): no camera set or moved, no aim kept, no render geometry made. What is left undone
    // is done at the first frame after the copy.
    const bool lent = doc_.SceneLent();
    if (scene.camera.empty()) {
        if (lent) return;
        scene.ResetCamera();
    }

    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Counter-clockwise triangles on screen are dropped.
    gl.glEnable(GL_CULL_FACE);
    gl.glFrontFace(GL_CW);
    gl.glCullFace(GL_BACK);
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);

    std::vector<Matrix4> world;
    std::vector<char> visited;
    WorldMatrices(scene, scene.currentAnimation, scene.currentFrame, world, visited);
    const bool selectionValid = scene.IsValidModel(scene.selectedModel);

    // Aiming: a new selection brings the camera onto the line through it.
    CVector offset;
    CAnimation& cam = scene.camera[0];
    if (scene.aimCamera) {
        if (scene.selectedModel != lastAimedModel_ && !lent) {
            cam.position.x = 0;
            cam.position.y = -100;
            lastAimedModel_ = scene.selectedModel;
        }
        if (selectionValid) {
            const Matrix4 h = HandleMatrix(scene, scene.selectedModel, world, visited);
            const CVector target(h(3, 0), h(3, 1), h(3, 2));
            if (!lent) scene.target = target;
            offset = CVector(-target.x, -target.y, -target.z);
        }
    }

    const float w = float(std::max(1, width())), hgt = float(std::max(1, height()));
    if (framing_ != Framing::kNone && !lent) {
        const int only = framing_ == Framing::kSelected && selectionValid ? scene.selectedModel : -1;
        view::FrameSphere(cam, offset, view::ModelsSphere(scene.models, world, visited, only), scene.fieldOfView, w, hgt);
        framing_ = Framing::kNone;
    }
    lastOffset_ = offset;
    const Matrix4 view = view::CameraViewMatrix(cam, offset);
    const Matrix4 proj = view::GLPerspectiveMatrix(scene.fieldOfView, w, hgt);
    pickView_.width = w;
    pickView_.height = hgt;
    pickView_.view = view;
    pickView_.projection = view::PerspectiveMatrix(scene.fieldOfView, w, hgt);

    // The light shines from the camera position towards the looked-at point.
    Matrix4 inv;
    float lightWorld[3] = {-cam.position.x, -cam.position.y, -cam.position.z};
    if (MatrixInverse(view, inv)) {
        const float d[3] = {lightWorld[0], lightWorld[1], lightWorld[2]};
        for (int k = 0; k < 3; ++k) lightWorld[k] = d[0] * inv(0, k) + d[1] * inv(1, k) + d[2] * inv(2, k);
    }
    float lightView[3];
    for (int k = 0; k < 3; ++k)
        lightView[k] = lightWorld[0] * view(0, k) + lightWorld[1] * view(1, k) + lightWorld[2] * view(2, k);
    const float len = std::sqrt(lightView[0] * lightView[0] + lightView[1] * lightView[1] + lightView[2] * lightView[2]);
    if (len > 0)
        for (float& v : lightView) v /= len;

    const int selectedId = selectionValid ? scene.models[scene.selectedModel].id : -1;
    Shaders& sh = *shaders_;
    Shaders::Lit(&lit)[2] = sh.lit[scene.smoothShading == 1 ? 0 : 1];
    QOpenGLShaderProgram& lines = *sh.line;
    for (Shaders::Lit& l : lit) {
        l.program->bind();
        gl.glUniformMatrix4fv(l.proj, 1, GL_FALSE, &proj.m[0][0]);
        gl.glUniform3f(l.lightDir, lightView[0], lightView[1], lightView[2]);
        gl.glUniform4f(l.lightDiffuse, 0.8f, 0.8f, 0.8f, 1.0f);
        gl.glUniform4f(l.lightSpecular, 0.8f, 0.8f, 0.8f, 1.0f);
        gl.glUniform4f(l.lightAmbient, 0.2f, 0.2f, 0.2f, 1.0f);
        gl.glUniform1i(l.texture, 0);
        l.model = nullptr;
    }
    lines.bind();
    SetMatrix(&gl, sh.lineProj, proj);
    gl.glActiveTexture(GL_TEXTURE0);
    // Blending is what the picture asks for everywhere, but where the source alpha is 1 it
    // gives the source itself; opaque materials skip the blender's read of the framebuffer.
    bool blending = true;
    auto blend = [&](bool on) {
        if (on == blending) return;
        if (on) gl.glEnable(GL_BLEND);
        else gl.glDisable(GL_BLEND);
        blending = on;
    };
    GLuint boundTexture = 0;

    // Ghosts first: the posed models then cover them where they overlap.
    lastGhosts_ = 0;
    if (aids_.onionSkin) DrawGhosts(scene, view);

    for (const TraversalEntry& e : scene.traversalList) {
        if (e.op == kOpEnd) break;
        if (e.op != kOpLeave || !scene.IsValidModel(e.model) || !visited[e.model]) continue;
        CModel& model = scene.models[e.model];
        if (model.visible != 1) continue;
        const Matrix4& wm = world[e.model];
        const Matrix4 wv = MatrixMultiply(wm, view);
        if (model.id == selectedId) {
            blend(true);
            lines.bind();
            SetMatrix(&gl, sh.lineWorldView, wv);
            view::LineVertex box[24];
            for (int k = 0; k < 24; ++k)
                box[k] = {model.boxLines[k].x, model.boxLines[k].y, model.boxLines[k].z, model.boxLines[k].color};
            gl.glBindVertexArray(fixed_->box.vao);
            gl.glBindBuffer(GL_ARRAY_BUFFER, fixed_->box.vbo);
            gl.glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof box, box);
            gl.glDrawArrays(GL_LINES, 0, 24);
        }
        model.worldMatrix = wm;
        if (!model.vertexBuffer) {
            if (lent) continue;
            model.vertexBuffer = BuildModelBuffer(model);
        }
        auto* buf = dynamic_cast<GLModelBuffer*>(model.vertexBuffer.get());
        if (!buf) continue;
        if (buf->generation != trash_->generation) {
            gl.glGenVertexArrays(1, &buf->vao);
            gl.glGenBuffers(1, &buf->vbo);
            gl.glGenBuffers(1, &buf->ibo);
            gl.glBindVertexArray(buf->vao);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buf->vbo);
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buf->data.size() * sizeof(view::ModelVertex)),
                            buf->data.data(), GL_STATIC_DRAW);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf->ibo);
            gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(buf->indices.size() * sizeof(uint32_t)),
                            buf->indices.data(), GL_STATIC_DRAW);
            const GLsizei stride = sizeof(view::ModelVertex);
            gl.glEnableVertexAttribArray(0);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            gl.glEnableVertexAttribArray(1);
            gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
            gl.glEnableVertexAttribArray(2);
            gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
            buf->generation = trash_->generation;
        }
        // Normals go through the inverse transpose of the world-view matrix.
        Matrix4 wvInv;
        if (!MatrixInverse(wv, wvInv)) wvInv = MatrixIdentity();
        float nm[9];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) nm[r * 3 + k] = wvInv(r, k);
        gl.glBindVertexArray(buf->vao);
        QOpenGLShaderProgram* bound = nullptr;
        GLint start = 0;
        const size_t used = std::min(model.materialTriangles.size(), scene.materials.size());
        for (size_t m = 0; m < used; ++m) {
            const int n = model.materialTriangles[m];
            if (n <= 0) continue;
            CMaterial& mat = scene.materials[m];
            const LightingRecord& L = mat.d3dMaterial;
            auto* t = mat.texture.empty() ? nullptr : dynamic_cast<GLTexture*>(mat.textureHandle.get());
            Shaders::Lit& l = lit[t ? 1 : 0];
            if (bound != l.program.get()) {
                l.program->bind();
                bound = l.program.get();
            }
            // The model's matrices, once per program and model.
            if (l.model != &model) {
                gl.glUniformMatrix4fv(l.worldView, 1, GL_FALSE, &wv.m[0][0]);
                gl.glUniformMatrix3fv(l.normalMatrix, 1, GL_TRUE, nm);
                l.model = &model;
            }
            gl.glUniform4f(l.diffuse, L.diffuse[0], L.diffuse[1], L.diffuse[2], L.diffuse[3]);
            gl.glUniform4f(l.ambient, L.ambient[0], L.ambient[1], L.ambient[2], L.ambient[3]);
            gl.glUniform4f(l.specular, L.specular[0], L.specular[1], L.specular[2], L.specular[3]);
            gl.glUniform4f(l.emissive, L.emissive[0], L.emissive[1], L.emissive[2], L.emissive[3]);
            gl.glUniform1f(l.power, L.power);
            if (t) {
                if (t->generation != trash_->generation) {
                    gl.glGenTextures(1, &t->id);
                    gl.glBindTexture(GL_TEXTURE_2D, t->id);
                    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                                    t->argb.data());
                    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                    t->generation = trash_->generation;
                    boundTexture = t->id;
                }
                if (boundTexture != t->id) {
                    gl.glBindTexture(GL_TEXTURE_2D, t->id);
                    boundTexture = t->id;
                }
            }
            blend(!(L.diffuse[3] >= 1.0f) || (t && !t->opaque));
            if (start + 3 * n <= GLint(buf->indices.size()))
                gl.glDrawElements(GL_TRIANGLES, 3 * n, GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(uintptr_t(start) * sizeof(uint32_t)));
            start += 3 * n;
        }
    }
    blend(true);

    // Grid and axes, depth-tested against the models.
    lines.bind();
    SetMatrix(&gl, sh.lineWorldView, view);
    if (gridVisible_) {
        gl.glBindVertexArray(fixed_->grid.vao);
        gl.glDrawArrays(GL_LINES, 0, fixed_->grid.lines);
    }

    lastPathPoints_ = 0;
    if (aids_.motionPath) DrawMotionPath(scene, view);

    // Handles in front of everything; without them the depth buffer is left as it is.
    if (selectionValid && visited[scene.selectedModel] && scene.models[scene.selectedModel].visible == 1) {
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        DrawHandles(scene, world, visited);
    }
    gl.glBindVertexArray(0);
}

void CMotionView::DrawHandles(CQuorvane& scene, const std::vector<Matrix4>& world, const std::vector<char>& visited) {
    const int sel = scene.selectedModel;
    if (!scene.IsValidModel(sel) || !visited[sel] || scene.models[sel].visible != 1) return;
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    const Matrix4 g = HandleMatrix(scene, sel, world, visited);
    if (!doc_.SceneLent()) scene.target = CVector(g(3, 0), g(3, 1), g(3, 2));
    // The handles are closed solids drawn over everything; both windings are kept.
    gl.glDisable(GL_CULL_FACE);
    auto draw = [&](const Fixed::Mesh& mesh, const Matrix4& m) {
        SetMatrix(&gl, shaders_->lineWorldView, MatrixMultiply(m, pickView_.view));
        gl.glBindVertexArray(mesh.vao);
        gl.glDrawArrays(GL_TRIANGLES, 0, mesh.triangles);
        if (mesh.lines) gl.glDrawArrays(GL_LINES, mesh.triangles, mesh.lines);
    };
    handles_.gizmo = g;
    if (scene.transformMode == 0) {
        draw(fixed_->move, g);
    } else if (scene.transformMode == 1) {
        const CAnimation* rec = RecordAt(scene.models[sel], scene.currentAnimation, scene.currentFrame);
        const CVector r = rec ? rec->rotation : CVector();
        handles_.ringY = MatrixMultiply(MatrixRotationY(r.y * kDegToRad), g);
        handles_.ringX = MatrixMultiply(MatrixRotationX(r.x * kDegToRad), handles_.ringY);
        handles_.ringZ = MatrixMultiply(MatrixRotationZ(r.z * kDegToRad), handles_.ringX);
        draw(fixed_->rings[1], handles_.ringY);
        draw(fixed_->rings[0], handles_.ringX);
        draw(fixed_->rings[2], handles_.ringZ);
        draw(fixed_->centre, g);
    } else if (scene.transformMode == 2) {
        draw(fixed_->scale, g);
    }
    gl.glEnable(GL_CULL_FACE);
}

// --- mouse ---

CAnimation* CMotionView::SelectedRecord() {
    CQuorvane& s = doc_.Scene();
    if (!s.IsValidModel(s.selectedModel)) return nullptr;
    return RecordAt(s.models[s.selectedModel], s.currentAnimation, s.currentFrame);
}

void CMotionView::ShowPositionValues() {
    const CAnimation* rec = SelectedRecord();
    const CVector p = rec ? rec->position : doc_.Scene().camera.at(0).position;
    emit axisValuesChanged(p.x, p.y, p.z);
}

bool CMotionView::Pick(float x, float y) {
    CQuorvane& s = doc_.Scene();
    if (s.IsValidModel(s.selectedModel)) {
        s.pickedHandle = view::PickHandle(pickView_, x, y, s.transformMode, handles_);
        if (s.pickedHandle >= 0) return true;
    }
    const int hit = view::PickModel(pickView_, x, y, s.models);
    if (hit < 0) return false;
    s.selectedModel = hit;
    s.models[hit].ComputeBounds();
    s.models[hit].BuildOutline();
    s.pickedHandle = 3;
    return true;
}

void CMotionView::mousePressEvent(QMouseEvent* e) {
    CQuorvane& s = doc_.Scene();
    lastX_ = int(e->position().x());
    lastY_ = int(e->position().y());
    if (e->button() == Qt::LeftButton) {
        left_ = true;
        s.RecordUndoSelected();
        if (!right_ && Pick(float(lastX_), float(lastY_))) {
            doc_.mouseMode = 2;
            doc_.UpdateAllViews(115);
            s.RecordUndoSelected();
        }
    } else if (e->button() == Qt::RightButton) {
        right_ = true;
        s.RecordUndoSelected();
    } else if (e->button() == Qt::MiddleButton) {
        middle_ = true;
    }
}

void CMotionView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) left_ = false;
    if (e->button() == Qt::RightButton) right_ = false;
    if (e->button() == Qt::MiddleButton) middle_ = false;
}

void CMotionView::mouseMoveEvent(QMouseEvent* e) {
    CQuorvane& s = doc_.Scene();
    const int x = int(e->position().x()), y = int(e->position().y());
    const float dx = float(x - lastX_), dy = float(y - lastY_);
    lastX_ = x;
    lastY_ = y;
    if (s.camera.empty()) s.ResetCamera();
    CAnimation& cam = s.camera[0];
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (view::ClassifyDrag(left_, middle_, right_, ctrl, doc_.mouseMode)) {
        case view::DragAction::kZoom:
            view::Zoom(cam, view::DragZoomStep(dx, dy));
            ShowPositionValues();
            break;
        case view::DragAction::kOrbit:
            view::Orbit(cam, dx, dy);
            emit axisValuesChanged(cam.rotation.x, cam.rotation.y, cam.rotation.z);
            break;
        case view::DragAction::kPan:
            view::Pan(cam, dx, dy);
            ShowPositionValues();
            break;
        case view::DragAction::kManipulate: {
            const CVector v = view::ManipulationDelta(s.transformMode, s.pickedHandle, dx, dy, cam.rotation, s.axisEnabled);
            const CVector shown = view::ApplyManipulation(s.transformMode, v, SelectedRecord(), cam);
            emit axisValuesChanged(shown.x, shown.y, shown.z);
            doc_.SetModifiedFlag();
            break;
        }
        case view::DragAction::kTouchModel:
            doc_.SetModifiedFlag();
            break;
        case view::DragAction::kNone:
            return;
    }
    update();
}

void CMotionView::wheelEvent(QWheelEvent* e) {
    CQuorvane& s = doc_.Scene();
    if (s.camera.empty()) s.ResetCamera();
    CAnimation& cam = s.camera[0];
    // The zoom closes in on what is under the cursor: the model hit there, else the depth of
    // the middle of the visible models, else the camera's own distance.
    const float x = float(e->position().x()), y = float(e->position().y());
    float depth = 0;
    if (view::PickModel(pickView_, x, y, s.models, &depth) < 0 || !(depth > view::kNearPlane)) {
        std::vector<Matrix4> world;
        std::vector<char> visited;
        WorldMatrices(s, s.currentAnimation, s.currentFrame, world, visited);
        const view::Sphere sphere = view::ModelsSphere(s.models, world, visited);
        depth = -cam.position.z;
        if (!sphere.empty) {
            float c[3];
            TransformCoord(pickView_.view, sphere.centre.x, sphere.centre.y, sphere.centre.z, c);
            depth = -c[2];
        }
        if (!(depth > view::kNearPlane) || !std::isfinite(depth)) depth = view::kFrameDistance;
    }
    view::ZoomTowards(cam, view::WheelZoomFactor(e->angleDelta().y()), view::ViewPointAt(pickView_, x, y, depth));
    const CAnimation* rec = SelectedRecord();
    const CVector v = rec ? rec->scale : cam.position;
    emit axisValuesChanged(v.x, v.y, v.z);
    update();
}

// Keys of the view itself, taken only while it has the focus so that the lists and boxes keep
// their own use of the arrows and the space bar.
void CMotionView::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QOpenGLWidget::keyPressEvent(e);
        return;
    }
    auto run = [this](int id) {
        if (doc_.QueryCommand(id).enabled) doc_.OnCommand(id);
    };
    switch (e->key()) {
        case Qt::Key_F: FrameModels(true); break;
        case Qt::Key_Home: FrameModels(false); break;
        case Qt::Key_Space: run(doc_.Scene().playing ? kCmdStop : kCmdPlay); break;
        case Qt::Key_Right: run(kCmdNextFrame); break;
        case Qt::Key_Left: run(kCmdPreviousFrame); break;
        case Qt::Key_Up: run(kCmdPreviousKeyFrame); break;
        case Qt::Key_Down: run(kCmdNextKeyFrame); break;
        default: QOpenGLWidget::keyPressEvent(e); return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Onion skin and motion path

void CMotionView::SetMotionAids(const view::MotionAids& aids) {
    aids_ = aids;
    aids_.onionCount = std::clamp(aids_.onionCount, 1, view::kMaxOnionCount);
    update();
}

// Translucent, untextured copies of the selected model (or of every model) at the frames
// around the current one: bluish before it, greenish after, fainter further away. Drawn before
// the posed models and without writing depth, so those are never hidden behind a ghost. A
// model's geometry is uploaded by the posed pass, so a ghost shows from the second paint on.
void CMotionView::DrawGhosts(CQuorvane& scene, const Matrix4& view) {
    const bool selection = scene.IsValidModel(scene.selectedModel);
    if (!selection && !aids_.onionAllModels) return;
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    const view::OnionFrames frames =
        view::OnionSkinFrames(scene, scene.selectedModel, scene.currentFrame, aids_.onionCount, aids_.onionByKeys && selection);
    Shaders::Lit& l = shaders_->lit[scene.smoothShading == 1 ? 0 : 1][0];
    l.program->bind();
    gl.glDepthMask(GL_FALSE);
    gl.glEnable(GL_BLEND);
    std::vector<Matrix4> world;
    std::vector<char> visited;
    auto draw = [&](CModel& model, const Matrix4& wm, const float tint[3], float alpha) {
        auto* buf = dynamic_cast<GLModelBuffer*>(model.vertexBuffer.get());
        // Only geometry the posed pass has uploaded in this context.
        if (!buf || buf->generation != trash_->generation || buf->indices.empty()) return;
        const Matrix4 wv = MatrixMultiply(wm, view);
        Matrix4 inv;
        if (!MatrixInverse(wv, inv)) inv = MatrixIdentity();
        float nm[9];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) nm[r * 3 + k] = inv(r, k);
        gl.glUniformMatrix4fv(l.worldView, 1, GL_FALSE, &wv.m[0][0]);
        gl.glUniformMatrix3fv(l.normalMatrix, 1, GL_TRUE, nm);
        gl.glUniform4f(l.diffuse, tint[0], tint[1], tint[2], alpha);
        gl.glUniform4f(l.ambient, tint[0] * 0.5f, tint[1] * 0.5f, tint[2] * 0.5f, alpha);
        gl.glUniform4f(l.specular, 0, 0, 0, alpha);
        gl.glUniform4f(l.emissive, tint[0] * 0.3f, tint[1] * 0.3f, tint[2] * 0.3f, 0);
        gl.glUniform1f(l.power, 1.0f);
        gl.glBindVertexArray(buf->vao);
        gl.glDrawElements(GL_TRIANGLES, GLsizei(buf->indices.size()), GL_UNSIGNED_INT, nullptr);
        ++lastGhosts_;
    };
    static const float kBefore[3] = {0.35f, 0.55f, 1.0f}, kAfter[3] = {0.4f, 1.0f, 0.45f};
    auto side = [&](const std::vector<int>& list, const float tint[3]) {
        for (size_t k = 0; k < list.size(); ++k) {
            const float alpha = 0.35f * (1.0f - float(k) / float(list.size() + 1));
            const int f = list[k];
            if (aids_.onionAllModels) {
                WorldMatrices(scene, scene.currentAnimation, f, world, visited);
                for (int m = 0; m < int(scene.models.size()); ++m)
                    if (visited[m] && scene.models[m].visible == 1) draw(scene.models[m], world[m], tint, alpha);
            } else if (scene.models[scene.selectedModel].visible == 1) {
                draw(scene.models[scene.selectedModel],
                     view::ModelWorldMatrix(scene, scene.selectedModel, scene.currentAnimation, f), tint, alpha);
            }
        }
    };
    side(frames.before, kBefore);
    side(frames.after, kAfter);
    l.model = nullptr;
    gl.glDepthMask(GL_TRUE);
}

// The selected model's pivot over every frame as a line, with a dot at each of its keys; drawn
// over the scene so that parts never hide it.
void CMotionView::DrawMotionPath(CQuorvane& scene, const Matrix4& view) {
    if (!scene.IsValidModel(scene.selectedModel)) return;
    const std::vector<CVector> path = view::MotionPath(scene, scene.selectedModel);
    if (path.size() < 2) return;
    std::vector<view::LineVertex> v;
    v.reserve(path.size() * 2);
    for (const CVector& p : path) v.push_back({p.x, p.y, p.z, 0xFFFFC040u});
    const size_t lineCount = v.size();
    const CModel& m = scene.models[scene.selectedModel];
    for (size_t f = 0; f < path.size(); ++f) {
        const CAnimation* r = RecordAt(m, scene.currentAnimation, int(f));
        if (r && r->key != 0) v.push_back({path[f].x, path[f].y, path[f].z, 0xFFFFFFFFu});
    }
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    shaders_->line->bind();
    SetMatrix(&gl, shaders_->lineWorldView, view);
    gl.glBindVertexArray(fixed_->path.vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, fixed_->path.vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(view::LineVertex)), v.data(), GL_STREAM_DRAW);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDrawArrays(GL_LINE_STRIP, 0, GLsizei(lineCount));
    gl.glPointSize(6.0f);
    gl.glDrawArrays(GL_POINTS, GLsizei(lineCount), GLsizei(v.size() - lineCount));
    gl.glEnable(GL_DEPTH_TEST);
    lastPathPoints_ = int(lineCount);
}
