#!/usr/bin/python3
"""An FTP server across the country, on 127.0.0.1: every reply to a command and
every data connection waits a fixed delay (25 ms by default) before the server
handles it, as a round trip to a distant server does.

Binds a port the system chooses, prints "PORT <n>" once it accepts connections
and serves until it is killed; the password comes from FTP_TEST_PASSWORD. The
delays are scheduled on the server's event loop, so several connections wait at
the same time as they would over a real link.
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, PassiveDTP
from pyftpdlib.servers import FTPServer

DELAY = 0.025


class DistantPassiveDTP(PassiveDTP):
    """Takes up an accepted data connection only after the delay."""

    def handle_accepted(self, sock, addr):
        def later():
            if self.connected or getattr(self, "socket", None) is not None:
                PassiveDTP.handle_accepted(self, sock, addr)
            else:
                sock.close()
        self.ioloop.call_later(DELAY, later)


class DistantHandler(FTPHandler):
    """Sends each reply after the delay, in the order the replies were made."""

    passive_dtp = DistantPassiveDTP

    def respond(self, resp, logfun=logging.debug):
        if resp.startswith("221"):
            # The goodbye goes at once: the connection closes right after it.
            FTPHandler.respond(self, resp, logfun)
            return
        now = time.monotonic()
        due = max(now + DELAY, getattr(self, "_reply_due", 0.0) + 1e-6)
        self._reply_due = due

        def later():
            if not self._closed:
                FTPHandler.respond(self, resp, logfun)
        self.ioloop.call_later(due - now, later)


def main():
    global DELAY
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", default="merchant")
    parser.add_argument("--log", help="write the server's log (logins, changes) to this file")
    parser.add_argument("--delay-ms", type=float, default=25.0)
    args = parser.parse_args()
    DELAY = args.delay_ms / 1000.0

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ.get("FTP_TEST_PASSWORD", "secret"), args.home, perm="elradfmwMT")
    handler = DistantHandler
    handler.authorizer = authorizer
    handler.use_gmt_times = False
    handler.banner = "distant test server ready"
    handler.auth_failed_timeout = 0
    if args.log:
        logging.basicConfig(filename=args.log, level=logging.INFO, format="%(message)s")
    else:
        logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 64
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
