/*
 * Supplies the windows that the store's backup and restore commands drive. RunOperation fills a
 * store::BackupWindows with callbacks (a modal confirmation, and a progress window created on
 * begin, relabelled on progress and hidden on end) and hands it to BackupCatalogCommand or
 * RestoreCatalogCommand, returning their result. The progress window is owned by RunOperation and
 * destroyed when it returns, so the callbacks are valid only during that call.
 */
#include "BackupWindows.h"

#include "ui_BackupConfirmDialog.h"
#include "ui_BackupProgressWindow.h"

#include <QApplication>
#include <QScreen>

namespace storemill::ui {

namespace {

store::CatalogSwitch RunOperation(QWidget* owner, store::BackupOperation operation,
                                  const std::function<void()>& closeOpenCatalog) {
    // Created only when the command calls begin; the callbacks capture it by reference.
    std::unique_ptr<BackupProgressWindow> progress;
    store::BackupWindows windows;
    // Form5 needs its owner, which closing the catalog unloads: it is asked
    // before anything is closed.
    windows.confirm = [owner](store::BackupOperation op) { return BackupConfirmDialog::Confirm(owner, op); };
    windows.begin = [&progress](const QString& caption) {
        progress = std::make_unique<BackupProgressWindow>();
        progress->Begin(caption);
    };
    windows.progress = [&progress](const QString& label) {
        // Labels sent before begin are dropped.
        if (progress)
            progress->SetLabel(label);
    };
    windows.end = [&progress] {
        if (progress)
            progress->hide();
        // Lets the screen repaint after the window is hidden, before the command continues.
        QApplication::processEvents();
    };
    return operation == store::BackupOperation::Backup
               ? store::BackupCatalogCommand(closeOpenCatalog, windows)
               : store::RestoreCatalogCommand(closeOpenCatalog, windows);
}

} // namespace

BackupConfirmDialog::BackupConfirmDialog(QWidget* owner, store::BackupOperation operation)
    : Dialog(owner), m_ui(std::make_unique<Ui::BackupConfirmDialog>()) {
    m_ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(store::backup_texts::kConfirmCaption));
    m_ui->Text1->setPlainText(store::BackupExplanation(operation));
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
}

BackupConfirmDialog::~BackupConfirmDialog() = default;

bool BackupConfirmDialog::Confirm(QWidget* owner, store::BackupOperation operation) {
    BackupConfirmDialog dialog(owner, operation);
    // Any result other than Accepted, such as cancelling, returns false.
    return dialog.exec() == QDialog::Accepted;
}

BackupProgressWindow::BackupProgressWindow(const QString& caption, const QString& label)
    // No control box: the window cannot be closed while it works.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<Ui::BackupProgressWindow>()) {
    m_ui->setupUi(this);
    // The title and label given here are what BackupProgressShot shows; Begin replaces the title.
    setWindowTitle(caption);
    m_ui->Label1->setText(label);
}

BackupProgressWindow::~BackupProgressWindow() = default;

void BackupProgressWindow::Begin(const QString& caption) {
    setWindowTitle(caption);
    // Placed once shown, when its size and frame are final.
    show();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        // Centred on the primary screen's free area: a 400×150 frame in a 1920×1080 area at the
        // origin goes to (760, 465).
        move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    }
    // Processes pending events so the window is drawn before the caller goes on with its work.
    QApplication::processEvents();
}

void BackupProgressWindow::SetLabel(const QString& text) {
    m_ui->Label1->setText(text);
    // Events are processed again so the new label appears while the work continues.
    QApplication::processEvents();
}

store::CatalogSwitch BackupCatalog(QWidget* owner, const std::function<void()>& closeOpenCatalog) {
    return RunOperation(owner, store::BackupOperation::Backup, closeOpenCatalog);
}

store::CatalogSwitch RestoreCatalog(QWidget* owner, const std::function<void()>& closeOpenCatalog) {
    return RunOperation(owner, store::BackupOperation::Restore, closeOpenCatalog);
}

// Builds the backup confirmation without showing or running it; the caller owns the window.
std::unique_ptr<QWidget> BackupConfirmShot(QWidget* owner) {
    return std::make_unique<BackupConfirmDialog>(owner, store::BackupOperation::Backup);
}

// Builds a progress window with the backup caption and compacting label without starting anything;
// the owner argument is not used.
std::unique_ptr<QWidget> BackupProgressShot(QWidget*) {
    return std::make_unique<BackupProgressWindow>(QString::fromUtf8(store::backup_texts::kBackupCaption),
                                                  QString::fromUtf8(store::backup_texts::kCompacting));
}

} // namespace storemill::ui
