#pragma once

#include "Imaging.h"

#include <QString>

#include <functional>
#include <vector>

// The one wrapper around SANE: the scanners and cameras the machine offers,
// and scanning one picture from one of them. Failures come back as the
// imaging error codes of ImagingErrors.h.
namespace storemill::imaging {

struct ScanDevice {
    QString name; // what SANE opens it by
    QString vendor;
    QString model;
    QString type;
};

struct ScanDeviceList {
    int code = 0; // 0, or the imaging error code of the failure
    std::vector<ScanDevice> devices;
};

struct ScanOutcome {
    int code = 0; // 0, kScanCancelled, or the imaging error code of the failure
    Bitmap bitmap;
};

// The devices SANE finds now (its configuration directory is SANE's own
// choice: SANE_CONFIG_DIR when set).
ScanDeviceList ListScanDevices();

// Scans one picture from the named device (empty: the first device found).
// cancelRequested is asked between blocks of data; true stops the scan with
// kScanCancelled.
ScanOutcome ScanImage(const QString& deviceName, const std::function<bool()>& cancelRequested = {});

} // namespace storemill::imaging
