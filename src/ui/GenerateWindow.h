#pragma once

#include "Dialog.h"

#include <functional>
#include <memory>

namespace Ui {
class GenerateWindow;
class PreviewWindow;
} // namespace Ui

namespace storemill::generate {
struct RunResult;
}

namespace storemill::ui {

class RunObserver;

// frmGenerate: the progress window of a generation or preview run, with its
// status line, progress panel and Cancel button.
class GenerateWindow final : public Dialog {
    Q_OBJECT
public:
    GenerateWindow(QWidget* owner, bool preview);
    ~GenerateWindow() override;

    // What the run reports to and asks through.
    RunObserver& Observer() const { return *m_observer; }
    // Shows the window and runs work on a worker thread; returns when the run
    // has ended, the window still shown. Cancel (and Escape) set the run's
    // abort flag meanwhile.
    void Run(const std::function<void()>& work);
    bool Running() const { return m_running; }

    void reject() override;

private:
    void ShowProgress(int percent, const QString& status);

    std::unique_ptr<Ui::GenerateWindow> m_ui;
    RunObserver* m_observer;
    bool m_running = false;
};

// frmPreview: tells the merchant that the preview is open in the browser;
// "&Done" ends the preview.
class PreviewWindow final : public Dialog {
    Q_OBJECT
public:
    PreviewWindow(QWidget* owner, const QString& htmlFile);
    ~PreviewWindow() override;

    // Shows the window modally at the given place and opens the preview's
    // store front page in the browser; returns when Done was pressed.
    static void Show(QWidget* owner, const QPoint& at, const generate::RunResult& preview);

private:
    std::unique_ptr<Ui::PreviewWindow> m_ui;
};

// frmGenerate part-way through a run and frmPreview, as the screenshot tool shows them.
std::unique_ptr<QWidget> GenerateWindowShot(QWidget* owner);
std::unique_ptr<QWidget> PreviewWindowShot(QWidget* owner);

} // namespace storemill::ui
