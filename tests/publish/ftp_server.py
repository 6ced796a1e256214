#!/usr/bin/python3
"""A throw-away FTP server for the publish tests.

Binds 127.0.0.1 on a port the system chooses, prints "PORT <n>" on standard
output once it accepts connections, and serves until it is killed. The
password comes from the environment (FTP_TEST_PASSWORD) so that it never
shows up in a process listing.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class HandshakingDataHandler(TLS_DTPHandler):
    """Keeps reading a data connection while its TLS handshake is under way.

    pyftpdlib 1.5.7 treats a data connection that becomes readable before a
    transfer command as closed, which resets clients that start the TLS
    handshake as soon as they connect (libcurl does); later releases fixed it.
    """

    def readable(self):
        if getattr(self, "_ssl_accepting", False):
            return True
        return super().readable()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", default="merchant")
    parser.add_argument("--certfile", help="serve explicit TLS (AUTH TLS) with this certificate and key")
    parser.add_argument("--tls-required", action="store_true", help="refuse logins without TLS")
    parser.add_argument("--log", help="write the server's log (logins, changes) to this file")
    parser.add_argument("--no-pwd", action="store_true", help="answer PWD as an unknown command")
    parser.add_argument("--no-stat", action="store_true", help="answer STAT as an unknown command")
    parser.add_argument("--idle-timeout", type=float, help="close control connections idle this many seconds")
    parser.add_argument("--no-epsv", action="store_true", help="answer EPSV as an unknown command")
    parser.add_argument("--no-pasv", action="store_true", help="answer PASV as an unknown command")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ.get("FTP_TEST_PASSWORD", "secret"), args.home, perm="elradfmwMT")

    if args.certfile:
        handler = TLS_FTPHandler
        handler.dtp_handler = HandshakingDataHandler
        handler.certfile = args.certfile
        handler.tls_control_required = args.tls_required
        handler.tls_data_required = args.tls_required
    else:
        handler = FTPHandler
    handler.authorizer = authorizer
    # Listings in the machine's local time, as most hosting servers show them.
    handler.use_gmt_times = False
    handler.banner = "test server ready"
    # Answer a wrong password at once instead of after the usual 3 seconds.
    handler.auth_failed_timeout = 0
    if args.no_pwd:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k not in ("PWD", "XPWD")}
    if args.no_stat:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k != "STAT"}
    if args.idle_timeout:
        handler.timeout = args.idle_timeout
    if args.no_epsv:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k != "EPSV"}
    if args.no_pasv:
        handler.proto_cmds = {k: v for k, v in handler.proto_cmds.items() if k != "PASV"}

    if args.log:
        logging.basicConfig(filename=args.log, level=logging.INFO, format="%(message)s")
    else:
        logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
