/*
 * Fills the path dialog from a StorePathForm and writes it back. The base FormDialog handles the
 * bound file-name box, while the directory tree, backed by a file-system model of directories and
 * drives, is moved to the form's directory on Load and read back from its current selection on
 * Store. OK stays enabled only while the name holds a non-blank character.
 */
#include "StorePathDialog.h"

#include "ui_StorePathDialog.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>

namespace storemill::ui {

StorePathDialog::StorePathDialog(QWidget* owner)
    : FormDialog(owner), m_ui(std::make_unique<Ui::StorePathDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
    m_directories = new QFileSystemModel(this);
    m_directories->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_directories->setRootPath(QDir::rootPath());
    m_ui->lstDirectories->setModel(m_directories);
    // Column 0 holds the name; the size, type and date columns that QFileSystemModel adds are
    // hidden, so the tree shows names only.
    for (int column = 1; column < m_directories->columnCount(); ++column)
        m_ui->lstDirectories->hideColumn(column);
    Bind(m_ui->txtFileName, &config::StorePathForm::fileName);
    connect(m_ui->txtFileName, &QLineEdit::textChanged, this, &StorePathDialog::OnNameEdited);
}

StorePathDialog::~StorePathDialog() = default;

void StorePathDialog::Load(const config::StorePathForm& form) {
    FormDialog::Load(form);
    const QModelIndex directory = m_directories->index(form.directory);
    if (directory.isValid()) {
        // Every ancestor is expanded first, so the selected directory is visible in the tree
        // before it is made current and scrolled to.
        for (QModelIndex above = directory.parent(); above.isValid(); above = above.parent())
            m_ui->lstDirectories->expand(above);
        m_ui->lstDirectories->setCurrentIndex(directory);
        m_ui->lstDirectories->scrollTo(directory, QAbstractItemView::PositionAtCenter);
    }
    // Called directly because textChanged does not fire when the loaded name equals the text
    // already in the box, such as an empty name, and OK would then keep its initial state.
    OnNameEdited();
}

void StorePathDialog::Store(config::StorePathForm& form) const {
    FormDialog::Store(form);
    const QModelIndex directory = m_ui->lstDirectories->currentIndex();
    // With nothing selected in the tree, form.directory keeps the value it came in with.
    if (directory.isValid())
        form.directory = m_directories->filePath(directory);
}

void StorePathDialog::OnNameEdited() {
    const QString name = m_ui->txtFileName->text();
    // A name of blanks is no name.
    if (!name.isEmpty() && name.trimmed().isEmpty())
        m_ui->txtFileName->clear();
    m_ui->cmdOK->setEnabled(!m_ui->txtFileName->text().trimmed().isEmpty());
}

} // namespace storemill::ui
