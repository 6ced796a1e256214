/*
 * Finds scanners and cameras through the imaging layer, lets the merchant pick one in
 * ScanSourceDialog, and scans through it after ScanDialog confirms. The pick is kept in one
 * function-local string that SelectScanSource writes and AcquireScan reads, so it lasts between
 * the two for the program's run. Both entry points list the devices first and return imaging
 * codes: 0 on success, kScanCancelled when a dialog is dismissed, and another code when listing
 * fails.
 */
#include "ScanDialogs.h"

#include "CommandSupport.h"

#include "ui_ScanDialog.h"
#include "ui_ScanSourceDialog.h"

#include "imaging/ImagingErrors.h"

#include <QListWidget>
#include <QPushButton>

namespace storemill::ui {

QString DeviceCaption(const imaging::ScanDevice& device) {
    // Vendor "HP", model "Deskjet 3050" and name "x" give "HP Deskjet 3050 (x)". With vendor and
    // model both empty, trimming leaves nothing and the name alone is shown.
    QString caption = (device.vendor + QLatin1Char(' ') + device.model).trimmed();
    if (caption.isEmpty())
        return device.name;
    return caption + QStringLiteral(" (") + device.name + QLatin1Char(')');
}

ScanSourceDialog::ScanSourceDialog(QWidget* owner, const std::vector<imaging::ScanDevice>& devices,
                                   const QString& current)
    : Dialog(owner), m_ui(std::make_unique<Ui::ScanSourceDialog>()), m_devices(devices) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
    m_ui->cmdOK->setText(QStringLiteral("&Select"));
    for (const imaging::ScanDevice& device : m_devices)
        m_ui->lstSources->addItem(DeviceCaption(device));
    // Row 0 is used when current matches no device; with duplicate names the last match wins.
    int selected = 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].name == current)
            selected = static_cast<int>(i);
    }
    m_ui->lstSources->setCurrentRow(selected);
    // A double-click accepts at once, like the Select button.
    connect(m_ui->lstSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

ScanSourceDialog::~ScanSourceDialog() = default;

QString ScanSourceDialog::Chosen() const {
    const int row = m_ui->lstSources->currentRow();
    // currentRow is -1 when nothing is selected, which yields an empty name.
    return row >= 0 && row < static_cast<int>(m_devices.size())
               ? m_devices[static_cast<std::size_t>(row)].name
               : QString();
}

ScanDialog::ScanDialog(QWidget* owner, const QString& source)
    : Dialog(owner), m_ui(std::make_unique<Ui::ScanDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
    m_ui->cmdOK->setText(QStringLiteral("&Scan"));
    m_ui->lblSource->setText(source);
}

ScanDialog::~ScanDialog() = default;

QString& ChosenScanSource() {
    static QString source;
    return source;
}

namespace {

// The devices, with the wait cursor while SANE looks for them.
imaging::ScanDeviceList FindDevices() {
    // The lambda limits the wait cursor to the listing itself.
    imaging::ScanDeviceList list = [] {
        WaitCursor wait;
        return imaging::ListScanDevices();
    }();
    // A listing that succeeded but found nothing becomes an error. So whenever the code is 0 the
    // list has at least one device, which AcquireScan's front() relies on.
    if (list.code == 0 && list.devices.empty())
        list.code = imaging::kNoScannerSource;
    return list;
}

} // namespace

int SelectScanSource(QWidget* owner) {
    const imaging::ScanDeviceList list = FindDevices();
    if (list.code != 0)
        return list.code;
    ScanSourceDialog dialog(owner, list.devices, ChosenScanSource());
    // An accepted dialog with no row selected counts as cancelled, and the stored source is
    // replaced only on a real choice.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty())
        return imaging::kScanCancelled;
    ChosenScanSource() = dialog.Chosen();
    return 0;
}

imaging::ScanOutcome AcquireScan(QWidget* owner) {
    const imaging::ScanDeviceList list = FindDevices();
    if (list.code != 0)
        return {list.code, {}};
    // The chosen source, or the first one when it is gone or none was chosen.
    const imaging::ScanDevice* device = &list.devices.front();
    for (const imaging::ScanDevice& candidate : list.devices) {
        if (candidate.name == ChosenScanSource())
            device = &candidate;
    }
    ScanDialog dialog(owner, DeviceCaption(*device));
    if (dialog.exec() != QDialog::Accepted)
        return {imaging::kScanCancelled, {}};
    WaitCursor wait;
    return imaging::ScanImage(device->name);
}

std::unique_ptr<QWidget> ScanSourceShot(QWidget* owner) {
    const std::vector<imaging::ScanDevice> devices{
        {QStringLiteral("hpaio:/usb/Deskjet_3050?serial=CN1"), QStringLiteral("HP"),
         QStringLiteral("Deskjet 3050"), QStringLiteral("all-in-one")},
        {QStringLiteral("gphoto2:usb:001,004"), QStringLiteral("Canon"), QStringLiteral("PowerShot A480"),
         QStringLiteral("still camera")}};
    return std::make_unique<ScanSourceDialog>(owner, devices, devices.front().name);
}

std::unique_ptr<QWidget> ScanShot(QWidget* owner) {
    return std::make_unique<ScanDialog>(
        owner, DeviceCaption({QStringLiteral("hpaio:/usb/Deskjet_3050?serial=CN1"), QStringLiteral("HP"),
                              QStringLiteral("Deskjet 3050"), QStringLiteral("all-in-one")}));
}

} // namespace storemill::ui
