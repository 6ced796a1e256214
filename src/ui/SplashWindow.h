#pragma once

#include "Dialog.h"

#include <QString>

#include <memory>

namespace Ui {
class SplashWindow;
}

namespace storemill::ui {

// The program's start-up window (frmSplash): the slogan, the version and a
// link to the product's web page. At start-up it stands alone, centred on the
// screen and without a button; as the About box it is modal over the main
// window with a button that closes it.
class SplashWindow final : public Dialog {
    Q_OBJECT
public:
    enum class Mode { Splash, About };
    SplashWindow(QWidget* owner, Mode mode);
    ~SplashWindow() override;

    void setVisible(bool visible) override;

private:
    std::unique_ptr<Ui::SplashWindow> m_ui;
};

// "Version " + major + "." + minor, followed directly by the revision when
// it is not 0 (1, 5, 0 gives "Version 1.5").
QString VersionLine(int major, int minor, int revision);

// Shows the start-up window, centred on the screen, without waiting; it
// closes when the answer is destroyed.
std::unique_ptr<QWidget> ShowSplash();

// Shows the start-up window as the About box, modally over owner.
void ShowAbout(QWidget* owner);

} // namespace storemill::ui
