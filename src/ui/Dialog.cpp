#include "Dialog.h"

#include "FloatingImageProperties.h"
#include "Help.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace storemill::ui {

namespace {

// Title bar only: no system menu and no close box, as the program's dialogs
// have always been.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QPushButton* MakeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

Dialog::Dialog(QWidget* owner, QString helpTopic)
    : QDialog(owner, kDialogFlags), m_helpTopic(std::move(helpTopic)) {
    setModal(true);
}

void Dialog::UseButtons(QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help) {
    if (ok) {
        ok->setText(QString::fromLatin1(kOkCaption));
        if (auto* push = qobject_cast<QPushButton*>(ok))
            push->setDefault(true);
        connect(ok, &QAbstractButton::clicked, this, &Dialog::accept);
    }
    if (cancel) {
        cancel->setText(QString::fromLatin1(kCancelCaption));
        connect(cancel, &QAbstractButton::clicked, this, &Dialog::reject);
    }
    if (help) {
        help->setText(QString::fromLatin1(kHelpCaption));
        connect(help, &QAbstractButton::clicked, this, &Dialog::ShowHelp);
    }
}

QTabWidget* Dialog::UseTabbedLayout(const QString& tabsName) {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(tabsName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeButton(this, "cmdOK");
    QPushButton* cancel = MakeButton(this, "cmdCancel");
    QPushButton* help = m_helpTopic.isEmpty() ? nullptr : MakeButton(this, "cmdHelp");
    for (QPushButton* button : {ok, cancel, help}) {
        if (button)
            buttons->addWidget(button);
    }
    UseButtons(ok, cancel, help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    m_tabs = tabs;
    return tabs;
}

QTabWidget* Dialog::Tabs() const {
    return m_tabs ? m_tabs.data() : findChild<QTabWidget*>();
}

void Dialog::ShowFailure(const shell::Failure& failure) {
    shell::ShowFailure(failure);
    if (QTabWidget* tabs = Tabs(); tabs && failure.tab >= 0 && failure.tab < tabs->count())
        tabs->setCurrentIndex(failure.tab);
    if (failure.control.isEmpty())
        return;
    if (auto* control = findChild<QWidget*>(failure.control))
        control->setFocus(Qt::OtherFocusReason);
    else
        qWarning("Dialog %s has no control %s", qPrintable(objectName()), qPrintable(failure.control));
}

void Dialog::ShowHelp() {
    ShowContextHelp(HelpTopic());
}

void Dialog::setVisible(bool visible) {
    // The floating Image Properties window would stand over the dialog; it
    // returns when the main window is active again.
    if (visible && !isVisible())
        SuspendImageProperties(true);
    if (visible && !isVisible() && parentWidget()) {
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        CentreOver(this, parentWidget());
    }
    QDialog::setVisible(visible);
}

void Dialog::accept() {
    if (Confirm())
        QDialog::accept();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp();
        event->accept();
        return;
    }
    // A held Enter must not press the default button of one dialog after
    // another: a button acts only when it was pressed for itself.
    if (event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CentreOver(QWidget* window, const QWidget* owner) {
    const QWidget* ownerWindow = owner->window();
    const QRect outer = ownerWindow->frameGeometry();
    QSize size = window->frameGeometry().size();
    // Before it is first shown a window has no frame yet: assume the frame
    // its owner has.
    if (size == window->geometry().size())
        size += outer.size() - ownerWindow->geometry().size();
    window->move(outer.left() + (outer.width() - size.width()) / 2,
                 outer.top() + (outer.height() - size.height()) / 2);
}

} // namespace storemill::ui
