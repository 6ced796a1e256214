/*
 * Builds and runs the catalog editor's main window: the category and sub category lists, an item
 * drop-down, the item's edit fields, its photo and option slots, the menus, the toolbar and the
 * status panels. Commands and list clicks never reload anything directly. They set flags in
 * BrowserState and call Reactivate, which runs the reload stages in order: categories, sub
 * categories, items, item details. Each stage sets the flag of the next. Edits to the bound fields
 * only mark the current item, and SaveCurrentItem writes them back before anything replaces it.
 * Document change events keep the shown item up to date.
 */
#include "MainWindow.h"

#include "BackupWindows.h"
#include "CatalogPreferencesDialog.h"
#include "CategoryCommands.h"
#include "CommandSupport.h"
#include "DecryptDialog.h"
#include "FloatingImageProperties.h"
#include "Help.h"
#include "ImageCommands.h"
#include "ImagePropertiesWindow.h"
#include "ItemCommands.h"
#include "ItemImageView.h"
#include "LogWindows.h"
#include "OptionCommands.h"
#include "SplashWindow.h"
#include "StoreRunCommands.h"
#include "UserPreferencesDialog.h"
#include "ui_MainWindow.h"

#include "config/BillingKeys.h"
#include "config/ServerConfigFile.h"
#include "editing/ImageOps.h"
#include "editing/ItemFields.h"
#include "generate/NumberFormat.h"
#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceFields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace storemill::ui {

namespace {

// Window positions are stored in twips, 15 to a pixel: a stored left of 1500 places the window 100
// pixels in.
constexpr int kTwipsPerPixel = 15;
// Listed in the order of the stored sort values 1 to 4; the combo index is the value minus one.
const char* const kSortEntries[] = {"Name", "Price", "Catalog Number", "Entry Order"};
// ShowItemFields selects among these by the text that NormalisedImagePlacement gives; a text that
// is not listed leaves the combo unchanged.
const char* const kPlacements[] = {"Top", "Right", "Left"};

// Where the entry of that name (compared trimmed) is listed; the first entry
// when there is none.
template <typename Model> int RowNamed(const Model& model, const QString& name) {
    // A linear search in which names compare trimmed on both sides, so "Hats " matches "Hats".
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.RowAt(i).name.trimmed() == name.trimmed())
            return i;
    }
    // Falls back to row 0; callers read that row only after checking that the model has rows.
    return 0;
}

} // namespace

QPoint MainWindowPosition(const QRect& screen, const QSize& window, int leftTwips, int topTwips) {
    // When both stored values are zero, the window is centred in the screen's area.
    if (leftTwips == 0 && topTwips == 0) {
        return {screen.x() + (screen.width() - window.width()) / 2,
                screen.y() + (screen.height() - window.height()) / 2};
    }
    // Negative positions become zero before the conversion; a left of 3000 twips becomes 200
    // pixels.
    int left = std::max(0, leftTwips) / kTwipsPerPixel;
    int top = std::max(0, topTwips) / kTwipsPerPixel;
    // A window that would run past the right or bottom edge is pulled back until its far side
    // touches that edge; for example, a left of 1800 pixels with an 800-wide window on a 1920-wide
    // area becomes 1120.
    if (left + window.width() > screen.width())
        left = screen.width() - window.width();
    if (top + window.height() > screen.height())
        top = screen.height() - window.height();
    // The last max puts a window that is wider or taller than the area at its top-left corner; the
    // result is offset by the area's origin.
    return {screen.x() + std::max(0, left), screen.y() + std::max(0, top)};
}

MainWindow::MainWindow(MainWindowContext context, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()), m_context(std::move(context)),
      m_document(m_context.document) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // The three models share the document pointer; SwitchCatalog later detaches them with
    // SetDocument(nullptr).
    m_categories = new CategoryListModel(m_document, this);
    m_subCategories = new SubCategoryListModel(m_document, this);
    m_items = new ItemListModel(m_document, this);
    // Both lists allow one selected row and no in-place editing; the row handlers work on a single
    // current row.
    for (QTreeView* list : {m_ui->lstCategories, m_ui->lstSubCategories}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->header()->setStretchLastSection(true);
    }
    m_ui->lstCategories->setModel(m_categories);
    m_ui->lstSubCategories->setModel(m_subCategories);

    // The item selector: a drop-down with the name and price columns.
    auto* itemView = new QTreeView(m_ui->cboItems);
    itemView->setRootIsDecorated(false);
    itemView->setUniformRowHeights(true);
    itemView->setAllColumnsShowFocus(true);
    itemView->setMinimumWidth(360);
    itemView->setObjectName(QStringLiteral("lstItems"));
    itemView->setAccessibleName(QStringLiteral("Items"));
    m_ui->cboItems->setModel(m_items);
    m_ui->cboItems->setView(itemView);
    itemView->header()->setStretchLastSection(false);
    // The name column stretches and the price column fits its contents.
    itemView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    itemView->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_ui->cboItems->setMinimumContentsLength(24);
    m_ui->cboItems->setMaxVisibleItems(20);
    m_ui->cboItems->setAccessibleName(QStringLiteral("Item Name"));

    // The view is created before SetUpMenus, which connects its right-click menu, and before
    // ApplyToolTips uses it.
    m_image = new ItemImageView(this);
    // The stored mode is clamped into the 0 to 3 range before the cast to PaintSizeMode.
    m_image->SetPaintSizeMode(static_cast<PaintSizeMode>(std::clamp(shell::Settings().paintSizeMode, 0, 3)));
    m_ui->fraSmallImage->layout()->addWidget(m_image);

    for (const char* placement : kPlacements)
        m_ui->cboImagePlacement->addItem(QString::fromLatin1(placement));
    for (const char* entry : kSortEntries)
        m_ui->cboSort->addItem(QString::fromLatin1(entry));
    // Prices take digits, separators, a decimal point and a sign; weights
    // digits and a point: anything else could not be stored.
    m_ui->txtPrice->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\$?[0-9,]*\\.?[0-9]*")), m_ui->txtPrice));
    m_ui->txtWeight->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_ui->txtWeight));
    m_ui->fraProgress->hide();

    SetUpMenus();
    SetUpToolbar();
    SetUpStatusBar();

    // Selection changes go through the row handlers, which return at once while the reload stages
    // have suppressListClicks set.
    connect(m_ui->lstCategories->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCategoryChosen(current.row()); });
    connect(m_ui->lstSubCategories->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnSubCategoryChosen(current.row()); });
    // activated fires only on the user's choice, not on the setCurrentIndex calls made by
    // ReloadItemList.
    connect(m_ui->cboItems, &QComboBox::activated, this, &MainWindow::OnItemChosen);
    // currentIndexChanged also fires on changes made in code; ShowCatalog sets suppressListClicks
    // around its own change of the index.
    connect(m_ui->cboSort, &QComboBox::currentIndexChanged, this, &MainWindow::OnSortChosen);
    connect(m_ui->tabItem, &QTabWidget::currentChanged, this, &MainWindow::OnTabChanged);

    // Editing a bound field edits the current item; it is saved on leaving.
    for (QLineEdit* edit :
         {m_ui->txtPrice, m_ui->txtCatalogNumber, m_ui->txtWeight, m_ui->txtShortDescription})
        connect(edit, &QLineEdit::textEdited, this, &MainWindow::MarkItemEdited);
    // textChanged also fires on setPlainText; MarkItemEdited ignores it while m_loadingItem is
    // set.
    connect(m_ui->txtFullDescription, &QPlainTextEdit::textChanged, this, &MainWindow::MarkItemEdited);
    for (QCheckBox* box : {m_ui->chkDisabled, m_ui->chkLabelAsNew})
        connect(box, &QCheckBox::toggled, this, &MainWindow::MarkItemEdited);
    // The combo and the slider also signal when ShowItemFields sets them, and the same
    // m_loadingItem guard filters those signals out.
    connect(m_ui->cboImagePlacement, &QComboBox::currentIndexChanged, this, &MainWindow::MarkItemEdited);
    connect(m_ui->sldQuality, &QSlider::valueChanged, this, &MainWindow::MarkItemEdited);
    // Leaving a number field saves it, so that it reads back as stored.
    connect(m_ui->txtPrice, &QLineEdit::editingFinished, this, &MainWindow::SaveCurrentItem);
    connect(m_ui->txtWeight, &QLineEdit::editingFinished, this, &MainWindow::SaveCurrentItem);

    // Without a document, no change signals are connected, and Reactivate returns early as well.
    if (m_document) {
        connect(m_document, &store::CatalogDocument::Changed, this, &MainWindow::OnDocumentChanged);
        connect(m_document, &store::CatalogDocument::CatalogReplaced, this, &MainWindow::OnCatalogReplaced);
        connect(m_document, &store::CatalogDocument::PreferencesChanged, this, &MainWindow::Reactivate);
    }
    // The first Reactivate reloads from the categories stage down.
    m_state.reloadCategories = true;
    // Puts the photo in the small frame, as for the first tab, until ShowCatalog restores the
    // stored tab.
    OnTabChanged(0);
}

MainWindow::~MainWindow() = default;

// --- Menus, toolbar and status bar -------------------------------------------

void MainWindow::SetUpMenus() {
    Ui::MainWindow& ui = *m_ui;
    // New, Open and Save As go through SwitchCatalog, which saves the item and may close this
    // catalog.
    connect(ui.mnuNew, &QAction::triggered, this, [this] { SwitchCatalog(store::NewCatalogCommand); });
    connect(ui.mnuOpen, &QAction::triggered, this, [this] { SwitchCatalog(store::OpenCatalogCommand); });
    connect(ui.mnuSaveAs, &QAction::triggered, this, [this] { SwitchCatalog(store::SaveCatalogAsCommand); });
    // Exit goes through close, so closeEvent saves the item and unloads the window.
    connect(ui.mnuExit, &QAction::triggered, this, &QWidget::close);
    // The editing commands.
    const std::pair<QAction*, void (*)(MainWindow&)> commands[] = {
        {ui.mnuCategoryAdd, AddCategoryCommand},
        {ui.mnuCategoryDelete, DeleteCategoryCommand},
        {ui.mnuCategoryRename, RenameCategoryCommand},
        {ui.mnuCategoryProperties, CategoryPropertiesCommand},
        {ui.mnuSubCategoryAdd, AddSubCategoryCommand},
        {ui.mnuSubCategoryDelete, DeleteSubCategoryCommand},
        {ui.mnuSubCategoryRename, RenameSubCategoryCommand},
        {ui.mnuSubCategoryProperties, SubCategoryPropertiesCommand},
        {ui.mnuItemAdd, AddItemCommand},
        {ui.mnuItemDelete, DeleteItemCommand},
        {ui.mnuItemFind, FindItemCommand},
        {ui.mnuItemRename, RenameItemCommand},
        {ui.mnuItemCopy, CopyItemCommand},
        {ui.mnuItemMove, MoveItemsCommand},
        {ui.mnuGlobalOptions, MaintainGlobalOptionsCommand},
        {ui.mnuCatPref, CatalogPreferencesCommand},
        {ui.mnuImportImage, ImportImageCommand},
        {ui.mnuExportImage, ExportImageCommand},
        {ui.mnuDeleteImage, DeleteImageCommand},
        {ui.mnuSelectSource, SelectScanSourceCommand},
        {ui.mnuAcquire, AcquireImageCommand},
        {ui.mnuEditImage, EditImageCommand},
    };
    // Each action calls its command with this window; the function pointer is copied into the
    // lambda.
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, this, [this, command = command] { command(*this); });

    connect(ui.Genhtml, &QAction::triggered, this, [this] { GenerateHtmlCommand(*this); });
    connect(ui.mnuPreview, &QAction::triggered, this, [this] { PreviewHtmlCommand(*this); });
    connect(ui.mnuPublish, &QAction::triggered, this, [this] { RemotePublishCommand(*this); });

    connect(ui.mnuExportServerConfig, &QAction::triggered, this, [this] {
        // Export, like the other document commands here, does nothing without an open catalog.
        if (m_document)
            config::ExportServerConfiguration(*m_document);
    });
    connect(ui.mnuImportServerConfig, &QAction::triggered, this, [this] {
        if (!m_document)
            return;
        // The import and the preference change run under RunGuarded, with a wait cursor for their
        // whole length.
        RunGuarded([this] {
            const WaitCursor wait;
            config::ImportServerConfiguration(*m_document);
            // The item pages carry server addresses, so they are written anew.
            m_document->ChangePreferences(
                [](store::Preferences& p) { p.Set(store::Pref::PreferencesForceItemPageUpdate, true); });
        });
    });
    connect(ui.mnuCCDecode, &QAction::triggered, this, [this] {
        // Without a catalog, the decrypt dialog gets an empty key path.
        DecryptBillingInformation(this, m_document ? config::BillingKeyPath(m_document->Path()) : QString());
    });
    connect(ui.mnuUserPref, &QAction::triggered, this, [this] {
        // The window's position and tab reach the settings before the preferences dialog runs.
        RememberWindow();
        // Tooltips are applied again only when the dialog was confirmed, since it may change
        // whether they show.
        if (EditUserPreferences(this))
            ApplyToolTips();
    });
    connect(ui.mnuBackup, &QAction::triggered, this, [this] {
        // Backup and restore take a close callback the same way New and Open do, so they can close
        // the current catalog.
        SwitchCatalog([this](const std::function<void()>& close) { return BackupCatalog(this, close); });
    });
    connect(ui.mnuRestore, &QAction::triggered, this, [this] {
        SwitchCatalog([this](const std::function<void()>& close) { return RestoreCatalog(this, close); });
    });
    connect(ui.mnuViewLogs, &QAction::triggered, this, [this] { ViewLogs(this); });
    connect(ui.mnuAbout, &QAction::triggered, this, [this] { ShowAbout(this); });
    connect(ui.mnuContents, &QAction::triggered, this, [] { ShowContextHelp(QString()); });
    connect(ui.mnuSupport, &QAction::triggered, this,
            [] { shell::OpenMakerWebPage(QStringLiteral("support")); });
    connect(ui.mnuServerHelp, &QAction::triggered, this,
            [] { shell::OpenMakerWebPage(QStringLiteral("server config help")); });
    connect(ui.mnuHomePage, &QAction::triggered, this,
            [] { shell::OpenMakerWebPage(QStringLiteral("home")); });

    // Display Mode: the four entries tick one another out.
    for (const auto& [action, mode] : DisplayModeEntries()) {
        action->setCheckable(true);
        // mode is copied into each lambda, so each entry passes its own number.
        connect(action, &QAction::triggered, this, [this, mode = mode] { SetPaintSizeMode(mode); });
    }
    ui.mnuImageProperties->setCheckable(true);
    connect(ui.mnuImageProperties, &QAction::triggered, this, &MainWindow::ToggleImageProperties);
    SetImagePropertiesCommand(ui.mnuImageProperties);
    // Ticks the entry for the stored mode; a value out of range ticks none and leaves the view in
    // the mode clamped in the constructor.
    SetPaintSizeMode(shell::Settings().paintSizeMode);

    // Right-click menus and double-clicks.
    connect(ui.lstCategories, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->mnuCategory, m_ui->lstCategories, at); });
    connect(ui.lstSubCategories, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->mnuSubCategory, m_ui->lstSubCategories, at); });
    connect(ui.cboItems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->mnuItem, m_ui->cboItems, at); });
    // The tab widget is given the custom policy so that its right-click emits the signal connected
    // below.
    ui.tabItem->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.tabItem, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->mnuItem, m_ui->tabItem, at); });
    connect(m_image, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->mnuImage, m_image, at); });
    // A double-click triggers the Properties action, so it does nothing while that action is
    // disabled.
    connect(ui.lstCategories, &QAbstractItemView::doubleClicked, ui.mnuCategoryProperties, &QAction::trigger);
    connect(ui.lstSubCategories, &QAbstractItemView::doubleClicked, ui.mnuSubCategoryProperties,
            &QAction::trigger);

    // The item buttons and option slots.
    connect(ui.cmdAddItem, &QPushButton::clicked, ui.mnuItemAdd, &QAction::trigger);
    // The buttons trigger their menu actions and so follow those actions' enabled state.
    connect(ui.cmdDeleteItem, &QPushButton::clicked, ui.mnuItemDelete, &QAction::trigger);
    connect(ui.cmdGlobalOptions, &QPushButton::clicked, ui.mnuGlobalOptions, &QAction::trigger);
    connect(ui.cmdAddOption, &QPushButton::clicked, this, [this] { AddItemOptionCommand(*this); });
    // Six slots, named 0 to 5; the slot index is captured, so each button's command knows its row.
    for (int slot = 0; slot < 6; ++slot) {
        connect(findChild<QPushButton*>(QStringLiteral("cmdEditOption%1").arg(slot)), &QPushButton::clicked,
                this, [this, slot] { EditItemOptionCommand(*this, slot); });
        connect(findChild<QPushButton*>(QStringLiteral("cmdDeleteOption%1").arg(slot)), &QPushButton::clicked,
                this, [this, slot] { DeleteItemOptionCommand(*this, slot); });
    }
}

void MainWindow::SetUpToolbar() {
    Ui::MainWindow& ui = *m_ui;
    // Each toolbar action forwards to its menu action and so runs the same command.
    const std::pair<QAction*, QAction*> buttons[] = {
        {ui.tbrNew, ui.mnuNew},
        {ui.tbrOpen, ui.mnuOpen},
        {ui.tbrSaveAs, ui.mnuSaveAs},
        {ui.tbrUserPref, ui.mnuUserPref},
        {ui.tbrCatPref, ui.mnuCatPref},
        {ui.tbrViewLogs, ui.mnuViewLogs},
        {ui.tbrGlobalOptions, ui.mnuGlobalOptions},
        {ui.tbrFind, ui.mnuItemFind},
        {ui.tbrMove, ui.mnuItemMove},
        {ui.tbrScan, ui.mnuAcquire},
        {ui.tbrPreview, ui.mnuPreview},
        {ui.tbrGenerate, ui.Genhtml},
        {ui.tbrPublish, ui.mnuPublish},
        {ui.tbrBackup, ui.mnuBackup},
        {ui.tbrRestore, ui.mnuRestore},
        {ui.tbrHelp, ui.mnuContents},
    };
    // The pictures pair with the buttons by position; both arrays hold 16 entries.
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_FileIcon,
        QStyle::SP_DialogOpenButton,
        QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogInfoView,
        QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogToParent,
        QStyle::SP_ArrowForward,
        QStyle::SP_DesktopIcon,
        QStyle::SP_ComputerIcon,
        QStyle::SP_BrowserReload,
        QStyle::SP_DriveNetIcon,
        QStyle::SP_DriveHDIcon,
        QStyle::SP_DialogResetButton,
        QStyle::SP_DialogHelpButton,
    };
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        QAction* button = buttons[i].first;
        button->setIcon(style()->standardIcon(pictures[i]));
        // Since the toolbar goes through the menu action's trigger, a disabled menu action also
        // ignores the toolbar press.
        connect(button, &QAction::triggered, buttons[i].second, &QAction::trigger);
        // A toolbar button falls back on its text when its tooltip is empty,
        // so with tooltips turned off its tooltip is held back (eventFilter).
        m_ui->tbrMain->widgetForAction(button)->installEventFilter(this);
    }
}

void MainWindow::SetUpStatusBar() {
    // Five panels: the category page, the sub category page, the item page, the photo file and the
    // item count, filled by the reload stages.
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("staPanel%1").arg(i + 1));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(40);
        m_panels[i]->setAccessibleName(QStringLiteral("Status panel %1").arg(i + 1));
        m_ui->statusBar->addWidget(m_panels[i], 1);
    }
    // The item count panel is centred.
    m_panels[4]->setAlignment(Qt::AlignCenter);
}

void MainWindow::ApplyToolTips() {
    const bool show = shell::Settings().showToolTips;
    // With tooltips turned off, every tip is set to an empty string.
    const auto tip = [show](const char* text) { return show ? QString::fromLatin1(text) : QString(); };
    m_ui->lstCategories->setToolTip(tip(" Double click for properties, right click for options "));
    m_ui->lstSubCategories->setToolTip(tip(" Double click for properties, right click for options "));
    m_ui->cmdAddItem->setToolTip(tip(" Add a new item "));
    m_ui->cmdDeleteItem->setToolTip(tip("  Delete current item "));
    m_image->setToolTip(tip(" Right click for image controls "));
    m_ui->cboSort->setToolTip(tip(" Sort displayed and web page items by "));
    m_ui->cmdAddOption->setToolTip(tip(" Add a new option for this item "));
    m_ui->cmdGlobalOptions->setToolTip(tip(" Maintain global options list (available to all items) "));
    m_ui->txtFullDescription->setToolTip(tip(" Item description displayed on item page "));
    m_ui->txtShortDescription->setToolTip(tip(" Brief item description displayed on (sub)category page "));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A consumed event never reaches the button. The setting is read on each event, so a change
    // takes effect at once.
    if (event->type() == QEvent::ToolTip && !shell::Settings().showToolTips)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Pairs each action with its mode number, the values of PaintSizeMode.
std::array<std::pair<QAction*, int>, 4> MainWindow::DisplayModeEntries() const {
    return {{{m_ui->mnuFitSides, 2},
             {m_ui->mnuAspectFit, 3},
             {m_ui->mnuStretchToFit, 1},
             {m_ui->mnuActualSize, 0}}};
}

void MainWindow::SetPaintSizeMode(int mode) {
    // Ticks only the matching entry; a mode out of range unticks all four.
    for (const auto& [action, value] : DisplayModeEntries())
        action->setChecked(value == mode);
    // Only valid modes reach the view and the stored setting.
    if (mode >= 0 && mode <= 3) {
        m_image->SetPaintSizeMode(static_cast<PaintSizeMode>(mode));
        shell::Settings().paintSizeMode = mode;
    }
}

void MainWindow::ShowContextMenu(QMenu* menu, QWidget* source, const QPoint& position) {
    // A disabled menu shows nothing, so the Item and Image right-click menus follow
    // EnableItemControls.
    if (menu->isEnabled())
        menu->exec(source->mapToGlobal(position));
}

QSize MainWindow::DisplayedImageSize() const {
    return m_image->ImageSize();
}

void MainWindow::AddCategory() {
    AddCategoryCommand(*this);
}

// --- Opening and closing -----------------------------------------------------

void MainWindow::ShowCatalog() {
    const shell::AppState& app = shell::App();
    // The title is the application's prefix followed by the catalog's path.
    setWindowTitle(app.titlePrefix + app.catalogPath);
    ApplyToolTips();

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // On screens 480 pixels tall or less, the status bar is hidden.
    if (screen && screen->geometry().height() <= 480)
        m_ui->statusBar->hide();
    PlaceWindow();

    const int lastTab = shell::Settings().lastTab;
    // A stored tab outside the tab range falls back to the first tab.
    m_ui->tabItem->setCurrentIndex(lastTab >= 0 && lastTab < m_ui->tabItem->count() ? lastTab : 0);

    // suppressListClicks keeps OnSortChosen from treating the restored sort as the merchant's
    // choice.
    m_state.suppressListClicks = true;
    const int orderBy = shell::Settings().orderBy;
    // Only stored values 1 to 4 apply; any other value leaves both the combo and the document's
    // order as they are.
    if (orderBy >= 1 && orderBy <= 4) {
        m_ui->cboSort->setCurrentIndex(orderBy - 1);
        if (m_document)
            m_document->SetItemSortOrder(orderBy);
    }
    m_state.suppressListClicks = false;

    m_state.reloadCategories = true;
    Reactivate();
    // The Image Properties window reopens when the settings say it was open at the last close.
    if (shell::Settings().displayImageProperties && !ImagePropertiesOpen())
        ToggleImageProperties();
}

void MainWindow::PlaceWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const shell::UserSettings& settings = shell::Settings();
    // The frame size, grown to at least the client size, is used so that the whole window fits
    // inside the available area.
    move(MainWindowPosition(screen->availableGeometry(), frameGeometry().size().expandedTo(size()),
                            settings.formLeft, settings.formTop));
}

void MainWindow::RememberWindow() {
    shell::UserSettings& settings = shell::Settings();
    // A minimised window's position is not stored, so the last normal position remains.
    if (!isMinimized()) {
        // Stored as twips: a window at 100 pixels is stored as 1500.
        settings.formLeft = std::max(0, pos().x()) * kTwipsPerPixel;
        settings.formTop = std::max(0, pos().y()) * kTwipsPerPixel;
    }
    settings.lastTab = m_ui->tabItem->currentIndex();
    if (m_document)
        settings.lastOpenFile = m_document->Path();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Pending edits are saved on every close, before the unload steps that run only once.
    SaveCurrentItem();
    if (!m_unloaded) {
        // Whether the floating window is open is recorded before it is hidden, since hiding
        // unticks it.
        shell::Settings().displayImageProperties = ImagePropertiesOpen();
        if (ImagePropertiesOpen())
            ToggleImageProperties();
        RememberWindow();
        // m_unloaded makes the unload happen once, even when SwitchCatalog already unloaded the
        // window.
        shell::UnloadMainWindow();
        m_unloaded = true;
    }
    event->accept();
    // Closed is emitted on every close event.
    Q_EMIT Closed();
}

void MainWindow::SwitchCatalog(
    const std::function<store::CatalogSwitch(const std::function<void()>&)>& command) {
    SaveCurrentItem();
    // The command may call this callback. It stores the window settings, drops the current item,
    // detaches the models and clears the document before the owner's closeCatalog runs.
    const store::CatalogSwitch decided = command([this] {
        RememberWindow();
        // The item goes first, so no later SaveCurrentItem writes into the closing catalog.
        m_currentItem.reset();
        m_categories->SetDocument(nullptr);
        m_subCategories->SetDocument(nullptr);
        m_items->SetDocument(nullptr);
        m_document = nullptr;
        if (m_context.closeCatalog)
            m_context.closeCatalog();
    });
    // With no catalog to open and no end of the program, the window stays as it is.
    if (decided.open.isEmpty() && !decided.endProgram)
        return;
    // The window unloads before start-up opens the next catalog.
    if (!m_unloaded) {
        shell::UnloadMainWindow();
        m_unloaded = true;
    }
    // The window hides, and switchCatalog gets the path to open, or an empty path when the program
    // ends.
    hide();
    if (m_context.switchCatalog)
        m_context.switchCatalog(decided.endProgram ? QString() : decided.open);
}

// --- Activation and the reload stages ----------------------------------------

bool MainWindow::event(QEvent* event) {
    // The base class handles the event first; then an activation runs any reload stages that are
    // pending.
    const bool result = QMainWindow::event(event);
    // Every activation runs Reactivate, so flags set while another window was active apply on
    // return.
    if (event->type() == QEvent::WindowActivate)
        Reactivate();
    else if (event->type() == QEvent::WindowStateChange && m_imageProperties && ImagePropertiesOpen())
        // The floating window goes and comes back with the main window.
        m_imageProperties->setVisible(!isMinimized());
    else if (event->type() == QEvent::Show)
        RunPendingAutorun();
    return result;
}

void MainWindow::Reactivate() {
    // A run works on the catalog: the window catches up when it has ended.
    if (m_runActive)
        return;
    // Reentry during a reload, or a missing document, skips the stages but still lets autorun
    // start.
    if (m_inReload || !m_document) {
        RunPendingAutorun();
        return;
    }
    // m_inReload keeps list signals raised by the stages themselves from starting a nested reload.
    m_inReload = true;
    const store::Preferences& prefs = m_document->Prefs();
    // The decode menu and the weight label follow the preferences on every pass; this is why
    // PreferencesChanged is connected to Reactivate.
    m_ui->mnuCCDecode->setEnabled(prefs.Bool(store::Pref::UseTrivexSecureServer));
    m_ui->lblWeight->setText(QStringLiteral("Weight (") + prefs.Text(store::Pref::InternationalWeightUnits) +
                             QStringLiteral("):"));
    // The stages run in order and each sets the next stage's flag, so setting an earlier flag runs
    // all the later stages in this same pass.
    if (m_state.reloadCategories)
        ReloadCategoryList();
    if (m_state.reloadSubCategories)
        ReloadSubCategoryList();
    if (m_state.reloadItems)
        ReloadItemList();
    if (m_state.reloadItemDetails)
        ReloadItemDetails();
    // The reopen flag is cleared as it is read; the window reopens only when it is not open
    // already.
    if (std::exchange(ReopenImageProperties(), false) && !ImagePropertiesOpen())
        ToggleImageProperties();
    m_inReload = false;
    RunPendingAutorun();
}

void MainWindow::ReloadCategoryList() {
    // Because this stage sets the sub category flag, the sub category list reloads after the
    // categories in the same pass.
    m_state.reloadCategories = false;
    m_state.reloadSubCategories = true;
    m_categories->Refresh();
    // categoryToSelect is used up: a Browse to "Hats" selects that row once, and the next reload
    // without a name picks row 0.
    const int row = RowNamed(*m_categories, std::exchange(m_state.categoryToSelect, QString()));
    // setCurrentIndex below would call OnCategoryChosen; this flag makes that handler return at
    // once.
    m_state.suppressListClicks = true;
    if (m_categories->rowCount() == 0) {
        m_state.selectedCategory.clear();
        m_ui->lstCategories->setCurrentIndex(QModelIndex());
    } else {
        // selectedCategory is set here directly, because the suppressed click handler does not set
        // it.
        m_state.selectedCategory = m_categories->RowAt(row).name.trimmed();
        m_ui->lstCategories->setCurrentIndex(m_categories->index(row, 0));
        m_ui->lstCategories->scrollTo(m_categories->index(row, 0));
    }
    m_state.suppressListClicks = false;
}

void MainWindow::ReloadSubCategoryList() {
    m_state.reloadSubCategories = false;
    m_state.reloadItems = true;
    const int categoryRow = m_ui->lstCategories->currentIndex().row();
    const bool hasCategory = categoryRow >= 0 && categoryRow < m_categories->rowCount();
    // Panel 0 shows the category's page file: counter 12 gives "cat12" followed by the document's
    // page extension.
    m_panels[0]->setText(hasCategory ? PageFile("cat", m_categories->RowAt(categoryRow).counter) : QString());

    // The sub category model is scoped by the selected category's name, not by its row.
    m_subCategories->SetScope(m_state.selectedCategory);
    const bool any = m_subCategories->rowCount() > 0;
    m_ui->lstSubCategories->setEnabled(any);
    // These actions follow whether the category has any sub categories.
    for (QAction* action :
         {m_ui->mnuSubCategoryDelete, m_ui->mnuSubCategoryRename, m_ui->mnuSubCategoryProperties})
        action->setEnabled(any);
    m_state.suppressListClicks = true;
    if (!any) {
        m_state.selectedSubCategory.clear();
        m_ui->lstSubCategories->setCurrentIndex(QModelIndex());
    } else {
        // subCategoryToSelect is read here and cleared below in both branches.
        const int row = RowNamed(*m_subCategories, m_state.subCategoryToSelect);
        m_state.selectedSubCategory = m_subCategories->RowAt(row).name.trimmed();
        m_ui->lstSubCategories->setCurrentIndex(m_subCategories->index(row, 0));
        m_ui->lstSubCategories->scrollTo(m_subCategories->index(row, 0));
    }
    m_state.subCategoryToSelect.clear();
    m_state.suppressListClicks = false;
}

void MainWindow::ReloadItemList() {
    m_state.reloadItems = false;
    m_state.reloadItemDetails = true;
    const int subRow = m_ui->lstSubCategories->currentIndex().row();
    // Panel 1 needs both a selected sub category and a valid row.
    m_panels[1]->setText(!m_state.selectedSubCategory.isEmpty() && subRow >= 0 &&
                                 subRow < m_subCategories->rowCount()
                             ? PageFile("subcat", m_subCategories->RowAt(subRow).counter)
                             : QString());
    // The item is saved before the scope changes, since it may not be in the new list.
    SaveCurrentItem();
    // The wait cursor is restored at the end of this method on both branches.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_state.suppressListClicks = true;
    m_items->SetScope(m_state.selectedCategory, m_state.selectedSubCategory);
    const int count = m_items->rowCount();
    // Image placement is enabled only when items exist; UpdateImageControls then narrows it to
    // items with a photo.
    m_ui->cboImagePlacement->setEnabled(count > 0);
    if (count == 0) {
        // Panels 2, 3 and 4 clear when there are no items.
        for (int i = 2; i < 5; ++i)
            m_panels[i]->clear();
        m_ui->cboItems->setCurrentIndex(-1);
        m_state.selectedItemName.clear();
        // MakeCurrent(nullopt) empties the fields, and UpdateImageControls at the end then returns
        // early because there is no item.
        MakeCurrent(std::nullopt);
        EnableItemControls(false);
    } else {
        EnableItemControls(true);
        m_panels[4]->setText(QString::number(count) + QStringLiteral(" item(s)"));
        // itemToSelect is used up in the same way as categoryToSelect.
        const int row = RowNamed(*m_items, std::exchange(m_state.itemToSelect, QString()));
        m_ui->cboItems->setCurrentIndex(row);
        // The item is read from the document by its counter; a missing row gives nullopt, which
        // empties the fields.
        MakeCurrent(m_document->Item(m_items->RowAt(row).counter));
        m_state.selectedItemName = m_items->RowAt(row).name.trimmed();
    }
    m_state.suppressListClicks = false;
    QApplication::restoreOverrideCursor();
    UpdateImageControls();
}

void MainWindow::ReloadItemDetails() {
    m_state.reloadItemDetails = false;
    SetStatusPanels();
    LoadOptionSlots();
}

void MainWindow::EnableItemControls(bool enabled) {
    Ui::MainWindow& ui = *m_ui;
    // Find needs an item anywhere in the catalog, not only in this list.
    ui.tbrFind->setEnabled(m_document && m_document->HasItems());

    for (QWidget* widget : std::initializer_list<QWidget*>{ui.tabItem,
                                                           ui.cboItems,
                                                           ui.lblItemName,
                                                           ui.txtPrice,
                                                           ui.lblPrice,
                                                           ui.txtCatalogNumber,
                                                           ui.lblCatalogNumber,
                                                           ui.txtWeight,
                                                           ui.lblWeight,
                                                           ui.txtShortDescription,
                                                           ui.lblShortDescription,
                                                           ui.txtFullDescription,
                                                           ui.lblFullDescription,
                                                           ui.cmdDeleteItem,
                                                           ui.chkDisabled,
                                                           ui.chkLabelAsNew,
                                                           m_image,
                                                           ui.cboImagePlacement,
                                                           ui.lblImagePlacement,
                                                           ui.fraQuality,
                                                           ui.lblSortBy,
                                                           ui.cboSort})
        widget->setEnabled(enabled);
    for (QAction* action : {ui.mnuItemRename, ui.mnuItemDelete, ui.mnuItemCopy, ui.mnuItemFind,
                            ui.mnuItemMove, ui.tbrMove, ui.tbrScan})
        action->setEnabled(enabled);
    // Disabling the Image menu also silences its right-click menu, because ShowContextMenu checks
    // isEnabled.
    ui.mnuImage->setEnabled(enabled);
    // Run after the general enabling, so the photo controls end up enabled only when the current
    // item has a photo.
    UpdateImageControls();

    // Adding an item or a sub category needs only a category, so these actions follow whether any
    // category exists.
    const bool anyCategory = m_categories->rowCount() > 0;
    for (QAction* action : {ui.tbrPublish, ui.tbrGenerate, ui.tbrPreview, ui.Genhtml, ui.mnuPreview,
                            ui.mnuPublish, ui.mnuCategoryDelete, ui.mnuCategoryRename,
                            ui.mnuCategoryProperties, ui.mnuSubCategoryAdd, ui.mnuItemAdd})
        action->setEnabled(anyCategory);
    ui.cmdAddItem->setEnabled(anyCategory);
    ui.lstCategories->setEnabled(anyCategory);
}

void MainWindow::UpdateImageControls() {
    if (!m_currentItem)
        return;
    // A photo counts when the stored size is above zero or when the view shows a picture.
    const bool hasImage = m_currentItem->photoSize > 0 || m_image->HasImage();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->fraQuality, m_ui->cboImagePlacement,
                                                           m_ui->lblImagePlacement, m_ui->lblPlacementNote})
        widget->setEnabled(hasImage);
    for (QAction* action : {m_ui->mnuExportImage, m_ui->mnuDeleteImage, m_ui->mnuEditImage})
        action->setEnabled(hasImage);
    // Panel 3 holds the photo's file name and is cleared when there is no photo.
    if (!hasImage)
        m_panels[3]->clear();
}

void MainWindow::LoadOptionSlots() {
    std::vector<store::OptionRow> rows;
    if (m_currentItem && m_document) {
        // currentItemId follows the item whose options fill the slots.
        m_state.currentItemId = m_currentItem->counter;
        rows = m_document->OptionsOfItem(m_currentItem->counter);
    }
    QStringList names;
    for (const store::OptionRow& row : rows) {
        // Distinct option names, sorted, one per slot: rows Size/S, Color/Red and Size/M give slot
        // 0 Color with Red, and slot 1 Size with S and M.
        if (!names.contains(row.option))
            names << row.option;
    }
    std::sort(names.begin(), names.end());
    for (int slot = 0; slot < 6; ++slot) {
        auto* label = findChild<QLabel*>(QStringLiteral("lblOption%1").arg(slot));
        auto* values = findChild<QComboBox*>(QStringLiteral("cboOption%1").arg(slot));
        auto* edit = findChild<QPushButton*>(QStringLiteral("cmdEditOption%1").arg(slot));
        auto* remove = findChild<QPushButton*>(QStringLiteral("cmdDeleteOption%1").arg(slot));
        values->clear();
        const bool used = slot < names.size();
        label->setText(used ? names[slot] + QLatin1Char(':') : QString());
        values->setAccessibleName(used ? names[slot] : QStringLiteral("Option %1").arg(slot + 1));
        if (used) {
            for (const store::OptionRow& row : rows) {
                if (row.option != names[slot])
                    continue;
                // A price difference other than zero follows the value in brackets, formatted by
                // PriceText.
                values->addItem(row.priceDifference != 0
                                    ? row.value + QStringLiteral(" (") + PriceText(row.priceDifference) +
                                          QLatin1Char(')')
                                    : row.value);
            }
        }
        for (QWidget* widget : std::initializer_list<QWidget*>{label, values, edit, remove})
            widget->setEnabled(used);
    }
    // Add is enabled while fewer than six names are in use; names beyond the sixth get no slot.
    m_ui->cmdAddOption->setEnabled(m_currentItem && names.size() < 6);
}

// --- List clicks --------------------------------------------------------------

void MainWindow::OnCategoryChosen(int row) {
    // Ignores clicks during reloads and rows out of range.
    if (m_state.suppressListClicks || row < 0 || row >= m_categories->rowCount())
        return;
    const QString chosen = m_categories->RowAt(row).name.trimmed();
    // Choosing the same category again does nothing; when no category was selected, the click
    // always goes ahead.
    if (chosen == m_state.selectedCategory && !m_state.selectedCategory.isEmpty())
        return;
    SaveCurrentItem();
    m_state.selectedCategory = chosen;
    m_state.reloadSubCategories = true;
    Reactivate();
}

void MainWindow::OnSubCategoryChosen(int row) {
    // Ignored while no sub category is selected, which is the state ReloadSubCategoryList leaves
    // for an empty list.
    if (m_state.suppressListClicks || m_state.selectedSubCategory.isEmpty() || row < 0 ||
        row >= m_subCategories->rowCount())
        return;
    const QString chosen = m_subCategories->RowAt(row).name.trimmed();
    if (chosen == m_state.selectedSubCategory)
        return;
    // The item is saved before the selection changes, so its edits go to the item they belong to.
    SaveCurrentItem();
    m_state.selectedSubCategory = chosen;
    m_state.reloadItems = true;
    Reactivate();
}

void MainWindow::OnItemChosen(int index) {
    // activated passes the combo index, which is the model row.
    if (m_state.suppressListClicks || !m_document || index < 0 || index >= m_items->rowCount())
        return;
    SaveCurrentItem();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The item's full row is read again from the document by its counter.
    MakeCurrent(m_document->Item(m_items->RowAt(index).counter));
    QApplication::restoreOverrideCursor();
    m_state.selectedItemName = m_items->RowAt(index).name.trimmed();
    // Only the item details stage runs; the item list is not reloaded.
    m_state.reloadItemDetails = true;
    Reactivate();
}

void MainWindow::OnSortChosen(int index) {
    // Choosing the order already in force does nothing; index 0 stands for order 1.
    if (m_state.suppressListClicks || !m_document || index < 0 || index + 1 == m_document->SortOrder())
        return;
    SaveCurrentItem();
    // The document's order, the stored setting and the item list change together.
    m_document->SetItemSortOrder(index + 1);
    shell::Settings().orderBy = index + 1;
    m_state.reloadItems = true;
    Reactivate();
}

void MainWindow::OnTabChanged(int index) {
    // One picture: small on the description, none beside the options, at its
    // full size on the general options.
    QWidget* frame = index == 0 ? m_ui->fraSmallImage : index == 2 ? m_ui->fraLargeImage : nullptr;
    if (frame) {
        // addWidget moves the one view between the two frames; on the options tab it is hidden.
        frame->layout()->addWidget(m_image);
        m_image->show();
    } else {
        m_image->hide();
    }
}

// --- The current item ----------------------------------------------------------

void MainWindow::MakeCurrent(std::optional<store::ItemRow> item) {
    m_currentItem = std::move(item);
    // Both flags are reset, so pending edits of the previous item can no longer be saved over the
    // new one.
    m_itemEdited = false;
    m_imageChanged = false;
    ShowItemFields();
}

void MainWindow::ShowItemFields() {
    // m_loadingItem makes MarkItemEdited ignore the signals these setters fire.
    m_loadingItem = true;
    // With no current item, the fields take an empty row's values, except price and weight, which
    // are blanked.
    const store::ItemRow empty;
    const store::ItemRow& item = m_currentItem ? *m_currentItem : empty;
    m_ui->txtPrice->setText(m_currentItem ? generate::FormatMoney(item.price) : QString());
    m_ui->txtCatalogNumber->setText(item.catalogNumber);
    m_ui->txtWeight->setText(m_currentItem ? generate::PlainNumber(item.weight) : QString());
    m_ui->txtShortDescription->setText(item.shortDescription);
    QString description = item.description;
    // CR LF pairs become newlines for the text box.
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->txtFullDescription->setPlainText(description);
    m_ui->chkDisabled->setChecked(item.disabled);
    m_ui->chkLabelAsNew->setChecked(item.labelAsNew);
    m_ui->cboImagePlacement->setCurrentText(editing::NormalisedImagePlacement(item.imagePlacement));
    // With no item, the slider keeps its last value.
    if (m_currentItem)
        m_ui->sldQuality->setValue(static_cast<int>(item.imageQuality));
    // The photo is read only when the stored size says there is one.
    if (m_currentItem && m_document && item.photoSize > 0)
        m_image->ShowPhoto(m_document->PhotoOf(item.counter));
    else
        m_image->Clear();
    m_loadingItem = false;
    // The floating window follows each change of the shown item.
    RefreshImageProperties();
}

void MainWindow::MarkCurrentItemChanged() {
    // Unlike MarkItemEdited, this marks the item even while it is being loaded.
    if (m_currentItem)
        m_itemEdited = true;
}

void MainWindow::MarkItemEdited() {
    if (!m_loadingItem && m_currentItem)
        m_itemEdited = true;
}

void MainWindow::SaveCurrentItem() {
    if (!m_itemEdited || !m_currentItem || !m_document)
        return;
    // Cleared before the write and set again if the write fails, so a failure keeps the edits
    // pending for the next save.
    m_itemEdited = false;
    editing::ItemFields fields;
    fields.price = m_ui->txtPrice->text();
    fields.catalogNumber = m_ui->txtCatalogNumber->text();
    fields.weight = m_ui->txtWeight->text();
    fields.shortDescription = m_ui->txtShortDescription->text();
    fields.description = m_ui->txtFullDescription->toPlainText();
    fields.imagePlacement = m_ui->cboImagePlacement->currentText();
    fields.imageQuality = m_ui->sldQuality->value();
    fields.disabled = m_ui->chkDisabled->isChecked();
    fields.labelAsNew = m_ui->chkLabelAsNew->isChecked();
    try {
        // m_imageChanged tells SaveItemFields whether the photo changed as well.
        editing::SaveItemFields(*m_document, *m_currentItem, fields, m_imageChanged);
    } catch (const std::exception& error) {
        m_itemEdited = true;
        shell::ShowMessage(QStringLiteral("The item could not be saved: ") +
                               QString::fromLocal8Bit(error.what()),
                           QStringLiteral("Unable to save item"), shell::Icon::Warning);
        return;
    }
    // After a successful save, the item is read back so the window holds the stored values.
    m_imageChanged = false;
    if (std::optional<store::ItemRow> saved = m_document->Item(m_currentItem->counter)) {
        m_currentItem = std::move(saved);
        // The price reads back in its display form.
        m_loadingItem = true;
        // The price box is rewritten in display form only when it has no focus, so typing is not
        // disturbed; m_loadingItem keeps the rewrite from marking an edit.
        if (!m_ui->txtPrice->hasFocus())
            m_ui->txtPrice->setText(generate::FormatMoney(m_currentItem->price));
        m_loadingItem = false;
    }
}

void MainWindow::OnDocumentChanged(const store::ChangeEvent& event) {
    // Only events about the current item matter here.
    if (!m_currentItem || event.entity != store::Entity::Item || event.id != m_currentItem->counter)
        return;
    // A removal drops the item without saving it and schedules the reload for the next turn of the
    // event loop, outside the document's signal.
    if (event.kind == store::ChangeKind::Removed) {
        m_currentItem.reset();
        m_itemEdited = false;
        m_state.reloadItems = true;
        QTimer::singleShot(0, this, &MainWindow::Reactivate);
        return;
    }
    // Changes made elsewhere show at once, unless the merchant is typing.
    if (m_itemEdited || !m_document)
        return;
    // A fresh read replaces the fields; when the read fails, what is shown stays.
    if (std::optional<store::ItemRow> fresh = m_document->Item(event.id)) {
        m_currentItem = std::move(fresh);
        ShowItemFields();
        SetStatusPanels();
        UpdateImageControls();
    }
}

void MainWindow::OnCatalogReplaced() {
    // A replaced catalog drops the item without saving it and reloads from the categories down.
    m_currentItem.reset();
    m_itemEdited = false;
    m_state.reloadCategories = true;
    Reactivate();
}

void MainWindow::SetStatusPanels() {
    if (!m_currentItem) {
        m_panels[2]->clear();
        m_panels[3]->clear();
        return;
    }
    // Counter 57 gives "item57" with the page extension and, when there is a photo, "item57.jpg".
    m_panels[2]->setText(PageFile("item", m_currentItem->counter));
    m_panels[3]->setText(m_currentItem->photoSize > 0
                             ? QStringLiteral("item") + QString::number(m_currentItem->counter) +
                                   QStringLiteral(".jpg")
                             : QString());
}

QString MainWindow::PageFile(const char* prefix, qint64 counter) const {
    // Without a document the extension is ".htm".
    return QString::fromLatin1(prefix) + QString::number(counter) +
           (m_document ? m_document->PageExtension() : QStringLiteral(".htm"));
}

// --- The Image Properties window -------------------------------------------------

bool MainWindow::ImagePropertiesOpen() const {
    // Open means both that the menu entry is ticked and that the window exists.
    return m_ui->mnuImageProperties->isChecked() && m_imageProperties;
}

void MainWindow::ToggleImageProperties() {
    shell::UserSettings& settings = shell::Settings();
    // A visible window is hidden, and its position is stored in twips first.
    if (m_imageProperties && m_imageProperties->isVisible()) {
        settings.imagePropertiesX = m_imageProperties->pos().x() * kTwipsPerPixel;
        settings.imagePropertiesY = m_imageProperties->pos().y() * kTwipsPerPixel;
        m_imageProperties->hide();
        m_ui->mnuImageProperties->setChecked(false);
        return;
    }
    if (!m_imageProperties) {
        // Created once and kept; closing it only hides it.
        m_imageProperties = new ImagePropertiesWindow(this);
        // Closing through the title bar stores the position and unticks the menu entry, as hiding
        // through the menu does.
        connect(m_imageProperties, &ImagePropertiesWindow::Closed, this, [this] {
            shell::Settings().imagePropertiesX = m_imageProperties->pos().x() * kTwipsPerPixel;
            shell::Settings().imagePropertiesY = m_imageProperties->pos().y() * kTwipsPerPixel;
            m_ui->mnuImageProperties->setChecked(false);
        });
    }
    m_ui->mnuImageProperties->setChecked(true);
    // The entry is ticked first so that the refresh fills the window before it is sized and shown.
    RefreshImageProperties();
    m_imageProperties->adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // When both stored coordinates are zero, the window is centred on the screen; otherwise the
    // stored twips become pixels, with negative values made zero.
    if (settings.imagePropertiesX == 0 && settings.imagePropertiesY == 0 && screen) {
        const QRect area = screen->availableGeometry();
        m_imageProperties->move(area.x() + (area.width() - m_imageProperties->width()) / 2,
                                area.y() + (area.height() - m_imageProperties->height()) / 2);
    } else {
        m_imageProperties->move(std::max(0, settings.imagePropertiesX) / kTwipsPerPixel,
                                std::max(0, settings.imagePropertiesY) / kTwipsPerPixel);
    }
    m_imageProperties->show();
    m_imageProperties->raise();
}

void MainWindow::RefreshImageProperties() {
    // Nothing is filled while the window is closed; ToggleImageProperties refreshes it when it
    // opens.
    if (!m_imageProperties || !ImagePropertiesOpen())
        return;
    ImageProperties properties;
    properties.itemCurrent = m_currentItem.has_value();
    if (m_currentItem && m_document) {
        // Without an item only itemCurrent is set, so the window shows "No Item Displayed" and
        // reports no saved files.
        properties.storedBytes = m_currentItem->photoSize;
        properties.displayed = m_image->ImageSize();
        // The file paths come from the preferences and the program directory; a size is reported
        // only for a path that exists as a file.
        const editing::StoreImageFiles files =
            editing::StoreImageFilesOf(m_document->Prefs(), shell::App().appDir, m_currentItem->counter);
        const QFileInfo image(files.image);
        const QFileInfo thumbnail(files.thumbnail);
        if (image.isFile())
            properties.savedImageBytes = image.size();
        if (thumbnail.isFile())
            properties.savedThumbnailBytes = thumbnail.size();
    }
    m_imageProperties->Fill(properties);
}

// --- Autorun -------------------------------------------------------------------

void MainWindow::RunPendingAutorun() {
    // Runs only when an autorun is pending, no status has been recorded and no dispatch is
    // scheduled yet.
    if (!shell::App().autoRunPending || m_autorunStatus || m_dispatchScheduled)
        return;
    // Set before the timer, so repeated activations schedule a single dispatch.
    m_dispatchScheduled = true;
    // Let the window paint before the work starts.
    QTimer::singleShot(0, this, [this] {
        // Without other work given, the autorun runs the window's own commands
        // in their windows.
        const shell::AutorunCommands commands = m_context.commands.generate || m_context.commands.publish
                                                    ? m_context.commands
                                                    : WindowAutorunCommands(*this);
        // The dispatch's status becomes the program's exit code after the window closes.
        m_autorunStatus = shell::RunAutorunDispatch(commands);
        close();
        QCoreApplication::exit(*m_autorunStatus);
    });
}

} // namespace storemill::ui
