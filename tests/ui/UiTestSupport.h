#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

namespace storemill::store {
class CatalogDocument;
}
namespace storemill::ui {
class MainWindow;
}

// Driving real windows by the object names of their controls.
namespace storemill::test {

// Runs script on the modal dialog that the code under test opens next, once
// it is shown. A dialog the script leaves open is cancelled afterwards, so a
// failed check ends the test instead of hanging it.
void OnModalDialog(std::function<void(QDialog& dialog)> script);

// The named control of type T inside root; a missing one ends the test program.
template <typename T = QWidget> T* Child(const QWidget& root, const char* name) {
    T* child = root.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// The first column of every entry of the named list (a tree view) inside window.
QStringList Entries(const QWidget& window, const char* list);
// Clicks an entry of the named list with the mouse, as the merchant would.
void ClickEntry(QWidget& window, const char* list, int row);

// Clicks the named button inside root with the mouse.
void Click(const QWidget& root, const QString& name);
// Replaces the text of the named line edit, plain text edit or combo box inside root.
void SetText(const QWidget& root, const QString& name, const QString& text);
// The text of the named line edit, plain text edit, label or combo box inside root.
QString Text(const QWidget& root, const QString& name);

// The object names of the controls inside root that a screen reader could
// not name: focusable widgets whose accessible name is empty.
QStringList ControlsWithoutAccessibleName(const QWidget& root);

// Writes a new catalog at path, filled by the statements (one each), and
// makes it the catalog start-up opens; the user settings start afresh.
void MakeFixtureCatalog(const QString& path, std::initializer_list<const char*> statements);
// The main window over an open catalog, shown as start-up shows it.
std::unique_ptr<ui::MainWindow> ShowMainWindow(store::CatalogDocument& document);

} // namespace storemill::test
