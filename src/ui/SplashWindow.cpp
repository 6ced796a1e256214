/*
 * Builds the one window used both as the start-up splash and as the About box. The mode decides
 * the frame flags, the modality and whether there is an OK button. The window is filled with the
 * program picture, enlarged captions and the version line. It places itself over its owner's
 * window when shown with a parent, and ShowSplash centres it on the primary screen.
 */
#include "SplashWindow.h"

#include "ProgramPicture.h"
#include "ui_SplashWindow.h"

#include "shell/Desktop.h"
#include "shell/Version.h"

#include <QGuiApplication>
#include <QScreen>

namespace storemill::ui {

namespace {

const QString kAboutHelpTopic = QStringLiteral("about");
constexpr int kPictureSize = 96;

void Enlarge(QWidget* label, double factor, bool bold) {
    QFont font = label->font();
    // Scales the label's current size, so a factor of 2.0 turns a 9-point caption into 18 points.
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

SplashWindow::SplashWindow(QWidget* owner, Mode mode)
    : Dialog(owner, mode == Mode::About ? kAboutHelpTopic : QString()),
      m_ui(std::make_unique<Ui::SplashWindow>()) {
    m_ui->setupUi(this);
    // No title bar in either use; at start-up it is a splash screen that
    // nothing waits on.
    if (mode == Mode::Splash) {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
        setModal(false);
        m_ui->cmdOK->hide();
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        m_ui->cmdOK->setDefault(true);
        connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    }
    m_ui->imgProgram->setPixmap(ProgramPicture(kPictureSize));
    Enlarge(m_ui->lblProduct, 2.0, true);
    Enlarge(m_ui->lblSlogan, 1.2, false);
    m_ui->lblVersion->setText(
        VersionLine(shell::kVersionMajor, shell::kVersionMinor, shell::kVersionRevision));
    m_ui->lblLink->setCursor(Qt::PointingHandCursor);
    connect(m_ui->lblLink, &QLabel::linkActivated, this,
            [] { shell::OpenMakerWebPage(QStringLiteral("home")); });
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::setVisible(bool visible) {
    // Without a frame the window is exactly as large as it looks: the common
    // centring would count a frame it does not have.
    if (visible && !isVisible() && parentWidget()) {
        adjustSize();
        const QRect outer = parentWidget()->window()->frameGeometry();
        move(outer.left() + (outer.width() - width()) / 2, outer.top() + (outer.height() - height()) / 2);
    }
    QDialog::setVisible(visible);
}

QString VersionLine(int major, int minor, int revision) {
    QString line = QStringLiteral("Version ") + QString::number(major) + u'.' + QString::number(minor);
    // A zero revision is left out, so (2, 1, 0) gives "Version 2.1".
    if (revision != 0)
        line += QString::number(revision);
    return line;
}

std::unique_ptr<QWidget> ShowSplash() {
    // With no parent, the centring in setVisible is skipped, so this function centres the splash
    // on the screen's available area instead. The returned pointer keeps the splash alive.
    auto splash = std::make_unique<SplashWindow>(nullptr, SplashWindow::Mode::Splash);
    splash->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        splash->move(area.left() + (area.width() - splash->width()) / 2,
                     area.top() + (area.height() - splash->height()) / 2);
    }
    splash->show();
    return splash;
}

void ShowAbout(QWidget* owner) {
    SplashWindow about(owner, SplashWindow::Mode::About);
    about.exec();
}

} // namespace storemill::ui
