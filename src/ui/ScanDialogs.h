#pragma once

#include "Dialog.h"

#include "imaging/Scanner.h"

#include <memory>
#include <vector>

namespace Ui {
class ScanSourceDialog;
class ScanDialog;
} // namespace Ui

// The scanner's two windows: choosing the source the next scans come from,
// and starting a scan from it.
namespace storemill::ui {

// frmSelectSource: the scanners and cameras found, the one in use selected.
class ScanSourceDialog final : public Dialog {
    Q_OBJECT
public:
    ScanSourceDialog(QWidget* owner, const std::vector<imaging::ScanDevice>& devices, const QString& current);
    ~ScanSourceDialog() override;
    // The device name of the selected entry; empty when none is.
    QString Chosen() const;

private:
    std::unique_ptr<Ui::ScanSourceDialog> m_ui;
    std::vector<imaging::ScanDevice> m_devices;
};

// frmScan: names the source and starts the scan with its OK button.
class ScanDialog final : public Dialog {
    Q_OBJECT
public:
    ScanDialog(QWidget* owner, const QString& source);
    ~ScanDialog() override;

private:
    std::unique_ptr<Ui::ScanDialog> m_ui;
};

// How a device is listed: vendor, model and, in brackets, its name.
QString DeviceCaption(const imaging::ScanDevice& device);

// The source chosen for this session; empty: the first one found.
QString& ChosenScanSource();

// Lists the sources and lets the merchant choose one: 0 when one was chosen,
// kScanCancelled when the list was closed, else an imaging error code.
int SelectScanSource(QWidget* owner);

// Scans one picture from the chosen source after the merchant confirms it in
// frmScan; kScanCancelled when frmScan was cancelled.
imaging::ScanOutcome AcquireScan(QWidget* owner);

// The two windows as the screenshot tool shows them.
std::unique_ptr<QWidget> ScanSourceShot(QWidget* owner);
std::unique_ptr<QWidget> ScanShot(QWidget* owner);

} // namespace storemill::ui
