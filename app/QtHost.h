// The document's host with Qt: message boxes, the file choosers and the colour chooser. Texts
// are looked up by number in the resource set active at the moment of asking.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "resources/ResourceSet.h"
#include "document/DocHost.h"

class CReadAside;
class QWidget;

// "label|patterns|label|patterns|" as Qt name filters ("label(patterns with blanks)"). The
// patterns are shown in brackets for Qt to read them; a label already ending in the same
// bracket keeps its text, with blanks for the ";" between patterns.
QStringList ConvertFilter(const std::string& filter);

class CQtHost : public CDocHost {
public:
    // `active` says which resource set is in force at each call.
    explicit CQtHost(std::function<const DaruduResourceSet&()> active) : active_(std::move(active)) {}

    void SetParentWindow(QWidget* parent) { parent_ = parent; }
    // Where reads and exports run beside the window (null: the document does them at once).
    void SetAsideRunner(CReadAside* runner) { runner_ = runner; }
    // Called when a project joins the recent-file list.
    std::function<void(const std::string&)> onRecentFile;
    // When set, takes a missing-texture report instead of a message box of its own, so that
    // one import that misses several files says so once, naming them all.
    std::function<void()> onTextureMissing;
    // Called when the history or the modified mark changes (the window's buttons and title
    // follow at once).
    std::function<void()> onDocumentChanged;
    void DocumentChanged() override {
        if (onDocumentChanged) onDocumentChanged();
    }

    QString Text(int stringId, const std::string& fallback) const;

    void ShowMessage(int stringId, const std::string& text) override;
    std::string ProgramFolder() override;
    Answer AskYesNoCancel(int stringId, const std::string& text) override;
    std::optional<FileChoice> ChooseFile(const FileRequest& request) override;
    bool RunKeyFrameDialog(CDlgKeyFrame& dialog) override;
    bool RunInsertDialog(CDlgInsert& dialog) override;
    bool RunDeleteDialog(CDlgDelete& dialog) override;
    bool RunExportOptionsDialog(CDlgSave& dialog) override;
    bool ChooseColor(uint32_t& color) override;
    void AddToRecentFileList(const std::string& path) override;
    void ReportFileError(int stringId, const std::string& text, const std::string& path,
                         const std::string& reason) override;
    bool RunsAside() const override { return runner_ != nullptr; }
    bool RunAside(std::unique_ptr<COpenAside>& read) override;
    bool RunAside(std::unique_ptr<CExportAside>& write) override;

private:
    QString Caption() const;
    std::function<const DaruduResourceSet&()> active_;
    QWidget* parent_ = nullptr;
    CReadAside* runner_ = nullptr;
};
