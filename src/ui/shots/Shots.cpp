// storemill-shots [--catalog CATALOG] [OUTDIR]
//
// Opens a catalog (the demo catalog unless told otherwise) the way start-up
// does, in a program directory of its own so that nothing of the user's is
// touched, and renders each window and dialog to OUTDIR/<form name>.png.

#include "ui/BackupWindows.h"
#include "ui/FormDialog.h"
#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "shell/Startup.h"
#include "store/CatalogDocument.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using namespace storemill;

namespace {

// Makes the window to render; dialogs get the main window as their owner.
using Factory = std::function<std::unique_ptr<QWidget>(QWidget* owner)>;

struct Shot {
    const char* name; // the form's name, also the file's
    Factory make;
};

// A form dialog filled from the given form, as its Edit would open it.
template <typename D, typename Form> Factory FormShot(Form form) {
    return [form](QWidget* owner) -> std::unique_ptr<QWidget> { return D::template Create<D>(owner, form); };
}

std::unique_ptr<QWidget> MakeMainWindow(QWidget*) {
    auto window = std::make_unique<ui::MainWindow>(shell::AutorunCommands{});
    window->ShowCatalog();
    return window;
}

// Every window and dialog of the program: one line each.
const Shot kShots[] = {
    {"frmMain", MakeMainWindow},
    {"Form5", ui::BackupConfirmShot},
    {"Form6", ui::BackupProgressShot},
};

// The demo catalog where the build makes it.
QString DefaultCatalog() {
    const QString built = QStringLiteral(STOREMILL_BUILD_DIR "/examples/demo.smc");
    return QFileInfo::exists(built) ? built : QStringLiteral(STOREMILL_SOURCE_DIR "/examples/demo.smc");
}

// The window's contents under a plain title bar with its caption: the
// offscreen platform draws no frames, and the caption is part of the form.
QImage WithTitleBar(const QPixmap& contents, const QString& title) {
    const QFont font = QApplication::font();
    const int barHeight = QFontMetrics(font).height() + 10;
    QImage image(contents.width(), contents.height() + barHeight, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), barHeight, QColor(0x3c, 0x4a, 0x5e));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, image.width() - 16, barHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.drawPixmap(0, barHeight, contents);
    return image;
}

bool Render(QWidget& window, const QString& path) {
    window.show();
    QApplication::processEvents();
    return WithTitleBar(window.grab(), window.windowTitle()).save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "storemill-shots: cannot make a temporary directory\n");
        return 1;
    }
    // Start-up and the main window write settings and logs to the program directory.
    qputenv("STOREMILL_HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders every window and dialog to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption catalogOption(QStringLiteral("catalog"), QStringLiteral("The catalog to show."),
                                           QStringLiteral("CATALOG"), DefaultCatalog());
    parser.addOption(catalogOption);
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("Where the PNG files go."),
                                 QStringLiteral("[OUTDIR]"));
    parser.process(application);
    const QString outDir = parser.positionalArguments().value(
        0, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shots")));
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "storemill-shots: cannot make %s\n", qPrintable(outDir));
        return 1;
    }

    shell::App().catalogPath = QFileInfo(parser.value(catalogOption)).absoluteFilePath();
    // Start-up without a catalog hook sets up the program directory; the
    // catalog is opened here so that a refusal reads as the tool's own error.
    if (!shell::StartApplication(shell::StartupHooks{}))
        return 1;
    shell::Result<std::unique_ptr<store::CatalogDocument>> opened =
        store::CatalogDocument::Open(shell::App().catalogPath);
    if (!opened) {
        std::fprintf(stderr, "storemill-shots: %s\n", qPrintable(opened.ErrorText()));
        return 1;
    }
    const std::unique_ptr<store::CatalogDocument> document = std::move(opened).Value();

    int status = 0;
    {
        ui::MainWindow owner{shell::AutorunCommands{}};
        owner.ShowCatalog();
        owner.show();
        for (const Shot& shot : kShots) {
            const std::unique_ptr<QWidget> window = shot.make(&owner);
            const QString path =
                QDir(outDir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
            if (Render(*window, path)) {
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
            } else {
                std::fprintf(stderr, "storemill-shots: cannot write %s\n", qPrintable(path));
                status = 1;
            }
        }
    }
    return status;
}
