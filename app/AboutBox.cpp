#include "app/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "resources/Resources.h"

QString HyperlinkFailureText(int code) {
    switch (code) {
        case 0: return QStringLiteral("The operating system is out\nof memory or resources.");
        case 2: return QStringLiteral("The specified file was not found.");
        case 3: return QStringLiteral("The specified path was not found.");
        case 5: return QStringLiteral("The operating system denied\naccess to the specified file.");
        case 8: return QStringLiteral("There was not enough memory to complete the operation.");
        case 11: return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        case 26: return QStringLiteral("A sharing violation occurred. ");
        case 27: return QStringLiteral("The filename association is\nincomplete or invalid.");
        case 28: return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
        case 29: return QStringLiteral("The DDE transaction failed.");
        case 30: return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.");
        case 31: return QStringLiteral("There is no application associated\nwith the given filename extension.");
        case 32: return QStringLiteral("The specified dynamic-link library was not found.");
        default: return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

namespace {
// The desktop's own opener first; failing that, xdg-open started directly (the stand-in for
// the browser command of the .htm association). Codes as the shell's: 33 opened, 31 nothing
// handles the address, 2 no opener program found.
int OpenWithDesktop(const QString& address) {
    if (QDesktopServices::openUrl(QUrl(address))) return 33;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return 2;
    return QProcess::startDetached(opener, {address}) ? 33 : 31;
}
}  // namespace

int (*CHyperLink::openAddress)(const QString&) = OpenWithDesktop;

CHyperLink::CHyperLink(const QString& text, const QString& address, QWidget* parent)
    : QLabel(text.isEmpty() ? address : text, parent), address_(address.isEmpty() ? text : address) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setToolTip(address_);
    setCursor(Qt::PointingHandCursor);
    adjustSize();
    Recolour();
}

bool CHyperLink::Follow() {
    const int result = openAddress(address_);
    if (result > 32) {
        visited_ = true;
        Recolour();
        return true;
    }
    QApplication::beep();
    QMessageBox::warning(window(), window()->windowTitle(),
                         QStringLiteral("Unable to open hyperlink:\n\n") + HyperlinkFailureText(result));
    return false;
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    Follow();
}

void CHyperLink::enterEvent(QEnterEvent* e) {
    hover_ = true;
    Recolour();
    QLabel::enterEvent(e);
}

void CHyperLink::leaveEvent(QEvent* e) {
    hover_ = false;
    Recolour();
    QLabel::leaveEvent(e);
}

void CHyperLink::Recolour() {
    QPalette p = palette();
    const QColor c = hover_ ? QApplication::palette().color(QPalette::Highlight)
                   : visited_ ? QColor(85, 26, 139) : QColor(0, 0, 238);
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

CAboutDialog::CAboutDialog(const DaruduResourceSet& set, QWidget* parent) : QDialog(parent) {
    const DaruduDialog* d = LookupDialog(set, 100);
    if (!d) return;
    setWindowTitle(QString::fromUtf8(d->caption));
    setFixedSize(d->width * 3 / 2, d->height * 13 / 8);
    for (int i = 0; i < d->controlCount; ++i) {
        const DaruduControl& c = d->controls[i];
        const QRect r(c.x * 3 / 2, c.y * 13 / 8, c.width * 3 / 2, c.height * 13 / 8);
        const QString text = QString::fromUtf8(c.text);
        if (c.kind == DARUDU_CTRL_HYPERLINK) {
            auto* link = new CHyperLink(text, QString(), this);
            link->move(r.topLeft());
            link->setObjectName(QStringLiteral("link%1").arg(c.id));
        } else if (c.kind == DARUDU_CTRL_DEFPUSHBUTTON || c.kind == DARUDU_CTRL_PUSHBUTTON) {
            auto* b = new QPushButton(text, this);
            b->setGeometry(r);
            b->setDefault(true);
            connect(b, &QPushButton::clicked, this, &QDialog::accept);
        } else if (c.kind == DARUDU_CTRL_ICON) {
            auto* l = new QLabel(this);
            l->setPixmap(QApplication::windowIcon().pixmap(32, 32));
            l->setGeometry(r);
        } else {
            auto* l = new QLabel(text, this);
            l->setGeometry(r);
        }
    }
}
