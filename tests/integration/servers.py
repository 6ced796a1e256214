"""The real servers of the integration tests, each started by the test itself
on 127.0.0.1: lighttpd running the store's order scripts as CGI, and Chromium
driven through chromedriver. Every process is started in a session of its own
and stopped by its process group; a watchdog process stops them and removes
the test's directories when the test itself is killed, so nothing outlives it."""

import atexit
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

LIGHTTPD_CANDIDATES = ("/usr/sbin/lighttpd", "/usr/bin/lighttpd")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT_SECONDS = 30


class ServerError(Exception):
    pass


def _stop_with_parent():
    """In the child before exec: SIGTERM when the test process dies, so that a
    test killed from outside leaves no server behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


# The watchdog: a small process that outlives the test only to tidy up after
# it. The test tells it each process group it starts and each directory it
# makes; when the test's end of the pipe closes (a normal end, or the test was
# killed), it stops the groups that are still there and removes the directories.
_WATCHDOG_CODE = r"""
import os, shutil, signal, sys, time
groups, paths = set(), []
for line in sys.stdin:
    kind, _, value = line.rstrip("\n").partition(" ")
    if kind == "group":
        groups.add(int(value))
    elif kind == "done":
        groups.discard(int(value))
    elif kind == "path":
        paths.append(value)
for sig in (signal.SIGTERM, signal.SIGKILL):
    for group in list(groups):
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            groups.discard(group)
    if groups:
        time.sleep(2)
for path in paths:
    shutil.rmtree(path, ignore_errors=True)
"""
_watchdog = None


def _end_watchdog():
    if _watchdog is not None:
        _watchdog.stdin.close()
        _watchdog.wait(30)


def _tell_watchdog(line):
    global _watchdog
    if _watchdog is None:
        _watchdog = subprocess.Popen([sys.executable, "-c", _WATCHDOG_CODE], stdin=subprocess.PIPE,
                                     start_new_session=True, text=True)
        atexit.register(_end_watchdog)
    _watchdog.stdin.write(line + "\n")
    _watchdog.stdin.flush()


def watch_directory(path):
    """Removes path when the test ends, however it ends."""
    _tell_watchdog("path " + path)


def watch_process_group(pgid):
    _tell_watchdog("group %d" % pgid)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise ServerError("%s exited with %s before it listened on port %d" % (what, process.returncode, port))
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise ServerError("%s did not listen on port %d within %d seconds" % (what, port, WAIT_SECONDS))


def stop_process_group(process):
    """Stops a process started with start_new_session and everything it started."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        pass
    # Children that outlived their parent still carry the group id.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait(10)
    _tell_watchdog("done %d" % process.pid)


def lighttpd_program():
    for path in LIGHTTPD_CANDIDATES:
        if os.access(path, os.X_OK):
            return path
    raise ServerError("lighttpd is not installed (scripts/install-deps.sh installs it)")


class Lighttpd:
    """lighttpd on 127.0.0.1:port serving document_root, with cgi-bin/ run as
    CGI. lighttpd reads no .htaccess, so the order scripts' private
    directories are denied here, as the scripts' README asks of such servers;
    the scripts' settings and item list are not served either."""

    def __init__(self, document_root, work_dir):
        self.document_root = document_root
        self.work_dir = work_dir
        self.process = None
        self.port = None
        self.error_log = os.path.join(work_dir, "lighttpd-error.log")
        self.output_log = os.path.join(work_dir, "lighttpd.out")

    @property
    def base_url(self):
        return "http://127.0.0.1:%d/" % self.port

    def _write_config(self, port):
        path = os.path.join(self.work_dir, "lighttpd.conf")
        with open(path, "w", encoding="utf-8") as f:
            f.write('''server.document-root = "%(root)s"
server.bind = "127.0.0.1"
server.port = %(port)d
server.errorlog = "%(log)s"
server.modules = ("mod_access", "mod_cgi")
mimetype.assign = (".html" => "text/html; charset=utf-8", ".htm" => "text/html; charset=utf-8",
                   ".gif" => "image/gif", ".jpg" => "image/jpeg", ".css" => "text/css")
index-file.names = ("index.html")
$HTTP["url"] =~ "^/(carts|admin)(/|$)" { url.access-deny = ("") }
$HTTP["url"] =~ "^/cgi-bin/" {
  cgi.assign = (".cgi" => "", ".pl" => "/usr/bin/perl")
  url.access-deny = (".setup", ".txt")
}
''' % {"root": self.document_root, "port": port, "log": self.error_log})
        return path

    def start(self):
        program = lighttpd_program()
        last_error = None
        # Another process may take the free port before lighttpd binds it: try a few.
        for _ in range(5):
            port = free_port()
            config = self._write_config(port)
            with open(self.output_log, "ab") as out:
                process = subprocess.Popen([program, "-D", "-f", config], stdin=subprocess.DEVNULL, stdout=out,
                                           stderr=subprocess.STDOUT, start_new_session=True,
                                           preexec_fn=_stop_with_parent)
            watch_process_group(process.pid)
            try:
                wait_for_port(port, process, "lighttpd")
            except ServerError as error:
                stop_process_group(process)
                last_error = error
                continue
            self.process, self.port = process, port
            return self
        raise ServerError("%s\n%s" % (last_error, self.logs()))

    def stop(self):
        stop_process_group(self.process)
        self.process = None

    def logs(self):
        text = ""
        for path in (self.output_log, self.error_log):
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text += "--- %s\n%s" % (os.path.basename(path), f.read())
        return text


def http(url, data=None, headers=None, method=None):
    """One request without following redirects: (status, headers, body text)."""

    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args, **kwargs):
            return None

    opener = urllib.request.build_opener(NoRedirect, urllib.request.ProxyHandler({}))
    if isinstance(data, str):
        data = data.encode("utf-8")
    request = urllib.request.Request(url, data=data, headers=headers or {}, method=method)
    if data is not None:
        request.add_header("Content-Type", "application/x-www-form-urlencoded")
    try:
        with opener.open(request, timeout=WAIT_SECONDS) as response:
            return response.status, response.headers, response.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read().decode("utf-8", "replace")


class Browser:
    """Headless Chromium through chromedriver, with a fresh profile, reaching
    only 127.0.0.1. Its driver is `driver` (selenium WebDriver)."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.driver = None
        self._service = None

    def start(self):
        for path in (CHROMIUM, CHROMEDRIVER):
            if not os.access(path, os.X_OK):
                raise ServerError("%s is not installed (scripts/install-deps.sh installs chromium and "
                                  "chromium-driver)" % path)
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        class WatchedService(Service):
            def _start_process(self, path):
                super()._start_process(path)
                watch_process_group(self.process.pid)

        profile = os.path.join(self.work_dir, "chromium-profile")
        home = os.path.join(self.work_dir, "chromium-home")
        os.makedirs(profile, exist_ok=True)
        os.makedirs(home, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--disable-extensions", "--disable-dev-shm-usage", "--no-pings",
                     "--no-proxy-server", "--password-store=basic", "--use-mock-keychain",
                     "--disable-crash-reporter", "--disable-breakpad",
                     # Nothing but the loopback address resolves ("localhost" is
                     # the loopback too: a second site for cross-site tests).
                     "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1 , EXCLUDE localhost",
                     "--user-data-dir=" + profile, "--window-size=1200,900"):
            options.add_argument(flag)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self._service = WatchedService(CHROMEDRIVER, port=free_port(),
                                       log_path=os.path.join(self.work_dir, "chromedriver.log"), env=env,
                                       popen_kw={"start_new_session": True, "preexec_fn": _stop_with_parent})
        try:
            self.driver = webdriver.Chrome(service=self._service, options=options)
        except Exception:
            self.stop()
            raise
        self.driver.set_page_load_timeout(WAIT_SECONDS)
        return self

    def stop(self):
        try:
            if self.driver is not None:
                self.driver.quit()
        except Exception:
            pass
        finally:
            self.driver = None
            if self._service is not None and getattr(self._service, "process", None) is not None:
                stop_process_group(self._service.process)
            self._service = None
