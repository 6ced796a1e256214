#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class ImagePropertiesWindow;
}

namespace storemill::ui {

// What the Image Properties window shows about the current item.
struct ImageProperties {
    bool itemCurrent = false;
    qint64 storedBytes = 0;                // 0: the item has no image
    QSize displayed;                       // the shown bitmap's size in pixels
    std::optional<qint64> savedImageBytes; // nothing: no page image was written
    std::optional<qint64> savedThumbnailBytes;
};

// frmImageProperties: a small tool window kept above the main window with
// the sizes of the current item's stored image and of the files generated
// from it. Closing it is announced, so that its owner remembers where it was.
class ImagePropertiesWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ImagePropertiesWindow(QWidget* owner);
    ~ImagePropertiesWindow() override;

    void Fill(const ImageProperties& properties);

Q_SIGNALS:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::ImagePropertiesWindow> m_ui;
};

// The window as the screenshot tool shows it: an item with a photo whose
// page image was written and whose thumbnail was not.
std::unique_ptr<QWidget> ImagePropertiesShot(QWidget* owner);

} // namespace storemill::ui
