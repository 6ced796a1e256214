#pragma once

#include "FtpClient.h"

#include <QString>

#include <functional>
#include <memory>

// A plain FTP connection that only stores files, spoken over its own sockets
// instead of through libcurl so that a file costs as few waits for the server
// as the protocol allows: the STOR goes out while the data connection is being
// made, and the next file's data connection is asked for (EPSV, or PASV) as
// soon as this file's data has been taken, before its last reply comes. Every
// reply is still read and matched to its command, in order. A server that
// answers otherwise than the protocol says is reported as unsupported, so that
// the caller sends that file (and the ones after it) through FtpClient.
// Used from one thread at a time; Wake and Interrupt from any.
namespace storemill::publish {

class PipelinedSender {
public:
    enum class Outcome {
        Pending,     // the file's data is out; its last reply is read by End
        Sent,        // the server confirmed the whole file
        Failed,      // the file was refused or its transfer failed: ErrorCode()
        Unsupported, // the server answered unexpectedly: the file must go another way
    };

    PipelinedSender();
    ~PipelinedSender();
    PipelinedSender(const PipelinedSender&) = delete;
    PipelinedSender& operator=(const PipelinedSender&) = delete;

    // Every command line sent, the password replaced by "****".
    void SetCommandTrace(std::function<void(const QString&)> trace);
    void SetProgressHandler(std::function<void(const FtpProgress&)> handler);

    // Connects and logs in (USER, PASS, TYPE I); plain FTP only, so a server
    // that takes "AUTH TLS" is unsupported. A connection already open with the
    // same settings is kept. False on failure: ErrorCode(), and Unsupported()
    // when another client could do better.
    bool Connect(const FtpSettings& settings);
    bool Connected() const;
    // Whether the last failure was the server's behaving unexpectedly.
    bool Unsupported() const;
    // The absolute directory the next files go to; entered with the next file.
    void EnterDirectory(const QString& path);

    // Starts sending a file of the directory: Pending once its data is out,
    // or the outcome when it ended before that.
    Outcome Begin(const QString& localPath, const QString& remoteName);
    // With a file Pending: waits up to waitMs for its last reply, or until
    // woken. True when the reply can be read by End without waiting.
    bool AwaitReply(int waitMs);
    // With a file Pending: asks for the next file's data connection now.
    void AskAhead();
    // With a file Pending: reads its last reply.
    Outcome End();
    // Reads the reply to a data connection asked ahead for a file that will
    // not come; false when the connection was closed instead.
    bool Settle();

    int ErrorCode() const;
    QString ErrorDetail() const;

    // Ends a wait of AwaitReply early; safe from any thread.
    void Wake();
    // Stops what is under way (failing with 22029) and closes the connection;
    // safe from any thread.
    void Interrupt();
    // Logs out (QUIT) and closes the connection.
    void Disconnect();
    // Closes the connection without a word to the server.
    void Abort();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace storemill::publish
