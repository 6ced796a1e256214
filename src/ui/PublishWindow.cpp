/*
 * Shows a publish session in a window while the engine runs on a worker thread, then reports the
 * outcome in a completion dialog. RunPublishSessionWindow builds the engine, points it at the
 * window's RunObserver and runs it through Run. The observer's signals feed the activity list and
 * progress bar, and Cancel sets the observer's flag that the engine polls. The window's m_active
 * flag, set for the length of the run, is what blocks closing. BrowserAddress vets the report's
 * address before it reaches the desktop, and the two Shot functions build the windows filled with
 * sample content.
 */
#include "PublishWindow.h"

#include "RunWorker.h"

#include "ui_PublishCompleteDialog.h"
#include "ui_PublishWindow.h"

#include "publish/PublishEngine.h"
#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMovie>
#include <QUrl>

namespace storemill::ui {

PublishWindow::PublishWindow(QWidget* owner)
    : Dialog(owner), m_ui(std::make_unique<Ui::PublishWindow>()), m_observer(new RunObserver(this)) {
    m_ui->setupUi(this);
    const QString clip = shell::App().appDir + QStringLiteral("aniftp.dat");
    // Without the animation file the label is hidden, so the fixed size taken last from sizeHint
    // leaves out its space.
    if (QFileInfo(clip).isFile()) {
        // Parented to the label, the movie is deleted with it.
        auto* movie = new QMovie(clip, QByteArray(), m_ui->aniFtp);
        m_ui->aniFtp->setMovie(movie);
        movie->start();
    } else {
        m_ui->aniFtp->hide();
    }
    connect(m_ui->cmdCancel, &QPushButton::clicked, m_observer, &RunObserver::RequestCancel);
    connect(m_observer, &RunObserver::LineLogged, this, &PublishWindow::AddLine);
    // The bar takes only the percent; this connection drops the status text of Progressed.
    connect(m_observer, &RunObserver::Progressed, m_ui->pnlProgress, &QProgressBar::setValue);
    setFixedSize(sizeHint());
}

PublishWindow::~PublishWindow() = default;

void PublishWindow::Run(const std::function<void()>& work) {
    RunInWindow(*this, m_active, work);
}

void PublishWindow::AddLine(const QString& line) {
    QListWidget& list = *m_ui->lstActivity;
    // With the list full, the oldest item is removed and deleted before the new one goes in, so
    // the count stays at kMaxLines.
    if (list.count() >= publish::ActivityLines::kMaxLines)
        delete list.takeItem(0);
    list.addItem(line);
    list.setCurrentRow(list.count() - 1);
}

bool PublishWindow::RefuseToClose() {
    // Both Escape (through reject) and the window's close box come through here, so neither can
    // end the window while a run is active.
    if (!m_active)
        return false;
    shell::ShowMessage(QStringLiteral("There is an FTP session currently active please cancel this session "
                                      "before exiting the program"),
                       QStringLiteral("Cancel session"), shell::Icon::Question);
    return true;
}

void PublishWindow::reject() {
    if (!RefuseToClose())
        Dialog::reject();
}

void PublishWindow::closeEvent(QCloseEvent* event) {
    if (RefuseToClose())
        event->ignore();
    else
        Dialog::closeEvent(event);
}

PublishCompleteDialog::PublishCompleteDialog(QWidget* owner, publish::CompletionReport report)
    : Dialog(owner), m_ui(std::make_unique<Ui::PublishCompleteDialog>()), m_report(std::move(report)) {
    m_ui->setupUi(this);
    m_ui->lblErrors->setText(m_report.errorLine);
    m_ui->lblErrors->setVisible(!m_report.errorLine.isEmpty());
    m_ui->lblMessage->setText(m_report.message);
    if (m_report.address.isEmpty()) {
        m_ui->lblLink->hide();
    } else {
        // The address is escaped before it goes into the label's rich text, so characters such as
        // < or a quote cannot break the anchor markup.
        const QString shown = m_report.address.toHtmlEscaped();
        m_ui->lblLink->setText(QStringLiteral("<a href=\"") + shown +
                               QStringLiteral("\" style=\"color: #0000ee; text-decoration: underline;\">") +
                               shown + QStringLiteral("</a>"));
    }
    // The address as the report holds it, whatever the label's markup made of it.
    connect(m_ui->lblLink, &QLabel::linkActivated, this, [this] {
        if (const std::optional<QString> address = BrowserAddress(m_report.address))
            shell::ShellOpen(*address, QString());
    });
    UseButtons(m_ui->cmdOK, nullptr);
}

PublishCompleteDialog::~PublishCompleteDialog() = default;

void PublishCompleteDialog::Show(QWidget* owner, const publish::CompletionReport& report) {
    PublishCompleteDialog dialog(owner, report);
    dialog.exec();
}

void PublishCompleteDialog::accept() {
    // The don't-show choice is saved only on OK.
    if (m_ui->chkDontShow->isChecked())
        shell::Settings().publishRemind = false;
    Dialog::accept();
}

std::optional<QString> BrowserAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url = QUrl::fromUserInput(
        trimmed.contains(QStringLiteral("://")) ? trimmed : QStringLiteral("http://") + trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url.toString();
}

bool RunPublishSessionWindow(QWidget* owner, const store::Preferences& preferences) {
    const int itemCount = publish::ItemsToRun(preferences);
    publish::PublishEngine engine(publish::BuiltInSessionItems(preferences),
                                  publish::ReadPublishSettings(preferences));
    // An autorun's window has nobody to press Cancel: an item whose directory
    // keeps failing is given up as the unattended run gives it up.
    if (shell::App().autoRunActive)
        engine.SetDirectoryRepeatLimit(publish::SessionItem{}.retryCount);
    {
        // The window lives only in this block, and its observer is its child and is destroyed with
        // it. The engine's observer is therefore cleared before the block ends, so the engine
        // holds no pointer to it afterwards.
        PublishWindow window(owner);
        engine.SetObserver(&window.Observer());
        window.Run([&] { engine.RunPublishSession(1, itemCount); });
        engine.SetObserver(nullptr);
    }
    // The report opens only after the session window has been destroyed, and only when
    // ShouldShowCompletionReport allows it.
    if (publish::ShouldShowCompletionReport(engine.CancelRequested()))
        PublishCompleteDialog::Show(owner, publish::MakeCompletionReport(preferences, engine.ErrorCount()));
    // True only when the session was neither cancelled nor had any error.
    return !engine.CancelRequested() && engine.ErrorCount() == 0;
}

std::unique_ptr<QWidget> PublishWindowShot(QWidget* owner) {
    auto window = std::make_unique<PublishWindow>(owner);
    for (const char* line :
         {"*******************************", "Starting transfer of catalog Harbour Lane Goods",
          "Connecting to: ftp.example.com", "Connected...", "Processing /home/merchant/shop/",
          "Changing remote directory to: /", "Changing remote directory to: shop",
          "Local and remote file sizes match for index.html size: 5120",
          "File dates within tolerance for index.html - local: 13 Dec 26 : 07:02 - remote: 13 Dec 26 : 07:03",
          "Skipping /home/merchant/shop/index.html - File date and times within tolerance",
          "cat1.html does not exist on remote server - sending file",
          "Sending /home/merchant/shop/cat1.html as cat1.html"})
        window->AddLine(QString::fromLatin1(line));
    // Going through the observer drives the same Progressed connection that a running session
    // uses.
    shell::ProgressState state;
    state.percent = 64;
    window->Observer().Progress(state);
    return window;
}

std::unique_ptr<QWidget> PublishCompleteShot(QWidget* owner) {
    publish::CompletionReport report;
    report.errorLine =
        QStringLiteral("2 errors have occurred during remote publishing, please check the logs "
                       "for details.");
    report.message =
        QStringLiteral("Remote publishing to the web server is complete, to create a link to your "
                       "catalog you should use the URL below, to visit the site now, click the "
                       "link below.");
    report.address = QStringLiteral("http://www.example.com/cgi-bin/stmill.cgi");
    return std::make_unique<PublishCompleteDialog>(owner, report);
}

} // namespace storemill::ui
