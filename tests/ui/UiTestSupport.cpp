/*
 * Helpers shared by the UI tests. They find widgets by object name, click and type into them, read
 * their text back, list controls without an accessible name, build fixture catalogs and open the
 * main window. OnModalDialog works around a blocking exec: it queues a timer before the dialog
 * opens, polls every 10 ms until a visible modal QDialog is active, runs the script on it, and
 * rejects the dialog if the script left it open.
 */
#include "UiTestSupport.h"

#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace storemill::test {

namespace {

// Polling fails the test after 5000 ms without a visible modal dialog.
constexpr int kModalWaitMs = 5000;

// The timer is copied into each retry, so the deadline counts from the OnModalDialog call rather
// than from the latest poll.
void WaitForModal(const std::function<void(QDialog&)>& script, const QElapsedTimer& waited) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        if (waited.elapsed() > kModalWaitMs) {
            QTest::qFail("no modal dialog opened", __FILE__, __LINE__);
            return;
        }
        QTimer::singleShot(10, [script, waited] { WaitForModal(script, waited); });
        return;
    }
    script(*dialog);
    // Rejecting a dialog the script left open lets the blocking call return, so the test cannot
    // hang on it.
    if (dialog->isVisible())
        dialog->reject();
}

} // namespace

void OnModalDialog(std::function<void(QDialog& dialog)> script) {
    QElapsedTimer waited;
    waited.start();
    // A zero-delay timer fires only once an event loop runs, which is the dialog's own loop after
    // the test calls the function that opens it.
    QTimer::singleShot(0, [script = std::move(script), waited] { WaitForModal(script, waited); });
}

QStringList Entries(const QWidget& window, const char* list) {
    QStringList names;
    // Reads column 0 of the top-level rows only.
    const QAbstractItemModel* model = Child<QTreeView>(window, list)->model();
    for (int i = 0; i < model->rowCount(); ++i)
        names << model->index(i, 0).data().toString();
    return names;
}

void ClickEntry(QWidget& window, const char* list, int row) {
    auto* view = Child<QTreeView>(window, list);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void Click(const QWidget& root, const QString& name) {
    auto* button = root.findChild<QAbstractButton*>(name);
    // QVERIFY2 returns from this helper only, so the calling test continues after the failure is
    // recorded.
    QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
    QVERIFY2(button->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

void SetText(const QWidget& root, const QString& name, const QString& text) {
    QWidget* widget = root.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(QStringLiteral("no control ") + name));
    // Each text control type takes its text differently; a combo selects the item whose text
    // matches through setCurrentText.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(text);
    else
        QFAIL(qPrintable(name + QStringLiteral(" takes no text")));
}

// A missing or unhandled widget yields an empty string, so the comparison fails instead of
// crashing, since qobject_cast of null is null.
QString Text(const QWidget& root, const QString& name) {
    QWidget* widget = root.findChild<QWidget*>(name);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    return QString();
}

QStringList ControlsWithoutAccessibleName(const QWidget& root) {
    QStringList unnamed;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // A widget that hands its focus on is named through the one it hands it to.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // Each control is listed by its object name, or by its class name when it has none.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (widget->objectName().isEmpty()
                            ? QString::fromLatin1(widget->metaObject()->className())
                            : widget->objectName());
    }
    return unnamed;
}

void MakeFixtureCatalog(const QString& path, std::initializer_list<const char*> statements) {
    store::WriteEmptyCatalog(path);
    {
        store::Database db(path);
        for (const char* statement : statements)
            db.Execute(QString::fromUtf8(statement));
    }
    shell::App().catalogPath = path;
    shell::Settings() = shell::UserSettings();
}

std::unique_ptr<ui::MainWindow> ShowMainWindow(store::CatalogDocument& document) {
    ui::MainWindowContext context;
    context.document = &document;
    auto window = std::make_unique<ui::MainWindow>(context);
    window->show();
    // Called after show, so the catalog is loaded into a window that is already visible.
    window->ShowCatalog();
    return window;
}

} // namespace storemill::test
