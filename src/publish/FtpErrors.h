#pragma once

#include <QString>

// The FTP layer's error codes: 0 for success, 22001..22053 for failures. The
// texts are the ones the publish log and its error list show.
namespace storemill::publish {

inline constexpr int kFtpOk = 0;
inline constexpr int kFtpFirstError = 22001;
inline constexpr int kFtpLastError = 22053;

inline constexpr int kFtpNoGlobalMemory = 22002;
inline constexpr int kFtpCannotInitializeNetwork = 22004;
inline constexpr int kFtpInvalidHostname = 22005;
inline constexpr int kFtpCannotAcceptConnection = 22007;
inline constexpr int kFtpCannotConnect = 22008;
inline constexpr int kFtpCannotBindSocket = 22010;
inline constexpr int kFtpInvalidParameter = 22012;
inline constexpr int kFtpCannotReadSocket = 22015;
inline constexpr int kFtpCannotWriteSocket = 22016;
inline constexpr int kFtpEndOfFileOnData = 22017;
inline constexpr int kFtpConnectionNotInUse = 22019;
inline constexpr int kFtpTimeout = 22020;
inline constexpr int kFtpServerClosedConnection = 22022;
inline constexpr int kFtpUnknownRemoteProblem = 22025;
inline constexpr int kFtpCannotSetDataPort = 22026;
inline constexpr int kFtpTransferAborted = 22029;
inline constexpr int kFtpCannotSetFileType = 22032;
inline constexpr int kFtpCannotDeterminePassiveAddress = 22034;
inline constexpr int kFtpCannotCreateLocalFile = 22035;
inline constexpr int kFtpCannotOpenLocalFile = 22036;
inline constexpr int kFtpCannotReadLocalFile = 22037;
inline constexpr int kFtpCannotWriteLocalFile = 22038;
inline constexpr int kFtpCannotLogin = 22039;
inline constexpr int kFtpCannotOpenDataConnection = 22040;
inline constexpr int kFtpFileUnavailable = 22041;
inline constexpr int kFtpInsufficientStorage = 22042;
inline constexpr int kFtpCommandNotRecognized = 22043;
inline constexpr int kFtpInvalidArgument = 22044;
inline constexpr int kFtpCommandNotImplemented = 22045;
inline constexpr int kFtpInvalidSequence = 22046;
inline constexpr int kFtpNotLoggedIn = 22047;
inline constexpr int kFtpAccountRequired = 22048;
// The one code with a fixed meaning: the named directory cannot be entered
// (the publish engine then creates it).
inline constexpr int kFtpCannotAccessDirectory = 22049;
inline constexpr int kFtpStorageAllocationExceeded = 22050;
inline constexpr int kFtpInvalidFileName = 22051;
inline constexpr int kFtpUnexpectedServerError = 22052;
inline constexpr int kFtpCannotRestartTransfer = 22053;

// The code for a refusal by the server (a 4xx or 5xx reply to a command):
// 550 means a directory that cannot be made when makingDirectory, else a file
// that is unavailable.
int FtpReplyErrorCode(int reply, bool makingDirectory = false);

// The text for an error code of 22001..22053; empty for any other code.
QString FtpErrorText(int code);

} // namespace storemill::publish
