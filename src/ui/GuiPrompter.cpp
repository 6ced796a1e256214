/*
 * Turns shell-level messages, file choices and text prompts into Qt dialogs over the prompter's
 * parent window. The unnamed helpers translate the shell answer, button-set and icon enums to and
 * from QMessageBox values, and Ask uses them to build a box, set its default and read the result.
 * When Ask is called off the interface thread, it re-runs itself there through a blocking queued
 * call, so a worker still gets a real answer. Pipe-separated filters are converted by ToQtFilter
 * before they reach QFileDialog.
 */
#include "GuiPrompter.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

namespace storemill::ui {

namespace {

using shell::Answer;
using shell::Buttons;

QMessageBox::StandardButton ToButton(Answer answer) {
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    // Reached only for a value outside the listed enumerators; NoButton then leaves the box
    // without a chosen default.
    return QMessageBox::NoButton;
}

Answer FromButton(int button) {
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Ignore: return Answer::Ignore;
    // Cancel, and any code not listed here, read as Cancel.
    default: return Answer::Cancel;
    }
}

QMessageBox::StandardButtons ToButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // A button set outside the listed ones falls back to a single OK.
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(shell::Icon icon) {
    switch (icon) {
    case shell::Icon::Information: return QMessageBox::Information;
    case shell::Icon::Warning: return QMessageBox::Warning;
    case shell::Icon::Question: return QMessageBox::Question;
    // The shell's Stop icon is shown as Qt's Critical icon.
    case shell::Icon::Stop: return QMessageBox::Critical;
    case shell::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Only these two sets contain a No button, which EnterAnswer may make the default.
bool HasNo(Buttons buttons) {
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
}

} // namespace

std::optional<Answer> EnterAnswer(const shell::Message& message) {
    if (message.defaultAnswer)
        return message.defaultAnswer;
    // Example: a Stop-icon YesNo message with no default gets No. A Warning YesNo message gets no
    // Enter answer at all.
    if (message.icon == shell::Icon::Stop && HasNo(message.buttons))
        return Answer::No;
    return std::nullopt;
}

shell::Answer GuiPrompter::Ask(const shell::Message& message) {
    // A run working on a thread of its own asks on the interface thread and waits.
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no interface thread to hand over to, so the box is
    // shown directly.
    if (app && QThread::currentThread() != app->thread()) {
        Answer answer = Answer::Cancel;
        // The blocking connection runs the lambda on qApp's thread and waits for it, so capturing
        // answer and message by reference holds. If the call cannot be queued, answer stays
        // Cancel.
        QMetaObject::invokeMethod(qApp, [&] { answer = Ask(message); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    // Messages are plain text (a name quoted in one may hold "<" or "&"), and
    // their line breaks are written CR LF.
    QString text = message.text;
    // Example: "First\r\nSecond" becomes "First\nSecond", two lines as the box expects.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(ToIcon(message.icon), message.title, text, ToButtons(message.buttons), m_parent);
    box.setTextFormat(Qt::PlainText);
    if (const std::optional<Answer> enter = EnterAnswer(message))
        box.setDefaultButton(ToButton(*enter));
    // exec returns the StandardButton that was clicked, which FromButton maps back to an Answer.
    return FromButton(box.exec());
}

QString ToQtFilter(const QString& filter) {
    // "Name (*.a)|*.a|Other (*.b)|*.b": the descriptions carry the patterns already.
    const QStringList parts = filter.split(u'|');
    QStringList result;
    // Only even-indexed parts, the descriptions, are kept. "Name (*.a)|*.a|Other (*.b)|*.b" yields
    // "Name (*.a);;Other (*.b)".
    for (qsizetype i = 0; i < parts.size(); i += 2)
        result << parts[i];
    return result.join(QStringLiteral(";;"));
}

std::optional<QString> GuiPrompter::ChooseFile(const shell::FileDialog& dialog) {
    // With no file name the dialog starts in the directory. Otherwise it starts at that name
    // inside it, so directory "shop" and name "a.smc" give "shop/a.smc".
    const QString start =
        dialog.fileName.isEmpty() ? dialog.directory : QDir(dialog.directory).filePath(dialog.fileName);
    QString chosen;
    // Save dialogs skip Qt's own overwrite prompt; the export command asks through
    // shell::MayOverwrite instead.
    if (dialog.kind == shell::FileDialogKind::Save) {
        chosen = QFileDialog::getSaveFileName(m_parent, dialog.title, start, ToQtFilter(dialog.filter), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    } else if (dialog.mustExist) {
        // getOpenFileName only accepts a file that exists.
        chosen = QFileDialog::getOpenFileName(m_parent, dialog.title, start, ToQtFilter(dialog.filter));
    } else {
        // An open request without mustExist uses the save dialog, so a name that does not exist
        // yet can be entered.
        chosen = QFileDialog::getSaveFileName(m_parent, dialog.title, start, ToQtFilter(dialog.filter), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    }
    // An empty result, as when the dialog is cancelled, becomes nullopt.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> GuiPrompter::AskText(const QString& prompt, const QString& title,
                                            const QString& defaultText) {
    // ok stays false on Cancel, which gives nullopt. An accepted empty text is still returned as a
    // value.
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace storemill::ui
