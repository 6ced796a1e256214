/*
 * Builds the progress dialog for a generation or preview run, and the modal notice shown once a
 * preview is ready. GenerateWindow owns a RunObserver parented to it. Cancel and Escape ask that
 * observer to cancel, and its Progressed signal drives the bar and status line. Run passes the
 * m_running flag to RunInWindow, and reject reads that flag to choose between cancelling and
 * closing.
 */
#include "GenerateWindow.h"

#include "RunWorker.h"

#include "ui_GenerateWindow.h"
#include "ui_PreviewWindow.h"

#include "generate/GenerationRun.h"

#include <QTimer>

namespace storemill::ui {

GenerateWindow::GenerateWindow(QWidget* owner, bool preview)
    : Dialog(owner), m_ui(std::make_unique<Ui::GenerateWindow>()), m_observer(new RunObserver(this)) {
    m_ui->setupUi(this);
    setWindowTitle(preview ? QStringLiteral("Generating HTML Catalog Preview")
                           : QStringLiteral("Generating HTML Catalog"));
    // Cancel goes to the observer instead of closing, so the window stays up until the run ends.
    connect(m_ui->cmdCancel, &QPushButton::clicked, m_observer, &RunObserver::RequestCancel);
    connect(m_observer, &RunObserver::Progressed, this, &GenerateWindow::ShowProgress);
    // The size is fixed from the layout after setupUi and the title are in place.
    setFixedSize(sizeHint());
}

GenerateWindow::~GenerateWindow() = default;

void GenerateWindow::Run(const std::function<void()>& work) {
    RunInWindow(*this, m_running, work);
}

void GenerateWindow::reject() {
    // The window goes when its run has ended; until then Escape is Cancel.
    if (m_running)
        m_observer->RequestCancel();
    else
        Dialog::reject();
}

void GenerateWindow::ShowProgress(int percent, const QString& status) {
    // A percent above 100 is capped, so 130 shows as 100. An empty status keeps the previous line.
    m_ui->pnlProgress->setValue(std::min(percent, 100));
    if (!status.isEmpty())
        m_ui->lblStatus->setText(status);
}

PreviewWindow::PreviewWindow(QWidget* owner, const QString& htmlFile)
    : Dialog(owner), m_ui(std::make_unique<Ui::PreviewWindow>()) {
    m_ui->setupUi(this);
    m_ui->txtMessage->setPlainText(generate::PreviewCompleteText(htmlFile));
    m_ui->cmdDone->setDefault(true);
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &QDialog::accept);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::Show(QWidget* owner, const QPoint& at, const generate::RunResult& preview) {
    // The window lives on the stack for the whole of exec, so the timer lambda's reference to it
    // stays valid.
    PreviewWindow window(owner, preview.frontPagePath);
    // The browser starts once the window is up, so that the window is there
    // to come back to.
    QTimer::singleShot(0, &window, [&window, at, &preview] {
        window.move(at);
        generate::OpenPreviewInBrowser(preview);
    });
    // Blocks until Done accepts the dialog; the deferred lambda runs inside this loop.
    window.exec();
}

std::unique_ptr<QWidget> GenerateWindowShot(QWidget* owner) {
    auto window = std::make_unique<GenerateWindow>(owner, false);
    shell::ProgressState state;
    state.percent = 42;
    state.status = QStringLiteral("Generating item page for Harbour Mug");
    // Sample state passed through the observer as a run would report it, so the bar shows 42.
    window->Observer().Progress(state);
    return window;
}

std::unique_ptr<QWidget> PreviewWindowShot(QWidget* owner) {
    return std::make_unique<PreviewWindow>(owner, QStringLiteral("/home/merchant/shop/index.html"));
}

} // namespace storemill::ui
