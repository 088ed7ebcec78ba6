/*
 * A material dialog built from a template keeps its name, texture, number boxes and sliders in
 * step with a CDlgMaterial that it edits in place. Moving a slider rewrites every box from the
 * slider positions, and leaving a box moves that field's slider. Both paths feed the controls
 * through Take, so the swatch repaints from values_.SwatchColor. OK hands everything read from the
 * controls to values_.Exchange. The settingSlider_ flag keeps positions set by code from counting
 * as user movement.
 */
#include "panes/MaterialDialog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include "scene/Text.h"

namespace {
// Names and paths are CP932 in the document and UTF-8 on screen; these two helpers convert each
// way.
QString Shown(const std::string& cp932) { return QString::fromUtf8(ToUtf8(cp932).c_str()); }
std::string Typed(const QString& text) { return Utf8ToCp932(text.toStdString()); }
}  // namespace

CMaterialDialog::CMaterialDialog(const DaruduDialog& tmpl, CDlgMaterial& values, CDocHost& host, QWidget* parent)
    : CTemplateDialog(tmpl, parent), values_(values), host_(host) {
    // The default texture chooser asks the host and keeps only the chosen path; callers may
    // replace it.
    chooseFile = [this](const FileRequest& r) -> std::optional<std::string> {
        if (auto choice = host_.ChooseFile(r)) return choice->path;
        return std::nullopt;
    };

    SetText(kMaterialNameBox, Shown(values_.name));
    SetText(kMaterialTextureBox, Shown(values_.texture));
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        SetText(kMaterialFieldControls[f].box, QString::fromStdString(values_.InitialBoxText(f)));
        SetSlider(f, values_.position[f]);
        if (auto* slider = qobject_cast<QSlider*>(Control(kMaterialFieldControls[f].slider))) {
            connect(slider, &QSlider::valueChanged, this, [this] {
                // Positions set through SetSlider are ignored here, so refilling a slider never
                // rewrites the boxes.
                if (!settingSlider_) OnSliderMoved();
            });
            // The end of a drag is one more movement, as the thumb's last position comes in.
            connect(slider, &QSlider::sliderReleased, this, [this] { OnSliderMoved(); });
        }
        // Each box's focus-out is caught in eventFilter.
        if (QWidget* box = Control(kMaterialFieldControls[f].box)) box->installEventFilter(this);
    }

    swatch_ = qobject_cast<CTemplateFrame*>(Control(kMaterialSwatch));
    if (swatch_)
        swatch_->paint = [this](QPainter& p) {
            p.fillRect(QRect(0, 0, kMaterialSwatchWidth, kMaterialSwatchHeight), SwatchColor());
        };
    if (auto* button = qobject_cast<QPushButton*>(Control(kMaterialTextureButton)))
        connect(button, &QPushButton::clicked, this, &CMaterialDialog::OnTexture);

    // OK's result is Exchange's answer on the controls as they stand at that moment.
    onOk = [this] { return values_.Exchange(host_, ReadControls()); };
}

CMaterialDialog::~CMaterialDialog() {
    // The boxes lose their focus while the dialog comes down; by then there is nothing to follow.
    for (const MaterialFieldControls& c : kMaterialFieldControls)
        if (QWidget* box = Control(c.box)) box->removeEventFilter(this);
}

QColor CMaterialDialog::SwatchColor() const {
    const uint32_t c = values_.SwatchColor();
    // Red sits in the low byte, so 0x000000FF paints pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

MaterialControls CMaterialDialog::ReadControls() const {
    MaterialControls c;
    c.name = Typed(Text(kMaterialNameBox));
    c.texture = Typed(Text(kMaterialTextureBox));
    for (int f = 0; f < kMaterialFieldCount; ++f) {
        // The field boxes go over as typed, with no conversion; only the name and texture are
        // turned into CP932.
        c.boxes[f] = Text(kMaterialFieldControls[f].box).toStdString();
        c.positions[f] = Position(kMaterialFieldControls[f].slider);
    }
    return c;
}

void CMaterialDialog::SetSlider(int field, int position) {
    // The guard around the change stops valueChanged from running OnSliderMoved.
    settingSlider_ = true;
    SetPosition(kMaterialFieldControls[field].slider, position);
    settingSlider_ = false;
}

void CMaterialDialog::OnSliderMoved() {
    // The values are read before the boxes follow the trackbars, so the swatch keeps the colour
    // the boxes held until this movement.
    values_.Take(ReadControls());
    for (int f = 0; f < kMaterialFieldCount; ++f)
        SetText(kMaterialFieldControls[f].box,
                QString::fromStdString(CDlgMaterial::BoxTextFromSlider(f, Position(kMaterialFieldControls[f].slider))));
    update();
    if (swatch_) swatch_->update();
}

void CMaterialDialog::OnBoxLeft(int field) {
    values_.Take(ReadControls());
    // The slider follows the box without setting off OnSliderMoved, so the other boxes keep their
    // text.
    SetSlider(field, CDlgMaterial::SliderFromBox(field, Text(kMaterialFieldControls[field].box).toStdString()));
    // The dialog and swatch repaint only for fields that affect the swatch.
    if (CDlgMaterial::RepaintsSwatch(field)) {
        update();
        if (swatch_) swatch_->update();
    }
}

void CMaterialDialog::OnTexture() {
    const std::string program = host_.ProgramFolder();
    const FileRequest request = CDlgMaterial::TextureRequest(program);
    const std::optional<std::string> chosen = chooseFile ? chooseFile(request) : std::nullopt;
    // A cancelled or empty choice leaves the texture box as it was.
    if (!chosen || chosen->empty()) return;
    const std::string text = CDlgMaterial::TextureBoxText(Utf8ToCp932(request.folder), Utf8ToCp932(*chosen));
    SetText(kMaterialTextureBox, Shown(text));
    update();
    if (swatch_) swatch_->update();
}

bool CMaterialDialog::eventFilter(QObject* watched, QEvent* e) {
    // A context menu of the box takes the focus only for a moment.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        for (int f = 0; f < kMaterialFieldCount; ++f)
            if (watched == Control(kMaterialFieldControls[f].box)) OnBoxLeft(f);
    }
    // The event always goes on to the base filter; the focus handling never consumes it.
    return CTemplateDialog::eventFilter(watched, e);
}
