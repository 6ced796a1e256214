/*
 * Tests the image commands of the main window against a small real catalog: importing, replacing,
 * deleting, exporting, editing through an external program, scanning through SANE's test backend,
 * and the floating Image Properties window. Before every test, init builds a fresh home, a
 * scripted prompter, a catalog holding one category and one product, and a shown main window. Each
 * test then queues file choices and answers on the scripted prompter, runs a command, and reads
 * the stored photo back through the document. Dialogs that the commands open modally are driven by
 * handlers registered beforehand with OnModalDialog. cleanup tears everything down in the reverse
 * order of creation, and the SANE configuration directory is shared by the whole run.
 */
#include "UiTestSupport.h"
#include "imaging/TestImages.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/FloatingImageProperties.h"
#include "ui/ImageCommands.h"
#include "ui/MainWindow.h"

#include "generate/GenerationRun.h"
#include "imaging/Imaging.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceFields.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QThread>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// Encodes a solid-filled image with Qt's own writer in the named format, so the import tests get
// real files of a known size.
QByteArray QtFile(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A failed decode yields an empty QSize, so a size comparison fails cleanly instead of touching an
// invalid value.
QSize DecodedSize(const QByteArray& bytes) {
    const imaging::Result<imaging::Bitmap> bitmap = imaging::Decode(bytes);
    return bitmap ? QSize(bitmap.Value().Width(), bitmap.Value().Height()) : QSize();
}

// Waits, while the editor works on its file, before answering the question
// that says the editor was started.
class EditorPrompter final : public shell::Prompter {
public:
    // Forwards every call to the scripted prompter it holds by reference, so that prompter must
    // outlive this one.
    EditorPrompter(ScriptedPrompter& script, QString doneMarker)
        : m_script(script), m_doneMarker(std::move(doneMarker)) {}
    shell::Answer Ask(const shell::Message& message) override {
        // Only the question with this exact title is delayed, and every other message is answered
        // at once.
        if (message.title == QStringLiteral("Exteranal Image Editor")) {
            QElapsedTimer waited;
            waited.start();
            // The editor script ends by creating the marker file, so waiting for it until the
            // question is answered makes the command read back the edited work file; the polling
            // gives up after 20000 ms, checking every 20 ms.
            while (!QFile::exists(m_doneMarker) && waited.elapsed() < 20000)
                QThread::msleep(20);
        }
        return m_script.Ask(message);
    }
    std::optional<QString> ChooseFile(const shell::FileDialog& dialog) override {
        return m_script.ChooseFile(dialog);
    }
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& text) override {
        return m_script.AskText(prompt, title, text);
    }

private:
    ScriptedPrompter& m_script;
    QString m_doneMarker;
};

} // namespace

class ImageCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, so the environment variable is already set when the first scan
    // test starts SANE.
    void initTestCase() {
        // The scanner tests see SANE's test backend only, from a private
        // configuration; the machine's own is never read. SANE reads this
        // once per process.
        QVERIFY(m_saneConfig.isValid());
        // Listing only the test backend in dll.conf keeps any real scanner driver from loading.
        WriteFileText(m_saneConfig.filePath(QStringLiteral("dll.conf")), "test\n");
        // Setting one device makes the source list hold exactly one entry, which
        // scansFromTheTestBackend checks as test:0.
        WriteFileText(m_saneConfig.filePath(QStringLiteral("test.conf")), "number_of_devices 1\n");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_saneConfig.path()));
    }

    // Every test starts from its own home and prompter, and from a catalog in which Bancha has no
    // photo, both change flags at 0 and an image quality of 40.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("shop.smc"));
        MakeFixtureCatalog(m_catalog,
                           {"INSERT INTO [Categories] ([Category]) VALUES ('Tea')",
                            "INSERT INTO [Products] ([Product Name], [Category], [Price], [changed], "
                            "[Image Changed], [Image Quality]) VALUES ('Bancha', 'Tea', 5, 0, 0, 40)"});
        m_opened.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_opened->Document());
        // The window must open with Bancha selected, because every helper reads the current item.
        QVERIFY(m_window->CurrentItem());
    }
    // The window is reset before the opened catalog whose document it shows, and the catalog
    // before the home that holds its file.
    void cleanup() {
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Every format of the import filter is read; a GIF gives its first frame.
    void importsEveryFormat() {
        // TIFF and PCX files are built from these raw RGB pixels, because Qt is not used to write
        // those formats here.
        const QByteArray rgb = PatternPixels(30, 20);
        const struct {
            const char* name;
            QByteArray bytes;
        } files[] = {
            {"photo.BMP", QtFile(30, 20, "BMP")}, {"photo.jpg", QtFile(30, 20, "JPEG")},
            {"photo.tif", TiffFile(30, 20, rgb)}, {"photo.pcx", PcxFile(30, 20, rgb)},
            {"photo.png", QtFile(30, 20, "PNG")}, {"photo.gif", AnimatedGif(30, 20, {0xFF0000, 0x00FF00})},
        };
        for (const auto& file : files) {
            const QString path = m_home->Path(QString::fromLatin1(file.name));
            WriteFileText(path, file.bytes);
            // From the second file on, the item has a photo to replace.
            if (m_window->CurrentItem()->photoSize > 0)
                m_prompter->QueueAnswer(shell::Answer::Yes);
            m_prompter->QueueFile(path);
            ui::ImportImageCommand(*m_window);
            // The file name is passed as the failure message, so a failing pass names the format.
            QVERIFY2(m_prompter->Titles().filter(QStringLiteral("Error")).isEmpty(), file.name);
            QCOMPARE(DecodedSize(PhotoNow()), QSize(30, 20));
            QCOMPARE(m_window->DisplayedImageSize(), QSize(30, 20));
        }
        const shell::FileDialog& dialog = m_prompter->Dialogs().front();
        QCOMPARE(dialog.title, QStringLiteral("Import Image File"));
        // Only the beginning is checked, since more filter entries may follow this one.
        QVERIFY(dialog.filter.startsWith(QStringLiteral(
            "Image Files (*.BMP;*.JPG;*.TIF;*.PCX;*.PNG,*.GIF)|*.BMP;*.JPG;*.TIF;*.PCX;*.PNG;*.GIF|")));
        // The stored GIF is its first, red frame.
        const QByteArray pixels = imaging::Rgb24Pixels(imaging::Decode(PhotoNow()).Value()).Value();
        // Reading RGB order, a high first byte and a low second byte in the first pixel show the
        // red first frame rather than the green second one.
        QVERIFY(static_cast<unsigned char>(pixels[0]) > 200 && static_cast<unsigned char>(pixels[1]) < 60);
    }

    // A first photo marks the item changed, a replacement only its image;
    // the replace question's No leaves everything as it was.
    void importMarksTheItemAndAsksBeforeReplacing() {
        const QString first = m_home->Path(QStringLiteral("a.png"));
        WriteFileText(first, QtFile(30, 20, "PNG"));
        m_prompter->QueueFile(first);
        ui::ImportImageCommand(*m_window);
        QVERIFY(m_window->CurrentItem()->changed);
        QVERIFY(m_window->CurrentItem()->imageChanged);
        QVERIFY(Child<QAction>(*m_window, "mnuDeleteImage")->isEnabled());

        // The flags are cleared so the second import's own marking can be seen on its own.
        ResetFlags();
        const QString second = m_home->Path(QStringLiteral("b.png"));
        WriteFileText(second, QtFile(40, 10, "PNG"));
        // No file is queued here, because answering No ends the command before the file dialog
        // opens.
        m_prompter->QueueAnswer(shell::Answer::No);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Replace Image?"));
        // The replace question defaults to No, so Enter keeps the current photo.
        QCOMPARE(m_prompter->Messages().back().defaultAnswer, std::optional(shell::Answer::No));
        QCOMPARE(DecodedSize(PhotoNow()), QSize(30, 20));

        m_prompter->QueueAnswer(shell::Answer::Yes);
        m_prompter->QueueFile(second);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(DecodedSize(PhotoNow()), QSize(40, 10));
        // Replacing a photo sets only Image Changed, while the first photo set both flags.
        QVERIFY(!m_window->CurrentItem()->changed);
        QVERIFY(m_window->CurrentItem()->imageChanged);
    }

    // Only the longer side is held to the import limits; a large GIF is
    // first fitted into the main window.
    void importResamplesByTheLongerSide() {
        // With 640 and 200 as the limits, the 1600 by 1200 JPEG has its longer side, the width,
        // scaled by 0.4, which gives 640 by 480; the height of 480 is never held to 200.
        SetPrefs({{store::Pref::PreferencesImportImagesMaxWidth, 640},
                  {store::Pref::PreferencesImportImagesMaxHeight, 200}});
        const QString wide = m_home->Path(QStringLiteral("wide.jpg"));
        WriteFileText(wide, QtFile(1600, 1200, "JPEG"));
        m_prompter->QueueFile(wide);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(DecodedSize(PhotoNow()), QSize(640, 480));

        const QString small = m_home->Path(QStringLiteral("small.png"));
        // The longer side here is 500, which is within the 640 limit, so the file is stored as it
        // is even though its height of 300 exceeds 200.
        WriteFileText(small, QtFile(500, 300, "PNG"));
        m_prompter->QueueAnswer(shell::Answer::Yes);
        m_prompter->QueueFile(small);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(DecodedSize(PhotoNow()), QSize(500, 300));

        // With resampling off, only the fitting of a large GIF into the main window remains.
        SetPrefs({{store::Pref::PreferencesResampleImportedImages, false}});
        const QSize window = m_window->size();
        const QString gif = m_home->Path(QStringLiteral("big.gif"));
        // A GIF twice as wide as the window is halved to fit, so an 800 by 600 window gives a 1600
        // by 600 GIF stored at 800 by 300.
        WriteFileText(gif, AnimatedGif(window.width() * 2, window.height(), {0x00FF00}));
        m_prompter->QueueAnswer(shell::Answer::Yes);
        m_prompter->QueueFile(gif);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(DecodedSize(PhotoNow()), QSize(window.width(), qRound(window.height() / 2.0)));
    }

    // A file that cannot be read is reported and the photo stays as it was.
    void unreadableFilesLeaveThePhoto() {
        const QString good = m_home->Path(QStringLiteral("good.png"));
        WriteFileText(good, QtFile(30, 20, "PNG"));
        m_prompter->QueueFile(good);
        ui::ImportImageCommand(*m_window);
        // The stored bytes of the good import are the reference that every failed import must
        // leave unchanged.
        const QByteArray before = PhotoNow();

        const QByteArray jpeg = QtFile(64, 64, "JPEG");
        const struct {
            const char* name;
            QByteArray bytes;
            const char* title;
            const char* text;
        } cases[] = {
            {"cut.jpg", jpeg.left(jpeg.size() / 2), "Load Error",
             "AddDeleteImage Error: '20009' - Invalid file format."},
            {"words.png", "not a picture at all", "Load Error",
             "AddDeleteImage Error: '20009' - Invalid file format."},
            {"broken.gif", "GIF89a garbage", "Unable to display graphic", nullptr},
        };
        for (const auto& c : cases) {
            const QString path = m_home->Path(QString::fromLatin1(c.name));
            WriteFileText(path, c.bytes);
            // A photo already exists, so each pass first answers the replace question with Yes.
            m_prompter->QueueAnswer(shell::Answer::Yes);
            m_prompter->QueueFile(path);
            ui::ImportImageCommand(*m_window);
            QCOMPARE(m_prompter->Titles().last(), QString::fromLatin1(c.title));
            // A null text marks the GIF case, whose message is built with the file's own path.
            const QString expected = c.text
                                         ? QString::fromLatin1(c.text)
                                         : QStringLiteral("Error importing image (") + path +
                                               QStringLiteral(").  Please ensure this graphic is not corrupt "
                                                              "and that it is saved in the GIF 89A format.");
            QCOMPARE(m_prompter->Messages().back().text, expected);
            QCOMPARE(PhotoNow(), before);
        }
        // Cancelling the file dialog says nothing.
        const size_t shown = m_prompter->Messages().size();
        m_prompter->QueueAnswer(shell::Answer::Yes);
        // An empty file name stands for a cancelled file dialog.
        m_prompter->QueueFile(QString());
        ui::ImportImageCommand(*m_window);
        QCOMPARE(m_prompter->Messages().size(), shown + 1); // the replace question only
        QCOMPARE(PhotoNow(), before);
    }

    void deletesOnlyOnYes() {
        ImportSample();
        ResetFlags();
        m_prompter->QueueAnswer(shell::Answer::No);
        // The confirmation is titled Delete Record?, and its No leaves the photo in place.
        ui::DeleteImageCommand(*m_window);
        QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Delete Record?"));
        QVERIFY(!PhotoNow().isEmpty());
        m_prompter->QueueAnswer(shell::Answer::Yes);
        ui::DeleteImageCommand(*m_window);
        QVERIFY(PhotoNow().isEmpty());
        // Deleting sets both change flags, clears the displayed picture, and disables the commands
        // that need a photo, including the quality slider.
        QVERIFY(m_window->CurrentItem()->changed && m_window->CurrentItem()->imageChanged);
        QVERIFY(m_window->DisplayedImageSize().isEmpty());
        for (const char* command : {"mnuExportImage", "mnuDeleteImage", "mnuEditImage"})
            QVERIFY2(!Child<QAction>(*m_window, command)->isEnabled(), command);
        QVERIFY(!Child(*m_window, "sldQuality")->isEnabled());
    }

    // Export writes a JPEG at the item's quality and asks before overwriting.
    void exportsAndAsksBeforeOverwriting() {
        ImportSample();
        const QString target = m_home->Path(QStringLiteral("out.jpg"));
        m_prompter->QueueFile(target);
        ui::ExportImageCommand(*m_window);
        // The suggested file name is item followed by the product's counter and the .jpg
        // extension.
        QCOMPARE(m_prompter->Dialogs().back().fileName,
                 QStringLiteral("item") + QString::number(m_window->CurrentItem()->counter) +
                     QStringLiteral(".jpg"));
        const QByteArray written = ReadFileBytes(target);
        QVERIFY(written.startsWith("\xFF\xD8"));
        QCOMPARE(DecodedSize(written), QSize(30, 20));

        // A marker text shows whether the No answer left the existing file untouched.
        WriteFileText(target, "keep me");
        m_prompter->QueueFile(target);
        m_prompter->QueueAnswer(shell::Answer::No);
        ui::ExportImageCommand(*m_window);
        QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Overwrite File?"));
        QCOMPARE(ReadFileBytes(target), QByteArray("keep me"));
        m_prompter->QueueFile(target);
        m_prompter->QueueAnswer(shell::Answer::Yes);
        ui::ExportImageCommand(*m_window);
        QVERIFY(ReadFileBytes(target).startsWith("\xFF\xD8"));
    }

    // The editor gets the picture in a work file, changes it, and the
    // changed picture is stored; the work file is gone afterwards.
    void editRoundTripThroughTheExternalEditor() {
        ImportSample();
        ResetFlags();
        const QString replacement = m_home->Path(QStringLiteral("edited.png"));
        WriteFileText(replacement, QtFile(24, 48, "PNG"));
        const QString done = m_home->Path(QStringLiteral("editor-done"));
        const QString seen = m_home->Path(QStringLiteral("editor-seen"));
        const QString editor = m_home->Path(QStringLiteral("paint.sh"));
        // The script copies the work file it is handed to editor-seen, overwrites the work file
        // with the 24 by 48 replacement, and then creates the done marker.
        WriteFileText(editor, ("#!/bin/sh\ncp \"$1\" '" + seen + "'\ncp '" + replacement +
                               "' \"$1\"\ntouch '" + done + "'\n")
                                  .toUtf8());
        // The script must be executable for the command to launch it.
        QFile::setPermissions(editor, QFile::permissions(editor) | QFile::ExeOwner);
        SetPrefs({{store::Pref::PreferencesImageEditor, editor}});

        EditorPrompter prompter(*m_prompter, done);
        // The EditorPrompter is installed only for this command and the scripted one is put back
        // straight after, because the EditorPrompter lives on this stack frame.
        shell::SetPrompter(&prompter);
        // This Ok answers the Exteranal Image Editor question, which is the only message the
        // command shows.
        m_prompter->QueueAnswer(shell::Answer::Ok);
        ui::EditImageCommand(*m_window);
        shell::SetPrompter(&*m_prompter);

        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Exteranal Image Editor")});
        QCOMPARE(DecodedSize(ReadFileBytes(seen)), QSize(30, 20)); // the editor was handed the photo
        QCOMPARE(DecodedSize(PhotoNow()), QSize(24, 48));
        QVERIFY(m_window->CurrentItem()->imageChanged);
        // The work file sits in the application directory as ~item followed by the counter and
        // .jpg, and it must be deleted once the edit is stored.
        const QString workFile = shell::App().appDir + QStringLiteral("~item") +
                                 QString::number(m_window->CurrentItem()->counter) + QStringLiteral(".jpg");
        QVERIFY(!QFile::exists(workFile));
    }

    // Without an editor the Image Editor dialog comes first: a path that is
    // no program is refused there, and leaving it empty ends the command.
    void editWithoutAnEditorAsksForOne() {
        ImportSample();
        const QByteArray before = PhotoNow();
        const QString notAProgram = m_home->Path(QStringLiteral("readme.txt"));
        WriteFileText(notAProgram, "text");
        bool shown = false;
        // No editor is set in the fixture preferences, so the Image Editor dialog opens first.
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmImageEdit"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Image Editor"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            SetText(dialog, QStringLiteral("txtEditorPath"), notAProgram);
            Click(dialog, QStringLiteral("cmdOK"));
            // A path that exists but is no program keeps the dialog open and reports Invalid Image
            // Editor.
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Invalid Image Editor"));
            // A path made only of spaces counts as empty, so OK closes the dialog and the command
            // ends without storing an editor.
            SetText(dialog, QStringLiteral("txtEditorPath"), QStringLiteral("   "));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(!dialog.isVisible());
            shown = true;
        });
        ui::EditImageCommand(*m_window);
        QVERIFY(shown);
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid Image Editor")});
        QCOMPARE(PhotoNow(), before);
        QVERIFY(m_opened->Document().Prefs().Text(store::Pref::PreferencesImageEditor).isEmpty());
    }

    // SANE's test backend: its device is listed, a scan is stored, and a
    // cancelled scan says nothing.
    void scansFromTheTestBackend() {
        bool listed = false;
        // The source list comes from the private SANE configuration written in initTestCase.
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmSelectSource"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* sources = Child<QListWidget>(dialog, "lstSources");
            QCOMPARE(sources->count(), 1);
            QVERIFY(sources->item(0)->text().contains(QStringLiteral("test:0")));
            Click(dialog, QStringLiteral("cmdOK"));
            listed = true;
        });
        ui::SelectScanSourceCommand(*m_window);
        QVERIFY(listed);

        // Cancelling the scan dialog must neither show a message nor store a photo.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmScan"));
            Click(dialog, QStringLiteral("cmdCancel"));
        });
        ui::AcquireImageCommand(*m_window);
        QCOMPARE(m_prompter->Messages().size(), size_t(0));
        QVERIFY(PhotoNow().isEmpty());

        // The second scan is accepted, so the test backend's picture is stored and the item is
        // marked changed.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            Click(dialog, QStringLiteral("cmdOK"));
        });
        ui::AcquireImageCommand(*m_window);
        QCOMPARE(m_prompter->Titles(), QStringList());
        QVERIFY(!DecodedSize(PhotoNow()).isEmpty());
        QVERIFY(m_window->CurrentItem()->changed && m_window->CurrentItem()->imageChanged);
    }

    // The floating window: its texts for an item without and with an image
    // and generated files, its tick, and a dialog closing it until the main
    // window is active again.
    void imagePropertiesFollowTheItemAndItsFiles() {
        auto* command = Child<QAction>(*m_window, "mnuImageProperties");
        // Triggering the checkable action opens the window and ticks the action.
        command->trigger();
        QVERIFY(command->isChecked());
        auto* window = m_window->findChild<QWidget*>(QStringLiteral("frmImageProperties"));
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Image Properties"));
        QCOMPARE(Text(*window, QStringLiteral("lblStoredNote")), QStringLiteral("No Image Defined"));
        QCOMPARE(Text(*window, QStringLiteral("lblSavedImage")), QStringLiteral("No Image Found"));
        QCOMPARE(Text(*window, QStringLiteral("lblSavedThumbnail")), QStringLiteral("No Thumbnail Found"));

        // The generated store shows the imported photograph and its thumbnail.
        const QString storeDir = m_home->Path(QStringLiteral("store/"));
        // These preferences give the generator a store folder inside the test home and ask it to
        // write thumbnails.
        SetPrefs({{store::Pref::PreferencesSet, true},
                  {store::Pref::HTMLFile, storeDir + QStringLiteral("index.htm")},
                  {store::Pref::PreferencesDisplayThumbnail, true}});
        const QString photo = m_home->Path(QStringLiteral("photo.jpg"));
        WriteFileText(photo, QtFile(400, 300, "JPEG"));
        m_prompter->QueueFile(photo);
        ui::ImportImageCommand(*m_window);
        // The sizes are right-aligned with leading spaces, exactly as compared.
        QCOMPARE(Text(*window, QStringLiteral("lblWidth")), QStringLiteral("       400 pixels"));
        QCOMPARE(Text(*window, QStringLiteral("lblHeight")), QStringLiteral("       300 pixels"));
        QVERIFY(Text(*window, QStringLiteral("lblStoredSize")).startsWith(QStringLiteral("       ")));

        // Generation writes images/item and images/sm-item files, each named with the counter,
        // under the store folder.
        const generate::RunResult run = generate::GenerateStore(m_opened->Document());
        QVERIFY(run.started && !run.aborted);
        const QString counter = QString::number(m_window->CurrentItem()->counter);
        const QString image = storeDir + QStringLiteral("images/item") + counter + QStringLiteral(".jpg");
        const QString thumbnail =
            storeDir + QStringLiteral("images/sm-item") + counter + QStringLiteral(".jpg");
        QVERIFY(!DecodedSize(ReadFileBytes(image)).isEmpty());
        QVERIFY(!DecodedSize(ReadFileBytes(thumbnail)).isEmpty());
        // Generation does not store its resized pictures back.
        QCOMPARE(DecodedSize(PhotoNow()), QSize(400, 300));

        // Toggling the action off and on after the main window is active again reopens the
        // properties window, which now finds the generated files.
        m_window->Reactivate();
        command->trigger();
        command->trigger();
        QCOMPARE(Text(*window, QStringLiteral("lblSavedImage")).trimmed().isEmpty(), false);
        QVERIFY(Text(*window, QStringLiteral("lblSavedImage")) != QStringLiteral("No Image Found"));
        QVERIFY(Text(*window, QStringLiteral("lblSavedThumbnail")) != QStringLiteral("No Thumbnail Found"));

        // A dialog closes the window; the next activation brings it back.
        ui::SuspendImageProperties(true);
        QVERIFY(!window->isVisible());
        QVERIFY(!command->isChecked());
        m_window->Reactivate();
        QVERIFY(window->isVisible() && command->isChecked());
        // Closing it clears the tick and remembers where it was.
        window->move(150, 90);
        window->close();
        QVERIFY(!command->isChecked());
        // The remembered x position is the pixel position times 15, so an x of 150 would be stored
        // as 2250.
        QCOMPARE(shell::Settings().imagePropertiesX, window->pos().x() * 15);
    }

private:
    // Reads the stored photo bytes of the current item by its counter, so each call sees what the
    // last command stored.
    QByteArray PhotoNow() { return m_opened->Document().PhotoOf(m_window->CurrentItem()->counter); }
    // An unreadable or missing file yields empty bytes, which DecodedSize turns into an empty
    // size.
    static QByteArray ReadFileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Queues no replace answer, so callers use it only while the item has no photo yet.
    void ImportSample() {
        const QString path = m_home->Path(QStringLiteral("sample.png"));
        WriteFileText(path, QtFile(30, 20, "PNG"));
        m_prompter->QueueFile(path);
        ui::ImportImageCommand(*m_window);
        QCOMPARE(DecodedSize(PhotoNow()), QSize(30, 20));
    }
    // All given preferences are set within a single ChangePreferences call.
    void SetPrefs(std::initializer_list<std::pair<store::Pref, QVariant>> values) {
        m_opened->Document().ChangePreferences([&](store::Preferences& prefs) {
            for (const auto& [field, value] : values)
                prefs.Set(field, value);
        });
    }
    void ResetFlags() {
        // The change event for Bancha lets the window reload the item, which the check below
        // relies on to see both flags cleared.
        m_opened->Document().Change(
            [](store::Database& db) {
                db.Execute(QStringLiteral("UPDATE [Products] SET [changed] = 0, [Image Changed] = 0"));
            },
            {store::ChangeEvent{store::ChangeKind::Changed, store::Entity::Item, QStringLiteral("Tea"),
                                QString(), m_window->CurrentItem()->counter, QStringLiteral("Bancha"),
                                QString()}});
        QVERIFY(!m_window->CurrentItem()->changed);
    }

    // This directory must live for the whole run, because SANE_CONFIG_DIR points into it.
    QTemporaryDir m_saneConfig;
    // Each optional is reset in cleanup and emplaced again in init, so every test gets fresh
    // objects.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    QString m_catalog;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
};

QTEST_MAIN(ImageCommandsTest)
#include "ImageCommandsTest.moc"
