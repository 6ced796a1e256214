#pragma once

#include "Dialog.h"

#include "store/Backup.h"
#include "store/CatalogCommands.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class BackupConfirmDialog;
class BackupProgressWindow;
} // namespace Ui

// The windows of Tools > Backup Catalog and Tools > Restore Catalog: the
// confirmation Form5 and the progress window Form6.
namespace storemill::ui {

// Form5 ("Compact Database"): explains the operation; OK goes ahead.
class BackupConfirmDialog final : public Dialog {
    Q_OBJECT
public:
    BackupConfirmDialog(QWidget* owner, store::BackupOperation operation);
    ~BackupConfirmDialog() override;
    // Shows Form5 modally over owner; true when the user confirmed.
    static bool Confirm(QWidget* owner, store::BackupOperation operation);

private:
    std::unique_ptr<Ui::BackupConfirmDialog> m_ui;
};

// Form6: a small window without control box, centred on the screen, whose
// one label tells what the operation is doing.
class BackupProgressWindow final : public QDialog {
    Q_OBJECT
public:
    // The window, not yet shown, with a caption and label already in place.
    explicit BackupProgressWindow(const QString& caption = QString(), const QString& label = QString());
    ~BackupProgressWindow() override;
    // Shows the window with the operation's caption.
    void Begin(const QString& caption);
    // Shows the text and processes pending window events, so that it is painted.
    void SetLabel(const QString& text);

private:
    std::unique_ptr<Ui::BackupProgressWindow> m_ui;
};

// Tools > "&Backup Catalog..." and Tools > "Restore Catalog...": Form5 over
// owner; on OK closeOpenCatalog is called (it closes the catalog and unloads
// the main window, so owner must not be used afterwards by the caller's
// closing either), Form6 shows the progress, failures are shown through the
// Prompter, and the answer names the catalog start-up opens next (always the
// catalog that was open; empty after Cancel).
store::CatalogSwitch BackupCatalog(QWidget* owner, const std::function<void()>& closeOpenCatalog);
store::CatalogSwitch RestoreCatalog(QWidget* owner, const std::function<void()>& closeOpenCatalog);

// Form5 (for a backup) and Form6 (compacting) as the screenshot tool shows them.
std::unique_ptr<QWidget> BackupConfirmShot(QWidget* owner);
std::unique_ptr<QWidget> BackupProgressShot(QWidget* owner);

} // namespace storemill::ui
