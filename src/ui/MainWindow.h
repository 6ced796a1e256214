#pragma once

#include "CatalogModels.h"

#include "shell/Startup.h"
#include "store/CatalogCommands.h"
#include "store/Rows.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class MainWindow;
}

class QAction;
class QLabel;
class QMenu;

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

class ImagePropertiesWindow;
class ItemImageView;

// What the program hands the main window: the open catalog and the way to
// replace it.
struct MainWindowContext {
    store::CatalogDocument* document = nullptr;
    // The work an autorun dispatches to, once the window is first active.
    shell::AutorunCommands commands;
    // Closes the open catalog: the File commands replace or copy its file.
    std::function<void()> closeCatalog;
    // Re-enters start-up with another catalog once this window has unloaded;
    // an empty path ends the program.
    std::function<void(const QString& path)> switchCatalog;
};

// What the catalog browser shows and what its next reload does. Commands set
// a stage and the names to select, then call MainWindow::Reactivate.
struct BrowserState {
    QString selectedCategory;    // "" when the catalog has none
    QString selectedSubCategory; // "" when the selected category has none
    QString selectedItemName;    // trimmed; "" when the list shows no item
    qint64 currentItemId = 0;
    QString categoryToSelect, subCategoryToSelect, itemToSelect; // cleared when used
    bool reloadCategories = false;
    bool reloadSubCategories = false;
    bool reloadItems = false;
    bool reloadItemDetails = false;
    bool suppressListClicks = false; // the window selects list entries itself
};

// Where the window goes for the remembered position (in twips, 15 to a
// pixel): negative values count as 0, a window reaching past the right or
// bottom edge moves back to end there, and 0, 0 centres it on the screen.
QPoint MainWindowPosition(const QRect& screen, const QSize& window, int leftTwips, int topTwips);

// The main window (FrmMain): the catalog browser, the current item's fields,
// and the menus and toolbar that start every command. Its first activation
// runs a pending autorun request and then ends the program with its status.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets up the window for the open catalog (title, tooltips, position,
    // tab, sort list) and asks for a full reload.
    void ShowCatalog();
    // Runs the reload stages that are set, then a pending autorun.
    void Reactivate();
    BrowserState& State() { return m_state; }
    // The open catalog (nullptr while none is open) and the current item.
    store::CatalogDocument* Document() const { return m_document; }
    const std::optional<store::ItemRow>& CurrentItem() const { return m_currentItem; }
    // Ticks the current item's hidden "changed" box: it is saved as changed
    // (its pages are written again) when it is left or saved.
    void MarkCurrentItemChanged();
    // Saves the current item when it was edited; the fields are checked first.
    void SaveCurrentItem();
    // The Category > Add command (also started for a new catalog).
    void AddCategory();
    // Applies or clears every tooltip by the user setting ShowToolTips.
    void ApplyToolTips();
    // The size in pixels of the picture the item display shows (empty when none).
    QSize DisplayedImageSize() const;
    // "Image Properties...": closes the floating window when it is open, else
    // shows it at its remembered place, filled for the current item.
    void ToggleImageProperties();
    bool ImagePropertiesOpen() const;

    // While a generation or publish run works on the catalog the window
    // reloads nothing; it catches up when it is next activated.
    void SetRunActive(bool active) { m_runActive = active; }
    bool RunActive() const { return m_runActive; }

    // The exit status of the autorun this window ran, if any.
    std::optional<int> AutorunStatus() const { return m_autorunStatus; }

Q_SIGNALS:
    // The merchant closed the window: the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The reload stages, in their order.
    void ReloadCategoryList();
    void ReloadSubCategoryList();
    void ReloadItemList();
    void ReloadItemDetails();
    void EnableItemControls(bool enabled);
    void UpdateImageControls();
    void LoadOptionSlots();

    void OnCategoryChosen(int row);
    void OnSubCategoryChosen(int row);
    void OnItemChosen(int index);
    void OnSortChosen(int index);
    void OnTabChanged(int index);
    void OnDocumentChanged(const store::ChangeEvent& event);
    void OnCatalogReplaced();

    // The current item: its row, shown in the bound fields.
    void MakeCurrent(std::optional<store::ItemRow> item);
    void ShowItemFields();
    void MarkItemEdited();
    void SetStatusPanels();
    void RefreshImageProperties();
    QString PageFile(const char* prefix, qint64 counter) const;

    void SetUpMenus();
    void SetUpToolbar();
    void SetUpStatusBar();
    void SetPaintSizeMode(int mode);
    // The Display Mode entries and the paint mode each stands for.
    std::array<std::pair<QAction*, int>, 4> DisplayModeEntries() const;
    void ShowContextMenu(QMenu* menu, QWidget* source, const QPoint& position);
    // The File commands: replace the open catalog and re-enter start-up.
    void SwitchCatalog(const std::function<store::CatalogSwitch(const std::function<void()>&)>& command);
    void PlaceWindow();
    void RememberWindow();
    void RunPendingAutorun();

    std::unique_ptr<Ui::MainWindow> m_ui;
    MainWindowContext m_context;
    QPointer<store::CatalogDocument> m_document;
    BrowserState m_state;

    CategoryListModel* m_categories = nullptr;
    SubCategoryListModel* m_subCategories = nullptr;
    ItemListModel* m_items = nullptr;
    ItemImageView* m_image = nullptr;
    QPointer<ImagePropertiesWindow> m_imageProperties;
    QLabel* m_panels[5] = {};

    std::optional<store::ItemRow> m_currentItem;
    bool m_itemEdited = false;
    bool m_loadingItem = false;
    bool m_imageChanged = false;
    bool m_unloaded = false;
    bool m_inReload = false;
    bool m_runActive = false;

    bool m_dispatchScheduled = false;
    std::optional<int> m_autorunStatus;
};

} // namespace storemill::ui
