// The material dialog on screen: dialog 182 of the active resource set, filled from and read
// back into a CDlgMaterial. Trackbars and boxes follow each other as the values say; the
// swatch shows the dialog's colour; the Texture button asks for a file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/TemplateDialog.h"
#include "document/DocHost.h"
#include "document/MaterialDialog.h"

class CTemplateFrame;

class CMaterialDialog : public CTemplateDialog {
    Q_OBJECT
public:
    // `values` is what the dialog opens with and, after OK, what was typed; `host` shows the
    // prompt for a box without a number and knows the program's folder.
    CMaterialDialog(const DaruduDialog& tmpl, CDlgMaterial& values, CDocHost& host, QWidget* parent = nullptr);
    ~CMaterialDialog() override;

    // The texture file chooser: the chosen file's full path (UTF-8), nothing when cancelled.
    // The host's open-file chooser unless replaced.
    std::function<std::optional<std::string>(const FileRequest&)> chooseFile;

    // The colour the swatch is filled with now.
    QColor SwatchColor() const;
    CTemplateFrame* Swatch() const { return swatch_; }

    // What the user does, also reachable without mouse and keyboard.
    void OnSliderMoved();
    void OnBoxLeft(int field);
    void OnTexture();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    MaterialControls ReadControls() const;
    void SetSlider(int field, int position);
    CDlgMaterial& values_;
    CDocHost& host_;
    CTemplateFrame* swatch_ = nullptr;
    // Positions set by the dialog itself are no movement of the user's.
    bool settingSlider_ = false;
};
