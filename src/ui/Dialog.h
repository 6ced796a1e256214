#pragma once

#include "shell/Result.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QTabWidget;

namespace storemill::ui {

// The captions of the standard dialog buttons.
inline constexpr const char* kOkCaption = "&OK";
inline constexpr const char* kCancelCaption = "&Cancel";
inline constexpr const char* kDoneCaption = "&Done";
inline constexpr const char* kHelpCaption = " Help";

// What every dialog of the program shares: modal, without system menu,
// centred over the window that opened it; "&OK" confirms, "&Cancel" closes,
// " Help" and F1 open the dialog's help topic; a failed check shows its
// message and takes the user to the tab and control concerned.
class Dialog : public QDialog {
    Q_OBJECT
public:
    // An empty help topic leaves the dialog without a help button; F1 then
    // opens the help contents.
    explicit Dialog(QWidget* owner, QString helpTopic = QString());

    // Captions and wires buttons that the dialog's form made (any may be null).
    void UseButtons(QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help = nullptr);
    // Lays the dialog out as a tab widget over a row of the standard buttons,
    // named cmdOK, cmdCancel and (with a help topic) cmdHelp. Answers the tab widget.
    QTabWidget* UseTabbedLayout(const QString& tabsName = QStringLiteral("tabs"));
    // The tab widget that a failure's tab index refers to: the tabbed
    // layout's, else the first one in the dialog; null when there is none.
    QTabWidget* Tabs() const;

    // Shows the failure's message through the Prompter in force, then selects
    // its tab and focuses its control (found by object name).
    void ShowFailure(const shell::Failure& failure);

    // The help topic of the dialog as it stands; a dialog whose topic follows
    // its current tab overrides this.
    virtual QString HelpTopic() const { return m_helpTopic; }
    void ShowHelp();

    void setVisible(bool visible) override;
    void accept() override;

protected:
    // Asked when OK is pressed: false keeps the dialog open.
    virtual bool Confirm() { return true; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_helpTopic;
    QPointer<QTabWidget> m_tabs;
};

// Moves a top-level window so that its frame is centred over the frame of
// owner's window: left = owner's left + (owner's width - window's width) / 2,
// likewise top.
void CentreOver(QWidget* window, const QWidget* owner);

} // namespace storemill::ui
