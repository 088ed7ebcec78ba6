// The main window: menu bar, the two toolbars, the status bar and five panes in three
// splitters; the interface language (menus, toolbars, control-pane labels) switched at run
// time; files dropped on the window; the control-toolbar toggle and the camera presets.
// Everything else a menu item, button or key asks for goes to the document by number, and
// only when its update state allows it.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QSplitter>
#include <QStringList>
#include <QKeySequence>
#include <QSet>
#include <QTimer>

#include "panes/ResourceSource.h"
#include "resources/Resources.h"
#include "document/Document.h"

class CQtHost;
class CMotionView;
class CSliderView;
class CHierarchyView;
class CMaterialView;
class CAnimView;
class CMotionPane;
class QLabel;
class QMenu;
class QShortcut;
class QToolBar;

// A splitter that keeps its bars thin (5 pixels) and never paints its own background over
// the 3D picture.
class CSmartSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    CSmartSplitterWnd(Qt::Orientation o, QWidget* parent = nullptr);
};

// Where a toolbar sits, for the 3D view's height rule.
enum class BarPlace { kFloating, kLeft, kTop, kRight, kBottom };
// The correction of the 3D view's row height (client height − 150) for the placement of the
// main and control toolbars; `t` is the main toolbar's height.
int ToolbarCorrection(BarPlace main, BarPlace control, int t);

// The last three characters of a dropped file's path (the whole path when shorter), which
// alone decide how it is taken; lower case.
QString DropExtension(const QString& path);

inline constexpr int kCmdControlToolbar = 132;
inline constexpr int kCmdMainToolbar = 59392;
inline constexpr int kCmdStatusBar = 59393;
inline constexpr int kCmdLanguage = 32848;
inline constexpr int kCmdHelp = 57669;
inline constexpr int kCmdHomePage = 32849;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdUnregister = 32828;
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdRecentFile = 57616;  // the first of four
inline constexpr int kCmdNextPane = 57680;
inline constexpr int kCmdPreviousPane = 57681;
inline constexpr int kCmdCameraLeft = 32875;  // to 32880: left, top, front, right, bottom, back
inline constexpr int kCmdCameraBack = 32880;
inline constexpr int kCmdFrameSelected = 32960;
inline constexpr int kCmdFrameAll = 32961;
inline constexpr int kCmdGridAxes = 32962;
inline constexpr int kMsgUnregistered = 61222;
inline constexpr int kMsgUnknownFileType = 40003;  // "%1": the files, one a line
inline constexpr int kMsgTexturesMissing = 40004;  // "%1": the texture files, one a line
// View menu: the 3D view's onion skin and motion path (settings of the user, not the project).
inline constexpr int kCmdOnionSkin = 32950;
inline constexpr int kCmdMotionPath = 32951;

class CMainFrame : public QMainWindow, public CView {
    Q_OBJECT
public:
    CMainFrame(CMotionDoc& doc, CQtHost& host, const QString& programFolder, bool localeJapanese,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // --- language ---
    void ApplyLanguage();
    void ApplyLanguageResources(const QString& language);
    void ApplyToolbarCaptions(const QString& language);
    const DaruduResourceSet& ActiveResources() const { return *active_; }
    bool LanguageLibraryLoaded() const { return languageLibrary_.IsLoaded(); }
    int LibraryLoads() const { return libraryLoads_; }

    // --- commands ---
    CommandState QueryState(int id) const;
    // Carries out `id` when its update state allows it; false otherwise.
    bool OnCommand(int id);
    void UpdateCommandUI();

    // --- layout ---
    void RecalcLayout();
    int ClientHeight() const;
    int ToolbarHeight() const { return toolbarHeight_; }
    BarPlace Placement(QToolBar* bar) const;

    // --- drops and recent files ---
    void HandleDroppedFiles(const QStringList& paths);
    void SetRecentFiles(const QStringList& files);
    const QStringList& RecentFiles() const { return recentFiles_; }

    void OnUpdate(CView* sender, int hint) override;
    // The document's title as the window shows it: the untitled name in the interface language.
    QString DisplayTitle() const;

    // The parts, for the program and its tests.
    CMotionDoc& Document() { return doc_; }
    QToolBar* MainToolbar() const { return mainToolbar_; }
    QToolBar* ControlToolbar() const { return controlToolbar_; }
    QLabel* FrameRatePane() const { return fpsPane_; }
    CSmartSplitterWnd* ColumnSplitter() const { return columnSplitter_; }
    CSmartSplitterWnd* LeftSplitter() const { return leftSplitter_; }
    CSmartSplitterWnd* RightSplitter() const { return rightSplitter_; }
    CMotionView* ViewPane() const { return viewPane_; }
    CSliderView* ControlPane() const { return controlPane_; }
    CHierarchyView* HierarchyPane() const { return hierarchyPane_; }
    CMaterialView* MaterialPane() const { return materialPane_; }
    CAnimView* AnimPane() const { return animPane_; }
    // The dope sheet and curve view, under the control pane.
    CMotionPane* MotionPane() const { return motionPane_; }
    CSmartSplitterWnd* MotionSplitter() const { return motionSplitter_; }
    const QList<QMenu*>& CurrentMenus() const { return *currentMenus_; }
    QList<QAction*> ActionsFor(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // The command's state by the window and the document alone, before a read beside the
    // window is accounted for; and the commands a read leaves offered.
    CommandState WindowState(int id) const;
    static bool LeavesDocumentAlone(int id);
    QList<QMenu*> LoadMenu(const DaruduResourceSet& set);
    void FillToolbar(QToolBar* bar, int id);
    void InstallAccelerators();
    void UpdateRecentFileItems(QMenu* menu);
    void UpdateTitle();
    void CameraPreset(int id);
    void ScheduleRecalc();
    // RecalcLayout, then the left column's rows for the current size.
    void LayoutRows();

    CMotionDoc& doc_;
    CQtHost& host_;
    QString programFolder_;
    bool localeJapanese_;
    ResourceSource resources_;

    CResourceLibrary languageLibrary_;
    const DaruduResourceSet* builtinResources_;
    const DaruduResourceSet* active_;
    QList<QMenu*> japaneseMenu_, englishMenu_;
    const QList<QMenu*>* currentMenus_ = nullptr;
    int libraryLoads_ = 0;

    QToolBar* mainToolbar_ = nullptr;
    QToolBar* controlToolbar_ = nullptr;
    QLabel* fpsPane_ = nullptr;
    int toolbarHeight_ = 0;
    CSmartSplitterWnd* columnSplitter_ = nullptr;
    CSmartSplitterWnd* leftSplitter_ = nullptr;
    CSmartSplitterWnd* rightSplitter_ = nullptr;
    CMotionView* viewPane_ = nullptr;
    CSliderView* controlPane_ = nullptr;
    CHierarchyView* hierarchyPane_ = nullptr;
    CMaterialView* materialPane_ = nullptr;
    CAnimView* animPane_ = nullptr;
    CSmartSplitterWnd* motionSplitter_ = nullptr;
    CMotionPane* motionPane_ = nullptr;
    QList<QShortcut*> accelerators_;
    // The motion pane's buttons for the onion skin and the motion path.
    QList<QAction*> aidButtons_;
    QStringList recentFiles_;
    bool recalcPending_ = false;
    // The key sequences of Undo and Redo, which reach the document whatever has the focus.
    QList<QKeySequence> documentKeys_;
    // Refreshes the buttons' greyed and pressed states and the title while the program is idle,
    // for changes that send no update hint.
    QTimer* stateTimer_ = nullptr;
    bool refreshing_ = false;  // inside a refresh the document's change notice started
    // The missing textures already named in a message, and whether a message is on its way.
    QSet<QString> texturesReported_;
    bool texturesPending_ = false;
    void ReportMissingTextures();
};
