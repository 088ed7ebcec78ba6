// The material dialog opened from the material list: what it shows, how its trackbars and
// boxes follow each other, the texture chooser, and what OK and Cancel do to the document.
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "app/QtHost.h"
#include "panes/ListPanes.h"
#include "panes/MaterialDialog.h"
#include "resources/Resources.h"
#include "document/MaterialDialog.h"
#include "scene/Scene.h"
#include "scene/Text.h"

#include "tests/gui/ModalScript.h"

namespace {

using modal_script::BoxAnswerer;

// Passed wherever a resource source is wanted, so the host and the list view both read the
// built-in set unless a test hands the view another.
const DaruduResourceSet& Builtin() { return BuiltinResources(); }

// Records the hints the document broadcasts.
struct HintRecorder : CView {
    // Every hint is appended in arrival order, so a test can check that nothing was broadcast
    // (empty) or that exactly one broadcast happened (a single kHintAppearance).
    QList<int> hints;
    void OnUpdate(CView*, int hint) override { hints << hint; }
};

// The material list on a document with three materials; the middle one, "Metal", is grey 0.8
// with a texture.
struct Materials {
    CQuorvane scene;
    // The host always reads the built-in set; only the view gets the `resources` passed to the
    // constructor.
    CQtHost host{Builtin};
    CMotionDoc doc{scene, host};
    std::unique_ptr<CMaterialView> view;
    HintRecorder recorder;
    // Counts the dialogs DoubleClick found and acted on; tests assert 0 or 1 so that checks inside
    // `act` cannot be skipped unnoticed.
    int opened = 0;

    // Only the middle material gets values; each one is distinct, so every box and slider can be
    // told apart, and 0.8 shows as 204 (0.8 × 255) on screen.
    explicit Materials(ResourceSource resources = Builtin) {
        scene.materials.resize(3);
        const char* names[3] = {"wood", "Metal", "glass"};
        for (int i = 0; i < 3; ++i) scene.materials[i].name = names[i];
        CMaterial& m = scene.materials[1];
        m.r = m.g = m.b = 0.8f;
        m.a = 0.5f;
        m.diffuse = 0.7f;
        m.emissive = 0.1f;
        m.specular = 0.25f;
        m.power = 40.0f;
        m.ambient = 0.6f;
        // The view is built after the materials exist, so it lists all three.
        view = std::make_unique<CMaterialView>(doc, std::move(resources));
        view->resize(300, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The recorder is attached and the modified flag cleared last, so hints and IsModified
        // reflect only what the test itself does.
        doc.AddView(&recorder);
        doc.SetModifiedFlag(false);
    }
    // The recorder is destroyed before the document, so it is detached here to leave the document
    // no pointer to it.
    ~Materials() { doc.RemoveView(&recorder); }

    // Double-clicks `row` (or the empty space below the rows) and runs `act` on the dialog once
    // it is up; a dialog that `act` leaves open is cancelled.
    void DoubleClick(int row, const std::function<void(CMaterialDialog&)>& act) {
        // The dialog is modal, so the double-click does not return while it is up; this timer,
        // started before the click, fires inside the dialog's own event loop and polls every 20 ms
        // for it.
        QTimer finder;
        finder.setInterval(20);
        QObject::connect(&finder, &QTimer::timeout, [&] {
            auto* d = qobject_cast<CMaterialDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            // Stopped before `act` runs, because `act` itself delivers events and message boxes,
            // and a further timeout would otherwise enter this lambda again.
            finder.stop();
            ++opened;
            act(*d);
            // A dialog already closed by OK or Cancel is hidden and left alone; one still open is
            // rejected so the double-click can return.
            if (d->isVisible()) d->reject();
        });
        finder.start();
        // Row -1 aims at x 10, five pixels above the viewport's bottom edge, below the three rows
        // of a 300-pixel-high view.
        const QPoint at = row >= 0 ? view->visualItemRect(view->topLevelItem(row)).center()
                                   : QPoint(10, view->viewport()->height() - 5);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
};

// Null when the control is missing or of another type; callers QVERIFY the result before use.
QLineEdit* Box(CMaterialDialog& d, int id) { return qobject_cast<QLineEdit*>(d.Control(id)); }
QSlider* Slider(CMaterialDialog& d, int id) { return qobject_cast<QSlider*>(d.Control(id)); }
// The field index is mapped through kMaterialFieldControls to the box's or slider's control id.
QString BoxText(CMaterialDialog& d, int field) { return d.Text(kMaterialFieldControls[field].box); }
int SliderAt(CMaterialDialog& d, int field) { return d.Position(kMaterialFieldControls[field].slider); }

// Types `text` into box `id` and takes the focus away from it.
void Type(CMaterialDialog& d, int id, const QString& text) {
    QLineEdit* box = Box(d, id);
    QVERIFY(box);
    box->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Ids 1 and 2 are the OK and Cancel buttons; clicking them runs the dialog's own handlers,
// including its checks on OK.
void Ok(CMaterialDialog& d) { qobject_cast<QPushButton*>(d.Control(1))->click(); }
void Cancel(CMaterialDialog& d) { qobject_cast<QPushButton*>(d.Control(2))->click(); }

// Grabs what the swatch actually painted, as opposed to SwatchColor, which reports the colour the
// dialog holds.
QColor SwatchPixel(CMaterialDialog& d) { return d.Swatch()->grab().toImage().pixelColor(5, 5); }

}  // namespace

class MaterialDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs the test slot once per row added by the matching _data slot.
    void templatesOfBothLanguages_data();
    void templatesOfBothLanguages();
    void doubleClickOpensWithTheMaterialsValues();
    void doubleClickOffTheRowsOpensNothing();
    void cancelChangesNothing();
    void movingASliderRewritesEveryBox();
    void leavingABoxMovesItsSlider();
    void okAppliesAndBroadcasts();
    void duplicateNameKeepsTheOtherChanges();
    void boxWithoutANumberKeepsTheDialogOpen();
    void textureChooser();
    void longNamesShowWhole();
};

void MaterialDialogTest::templatesOfBothLanguages_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("Japanese") << false;
    QTest::newRow("English") << true;
}

void MaterialDialogTest::templatesOfBothLanguages() {
    QFETCH(bool, english);
    CResourceLibrary library;
    // The English row loads the resource library from the test binary's folder; the Japanese row
    // uses the built-in set.
    if (english) {
        std::string error;
        QVERIFY2(library.Load(QCoreApplication::applicationDirPath().toStdString(), &error), error.c_str());
    }
    const DaruduResourceSet& set = english ? *library.Set() : BuiltinResources();
    // The list opens the dialog of the set in force.
    Materials m([&]() -> const DaruduResourceSet& { return set; });
    // The template comes from the same set as the dialog, so the caption and the button text are
    // compared in that set's language.
    const DaruduDialog* tmpl = FindDialog(set, kMaterialDialog);
    QVERIFY(tmpl);
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        QCOMPARE(d.windowTitle(), QString::fromUtf8(tmpl->caption));
        for (const MaterialFieldControls& c : kMaterialFieldControls) {
            QSlider* s = Slider(d, c.slider);
            QVERIFY(s);
            QCOMPARE(s->minimum(), 0);
            QCOMPARE(s->maximum(), 100);
            QVERIFY(Box(d, c.box));
        }
        QVERIFY(Box(d, kMaterialNameBox));
        QVERIFY(Box(d, kMaterialTextureBox));
        QVERIFY(d.Swatch());
        const DaruduControl* button = FindControl(*tmpl, kMaterialTextureButton);
        QVERIFY(button);
        QCOMPARE(d.Text(kMaterialTextureButton), QString::fromUtf8(button->text));
        QCOMPARE(d.Text(kMaterialNameBox), QStringLiteral("Metal"));
        Cancel(d);
    });
    // Proves the lambda actually ran its checks.
    QCOMPARE(m.opened, 1);
}

void MaterialDialogTest::doubleClickOpensWithTheMaterialsValues() {
    Materials m;
    // Set after construction but before the double-click, which shows that the dialog reads the
    // material when it opens.
    m.scene.materials[1].texture = "metal.png";
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        // The double-click selects the row before the dialog is up.
        QCOMPARE(m.scene.selectedMaterial, 1);
        QVERIFY(d.isModal());
        QCOMPARE(d.Text(kMaterialNameBox), QStringLiteral("Metal"));
        QCOMPARE(d.Text(kMaterialTextureBox), QStringLiteral("metal.png"));
        // Boxes show the shortest form of each value ("0.8", "40"); sliders show value × 100 (0.25
        // gives 25), except power, whose slider takes the value itself (40 gives 40).
        const char* boxes[kMaterialFieldCount] = {"0.8", "0.8", "0.8", "0.5", "0.7", "0.1", "0.25", "40", "0.6"};
        const int sliders[kMaterialFieldCount] = {80, 80, 80, 50, 70, 10, 25, 40, 60};
        for (int f = 0; f < kMaterialFieldCount; ++f) {
            QCOMPARE(BoxText(d, f), QString::fromUtf8(boxes[f]));
            QCOMPARE(SliderAt(d, f), sliders[f]);
        }
        // Each channel is 0.8 × 255 = 204, both in the held colour and on screen.
        QCOMPARE(d.SwatchColor(), QColor(204, 204, 204));
        QCOMPARE(SwatchPixel(d), QColor(204, 204, 204));
        Cancel(d);
    });
    QCOMPARE(m.opened, 1);
}

void MaterialDialogTest::doubleClickOffTheRowsOpensNothing() {
    Materials m;
    m.DoubleClick(-1, [](CMaterialDialog& d) { Cancel(d); });
    QCOMPARE(m.opened, 0);
    // With no row hit, the selection keeps its initial -1.
    QCOMPARE(m.scene.selectedMaterial, -1);
    QVERIFY(m.recorder.hints.isEmpty());
    QVERIFY(!m.doc.IsModified());
}

void MaterialDialogTest::cancelChangesNothing() {
    Materials m;
    const CMaterial before = m.scene.materials[1];
    // Answers message boxes and collects their texts; the empty list at the end shows that Cancel
    // raised no message, even though "wood" is material 0's name.
    BoxAnswerer answer;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        Type(d, kMaterialNameBox, QStringLiteral("wood"));
        // 1048 is red's box and 1065 power's slider, as the later tests bear out.
        Type(d, 1048, QStringLiteral("0.1"));
        Slider(d, 1065)->setValue(90);
        Cancel(d);
    });
    QCOMPARE(m.opened, 1);
    const CMaterial& after = m.scene.materials[1];
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.r, before.r);
    QCOMPARE(after.power, before.power);
    // The derived d3dMaterial is checked too, because OK recomputes it from the fields.
    QCOMPARE(after.d3dMaterial.diffuse[0], before.d3dMaterial.diffuse[0]);
    QVERIFY(m.recorder.hints.isEmpty());
    QVERIFY(!m.doc.IsModified());
    QVERIFY(answer.texts.isEmpty());
}

void MaterialDialogTest::movingASliderRewritesEveryBox() {
    Materials m;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        // 1054 is alpha's box; 2.5 pins its slider at the end, 100.
        Type(d, 1054, QStringLiteral("2.5"));  // alpha above the trackbar's end
        QCOMPARE(SliderAt(d, kFieldAlpha), 100);
        // 1047 is red's slider: moving it rewrites every box from its slider, with six decimals,
        // so alpha becomes 1.000000 and the typed 2.5 is lost.
        Slider(d, 1047)->setValue(40);
        QCOMPARE(BoxText(d, kFieldRed), QStringLiteral("0.400000"));
        QCOMPARE(BoxText(d, kFieldGreen), QStringLiteral("0.800000"));
        QCOMPARE(BoxText(d, kFieldAlpha), QStringLiteral("1.000000"));  // from its limited trackbar
        QCOMPARE(BoxText(d, kFieldSpecular), QStringLiteral("0.250000"));
        QCOMPARE(BoxText(d, kFieldPower), QStringLiteral("40.000000"));
        // The values were read before the boxes followed: the swatch keeps the old colour
        // until the next movement.
        QCOMPARE(SwatchPixel(d), QColor(204, 204, 204));
        Slider(d, 1065)->setValue(75);
        QCOMPARE(BoxText(d, kFieldPower), QStringLiteral("75.000000"));
        QCOMPARE(BoxText(d, kFieldRed), QStringLiteral("0.400000"));
        // After the second movement the swatch takes red 0.4, which is 102 (0.4 × 255), while
        // green and blue stay 204.
        QCOMPARE(SwatchPixel(d), QColor(102, 204, 204));
        Ok(d);
    });
    QCOMPARE(m.scene.materials[1].r, 0.4f);
    // OK reads the boxes, so alpha is the 1.0 written back from its slider.
    QCOMPARE(m.scene.materials[1].a, 1.0f);
    QCOMPARE(m.scene.materials[1].power, 75.0f);
}

void MaterialDialogTest::leavingABoxMovesItsSlider() {
    Materials m;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        // 0.555 puts the slider at 55 (truncated, not rounded to 56) and repaints red as 141
        // (0.555 × 255 = 141.5).
        Type(d, 1048, QStringLiteral("0.555"));
        QCOMPARE(SliderAt(d, kFieldRed), 55);
        QCOMPARE(BoxText(d, kFieldRed), QStringLiteral("0.555"));  // the box keeps what was typed
        QCOMPARE(SwatchPixel(d), QColor(141, 204, 204));  // red repaints at once
        // 1066 is power's box: 40.9 truncates to slider 40; 1060 is diffuse's box, where 3 caps
        // its slider at 100.
        Type(d, 1066, QStringLiteral("40.9"));
        QCOMPARE(SliderAt(d, kFieldPower), 40);
        Type(d, 1060, QStringLiteral("3"));
        QCOMPARE(SliderAt(d, kFieldDiffuse), 100);
        QCOMPARE(BoxText(d, kFieldDiffuse), QStringLiteral("3"));
        // Setting a slider from a box is no movement: the other boxes keep their texts.
        QCOMPARE(BoxText(d, kFieldGreen), QStringLiteral("0.8"));
        Ok(d);
    });
    const CMaterial& mat = m.scene.materials[1];
    QCOMPARE(mat.r, 0.555f);
    QCOMPARE(mat.power, 40.9f);
    // OK applies the box text, so the cap on the slider does not limit the stored value.
    QCOMPARE(mat.diffuse, 3.0f);  // the box's value, not the limited trackbar's
}

void MaterialDialogTest::okAppliesAndBroadcasts() {
    Materials m;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        Type(d, kMaterialNameBox, QStringLiteral("steel"));
        // 1050, 1052, 1064 and 1068 are the green, blue, specular and ambient boxes, per the
        // assertions below.
        Type(d, 1048, QStringLiteral("0.5"));
        Type(d, 1050, QStringLiteral("0.25"));
        Type(d, 1052, QStringLiteral("1"));
        Type(d, 1064, QStringLiteral("0.75"));
        Type(d, 1068, QStringLiteral("0.2"));
        Ok(d);
        QVERIFY(!d.isVisible());
    });
    const CMaterial& mat = m.scene.materials[1];
    QCOMPARE(mat.name, std::string("steel"));
    QCOMPARE(mat.r, 0.5f);
    QCOMPARE(mat.g, 0.25f);
    QCOMPARE(mat.b, 1.0f);
    QCOMPARE(mat.specular, 0.75f);
    QCOMPARE(mat.ambient, 0.2f);
    // The derived diffuse is colour × diffuse factor (0.5 × 0.7); the derived specular is the
    // factor alone.
    QCOMPARE(mat.d3dMaterial.diffuse[0], 0.5f * 0.7f);
    QCOMPARE(mat.d3dMaterial.specular[0], 0.75f);
    QCOMPARE(m.recorder.hints, QList<int>{kHintAppearance});
    QVERIFY(m.doc.IsModified());
    // The list shows the new name and colour.
    QCOMPARE(m.view->topLevelItem(1)->text(0), QStringLiteral("steel"));
    // The list's swatch icon truncates each channel × 255: 0.5 gives 127, 0.25 gives 63 and 1
    // gives 255.
    QCOMPARE(m.view->topLevelItem(1)->icon(1).pixmap(13, 13).toImage().pixelColor(6, 6), QColor(127, 63, 255));
}

void MaterialDialogTest::duplicateNameKeepsTheOtherChanges() {
    Materials m;
    BoxAnswerer answer;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        // "WOOD" clashes with material 0's "wood" despite the case, so the name check ignores
        // case.
        Type(d, kMaterialNameBox, QStringLiteral("WOOD"));
        Type(d, 1048, QStringLiteral("0.5"));
        Type(d, 1066, QStringLiteral("12"));
        Ok(d);
    });
    QCOMPARE(answer.texts, QStringList{QString::fromUtf8(LookupString(BuiltinResources(), kMsgSameName))});
    const CMaterial& mat = m.scene.materials[1];
    // The duplicate name is refused with one message, yet the other edits are applied, broadcast
    // once, and mark the document modified.
    QCOMPARE(mat.name, std::string("Metal"));
    QCOMPARE(mat.r, 0.5f);
    QCOMPARE(mat.power, 12.0f);
    QCOMPARE(m.recorder.hints, QList<int>{kHintAppearance});
    QVERIFY(m.doc.IsModified());
}

void MaterialDialogTest::boxWithoutANumberKeepsTheDialogOpen() {
    Materials m;
    BoxAnswerer answer;
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        // Text that is not a number leaves alpha's slider at 0.
        Type(d, 1054, QStringLiteral("half"));
        QCOMPARE(SliderAt(d, kFieldAlpha), 0);
        // OK with that box shows the built-in string 61713, stays open and broadcasts nothing; a
        // valid value then lets OK close the dialog.
        Ok(d);
        QVERIFY(d.isVisible());
        QCOMPARE(answer.texts, QStringList{QString::fromUtf8(LookupString(BuiltinResources(), 61713))});
        QVERIFY(m.recorder.hints.isEmpty());
        Type(d, 1054, QStringLiteral("0.25"));
        Ok(d);
        QVERIFY(!d.isVisible());
    });
    QCOMPARE(m.scene.materials[1].a, 0.25f);
    QCOMPARE(m.recorder.hints, QList<int>{kHintAppearance});
}

void MaterialDialogTest::textureChooser() {
    Materials m;
    BoxAnswerer answer;
    const std::string program = m.host.ProgramFolder();
    QList<FileRequest> requests;
    std::optional<std::string> next;
    // Stands in for the file dialog: each request is recorded, and `next` is returned, where an
    // empty optional means the user cancelled.
    m.view->chooseTexture = [&](const FileRequest& r) {
        requests << r;
        return next;
    };
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        auto* button = qobject_cast<QPushButton*>(d.Control(kMaterialTextureButton));
        // A pick inside the program folder's Texture folder is stored relative to it.
        next = program + "Texture/wood/oak.bmp";
        button->click();
        QCOMPARE(d.Text(kMaterialTextureBox), QStringLiteral("wood/oak.bmp"));
        // The Texture prefix is matched regardless of case, while the rest of the path keeps its
        // case.
        next = program + "TEXTURE/Wood/Oak.bmp";
        button->click();
        QCOMPARE(d.Text(kMaterialTextureBox), QStringLiteral("Wood/Oak.bmp"));
        // A path outside the Texture folder is kept whole.
        next = "/nonexistent/pictures/oak.bmp";
        button->click();
        QCOMPARE(d.Text(kMaterialTextureBox), QStringLiteral("/nonexistent/pictures/oak.bmp"));
        next.reset();  // cancelled: the box stays
        button->click();
        QCOMPARE(d.Text(kMaterialTextureBox), QStringLiteral("/nonexistent/pictures/oak.bmp"));
        // The last pick restores a relative path before OK.
        next = program + "Texture/wood/oak.bmp";
        button->click();
        Ok(d);
    });
    // Five clicks give five requests, cancelled ones included; the first asks to open, not save, a
    // file with default extension bmp, starting in the Texture folder.
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests[0].filterId, 139);
    QCOMPARE(requests[0].defaultExtension, std::string("bmp"));
    QCOMPARE(requests[0].folder, program + "Texture");
    QVERIFY(!requests[0].save);
    QCOMPARE(m.scene.materials[1].texture, std::string("wood/oak.bmp"));
    // The file is not there: loading the textures again says so.
    QCOMPARE(answer.texts, QStringList{QString::fromUtf8(LookupString(BuiltinResources(), kMsgTextureNotFound))});
}

void MaterialDialogTest::longNamesShowWhole() {
    // The list and the dialog show a name of any length whole, never cut inside a character.
    Materials m;
    // 600 ASCII characters followed by two Japanese ones; the name is stored in CP932, and the
    // list and the dialog must convert it back whole.
    const QString longName = QString(600, QLatin1Char('n')) + QStringLiteral("材質");
    m.scene.materials[1].name = Utf8ToCp932(longName.toStdString());
    // The appearance hint makes the list re-read the names.
    m.doc.UpdateAllViews(kHintAppearance);
    QCOMPARE(m.view->topLevelItem(1)->text(0), longName);
    m.DoubleClick(1, [&](CMaterialDialog& d) {
        QCOMPARE(d.Text(kMaterialNameBox), longName);
        Ok(d);
    });
    // An unedited name survives the round trip through the dialog and OK unchanged.
    QCOMPARE(m.scene.materials[1].name, Utf8ToCp932(longName.toStdString()));
}

// Creates the application object and runs every private slot; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MaterialDialogTest)
#include "test_material_dialog.moc"
