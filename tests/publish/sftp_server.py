#!/usr/bin/python3
"""A throw-away SSH server with SFTP for the publish tests and benchmark.

Built on Debian's python3-asyncssh, so that it runs without root and checks
passwords itself (OpenSSH's sshd would need root, or PAM, for that). Binds
127.0.0.1 on the given port (0: one the system chooses), prints "PORT <n>" on
standard output once it accepts connections, and serves until it is killed.

The served directory stands for the server's root "/"; a login starts in its
home folder (--home, "/" unless given) and relative paths are taken from
there, as on a hosting server. With --home-only nothing outside the home
folder can be created or changed ("/" is not writable). The password comes
from the environment (SFTP_TEST_PASSWORD; empty: no password logins) so that
it never shows up in a process listing.
"""
import argparse
import asyncio
import logging
import os
import posixpath
import sys

import asyncssh


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the directory served as /")
    parser.add_argument("--home", default="/", help="the login's starting folder, below the root")
    parser.add_argument("--home-only", action="store_true", help="refuse changes outside the home folder")
    parser.add_argument("--user", default="merchant")
    parser.add_argument("--host-key", required=True, help="the server's private host key (made when missing)")
    parser.add_argument("--authorized-keys", help="public keys allowed to log in")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log", help="write the file operations to this file")
    args = parser.parse_args()

    password = os.environ.get("SFTP_TEST_PASSWORD", "")
    root = os.path.realpath(args.root).encode()
    home = posixpath.normpath("/" + args.home.strip("/")).encode()
    log = open(args.log, "a", buffering=1) if args.log else None

    def note(text):
        if log:
            log.write(text + "\n")

    if not os.path.exists(args.host_key):
        key = asyncssh.generate_private_key("ssh-ed25519")
        key.write_private_key(args.host_key)
        key.write_public_key(args.host_key + ".pub")

    class Server(asyncssh.SSHServer):
        def connection_made(self, conn):
            note("CONNECT")

        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return bool(password)

        def validate_password(self, username, given):
            ok = username == args.user and given == password
            note("PASSWORD %s %s" % (username, "accepted" if ok else "refused"))
            return ok

        def public_key_auth_supported(self):
            return bool(args.authorized_keys)

    class Sftp(asyncssh.SFTPServer):
        """Relative paths start at the home folder; the served directory is "/"."""

        def __init__(self, chan):
            super().__init__(chan, chroot=root)

        def virtual(self, path):
            if not path.startswith(b"/"):
                path = posixpath.join(home, path)
            return posixpath.normpath(path).replace(b"//", b"/")

        def map_path(self, path):
            return super().map_path(self.virtual(path))

        def check_writable(self, path, what):
            target = self.virtual(path)
            note("%s %s" % (what, target.decode(errors="replace")))
            if args.home_only and not (target == home or target.startswith(home.rstrip(b"/") + b"/")):
                raise asyncssh.SFTPPermissionDenied("Permission denied")

        def open(self, path, pflags, attrs):
            if pflags & (asyncssh.FXF_WRITE | asyncssh.FXF_CREAT | asyncssh.FXF_TRUNC):
                self.check_writable(path, "STORE")
            return super().open(path, pflags, attrs)

        def mkdir(self, path, attrs):
            self.check_writable(path, "MKDIR")
            return super().mkdir(path, attrs)

        def remove(self, path):
            self.check_writable(path, "DELETE")
            return super().remove(path)

        def rename(self, oldpath, newpath):
            self.check_writable(newpath, "RENAME " + self.virtual(oldpath).decode(errors="replace") + " TO")
            return super().rename(oldpath, newpath)

        def setstat(self, path, attrs):
            if attrs.permissions is not None:
                self.check_writable(path, "CHMOD %o" % (attrs.permissions & 0o7777))
            return super().setstat(path, attrs)

    async def start():
        server = await asyncssh.create_server(
            Server,
            "127.0.0.1",
            args.port,
            # A restart on the same port must not wait for the connections
            # that the previous server's death cut.
            reuse_address=True,
            server_host_keys=[args.host_key],
            authorized_client_keys=args.authorized_keys,
            sftp_factory=Sftp,
            allow_scp=False,
            # Plain SFTP: no agent or port forwarding for the clients.
            agent_forwarding=False,
            x11_forwarding=False,
        )
        port = server.sockets[0].getsockname()[1]
        print("PORT %d" % port, flush=True)
        await server.wait_closed()

    logging.basicConfig(level=logging.CRITICAL)
    loop = asyncio.new_event_loop()
    try:
        loop.run_until_complete(start())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
