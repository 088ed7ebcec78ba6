// A dialog built from a dialog template of the active resource set: the controls by number at
// their places (dialog units scaled to pixels), OK and Cancel wired. The frame and export
// dialogs fill it and read it back through the control numbers.
#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

#include "resources/ResourceSet.h"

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
    QWidget* Control(int id) const { return controls_.value(id); }

    // Called on OK; false keeps the dialog open.
    std::function<bool()> onOk;

    void accept() override;

private:
    QHash<int, QWidget*> controls_;
};
