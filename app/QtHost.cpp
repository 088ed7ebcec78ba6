#include "app/QtHost.h"

#include "app/ReadAside.h"
#include "document/ExportAside.h"
#include "document/OpenAside.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "app/TemplateDialog.h"
#include "document/DlgSave.h"
#include "resources/Resources.h"
#include "document/Panes.h"

QStringList ConvertFilter(const std::string& filter) {
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The resource labels already end in their patterns, "Collada file(*.dae)", which Qt
        // reads as they are; only a list separated by ";" has to be written with blanks.
        QString label = parts[i];
        const QString bracket = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
        if (label.endsWith(bracket)) label.chop(bracket.size());
        else if (!label.isEmpty()) label += QLatin1Char(' ');
        out << label + QLatin1Char('(') + patterns + QLatin1Char(')');
    }
    return out;
}

namespace {
// The extension of a type list entry's first pattern, "x" for "DirectX file(*.x)"; empty for a
// pattern that is not a plain "*.ext".
QString FilterExtension(const QString& nameFilter) {
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !nameFilter.endsWith(QLatin1Char(')'))) return {};
    const QString first = nameFilter.mid(open + 1, nameFilter.size() - open - 2).section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QStringLiteral("*.")) || first.size() < 3) return {};
    const QString ext = first.mid(2);
    for (QChar c : ext)
        if (!c.isLetterOrNumber()) return {};
    return ext;
}

// A name typed without an extension gets that of the chosen type, not always the project's:
// the type decides what is written, and "model" saved as DirectX must not become model.trm.
class CFileChooser : public QFileDialog {
public:
    CFileChooser(QWidget* parent, const QString& caption, const QString& folder, QString fallbackSuffix)
        : QFileDialog(parent, caption, folder), fallback_(std::move(fallbackSuffix)) {
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& f) { FollowType(f); });
    }
    void accept() override {
        if (acceptMode() == AcceptSave) FollowType(selectedNameFilter());
        QFileDialog::accept();
    }

private:
    void FollowType(const QString& nameFilter) {
        const QString ext = FilterExtension(nameFilter);
        setDefaultSuffix(ext.isEmpty() ? fallback_ : ext);
    }
    QString fallback_;
};
}  // namespace

QString CQtHost::Text(int stringId, const std::string& fallback) const {
    if (stringId != kMsgFixedText)
        if (const char* s = LookupString(active_(), stringId)) return QString::fromUtf8(s);
    return QString::fromUtf8(fallback.c_str());
}

QString CQtHost::Caption() const {
    const char* title = LookupString(BuiltinResources(), 57344);
    return QString::fromUtf8(title ? title : "Tarvio Darudu");
}

void CQtHost::ShowMessage(int stringId, const std::string& text) {
    if (stringId == kMsgTextureNotFound && onTextureMissing) {
        onTextureMissing();
        return;
    }
    QMessageBox::warning(parent_, Caption(), Text(stringId, text), QMessageBox::Ok);
}

std::string CQtHost::ProgramFolder() { return ExecutableFolder(); }

Answer CQtHost::AskYesNoCancel(int stringId, const std::string& text) {
    // The question's text already carries the title in the built-in wording; the active set's
    // wording is filled in the same way.
    QString question = QString::fromUtf8(text.c_str());
    if (const char* s = LookupString(active_(), stringId)) {
        const std::string fallback = kTextAskToSave;
        if (stringId == kMsgAskToSave && text.size() >= fallback.size() - 3) {
            const std::string title = text.substr(fallback.find("%1"), text.size() - (fallback.size() - 2));
            question = QString::fromUtf8(s);
            question.replace(QStringLiteral("%1"), QString::fromUtf8(title.c_str()));
        } else if (stringId != kMsgAskToSave) {
            question = QString::fromUtf8(s);
        }
    }
    switch (QMessageBox::question(parent_, Caption(), question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes: return Answer::kYes;
        case QMessageBox::No: return Answer::kNo;
        default: return Answer::kCancel;
    }
}

std::optional<FileChoice> CQtHost::ChooseFile(const FileRequest& request) {
    std::string filter = request.filter;
    if (request.filterId != 0)
        if (const char* s = LookupString(active_(), request.filterId)) filter = s;
    const QStringList filters = ConvertFilter(filter);
    const QString suffix = QString::fromUtf8(request.defaultExtension.c_str());
    CFileChooser dialog(parent_, Caption(), QString::fromUtf8(request.folder.c_str()), suffix);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    const QString proposed = QString::fromUtf8(request.proposedName.c_str());
    if (request.save && !proposed.isEmpty()) {
        // The name in the box keeps what the user typed; only its extension follows the type.
        // Only the box's text is set: a selection would make the chooser look the name up in
        // a folder it may still be reading.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto propose = [edit, suffix](const QString& nameFilter) {
            const QString typed = edit ? QFileInfo(edit->text()).completeBaseName() : QString();
            if (typed.isEmpty()) return;
            const QString ext = FilterExtension(nameFilter);
            edit->setText(typed + QLatin1Char('.') + (ext.isEmpty() ? suffix : ext));
        };
        if (edit) {
            edit->setText(proposed);
            propose(dialog.selectedNameFilter());
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, propose);
        } else {
            dialog.selectFile(proposed + QLatin1Char('.') + suffix);  // a chooser of the desktop's
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileChoice choice;
    choice.path = dialog.selectedFiles().first().toStdString();
    choice.typeIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))) + 1;
    return choice;
}

namespace {
std::string Std(const QString& s) { return s.toStdString(); }
}  // namespace

bool CQtHost::RunKeyFrameDialog(CDlgKeyFrame& d) {
    const DaruduDialog* t = LookupDialog(active_(), 134);
    if (!t) return false;
    CTemplateDialog dlg(*t, parent_);
    dlg.SetText(1009, QString::number(d.frame));
    dlg.SetChecked(1010 + std::clamp(d.choice, 0, 3), true);
    dlg.onOk = [&] {
        int choice = 0;
        for (int i = 0; i < 4; ++i)
            if (dlg.Checked(1010 + i)) choice = i;
        return d.Exchange(*this, Std(dlg.Text(1009)), choice);
    };
    return dlg.exec() == QDialog::Accepted;
}

bool CQtHost::RunInsertDialog(CDlgInsert& d) {
    const DaruduDialog* t = LookupDialog(active_(), 159);
    if (!t) return false;
    CTemplateDialog dlg(*t, parent_);
    dlg.SetText(1041, QString::number(d.after));
    dlg.SetText(1043, QString::number(d.count));
    dlg.onOk = [&] { return d.Exchange(*this, Std(dlg.Text(1041)), Std(dlg.Text(1043))); };
    return dlg.exec() == QDialog::Accepted;
}

bool CQtHost::RunDeleteDialog(CDlgDelete& d) {
    const DaruduDialog* t = LookupDialog(active_(), 158);
    if (!t) return false;
    CTemplateDialog dlg(*t, parent_);
    dlg.SetText(1040, QString::number(d.start));
    dlg.SetText(1041, QString::number(d.end));
    dlg.onOk = [&] { return d.Exchange(*this, Std(dlg.Text(1040)), Std(dlg.Text(1041))); };
    return dlg.exec() == QDialog::Accepted;
}

bool CQtHost::RunExportOptionsDialog(CDlgSave& d) {
    const DaruduDialog* t = LookupDialog(active_(), 154);
    if (!t) return false;
    CTemplateDialog dlg(*t, parent_);
    // The title string of the language in force; a string the English set lacks keeps its
    // built-in wording.
    dlg.setWindowTitle(d.TitleId() ? Text(d.TitleId(), d.Title()) : QString::fromUtf8(d.Title().c_str()));
    for (int k = 0; k < 3; ++k) dlg.SetEnabled(1023 + k, d.KeyTypeEnabled(k));
    dlg.SetChecked(1023 + std::clamp(d.keyType, 0, 2), true);
    dlg.SetText(1027, QString::fromStdString(d.SpeedText()));
    dlg.SetReadOnly(1027, d.SpeedReadOnly());
    dlg.SetChecked(d.textureQuality == 1 ? 1022 : 1021, true);
    dlg.SetEnabled(1021, d.TextureQualityEnabled());
    dlg.SetEnabled(1022, d.TextureQualityEnabled());
    dlg.SetChecked(1026, d.useUV != 0);
    dlg.SetEnabled(1026, d.UVEnabled());
    dlg.SetText(1031, QString::fromStdString(d.ScaleText()));
    dlg.SetChecked(d.flashTarget == 1 ? 1012 : 1011, true);
    dlg.SetEnabled(1011, d.FlashEnabled());
    dlg.SetEnabled(1012, d.FlashEnabled());
    dlg.onOk = [&] {
        const int key = dlg.Checked(1025) ? 2 : dlg.Checked(1024) ? 1 : 0;
        return d.Exchange(*this, key, Std(dlg.Text(1027)), dlg.Checked(1022) ? 1 : 0, dlg.Checked(1026),
                          Std(dlg.Text(1031)), dlg.Checked(1012) ? 1 : 0);
    };
    return dlg.exec() == QDialog::Accepted;
}

bool CQtHost::ChooseColor(uint32_t& color) {
    const QColor start(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(start, parent_);
    if (!c.isValid()) return false;
    color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
            (static_cast<uint32_t>(c.blue()) << 16);
    return true;
}

void CQtHost::AddToRecentFileList(const std::string& path) {
    if (onRecentFile) onRecentFile(path);
}

void CQtHost::ReportFileError(int stringId, const std::string& text, const std::string& path,
                              const std::string& reason) {
    QMessageBox::warning(parent_, Caption(),
                         QString::fromUtf8(path.c_str()) + QStringLiteral("\n") + Text(stringId, text) +
                             QStringLiteral("\n") + QString::fromUtf8(reason.c_str()),
                         QMessageBox::Ok);
}

bool CQtHost::RunAside(std::unique_ptr<COpenAside>& read) { return runner_ && runner_->Run(read); }

bool CQtHost::RunAside(std::unique_ptr<CExportAside>& write) { return runner_ && runner_->Run(write); }
