/*
 * Implements the three dialogs of the Item commands over the catalog document. AddItemDialog hands
 * its name box and buttons to NameDialog, which runs the check the caller gives. MoveDialog fills
 * its category list, and the sub categories of the chosen category, from database queries; the
 * caller reads the selection back through Choice after exec. SearchWindow is modeless: an
 * editing::ItemSearch keeps the query between Find First and Find Next, m_matched records whether
 * that query has matched yet, and the hooks let the main window supply the current place and show
 * each match.
 */
#include "ItemDialogs.h"

#include "ui_AddItemDialog.h"
#include "ui_MoveDialog.h"
#include "ui_SearchWindow.h"

#include "store/CatalogDocument.h"

#include <QTimer>

namespace storemill::ui {

// --- Form2 -----------------------------------------------------------------------

AddItemDialog::AddItemDialog(QWidget* owner, NameCheck accept)
    : NameDialog(owner), m_ui(std::make_unique<Ui::AddItemDialog>()) {
    m_ui->setupUi(this);
    // NameDialog takes over OK, Cancel and the check; this dialog only supplies the widgets.
    UseNameBox(m_ui->txtName, m_ui->cmdOK, m_ui->cmdCancel, std::move(accept));
}

AddItemDialog::~AddItemDialog() = default;

void AddItemDialog::showEvent(QShowEvent* event) {
    NameDialog::showEvent(event);
    // Cleared on every show, so a dialog shown again never offers the previous name.
    m_ui->txtName->clear();
    m_ui->txtName->setFocus(Qt::OtherFocusReason);
}

bool RunAddItemDialog(QWidget* owner, const NameCheck& accept) {
    AddItemDialog dialog(owner, accept);
    return dialog.exec() == QDialog::Accepted;
}

// --- frmMove -----------------------------------------------------------------------

MoveDialog::MoveDialog(QWidget* owner, store::CatalogDocument& document, bool copyMode,
                       const editing::Place& current)
    : Dialog(owner), m_ui(std::make_unique<Ui::MoveDialog>()), m_document(document) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
    // Copy mode retitles the dialog and hides "move all"; Choice then reports all as false because
    // the box is not visible.
    if (copyMode) {
        setWindowTitle(QStringLiteral("Copy Item"));
        m_ui->lblMove->setText(QStringLiteral("Copy current item to category..."));
        m_ui->chkMoveAll->hide();
    }
    // Each row's "Category" column becomes one list entry, in the order the query returns.
    for (const store::Row& row : m_document.Db().Query(store::CategoryList(true)))
        m_ui->lstCategories->addItem(row.Text(QStringLiteral("Category")));
    // The current category is preselected by its exact text; when it is not found, nothing is
    // preselected here.
    const QList<QListWidgetItem*> selected =
        m_ui->lstCategories->findItems(current.category, Qt::MatchExactly);
    if (!selected.isEmpty())
        m_ui->lstCategories->setCurrentItem(selected.front());
    // The first fill tries to keep the current sub category. The signal is connected only after
    // this, so the preselection above does not refill the list with an empty name.
    FillSubCategories(current.subCategory);
    connect(m_ui->lstCategories, &QListWidget::currentRowChanged, this,
            [this] { FillSubCategories(QString()); });
}

MoveDialog::~MoveDialog() = default;

void MoveDialog::FillSubCategories(const QString& selected) {
    m_ui->lstSubCategories->clear();
    if (QListWidgetItem* category = m_ui->lstCategories->currentItem()) {
        for (const store::Row& row : m_document.Db().Query(store::SubCategoriesOf(category->text(), false)))
            m_ui->lstSubCategories->addItem(row.Text(QStringLiteral("Sub Category")));
    }
    // With no sub categories, the list and its label are disabled and no row is current, so Choice
    // leaves subCategory empty.
    const bool any = m_ui->lstSubCategories->count() > 0;
    m_ui->lstSubCategories->setEnabled(any);
    m_ui->lblSubCategories->setEnabled(any);
    if (!any)
        return;
    const QList<QListWidgetItem*> match = m_ui->lstSubCategories->findItems(selected, Qt::MatchExactly);
    m_ui->lstSubCategories->setCurrentItem(
        match.isEmpty() || selected.isEmpty() ? m_ui->lstSubCategories->item(0) : match.front());
}

MoveChoice MoveDialog::Choice() const {
    MoveChoice choice;
    if (const QListWidgetItem* category = m_ui->lstCategories->currentItem())
        choice.to.category = category->text().trimmed();
    if (const QListWidgetItem* subCategory = m_ui->lstSubCategories->currentItem())
        choice.to.subCategory = subCategory->text().trimmed();
    // isVisible is false in copy mode, so a box that is hidden but checked cannot ask for all
    // items to move.
    choice.all = m_ui->chkMoveAll->isVisible() && m_ui->chkMoveAll->isChecked();
    return choice;
}

std::optional<MoveChoice> RunMoveDialog(QWidget* owner, store::CatalogDocument& document, bool copyMode,
                                        const editing::Place& current) {
    MoveDialog dialog(owner, document, copyMode, current);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    MoveChoice choice = dialog.Choice();
    // A confirmed choice with no category counts as a cancel.
    if (choice.to.category.isEmpty())
        return std::nullopt;
    return choice;
}

// --- frmSearch -----------------------------------------------------------------------

SearchWindow::SearchWindow(QWidget* owner, store::CatalogDocument& document, Hooks hooks)
    : Dialog(owner), m_ui(std::make_unique<Ui::SearchWindow>()), m_document(document),
      m_hooks(std::move(hooks)) {
    m_ui->setupUi(this);
    // It stays open beside the main window.
    setModal(false);
    // Enter runs Find First.
    m_ui->cmdFindFirst->setDefault(true);
    connect(m_ui->cmdFindFirst, &QPushButton::clicked, this, [this] { Search(true); });
    connect(m_ui->cmdFindNext, &QPushButton::clicked, this, [this] { Search(false); });
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &SearchWindow::reject);
    connect(m_ui->txtSearch, &QLineEdit::textChanged, this, &SearchWindow::EnableButtons);
    // Changing the scope drops the current match, so Find Next stays disabled until Find First
    // runs again.
    connect(m_ui->chkCurrentOnly, &QCheckBox::clicked, this, [this] {
        m_matched = false;
        EnableButtons();
    });
    EnableButtons();
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::showEvent(QShowEvent* event) {
    Dialog::showEvent(event);
    // Each show asks again whether the main window lists an item; without one, "current only" is
    // unchecked and disabled.
    const bool anyItem = m_hooks.currentPlace && m_hooks.currentPlace().has_value();
    m_ui->chkCurrentOnly->setEnabled(anyItem);
    if (!anyItem)
        m_ui->chkCurrentOnly->setChecked(false);
    m_ui->txtSearch->setFocus(Qt::OtherFocusReason);
}

void SearchWindow::reject() {
    // Done and Escape both arrive through reject, so the search is closed in either case.
    m_search.Close();
    Dialog::reject();
}

void SearchWindow::EnableButtons() {
    const QString text = m_ui->txtSearch->text().trimmed();
    m_ui->cmdFindFirst->setEnabled(!text.isEmpty());
    // Find Next needs a match, and needs the trimmed box text to equal the text the search holds;
    // editing the text disables it.
    m_ui->cmdFindNext->setEnabled(m_matched && !text.isEmpty() && text == m_search.Text());
}

void SearchWindow::Search(bool first) {
    if (first) {
        std::optional<editing::Place> scope;
        // The scope is taken only at Find First; Find Next continues in the scope the search
        // started with.
        if (m_ui->chkCurrentOnly->isChecked() && m_hooks.currentPlace)
            scope = m_hooks.currentPlace();
        m_search.Start(m_document, m_ui->txtSearch->text(), scope);
        // Reset here so that NoMatchMessage can tell whether this query had already matched before
        // it ran out.
        m_matched = false;
    }
    // On no match, m_matched keeps its value and the buttons are not updated, so Find Next stays
    // as it was.
    const std::optional<editing::BrowseTo> match = m_search.Next();
    if (!match) {
        const bool afterMatch = m_matched;
        shell::ShowFailure(editing::NoMatchMessage(afterMatch));
        return;
    }
    m_matched = true;
    EnableButtons();
    if (m_hooks.show)
        m_hooks.show(*match);
    // The main window came forward to show the item; this window goes back on top of it.
    raise();
    activateWindow();
}

} // namespace storemill::ui
