// A dialog built from a dialog template of the active resource set: the controls by number at
// their places (dialog units scaled to pixels), OK and Cancel wired. The frame and export
// dialogs fill it and read it back through the control numbers.
#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

#include "resources/ResourceSet.h"

class QPainter;

// An empty static area of a template (a colour swatch): the dialog that owns it draws it
// through `paint`, in the area's own coordinates.
class CTemplateFrame : public QWidget {
    Q_OBJECT
public:
    explicit CTemplateFrame(QWidget* parent) : QWidget(parent) {}
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class CTemplateDialog : public QDialog {
    Q_OBJECT
public:
    CTemplateDialog(const DaruduDialog& tmpl, QWidget* parent);

    QString Text(int id) const;
    void SetText(int id, const QString& text);
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
    void SetEnabled(int id, bool on);
    void SetReadOnly(int id, bool on);
    // Trackbars: the thumb's position (0 for a control that is none). A trackbar starts with
    // the range 0..100 and keeps a position within it.
    int Position(int id) const;
    void SetPosition(int id, int position);
    QWidget* Control(int id) const { return controls_.value(id); }

    // Called on OK; false keeps the dialog open.
    std::function<bool()> onOk;

    void accept() override;

private:
    QHash<int, QWidget*> controls_;
};
