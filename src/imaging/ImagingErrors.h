#pragma once

#include <QString>

// The numbered errors of the imaging commands: the codes the merchant sees in
// messages, and their texts.
namespace storemill::imaging {

inline constexpr int kGeneralFailure = 20000;
inline constexpr int kErrorReadingFile = 20007;
inline constexpr int kInvalidFileFormat = 20009;
inline constexpr int kFileNotFound = 20010;
inline constexpr int kScannerManagerNotFound = 20079;
inline constexpr int kScannerFailure = 20080;
inline constexpr int kScannerOutOfMemory = 20081;
inline constexpr int kNoScannerSource = 20082;
inline constexpr int kScannerBusy = 20083;
inline constexpr int kScannerReportedError = 20084;
inline constexpr int kScannerValueOutOfRange = 20087;
// The merchant cancelled the scan: never reported.
inline constexpr int kScanCancelled = 20090;

// The text of an imaging error code; empty for codes without one.
QString ImagingErrorText(int code);

} // namespace storemill::imaging
