#include "app/MainFrame.h"

#include <QAction>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTreeWidgetItem>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidgetAction>
#include <QUrl>

#include "app/AboutBox.h"
#include "app/HistoryMenu.h"
#include "app/ToolIcons.h"
#include "app/QtHost.h"
#include "app/ReadAside.h"
#include "app/Registration.h"
#include "app/Settings.h"
#include "document/History.h"
#include "document/Open.h"
#include "import/AssimpImport.h"
#include "import/LoaderMQO.h"
#include "panes/ListPanes.h"
#include "panes/MotionPanes.h"
#include "panes/SliderView.h"
#include "scene/Scene.h"
#include "scene/Text.h"
#include "viewport/MotionView.h"

namespace {

constexpr int kCommandRole = Qt::UserRole + 1;

// The English captions, for when the language library cannot be loaded: the captions still
// follow the chosen language.
const char* const kEnglishMainCaptions[] = {"New", "Open", "Save", nullptr, "Undo", "Redo", nullptr, "Cam", "Modl",
                                            "Anim", nullptr, "Cntr", nullptr, "Move", "Rot", "Size", nullptr, "Shde"};
const char* const kEnglishControlCaptions[] = {"First", "PreK", "Pre", "Stop", "Play", "Next", "NxtK", "Last", nullptr,
                                               "Key",  "Add",  "AddA", "Del", "DelA", nullptr, "Insr", "Del"};

bool IsCheckable(int id) {
    switch (id) {
        case kCmdMouseCamera: case kCmdMouseModel: case kCmdMouseAnimation: case kCmdMove: case kCmdRotate:
        case kCmdScale: case kCmdDirectCamera: case kCmdSmoothShading: case kCmdSpline: case kCmdMainToolbar:
        case kCmdControlToolbar: case kCmdStatusBar: case kCmdGridAxes: case kCmdOnionSkin: case kCmdMotionPath:
            return true;
        default: return false;
    }
}

Qt::Key VirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
    if (vk >= DARUDU_KEY_F1 && vk < DARUDU_KEY_F1 + 24) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - DARUDU_KEY_F1));
    if (vk == DARUDU_KEY_DELETE) return Qt::Key_Delete;
    return Qt::Key_unknown;
}

}  // namespace

CSmartSplitterWnd::CSmartSplitterWnd(Qt::Orientation o, QWidget* parent) : QSplitter(o, parent) {
    setHandleWidth(5);
    setChildrenCollapsible(true);
    setAutoFillBackground(false);
    setOpaqueResize(true);
}

int ToolbarCorrection(BarPlace main, BarPlace control, int t) {
    const bool mainSide = main == BarPlace::kLeft || main == BarPlace::kRight;
    const bool controlSide = control == BarPlace::kLeft || control == BarPlace::kRight;
    if (main == BarPlace::kFloating) return control == BarPlace::kFloating || controlSide ? t : 0;
    if (control == BarPlace::kFloating) return mainSide ? t : 0;
    if ((main == BarPlace::kTop && control == BarPlace::kBottom) || (main == BarPlace::kBottom && control == BarPlace::kTop))
        return -t;
    return 0;
}

QString DropExtension(const QString& path) { return path.right(3).toLower(); }

CMainFrame::CMainFrame(CMotionDoc& doc, CQtHost& host, const QString& programFolder, bool localeJapanese,
                       QWidget* parent)
    : QMainWindow(parent),
      doc_(doc),
      host_(host),
      programFolder_(programFolder),
      localeJapanese_(localeJapanese),
      builtinResources_(&BuiltinResources()),
      active_(&BuiltinResources()) {
    resources_ = [this]() -> const DaruduResourceSet& { return *active_; };
    host_.SetParentWindow(this);
    setDockOptions(QMainWindow::AnimatedDocks);

    // Client area: the left column of three panes, the 3D view above the control pane.
    const int h = qMax(0, ClientHeight());
    columnSplitter_ = new CSmartSplitterWnd(Qt::Horizontal, this);
    leftSplitter_ = new CSmartSplitterWnd(Qt::Vertical, columnSplitter_);
    hierarchyPane_ = new CHierarchyView(doc_, resources_, leftSplitter_);
    materialPane_ = new CMaterialView(doc_, resources_, leftSplitter_);
    animPane_ = new CAnimView(doc_, resources_, leftSplitter_);
    leftSplitter_->setSizes({h / 3, h / 3, h / 3});
    // The right column: the 3D view over the control pane, and under both the motion pane.
    motionSplitter_ = new CSmartSplitterWnd(Qt::Vertical, columnSplitter_);
    rightSplitter_ = new CSmartSplitterWnd(Qt::Vertical, motionSplitter_);
    viewPane_ = new CMotionView(doc_, rightSplitter_);
    controlPane_ = new CSliderView(doc_, rightSplitter_);
    connect(controlPane_, &CSliderView::viewChanged, viewPane_, qOverload<>(&QWidget::update));
    rightSplitter_->setSizes({qMax(0, h - 180), 180});
    motionPane_ = new CMotionPane(doc_, resources_, motionSplitter_);
    // Frames chosen on the slider and playback ticks come without a hint; the playhead follows.
    connect(controlPane_, &CSliderView::viewChanged, motionPane_->DopeSheet(), qOverload<>(&QWidget::update));
    connect(controlPane_, &CSliderView::viewChanged, motionPane_->Curves(), qOverload<>(&QWidget::update));
    viewPane_->SetMotionAids(ReadMotionAids());
    // Buttons beside the tabs for the two view aids, worded as the menu items' prompts say.
    {
        auto* corner = new QToolBar(motionPane_);
        corner->setIconSize(QSize(16, 16));
        corner->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (int id : {kCmdOnionSkin, kCmdMotionPath}) {
            QAction* a = corner->addAction(QString());
            a->setCheckable(true);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] {
                OnCommand(id);
                UpdateCommandUI();
            });
            aidButtons_ << a;
        }
        // The onion skin's settings: how many ghosts each side, at frames or at keys, of the
        // selected model or of all.
        auto* more = new QToolButton(corner);
        more->setText(QStringLiteral("\u2026"));
        more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more);
        auto* countBox = new QSpinBox(menu);
        countBox->setRange(1, view::kMaxOnionCount);
        countBox->setObjectName(QStringLiteral("onionSkinCount"));
        countBox->setValue(viewPane_->MotionAids().onionCount);
        auto* countRow = new QWidgetAction(menu);
        auto* row = new QWidget(menu);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 2, 8, 2);
        auto* countLabel = new QLabel(row);
        rowLayout->addWidget(countLabel);
        rowLayout->addWidget(countBox);
        countRow->setDefaultWidget(row);
        menu->addAction(countRow);
        QAction* byKeys = menu->addAction(QString());
        QAction* allModels = menu->addAction(QString());
        byKeys->setCheckable(true);
        allModels->setCheckable(true);
        more->setMenu(menu);
        corner->addWidget(more);
        auto apply = [this, countBox, byKeys, allModels] {
            view::MotionAids aids = viewPane_->MotionAids();
            aids.onionCount = countBox->value();
            aids.onionByKeys = byKeys->isChecked();
            aids.onionAllModels = allModels->isChecked();
            viewPane_->SetMotionAids(aids);
            WriteMotionAids(aids);
        };
        // Texts and values are filled in each time the menu opens, in the language in force.
        connect(menu, &QMenu::aboutToShow, this, [this, more, countBox, countLabel, byKeys, allModels] {
            const view::MotionAids& aids = viewPane_->MotionAids();
            QSignalBlocker block(countBox);
            countBox->setValue(aids.onionCount);
            byKeys->setChecked(aids.onionByKeys);
            allModels->setChecked(aids.onionAllModels);
            countLabel->setText(ResourceText(*active_, kStrOnionCount));
            byKeys->setText(ResourceText(*active_, kStrOnionByKeys));
            allModels->setText(ResourceText(*active_, kStrOnionAllModels));
            more->setToolTip(ResourceText(*active_, kStrOnionSettings));
        });
        connect(countBox, &QSpinBox::valueChanged, this, apply);
        connect(byKeys, &QAction::toggled, this, apply);
        connect(allModels, &QAction::toggled, this, apply);
        more->setToolTip(ResourceText(*active_, kStrOnionSettings));
        motionPane_->setCornerWidget(corner, Qt::BottomRightCorner);
    }
    motionSplitter_->setStretchFactor(0, 1);
    motionSplitter_->setStretchFactor(1, 0);
    motionSplitter_->setSizes({qMax(0, h - 200), 200});
    columnSplitter_->setSizes({200, 400});
    columnSplitter_->setStretchFactor(0, 0);
    columnSplitter_->setStretchFactor(1, 1);
    setCentralWidget(columnSplitter_);

    // Status bar: message pane, frame rate, then the lock indicators, all texts built in.
    auto pane = [this](int id) {
        auto* l = new QLabel(ResourceText(*builtinResources_, id), this);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setFixedWidth(l->sizeHint().width());
        statusBar()->addPermanentWidget(l);
        return l;
    };
    fpsPane_ = pane(59143);
    // Room for rates in the thousands, so a fast idle view does not clip its own reading.
    fpsPane_->setFixedWidth(fpsPane_->fontMetrics().horizontalAdvance(QStringLiteral("FPS 9999.999999")) +
                            fpsPane_->sizeHint().width() - fpsPane_->fontMetrics().horizontalAdvance(fpsPane_->text()));
    // The meter's measurements and the values a drag in the 3D view leaves behind.
    connect(viewPane_, &CMotionView::frameRateMeasured, this, [this](const QString& text) {
        fpsPane_->setText(text);
        fpsPane_->repaint();
    });
    connect(viewPane_, &CMotionView::axisValuesChanged, controlPane_, &CSliderView::ShowAxisValues);
    for (int id : {59142, 59137, 59138, 59139}) pane(id)->setEnabled(false);

    // Toolbars: the main one at the top, the control one docked into the same row to its right.
    mainToolbar_ = new QToolBar(this);
    mainToolbar_->setObjectName(QStringLiteral("mainToolbar"));
    controlToolbar_ = new QToolBar(this);
    controlToolbar_->setObjectName(QStringLiteral("controlToolbar"));
    for (QToolBar* bar : {mainToolbar_, controlToolbar_}) {
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setMovable(true);
        addToolBar(Qt::TopToolBarArea, bar);
        connect(bar, &QToolBar::topLevelChanged, this, [this] { ScheduleRecalc(); });
        connect(bar, &QToolBar::orientationChanged, this, [this] { ScheduleRecalc(); });
        connect(bar, &QToolBar::visibilityChanged, this, [this] { ScheduleRecalc(); });
    }
    FillToolbar(mainToolbar_, 128);
    FillToolbar(controlToolbar_, 132);

    japaneseMenu_ = LoadMenu(*builtinResources_);
    currentMenus_ = &japaneseMenu_;
    auto* bar = new QMenuBar(this);
    for (QMenu* m : japaneseMenu_) bar->addMenu(m);
    setMenuBar(bar);

    ApplyLanguage();
    InstallAccelerators();
    toolbarHeight_ = mainToolbar_->sizeHint().height();
    doc_.AddView(this);
    UpdateTitle();
    UpdateCommandUI();

    // Typed values, clicks in the view and focus changes send no hint, yet they change what
    // Undo, Redo and the model commands may do: the buttons follow at once.
    connect(controlPane_, &CSliderView::viewChanged, this, [this] {
        UpdateTitle();
        UpdateCommandUI();
    });
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandUI(); });
    stateTimer_ = new QTimer(this);
    stateTimer_->setInterval(200);
    connect(stateTimer_, &QTimer::timeout, this, [this] {
        UpdateTitle();
        UpdateCommandUI();
    });
    stateTimer_->start();
    qApp->installEventFilter(this);

    // Textures an import misses are gathered and named in one message once the import is over
    // (and the window is up), not one box each while it runs.
    // A change of the history or of the modified mark, whatever made it (a typed value, a
    // drag, a script), shows in the buttons and the title at once.
    host_.onDocumentChanged = [this] {
        // A copy of the scene worked on by another thread may still point at this host.
        if (QThread::currentThread() != thread()) {
            QMetaObject::invokeMethod(this, [this] { UpdateTitle(); UpdateCommandUI(); }, Qt::QueuedConnection);
            return;
        }
        if (refreshing_) return;
        refreshing_ = true;
        UpdateTitle();
        UpdateCommandUI();
        refreshing_ = false;
    };
    host_.onTextureMissing = [this] {
        if (texturesPending_) return;
        texturesPending_ = true;
        QTimer::singleShot(0, this, [this] { ReportMissingTextures(); });
    };
}

void CMainFrame::ReportMissingTextures() {
    texturesPending_ = false;
    QStringList names;
    for (const std::string& name : doc_.Scene().reportedMissingTextures) {
        const QString n = QString::fromUtf8(ToUtf8(name).c_str());
        if (!texturesReported_.contains(n)) names << n;
    }
    if (names.isEmpty()) return;
    for (const QString& n : names) texturesReported_.insert(n);
    host_.ShowMessage(kMsgFixedText, ResourceText(*active_, kMsgTexturesMissing).arg(names.join(QLatin1Char('\n'))).toStdString());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    // A text box claims Ctrl+Z and Ctrl+Y for its own text undo; in this program they are the
    // document's, whatever box has the focus (a label being renamed keeps its own).
    if (e->type() == QEvent::ShortcutOverride && !documentKeys_.isEmpty()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && !qobject_cast<QAbstractItemView*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QKeySequence pressed(k->keyCombination());
            if (documentKeys_.contains(pressed)) {
                e->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

CMainFrame::~CMainFrame() {
    host_.onTextureMissing = nullptr;
    host_.onDocumentChanged = nullptr;
    // The panes go first below; nothing may look at them on the way.
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (stateTimer_) stateTimer_->stop();
    disconnect(controlPane_, nullptr, this, nullptr);
    doc_.RemoveView(this);
    host_.SetParentWindow(nullptr);
    // The panes unregister from the document as they go; delete them while it is still there.
    delete centralWidget();
    qDeleteAll(japaneseMenu_);
    qDeleteAll(englishMenu_);
}

// ---------------------------------------------------------------------------------------------
// Language

void CMainFrame::ApplyLanguage() {
    const QString language = DecideLanguage(ReadLanguageSetting(), localeJapanese_);
    CQuorvane& scene = doc_.Scene();
    if (language == QLatin1String("English")) {
        scene.interfaceLanguage = "English";
        active_ = builtinResources_;
        if (languageLibrary_.Load(programFolder_.toStdString())) {
            ++libraryLoads_;
            active_ = languageLibrary_.Set();
            ApplyLanguageResources(QStringLiteral("English"));
        }
        ApplyToolbarCaptions(QStringLiteral("English"));
    } else {
        scene.interfaceLanguage = "Japanese";
        if (languageLibrary_.IsLoaded()) {
            active_ = builtinResources_;
            languageLibrary_.Release();
            ApplyLanguageResources(QStringLiteral("Japanese"));
        }
        ApplyToolbarCaptions(QStringLiteral("Japanese"));
    }
    UpdateCommandUI();
}

void CMainFrame::ApplyLanguageResources(const QString& language) {
    QList<QMenu*>* cache = language == QLatin1String("Japanese") ? &japaneseMenu_
                         : language == QLatin1String("English")  ? &englishMenu_
                                                                 : nullptr;
    if (cache) {
        if (cache->isEmpty()) *cache = LoadMenu(*active_);
        auto* bar = new QMenuBar(this);
        for (QMenu* m : *cache) bar->addMenu(m);
        setMenuBar(bar);  // the old bar goes; the cached menus stay ours
        currentMenus_ = cache;
    }
    FillToolbar(mainToolbar_, 128);
    FillToolbar(controlToolbar_, 132);
    controlPane_->SetLabels(*active_);
    doc_.UpdateAllViews(kHintLanguage);
}

void CMainFrame::ApplyToolbarCaptions(const QString& language) {
    const bool english = language == QLatin1String("English");
    for (auto [bar, id] : {std::pair{mainToolbar_, 128}, std::pair{controlToolbar_, 132}}) {
        const DaruduToolbar* builtin = FindToolbar(*builtinResources_, id);
        const char* const* english_ = id == 128 ? kEnglishMainCaptions : kEnglishControlCaptions;
        const QList<QAction*> actions = bar->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->isSeparator()) continue;
            const char* caption = english ? english_[i] : (builtin && i < builtin->buttonCount ? builtin->captions[i] : nullptr);
            actions[i]->setIconText(QString::fromUtf8(caption ? caption : ""));
        }
        // Every button takes the size of the first.
        QWidget* first = actions.isEmpty() ? nullptr : bar->widgetForAction(actions.first());
        if (!first) continue;
        for (QAction* a : actions)
            if (QWidget* w = bar->widgetForAction(a); w && !a->isSeparator()) w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QSize size = first->sizeHint();
        for (QAction* a : actions)
            if (QWidget* w = bar->widgetForAction(a); w && !a->isSeparator()) w->setFixedSize(size);
    }
}

namespace {
// A command's string holds its status-bar prompt and, after a line break, its tooltip.
QStringList CommandPrompt(const DaruduResourceSet& set, int cmd) {
    return ResourceText(set, cmd).split(QLatin1Char('\n'));
}
}  // namespace

QList<QMenu*> CMainFrame::LoadMenu(const DaruduResourceSet& set) {
    QList<QMenu*> menus;
    const DaruduMenu* menu = FindMenu(set, 128);
    if (!menu) return menus;
    std::function<void(QMenu*, const DaruduMenuItem*, int)> fill = [&](QMenu* into, const DaruduMenuItem* items, int n) {
        for (int i = 0; i < n; ++i) {
            const DaruduMenuItem& it = items[i];
            if (it.kind == DARUDU_MENU_SEPARATOR) {
                into->addSeparator();
            } else if (it.kind == DARUDU_MENU_POPUP) {
                QMenu* sub = into->addMenu(QString::fromUtf8(it.label));
                fill(sub, it.items, it.itemCount);
            } else {
                QAction* a = into->addAction(QString::fromUtf8(it.label));
                a->setData(it.command);
                a->setCheckable(IsCheckable(it.command));
                if (it.flags & DARUDU_MENU_GRAYED) a->setProperty("grayed", true);
                a->setStatusTip(CommandPrompt(set, it.command).value(0));
                connect(a, &QAction::triggered, this, [this, id = it.command] { OnCommand(id); });
            }
        }
    };
    for (int i = 0; i < menu->itemCount; ++i) {
        const DaruduMenuItem& top = menu->items[i];
        auto* m = new QMenu(QString::fromUtf8(top.label), this);
        fill(m, top.items, top.itemCount);
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            UpdateRecentFileItems(m);
            UpdateCommandUI();
        });
        menus << m;
    }
    AddHistoryMenu(
        menus, ResourceText(set, kStrHistoryMenu), doc_, resources_, [this] { controlPane_->CommitFocusedBox(); },
        [this](size_t position) {
            GoToHistory(doc_, position);
            UpdateTitle();
            UpdateCommandUI();
        });
    return menus;
}

void CMainFrame::FillToolbar(QToolBar* bar, int id) {
    const DaruduToolbar* tb = LookupToolbar(*active_, id);
    bar->clear();
    if (!tb) return;
    for (int i = 0; i < tb->buttonCount; ++i) {
        const int cmd = tb->buttons[i];
        if (cmd == 0) {
            bar->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf8(tb->captions[i] ? tb->captions[i] : "");
        QAction* a = bar->addAction(ToolIcon(cmd, QSize(tb->buttonWidth, tb->buttonHeight)), caption);
        a->setData(cmd);
        a->setCheckable(IsCheckable(cmd));
        const QStringList prompt = CommandPrompt(*active_, cmd);
        a->setStatusTip(prompt.value(0));
        a->setToolTip(prompt.value(1, prompt.value(0)));
        connect(a, &QAction::triggered, this, [this, cmd] { OnCommand(cmd); });
    }
    bar->setIconSize(QSize(tb->buttonWidth, tb->buttonHeight));
}

// The table in force after the first language decision stays for the whole run.
void CMainFrame::InstallAccelerators() {
    const DaruduAcceleratorTable* table = LookupAccelerators(*active_, 128);
    for (int i = 0; table && i < table->entryCount; ++i) {
        const DaruduAccelerator& a = table->entries[i];
        const Qt::Key key = VirtualKey(a.key);
        if (key == Qt::Key_unknown) continue;
        int mods = 0;
        if (a.modifiers & DARUDU_MOD_CTRL) mods |= Qt::CTRL;
        if (a.modifiers & DARUDU_MOD_SHIFT) mods |= Qt::SHIFT;
        if (a.modifiers & DARUDU_MOD_ALT) mods |= Qt::ALT;
        auto* s = new QShortcut(QKeySequence(mods | key), this);
        if (a.command == kCmdUndo || a.command == kCmdRedo) documentKeys_ << s->key();
        s->setAutoRepeat(false);
        connect(s, &QShortcut::activated, this, [this, id = a.command] { OnCommand(id); });
        accelerators_ << s;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

CommandState CMainFrame::QueryState(int id) const {
    CommandState st = WindowState(id);
    // While a read runs beside the window only what leaves the document alone is offered: the
    // read started from the document as it was, and takes it over when complete.
    // So too while the document's scene is being copied for an export.
    if (st.handled && doc_.ClosedToChanges() && !LeavesDocumentAlone(id)) st.enabled = false;
    // A recent file or Add model is a read, which waits for an export to end as Open does.
    if (((id >= kCmdRecentFile && id < kCmdRecentFile + 4) || id == kCmdAddModel) && doc_.Exporting()) st.enabled = false;
    return st;
}

bool CMainFrame::LeavesDocumentAlone(int id) {
    switch (id) {
        case kCmdControlToolbar: case kCmdMainToolbar: case kCmdStatusBar: case kCmdOnionSkin: case kCmdMotionPath:
        case kCmdHelp: case kCmdHomePage: case kCmdAbout: case kCmdUnregister: case kCmdExit: case kCmdNextPane:
        case kCmdPreviousPane: case kCmdGridAxes:
            return true;
        default: return false;
    }
}

CommandState CMainFrame::WindowState(int id) const {
    auto on = [](bool enabled, bool checked = false) { return CommandState{true, enabled, checked}; };
    switch (id) {
        case kCmdControlToolbar: return on(true, controlToolbar_->isVisible());
        case kCmdMainToolbar: return on(true, mainToolbar_->isVisible());
        case kCmdStatusBar: return on(true, statusBar()->isVisible());
        case kCmdOnionSkin: return on(true, viewPane_->MotionAids().onionSkin);
        case kCmdMotionPath: return on(true, viewPane_->MotionAids().motionPath);
        case kCmdLanguage: case kCmdHelp: case kCmdHomePage: case kCmdAbout: case kCmdUnregister: case kCmdExit:
        case kCmdNextPane: case kCmdPreviousPane: return on(true);
        case kCmdFrameSelected: return on(doc_.Scene().SelectedModelIsValid());
        case kCmdFrameAll: return on(!doc_.Scene().models.empty());
        case kCmdGridAxes: return on(true, viewPane_->GridVisible());
        case kCmdAddModel: return on(hierarchyPane_->hasFocus());
        case kCmdDeleteModel: case kCmdRenameModel:
            return on(hierarchyPane_->hasFocus() && doc_.Scene().SelectedModelIsValid());
        // Acts on the tree's current item, so that a model just hidden (which is no longer
        // selected) can be shown again from the keyboard.
        case kCmdToggleVisible:
            return on(hierarchyPane_->hasFocus() && doc_.Scene().IsValidModel(hierarchyPane_->CurrentModel()));
        default: break;
    }
    if (id >= kCmdCameraLeft && id <= kCmdCameraBack) return on(true);
    if (id >= kCmdRecentFile && id < kCmdRecentFile + 4) return on(id - kCmdRecentFile < recentFiles_.size());
    return doc_.QueryCommand(id);
}

bool CMainFrame::OnCommand(int id) {
    // A box still being typed in commits first, so the command acts on what it shows.
    controlPane_->CommitFocusedBox();
    const CommandState st = QueryState(id);
    if (!st.handled || !st.enabled) return false;
    CQuorvane& scene = doc_.Scene();
    switch (id) {
        case kCmdControlToolbar:
            controlToolbar_->setVisible(!controlToolbar_->isVisible());
            RecalcLayout();
            break;
        case kCmdMainToolbar: mainToolbar_->setVisible(!mainToolbar_->isVisible()); RecalcLayout(); break;
        case kCmdStatusBar: statusBar()->setVisible(!statusBar()->isVisible()); RecalcLayout(); break;
        case kCmdOnionSkin:
        case kCmdMotionPath: {
            view::MotionAids aids = viewPane_->MotionAids();
            bool& flag = id == kCmdOnionSkin ? aids.onionSkin : aids.motionPath;
            flag = !flag;
            viewPane_->SetMotionAids(aids);
            WriteMotionAids(aids);
            break;
        }
        case kCmdLanguage:
            WriteLanguageSetting(scene.interfaceLanguage == "English" ? QStringLiteral("Japanese") : QStringLiteral("English"));
            ApplyLanguage();
            break;
        case kCmdHelp: QDesktopServices::openUrl(QUrl::fromLocalFile(programFolder_ + QStringLiteral("manual.html"))); break;
        case kCmdHomePage: QDesktopServices::openUrl(QUrl(ResourceText(*active_, 61211))); break;
        case kCmdAbout: {
            CAboutDialog about(*active_, this);
            about.exec();
            break;
        }
        case kCmdUnregister:
            UnregisterFileType();
            host_.ShowMessage(kMsgUnregistered, "Unregistered");
            break;
        case kCmdExit: close(); break;
        case kCmdNextPane:
        case kCmdPreviousPane: {
            const QList<QWidget*> panes = {hierarchyPane_, materialPane_, animPane_, viewPane_, controlPane_};
            int at = -1;
            for (int i = 0; i < panes.size(); ++i)
                if (panes[i]->isAncestorOf(QApplication::focusWidget()) || panes[i] == QApplication::focusWidget()) at = i;
            const int next = (at + (id == kCmdNextPane ? 1 : panes.size() - 1) + (at < 0 ? 1 : 0)) % panes.size();
            panes[next]->setFocus();
            break;
        }
        case kCmdAddModel: hierarchyPane_->AddModel(); break;
        case kCmdDeleteModel: hierarchyPane_->DeleteModel(); break;
        case kCmdRenameModel:
            if (QTreeWidgetItem* item = hierarchyPane_->ItemOf(scene.selectedModel)) {
                hierarchyPane_->setCurrentItem(item);
                hierarchyPane_->StartRename(item);
            }
            break;
        case kCmdToggleVisible: {
            const int model = hierarchyPane_->CurrentModel();
            hierarchyPane_->ToggleVisible(model);
            if (QTreeWidgetItem* item = hierarchyPane_->ItemOf(model)) hierarchyPane_->setCurrentItem(item);
            break;
        }
        case kCmdFrameSelected: viewPane_->FrameModels(true); break;
        case kCmdFrameAll: viewPane_->FrameModels(false); break;
        case kCmdGridAxes: viewPane_->SetGridVisible(!viewPane_->GridVisible()); break;
        default:
            if (id >= kCmdCameraLeft && id <= kCmdCameraBack) CameraPreset(id);
            else if (id >= kCmdRecentFile && id < kCmdRecentFile + 4)
                doc_.OpenDocumentFile(recentFiles_[id - kCmdRecentFile].toStdString());
            else doc_.OnCommand(id);
            break;
    }
    UpdateTitle();
    UpdateCommandUI();
    return true;
}

QList<QAction*> CMainFrame::ActionsFor(int id) const {
    QList<QAction*> out;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu()) walk(a->menu()->actions());
            else if (!a->isSeparator() && a->data().isValid() && (id == 0 || a->data().toInt() == id)) out << a;
        }
    };
    for (QMenu* m : *currentMenus_) walk(m->actions());
    walk(mainToolbar_->actions());
    walk(controlToolbar_->actions());
    return out;
}

void CMainFrame::UpdateCommandUI() {
    for (QAction* a : aidButtons_) {
        const int id = a->data().toInt();
        const QStringList prompt = ResourceText(*active_, id).split(QLatin1Char('\n'));
        a->setText(prompt.value(1, prompt.value(0)));
        a->setToolTip(prompt.value(0));
        a->setChecked(QueryState(id).checked);
    }
    for (QAction* a : ActionsFor(0)) {
        const int id = a->data().toInt();
        if (a->property("grayed").toBool()) {
            a->setEnabled(false);
            continue;
        }
        const CommandState st = QueryState(id);
        a->setEnabled(st.handled && st.enabled);
        if (a->isCheckable()) a->setChecked(st.checked);
    }
}

void CMainFrame::UpdateRecentFileItems(QMenu* menu) {
    QAction* placeholder = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->property("recent").toBool()) delete a;
        else if (a->data().toInt() == kCmdRecentFile) placeholder = a;
    }
    if (!placeholder) return;
    placeholder->setVisible(recentFiles_.isEmpty());
    for (int i = 0; i < recentFiles_.size(); ++i) {
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(recentFiles_[i]), menu);
        a->setProperty("recent", true);
        connect(a, &QAction::triggered, this, [this, i] { OnCommand(kCmdRecentFile + i); });
        menu->insertAction(placeholder, a);
    }
}

void CMainFrame::SetRecentFiles(const QStringList& files) { recentFiles_ = files; }

void CMainFrame::CameraPreset(int id) {
    CQuorvane& s = doc_.Scene();
    if (s.camera.empty()) s.ResetCamera();
    CAnimation& c = s.camera[0];
    static const float kRotations[6][3] = {{0, -90, 0}, {90, 0, 0}, {0, 0, 0}, {0, 90, 0}, {-90, 0, 0}, {0, 180, 0}};
    const int k = id - kCmdCameraLeft;
    c.position.x = 0;
    if (id == kCmdCameraLeft + 1 || id == kCmdCameraLeft + 4) c.position.y = 0;
    c.rotation = CVector(kRotations[k][0], kRotations[k][1], kRotations[k][2]);
    const CVector p = s.CurrentPosition();
    controlPane_->ShowAxisValues(p.x, p.y, p.z);
    viewPane_->update();
}

void CMainFrame::OnUpdate(CView*, int hint) {
    // A fresh scene: its missing textures are news again.
    if (hint == kHintNewDocument || hint == kHintOpened) texturesReported_.clear();
    UpdateTitle();
    UpdateCommandUI();
}

QString CMainFrame::DisplayTitle() const {
    if (doc_.GetPathName().empty() && doc_.GetTitle() == kTextUntitled) return ResourceText(*active_, kMsgUntitled);
    return QString::fromUtf8(doc_.GetTitle().c_str());
}

void CMainFrame::UpdateTitle() {
    const QString title = ResourceText(*builtinResources_, 128).section(QLatin1Char('\n'), 0, 0);
    // A modified document is marked with "*", as desktop programs do.
    const QString text = title + QStringLiteral(" - ") + DisplayTitle() + (doc_.IsModified() ? QStringLiteral(" *") : QString());
    if (windowTitle() != text) setWindowTitle(text);
    if (hierarchyPane_) hierarchyPane_->RefreshRootTitle();
}

// ---------------------------------------------------------------------------------------------
// Layout

int CMainFrame::ClientHeight() const {
    const QWidget* menu = menuWidget();
    return height() - (menu && menu->isVisible() ? menu->height() : 0);
}

BarPlace CMainFrame::Placement(QToolBar* bar) const {
    if (bar->isFloating()) return BarPlace::kFloating;
    switch (toolBarArea(bar)) {
        case Qt::LeftToolBarArea: return BarPlace::kLeft;
        case Qt::RightToolBarArea: return BarPlace::kRight;
        case Qt::BottomToolBarArea: return BarPlace::kBottom;
        default: return BarPlace::kTop;
    }
}

void CMainFrame::RecalcLayout() {
    recalcPending_ = false;
    if (layout()) layout()->activate();
    if (!mainToolbar_ || !controlToolbar_ || !rightSplitter_) return;
    const int h = ClientHeight() - 150 + ToolbarCorrection(Placement(mainToolbar_), Placement(controlToolbar_), toolbarHeight_);
    const int avail = rightSplitter_->height() - rightSplitter_->handleWidth();
    // The rule's 150 pixels were meant to leave the control pane its height beside bars of the
    // size the rule was made for; Qt's toolbars (text under the icons) and status bar are taller,
    // so the view never takes the room the pane needs to show all of its controls.
    const int view = qBound(0, h, qMax(0, avail - controlPane_->NeededHeight()));
    rightSplitter_->setSizes({view, qMax(0, avail - view)});
    viewPane_->update();
}

void CMainFrame::ScheduleRecalc() {
    if (recalcPending_) return;
    recalcPending_ = true;
    QTimer::singleShot(0, this, [this] { RecalcLayout(); });
}

void CMainFrame::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The bars settle after the first show; lay the rows out again once they have.
    QTimer::singleShot(0, this, [this] { LayoutRows(); });
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayoutRows();
}

void CMainFrame::LayoutRows() {
    RecalcLayout();
    const int cx = width(), cy = ClientHeight();
    if (cx > 100 && cy > 100 && !isMinimized() && leftSplitter_) {
        const int handles = 2 * leftSplitter_->handleWidth();
        const int avail = qMax(0, leftSplitter_->height() - handles);
        const int a = static_cast<int>(static_cast<unsigned>(cy) / 3u);
        const int b = static_cast<int>(static_cast<unsigned>(cy) / 4u);
        leftSplitter_->setSizes({qMin(a, avail), qMin(b, qMax(0, avail - a)), qMax(0, avail - a - b)});
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // Saving reads the whole scene (and stamps its version into it): not while a worker is
    // still copying it. The copy ends at the speed of memory; then the question is asked.
    if (doc_.IsModified() && doc_.SceneLent())
        if (CReadAside* aside = findChild<CReadAside*>()) aside->WaitForCopy();
    if (!doc_.SaveModified()) {
        e->ignore();
        return;
    }
    // Work running beside the window ends with it: a read is not taken over, an export leaves
    // no file behind.
    if (CReadAside* aside = findChild<CReadAside*>()) aside->CancelAll();
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// Dropped files

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    e->acceptProposedAction();
    HandleDroppedFiles(paths);
}

void CMainFrame::HandleDroppedFiles(const QStringList& paths) {
    // A box still being typed in commits first, as before a command: a read starts from the
    // document as it is and would otherwise lose the value.
    controlPane_->CommitFocusedBox();
    QStringList unknown;
    // The files are read in turn, beside the window when the program reads aside: each read is
    // taken over before the next one starts from the document it left.
    auto read = [this](std::function<void()> start) {
        if (CReadAside* aside = findChild<CReadAside*>()) aside->Enqueue(std::move(start));
        else start();
    };
    for (const QString& full : paths) {
        const QString path = full.left(511);
        const std::string file = path.toStdString();
        const QString ext = DropExtension(path);
        if (IsForeignModelExtension(OpenExtension(file))) {
            // Merged as a whole or, with the reason shown, not at all.
            read([this, file] { doc_.ReadFile(file, ReadKind::kOpenCommand); });
            continue;
        }
        if (ext == QLatin1String("trm")) {
            // A modified document is offered for saving first, as Open does; Cancel keeps it.
            read([this, file] {
                if (doc_.SaveModified()) doc_.ReadFile(file, ReadKind::kOpenCommand);
            });
            break;
        }
        if (ext == QLatin1String("mqo")) read([this, file] { doc_.ReadFile(file, ReadKind::kDropModel); });
        else unknown << QDir::toNativeSeparators(full);
    }
    // A file the program cannot take is said so, not silently passed over.
    if (!unknown.isEmpty())
        host_.ShowMessage(kMsgFixedText, ResourceText(*active_, kMsgUnknownFileType).arg(unknown.join(QLatin1Char('\n'))).toStdString());
    activateWindow();
    setFocus();
    UpdateTitle();
    UpdateCommandUI();
}
