/*
 * Turns the FTP layer's error codes into the texts shown in the publish log, and turns FTP server
 * refusals into those codes. The text table is indexed by code minus kFtpFirstError, so its
 * entries must stay in the order of the codes 22001..22053. A new code needs its text at the
 * matching position and a change to kFtpLastError. FtpReplyErrorCode is the only place where a
 * reply number decides which of these codes a refused command reports.
 */
#include "FtpErrors.h"

#include <array>

namespace storemill::publish {

namespace {

// Indexed by code - 22001.
constexpr std::array<const char*, kFtpLastError - kFtpFirstError + 1> kTexts = {
    "no free handles",
    "no global memory",
    "not session owner",
    "cannot initialize network",
    "invalid hostname",
    "cannot create socket",
    "cannot accept connection",
    "cannot connect to server",
    "cannot get peer information",
    "cannot bind socket",
    "cannot listen for connection",
    "invalid parameter",
    "invalid FTP handle",
    "socket select error",
    "cannot read from socket",
    "cannot write to socket",
    "end of file on data connection",
    "connection in use",
    "connection is not in use",
    "timeout waiting for socket",
    "internal synchronization error",
    "server closed connection",
    "server is not ready",
    "remote server is not ",
    "unknown problem with remote",
    "unable to set data port",
    "data port already open",
    "data port is closed",
    "file transfer aborted",
    "data connection is read-only",
    "data connection is write-only",
    "unable to set file type",
    "data connection is passive",
    "cannot determine passive address",
    "cannot create local file",
    "cannot open local file",
    "cannot read local file",
    "cannot write local file",
    "cannot login to remote server please check login name and password",
    "cannot open data connection",
    "file unavailable",
    "insufficient storage space",
    "command not recognized",
    "invalid command argument",
    "command not implemented",
    "invalid command sequence",
    "not logged in",
    "account required",
    "cannot access/create a file or directory on server",
    "file exceeded storage allocation",
    "invalid file name",
    "unexpected server error",
    "unable to restart file transfer",
};

} // namespace

// Any code outside 22001..22053, kFtpOk included, gets an empty text. Otherwise the index is code
// minus 22001: for example, 22029 gives index 28, the 29th entry, "file transfer aborted".
QString FtpErrorText(int code) {
    if (code < kFtpFirstError || code > kFtpLastError)
        return QString();
    return QString::fromLatin1(kTexts[static_cast<std::size_t>(code - kFtpFirstError)]);
}

// Every reply not listed below falls to 22052, and that includes 2xx and 3xx replies. Callers
// should pass only 4xx or 5xx replies that refused a command.
int FtpReplyErrorCode(int reply, bool makingDirectory) {
    switch (reply) {
    case 421:
        return kFtpServerClosedConnection;
    case 425:
        return kFtpCannotOpenDataConnection;
    case 426:
        return kFtpTransferAborted;
    case 450:
        return kFtpFileUnavailable;
    case 452:
        return kFtpInsufficientStorage;
    case 500:
        return kFtpCommandNotRecognized;
    case 501:
        return kFtpInvalidArgument;
    case 502:
    case 504:
        return kFtpCommandNotImplemented;
    case 503:
        return kFtpInvalidSequence;
    case 530:
        return kFtpNotLoggedIn;
    case 532:
        return kFtpAccountRequired;
    case 550:
        // 550 alone depends on the caller. While making a directory it becomes 22049, the code
        // that makes the publish engine create the directory; otherwise it becomes 22041.
        return makingDirectory ? kFtpCannotAccessDirectory : kFtpFileUnavailable;
    case 552:
        return kFtpStorageAllocationExceeded;
    case 553:
        return kFtpInvalidFileName;
    default:
        return kFtpUnexpectedServerError;
    }
}

} // namespace storemill::publish
