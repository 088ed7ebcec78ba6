// The About box (dialog 100) and its links.
#pragma once

#include <QDialog>
#include <QLabel>

#include "resources/ResourceSet.h"

// Why opening a link failed, by the shell's result code (32 or less).
QString HyperlinkFailureText(int code);

// A text that opens its address when clicked: blue before, purple after it was followed,
// the highlight colour while the pointer is over it, a tooltip with the address.
class CHyperLink : public QLabel {
    Q_OBJECT
public:
    CHyperLink(const QString& text, const QString& address, QWidget* parent = nullptr);
    const QString& Address() const { return address_; }
    bool Visited() const { return visited_; }
    // Opens the address; on failure beeps and reports why. True when it opened.
    bool Follow();
    // How the address is opened: the result code (above 32 success). Replaceable for tests.
    static int (*openAddress)(const QString& address);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Recolour();
    QString address_;
    bool visited_ = false;
    bool hover_ = false;
};

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    CAboutDialog(const DaruduResourceSet& set, QWidget* parent);
};
