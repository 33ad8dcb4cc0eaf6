#include "app/CMainFrame.h"

#include <iterator>
#include <optional>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QShowEvent>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include "app/ToolbarIcons.h"
#include "corrections/SettingsStartUp.h"
#include "platform/Messages.h"
#include "platform/WorkingDirectory.h"
#include "record/CRavurDoc.h"
#include "record/Globals.h"
#include "record/MeasurementParams.h"

namespace {

// The window title begins with the program's name; the document's title follows.
constexpr const char* kAppTitle = "Ravur";

// The string table of the program, every entry, translated where it is shown.
struct StringEntry {
    int first;
    int last;
    const char* text;
};
constexpr StringEntry kStrings[] = {
    {128, 128, "Ravur\n\nRavur\n\n\nRavur.Document\nRavur Document"},
    {57344, 57344, "Ravur"},
    {57345, 57345, QT_TRANSLATE_NOOP("CMainFrame", "就绪")},
    {57600, 57600, QT_TRANSLATE_NOOP("CMainFrame", "建立新文档\n新建")},
    {57601, 57601, QT_TRANSLATE_NOOP("CMainFrame", "打开一个现有文档\n打开")},
    {57602, 57602, QT_TRANSLATE_NOOP("CMainFrame", "关闭活动文档\n关闭")},
    {57603, 57603, QT_TRANSLATE_NOOP("CMainFrame", "保存活动文档\n保存")},
    {57604, 57604, QT_TRANSLATE_NOOP("CMainFrame", "将活动文档以一个新文件名保存\n另存为")},
    {57605, 57605, QT_TRANSLATE_NOOP("CMainFrame", "改变打印选项\n页面设置")},
    {57606, 57606, QT_TRANSLATE_NOOP("CMainFrame", "改变打印机及打印选项\n打印设置")},
    {57607, 57607, QT_TRANSLATE_NOOP("CMainFrame", "打印活动文档\n打印")},
    {57609, 57609, QT_TRANSLATE_NOOP("CMainFrame", "显示整页\n打印预览")},
    {57616, 57631, QT_TRANSLATE_NOOP("CMainFrame", "打开该文档")},
    {57632, 57632, QT_TRANSLATE_NOOP("CMainFrame", "删除被选对象\n删除")},
    {57633, 57633, QT_TRANSLATE_NOOP("CMainFrame", "全部删除\n全部删除")},
    {57634, 57634, QT_TRANSLATE_NOOP("CMainFrame", "复制被选对象并将其置于剪贴板上\n复制")},
    {57635, 57635, QT_TRANSLATE_NOOP("CMainFrame", "剪切被选对象并将其置于剪贴板上\n剪切")},
    {57636, 57636, QT_TRANSLATE_NOOP("CMainFrame", "查找指定的正文\n查找")},
    {57637, 57637, QT_TRANSLATE_NOOP("CMainFrame", "插入剪贴板内容\n粘贴")},
    {57640, 57640, QT_TRANSLATE_NOOP("CMainFrame", "重复上一步操作\n重复")},
    {57641, 57641, QT_TRANSLATE_NOOP("CMainFrame", "用不同的正文替换指定的正文\n替换")},
    {57642, 57642, QT_TRANSLATE_NOOP("CMainFrame", "选择整个文档\n选择全部")},
    {57643, 57643, QT_TRANSLATE_NOOP("CMainFrame", "撤消最后一步操作\n撤消")},
    {57644, 57644, QT_TRANSLATE_NOOP("CMainFrame", "重新执行先前已撤消的操作\n重新执行")},
    {57653, 57653, QT_TRANSLATE_NOOP("CMainFrame", "将活动的窗口分隔成窗格\n分隔")},
    {57664, 57664, QT_TRANSLATE_NOOP("CMainFrame", "显示程序信息，版本号和版权\n关于")},
    {57665, 57665, QT_TRANSLATE_NOOP("CMainFrame", "退出应用程序；提示保存文档\n退出")},
    {57680, 57680, QT_TRANSLATE_NOOP("CMainFrame", "切换到下一个窗格\n下一窗格")},
    {57681, 57681, QT_TRANSLATE_NOOP("CMainFrame", "切换回前一个窗格\n前一窗格")},
    {59136, 59136, QT_TRANSLATE_NOOP("CMainFrame", "扩展名")},
    {59137, 59137, QT_TRANSLATE_NOOP("CMainFrame", "大写")},
    {59138, 59138, QT_TRANSLATE_NOOP("CMainFrame", "数字")},
    {59139, 59139, QT_TRANSLATE_NOOP("CMainFrame", "滚动")},
    {59140, 59140, QT_TRANSLATE_NOOP("CMainFrame", "改写")},
    {59141, 59141, QT_TRANSLATE_NOOP("CMainFrame", "记录")},
    {59392, 59392, QT_TRANSLATE_NOOP("CMainFrame", "显示或隐藏工具栏\n显隐工具栏")},
    {59393, 59393, QT_TRANSLATE_NOOP("CMainFrame", "显示或隐藏状态栏\n显隐状态栏")},
};

// What each command looks like. The accelerators of the edit and pane commands but
// copy (Ctrl+Z/X/V, Alt+Backspace, Shift+Delete, Ctrl+Insert, Shift+Insert, F6,
// Shift+F6) are left out: nothing handles those commands, so their keys do nothing.
struct CommandLook {
    int id;
    const char* menuText; // null: no menu item
    const char* shortcut; // null: no accelerator
    std::optional<ToolbarPicture> picture;
};
constexpr CommandLook kCommands[] = {
    {kIdFileNew, nullptr, "Ctrl+N", ToolbarPicture::NewDocument},
    {kIdFileOpen, QT_TRANSLATE_NOOP("CMainFrame", "打开(&O)...\tCtrl+O"), "Ctrl+O",
     ToolbarPicture::Open},
    {kIdFileSave, QT_TRANSLATE_NOOP("CMainFrame", "保存(&S)\tCtrl+S"), "Ctrl+S",
     ToolbarPicture::Save},
    {kIdFileSaveAs, QT_TRANSLATE_NOOP("CMainFrame", "另存为(&A)..."), nullptr, std::nullopt},
    {kIdFileOpenReference, QT_TRANSLATE_NOOP("CMainFrame", "打开参考曲线..."), nullptr,
     std::nullopt},
    {kIdFileClearReferences, QT_TRANSLATE_NOOP("CMainFrame", "清除参考曲线"), nullptr,
     std::nullopt},
    {kIdFilePrint, QT_TRANSLATE_NOOP("CMainFrame", "打印(&P)...\tCtrl+P"), "Ctrl+P",
     ToolbarPicture::Print},
    {kIdFilePrintSetup, QT_TRANSLATE_NOOP("CMainFrame", "打印设置(&R)..."), nullptr, std::nullopt},
    {kIdAppExit, QT_TRANSLATE_NOOP("CMainFrame", "退出(&X)"), nullptr, std::nullopt},
    {kIdEditCut, nullptr, nullptr, ToolbarPicture::Cut},
    {kIdEditCopy, nullptr, "Ctrl+C", ToolbarPicture::Copy},
    {kIdEditPaste, nullptr, nullptr, ToolbarPicture::Paste},
    {kIdMeasureSettings, QT_TRANSLATE_NOOP("CMainFrame", "测量设置(&C)"), nullptr, std::nullopt},
    {kIdPeakSearch, QT_TRANSLATE_NOOP("CMainFrame", "峰值搜索"), nullptr, std::nullopt},
    {kIdZoom, QT_TRANSLATE_NOOP("CMainFrame", "放大(&Z)"), nullptr, ToolbarPicture::Zoom},
    {kIdRestore, QT_TRANSLATE_NOOP("CMainFrame", "还原(&R)"), nullptr, ToolbarPicture::Restore},
    {kIdFitLevelRange, QT_TRANSLATE_NOOP("CMainFrame", "电平范围适合数据"), nullptr, std::nullopt},
    {kIdAutoReload, QT_TRANSLATE_NOOP("CMainFrame", "文件变化时自动刷新"), nullptr, std::nullopt},
    {kIdAppAbout, QT_TRANSLATE_NOOP("CMainFrame", "关于 Ravur(&A)..."), nullptr,
     ToolbarPicture::About},
    {kIdLevelTopUp, nullptr, nullptr, ToolbarPicture::RaiseTop},
    {kIdLevelTopDown, nullptr, nullptr, ToolbarPicture::LowerTop},
    {kIdLevelBottomUp, nullptr, nullptr, ToolbarPicture::RaiseBottom},
    {kIdLevelBottomDown, nullptr, nullptr, ToolbarPicture::LowerBottom},
    {kIdMarker, nullptr, nullptr, ToolbarPicture::Marker},
    {kIdFilePrintPreview, QT_TRANSLATE_NOOP("CMainFrame", "打印预览"), nullptr, std::nullopt},
};

const CommandLook* FindCommand(int id) {
    for (const CommandLook& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Layout entries that are not commands.
constexpr int kSeparator = 0;
constexpr int kRecentFileList = -1;
constexpr int kLanguageMenu = -2;

// Menu 128, in full. A command's item appears once it is added.
constexpr const char* kMenuTitles[] = {
    QT_TRANSLATE_NOOP("CMainFrame", "文件(&F)"), QT_TRANSLATE_NOOP("CMainFrame", "设置(&S)"),
    QT_TRANSLATE_NOOP("CMainFrame", "查看(&V)"), QT_TRANSLATE_NOOP("CMainFrame", "帮助(&H)")};
struct MenuEntry {
    int menu; // index into kMenuTitles
    int item; // command id, kSeparator or kRecentFileList
};
constexpr MenuEntry kMenuLayout[] = {
    {0, kIdFileOpen},
    {0, kIdFileSave},
    {0, kIdFileSaveAs},
    {0, kSeparator},
    {0, kIdFileOpenReference},
    {0, kIdFileClearReferences},
    {0, kSeparator},
    {0, kIdFilePrint},
    {0, kIdFilePrintPreview},
    {0, kIdFilePrintSetup},
    {0, kSeparator},
    {0, kRecentFileList},
    {0, kSeparator},
    {0, kIdAppExit},
    {1, kIdMeasureSettings},
    {1, kIdPeakSearch},
    {2, kIdZoom},
    {2, kIdRestore},
    {2, kSeparator},
    {2, kIdFitLevelRange},
    {2, kSeparator},
    {2, kIdAutoReload},
    {3, kIdAppAbout},
    {3, kSeparator},
    {3, kLanguageMenu},
};

// Toolbar 128, in full.
constexpr int kToolBarLayout[] = {
    kIdFileNew,    kIdFileOpen,     kIdFileSave,      kSeparator,         kIdEditCut,  kIdEditCopy,
    kIdEditPaste,  kSeparator,      kIdFilePrint,     kSeparator,         kIdAppAbout, kSeparator,
    kIdLevelTopUp, kIdLevelTopDown, kIdLevelBottomUp, kIdLevelBottomDown, kSeparator,  kIdZoom,
    kIdRestore,    kSeparator,      kIdMarker,
};

// Marks a tool button whose command has no tool tip, so that it shows none even when
// its action has a menu text.
constexpr const char* kNoToolTip = "ravurNoToolTip";

// Adds groups of actions to a menu or toolbar with a separator between two groups that
// both have something to show, never at either end. The separators belong to the
// target.
template <typename Target> class GroupedAdder {
  public:
    explicit GroupedAdder(Target* target) : target_(target) {}
    void Separator() { pending_ = any_; }
    void Add(QAction* action) {
        if (pending_)
            target_->addSeparator();
        pending_ = false;
        target_->addAction(action);
        any_ = true;
    }
    bool Any() const { return any_; }

  private:
    Target* target_;
    bool pending_ = false;
    bool any_ = false;
};

// A title shown as it is: a "[*]" in a file name is not the modified-flag placeholder.
QString LiteralTitle(QString title) {
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return title;
}

} // namespace

QString StringTable(int id) {
    for (const StringEntry& e : kStrings)
        if (id >= e.first && id <= e.last)
            return QCoreApplication::translate("CMainFrame", e.text);
    return {};
}

QString CommandToolTip(int id) {
    const QString text = StringTable(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : text.mid(newline + 1);
}

CMainFrame::CMainFrame(CRavurDoc* doc, QWidget* parent) : QMainWindow(parent), doc_(doc) {
    // A fixed window: title bar, system menu and minimise box; no maximise box and no
    // resizable border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setAllowedAreas(Qt::TopToolBarArea);
    toolBar_->setIconSize(QSize(kToolbarPictureWidth, kToolbarPictureHeight));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    for (int m = 0; m < static_cast<int>(std::size(kMenuTitles)); ++m)
        menus_[m] = new QMenu(tr(kMenuTitles[m]), this);

    recentPlaceholder_ = new QAction(tr("最近文件"), this);
    recentPlaceholder_->setEnabled(false);
    for (int i = 0; i < kRecentFileCount; ++i) {
        recentActions_[static_cast<std::size_t>(i)] = new QAction(this);
        connect(recentActions_[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { emit recentFileChosen(i); });
    }

    // The document's own commands.
    connect(AddCommand(kIdFileOpen), &QAction::triggered, doc_, [doc] { doc->OnFileOpen(); });
    connect(AddCommand(kIdFileSave), &QAction::triggered, doc_, [doc] { doc->OnFileSave(); });
    connect(AddCommand(kIdFileSaveAs), &QAction::triggered, doc_, [doc] { doc->OnFileSaveAs(); });
    connect(AddCommand(kIdAppExit), &QAction::triggered, this, [this] { close(); });
    // Nothing handles cut and paste; their buttons stay on the bar, disabled. Copy is
    // the view's.
    for (int id : {kIdEditCut, kIdEditPaste})
        AddCommand(id)->setEnabled(false);
    // A file dropped on the window opens as one chosen from the recent-file list.
    setAcceptDrops(true);

    UpdateTitle(doc_->GetTitle());
    connect(doc_, &CRavurDoc::titleChanged, this, &CMainFrame::UpdateTitle);
    // The title tells when the file shown was last read again.
    connect(doc_, &CRavurDoc::reloaded, this, [this] { UpdateTitle(doc_->GetTitle()); });

    // The folder of every data file is the one that is current now, not the folder of
    // the program file.
    workingDirectory = CurrentDirectory();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(int id) {
    if (QAction* existing = Command(id))
        return existing;
    const CommandLook* look = FindCommand(id);
    if (!look)
        return nullptr;
    const QString text = StringTable(id);
    auto* action = new QAction(this);
    action->setText(look->menuText ? tr(look->menuText) : text.section(QLatin1Char('\n'), 0, 0));
    action->setToolTip(CommandToolTip(id));
    if (look->picture) {
        action->setIcon(QIcon(QPixmap::fromImage(ToolbarImage(*look->picture))));
        // The pictures are the toolbar's; the menu items are text alone.
        action->setIconVisibleInMenu(false);
    }
    if (look->shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(look->shortcut)));
        // The accelerator works wherever the focus is in the window, whether or not
        // the command has a menu item or a button.
        addAction(action);
    }
    commands_[id] = action;
    Relayout();
    return action;
}

QAction* CMainFrame::Command(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

void CMainFrame::SetRecentFiles(const QStringList& paths) {
    recentFiles_ = paths.mid(0, kRecentFileCount);
    ShowRecentFiles();
}

void CMainFrame::ShowRecentFiles() {
    recentPlaceholder_->setVisible(recentFiles_.isEmpty());
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = recentActions_[static_cast<std::size_t>(i)];
        const bool used = i < recentFiles_.size();
        action->setVisible(used);
        if (used) {
            QString path = QDir::toNativeSeparators(recentFiles_[i]);
            path.replace(QLatin1Char('&'), QStringLiteral("&&"));
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        }
    }
}

void CMainFrame::AddLanguageMenu(const QString& checked) {
    if (languageMenu_)
        return;
    // Named in both languages, and each language in its own, so that whoever cannot
    // read the one in force still finds the other.
    languageMenu_ = new QMenu(QString::fromUtf8("语言 / Language"), this);
    auto* group = new QActionGroup(languageMenu_);
    const struct {
        const char* code;
        const char* name;
    } languages[] = {{"zh", "中文"}, {"en", "English"}};
    for (const auto& language : languages) {
        QAction* action = languageMenu_->addAction(QString::fromUtf8(language.name));
        const QString code = QString::fromLatin1(language.code);
        action->setCheckable(true);
        action->setChecked(code == checked);
        action->setData(code);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, code] { emit languageChosen(code); });
    }
    Relayout();
}

void CMainFrame::Relayout() {
    LayoutMenus();
    LayoutToolBar();
    ShowRecentFiles();
}

void CMainFrame::LayoutMenus() {
    menuBar()->clear();
    for (auto& [index, menu] : menus_) {
        // Deletes the menu's separators; the commands belong to the frame.
        menu->clear();
        GroupedAdder<QMenu> adder(menu);
        for (const MenuEntry& entry : kMenuLayout) {
            if (entry.menu != index)
                continue;
            if (entry.item == kSeparator) {
                adder.Separator();
            } else if (entry.item == kLanguageMenu) {
                if (languageMenu_)
                    adder.Add(languageMenu_->menuAction());
            } else if (entry.item == kRecentFileList) {
                adder.Add(recentPlaceholder_);
                for (QAction* recent : recentActions_)
                    menu->addAction(recent);
            } else if (QAction* action = Command(entry.item)) {
                adder.Add(action);
            }
        }
        // A menu appears with its first item.
        if (adder.Any())
            menuBar()->addMenu(menu);
    }
}

void CMainFrame::LayoutToolBar() {
    QList<QAction*> separators;
    for (QAction* action : toolBar_->actions())
        if (action->isSeparator() && action->parent() == toolBar_)
            separators.append(action);
    toolBar_->clear();
    qDeleteAll(separators);

    GroupedAdder<QToolBar> adder(toolBar_);
    for (int item : kToolBarLayout) {
        if (item == kSeparator) {
            adder.Separator();
        } else if (QAction* action = Command(item)) {
            adder.Add(action);
            if (CommandToolTip(item).isEmpty()) {
                QWidget* button = toolBar_->widgetForAction(action);
                button->setProperty(kNoToolTip, true);
                button->installEventFilter(this);
            }
        }
    }
}

void CMainFrame::UpdateTitle(const QString& documentTitle) {
    setWindowTitle(QString::fromUtf8(kAppTitle) + QStringLiteral(" - ") +
                   LiteralTitle(documentTitle + doc_->ReloadNote()));
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The settings start-up waits for the first paint. The window is exposed, and
    // then painted, after this event; watching the exposure lets the start-up run
    // before anything in the window paints, so the view's first picture already shows
    // the restored settings, and outside any paint, so its message box may open.
    if (firstPaintPending_ && !watchingWindow_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watchingWindow_ && watched == windowHandle() &&
        windowHandle()->isExposed())
        RunFirstPaint();
    if (event->type() == QEvent::ToolTip && watched->property(kNoToolTip).toBool())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::RunFirstPaint() {
    windowHandle()->removeEventFilter(this);
    watchingWindow_ = false;
    RestoreSettingsNow();
}

void CMainFrame::RestoreSettingsNow() {
    if (!firstPaintPending_)
        return;
    firstPaintPending_ = 0;
    const StartUpFailures failures = RunSettingsStartUp(
        gParams, gStore, workingDirectory, SettingsFile::WriteBackWhenShort, &settingsAtStart_);
    // In the order the start-up met them; the settings file's message has no caption.
    if (failures.settingsFile)
        ShowMessage(
            SaveFailedText(failures.settingsFile->path, failures.settingsFile->errorNumber));
    if (failures.limitStandard)
        ShowMessage(failures.limitStandard->message, kAppTitle);
    for (const TableLoadFailure& failure : failures.transducers)
        ShowMessage(failure.message, kAppTitle);
    settingsRestored_ = true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Another window of the program may have saved its settings since this one
    // started: only what this window changed is written over them. A window closed
    // before it read the settings has changed none.
    if (settingsRestored_)
        if (const std::optional<WriteFailure> failure =
                saveParamChanges(gParams, settingsAtStart_, workingDirectory))
            ShowMessage(SaveFailedText(failure->path, failure->errorNumber));
    emit closing();
    event->accept();
}

namespace {

// The first local file of a drag, or nothing.
QString DroppedFile(const QMimeData* data) {
    if (!data)
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    emit fileDropped(path);
}
