"""An update as a screen reader user meets it: a copy of the program installed for this user finds a newer version
in a feed served over https under a certificate authority made for the journey, shows the banner, refuses a
tampered installer with its own words, then downloads the genuine one with progress, has the core check its size,
digest and signature, and starts it; the installer hands itself to a stand-in of the install service, which checks
it as the real one must and writes down what it would run instead of running it. The session's end, half way
through a download, quits the program as its own Quit does, and nothing of the download stays."""

import base64
import functools
import hashlib
import http.server
import json
import math
import os
import re
import shutil
import signal
import ssl
import struct
import subprocess
import threading

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives import serialization

import varno_journey as vj
from varno_journey import Journey, pyatspi
from viewing_journeys import Texts

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
RUNNING_VERSION = (1, 0, 4)
OFFERED = "1.0.5"
INSTALLER_DESCRIPTION = "VarNo Setup"
STAMP_MARK = b"VARNOSIG"
SHOWN_START = ["/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/RELAUNCH=1", "/CURRENTUSER"]
# What the install service runs a checked installer with.
SERVICE_START = ["/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/ALLUSERS"]


def stamp_tail(file):
    """The maker's stamp at the end of a file: (info text, the signed part, the signature), or None."""
    tail = len(STAMP_MARK) + 64
    if len(file) < tail + 4 or file[-tail:-64] != STAMP_MARK:
        return None
    (length,) = struct.unpack("<I", file[-tail - 4:-tail])
    if length > len(file) - tail - 4:
        return None
    info = file[-tail - 4 - length:-tail - 4].decode("utf-8", "replace")
    return info, file[:-64], file[-64:]


def stamp_field(info, name):
    for line in info.splitlines():
        if line.startswith(name + "="):
            return line[len(name) + 1:].strip(" \0")
    return None


class UpdateKey:
    """The journey's update key, which also signs the installers' stamps, as the maker's release key does."""

    def __init__(self):
        self._private = Ed25519PrivateKey.generate()
        raw = self._private.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        self.public_text = base64.b64encode(raw).decode()

    def sign(self, data):
        return self._private.sign(data)

    def holds(self, signature, data):
        try:
            self._private.public_key().verify(signature, data)
            return True
        except Exception:  # cryptography's InvalidSignature and any malformed input alike
            return False


class InstallService:
    """Plays the install service: takes the installer handed to it into its inbox, checks it as the real service
    must (the stamp signed by the release key, a newer version, the setup's description) and writes down the
    command it would run instead of running it."""

    def __init__(self, journey, key):
        self.journey = journey
        self.key = key
        self.inbox = os.path.join(journey.folder, "install-service")
        os.makedirs(self.inbox, mode=0o700)
        self.would_run = []

    def installer(self, version):
        """A stand-in installer for `version`: a script that hands itself and its command line to this service,
        stamped and signed like a real one (the shell stops at its exit, before the stamp)."""
        received = os.path.join(self.inbox, "installer")
        script = ("#!/bin/sh\n# VarNo Setup %s: handed to the install service\n"
                  "printf '%%s\\n' \"$0\" \"$@\" > '%s.arguments'\n"
                  "cat \"$0\" > '%s.part'\nmv '%s.part' '%s'\nexit 0\n") % (version, received, received, received,
                                                                         received)
        info = ("FileVersion=%s.0\nFileDescription=%s\n" % (version, INSTALLER_DESCRIPTION)).encode()
        signed = script.encode() + info + struct.pack("<I", len(info)) + STAMP_MARK
        return signed + self.key.sign(signed)

    def received(self):
        return os.path.exists(os.path.join(self.inbox, "installer"))

    def take(self):
        """Waits for a handed-over installer, checks it and returns what it would run: the installer and its
        arguments, with the command line it was handed over with."""
        self.journey.wait_for(self.received, "an installer handed to the install service")
        path = os.path.join(self.inbox, "installer")
        with open(path, "rb") as handed:
            file = handed.read()
        with open(path + ".arguments") as handed:
            handed_with = handed.read().splitlines()
        stamp = stamp_tail(file)
        if stamp is None:
            raise vj.JourneyError("the handed-over installer carries no stamp")
        info, signed, signature = stamp
        if not self.key.holds(signature, signed):
            raise vj.JourneyError("the handed-over installer's stamp is not signed by the release key")
        version = stamp_field(info, "FileVersion") or ""
        numbers = tuple(int(n) for n in version.split(".")[:3]) if re.fullmatch(r"\d+(\.\d+){2,3}", version) else ()
        if len(numbers) != 3 or numbers <= RUNNING_VERSION:
            raise vj.JourneyError("the handed-over installer is not newer: %r" % version)
        if stamp_field(info, "FileDescription") != INSTALLER_DESCRIPTION:
            raise vj.JourneyError("the handed-over file is not the setup: %r" % info)
        run = {"program": path, "arguments": SERVICE_START, "handed_with": handed_with[1:], "file": file}
        self.would_run.append(run)
        return run


class UpdateSite:
    """The product web site over https on 127.0.0.1: "/updates.json" offers one installer, which it serves as
    genuine or tampered, and, while `hold` is set, in two halves with a pause the journey ends between them."""

    def __init__(self, journey):
        self.folder = os.path.join(journey.folder, "site")
        os.makedirs(self.folder)
        self.authority = self._make_certificates()
        self.tampered = False
        self.hold = False
        self.released = threading.Event()
        self.halfway = threading.Event()
        self.offer = None
        self.installer = b""
        site = self

        class Answer(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the library's name)
                if self.path == "/updates.json":
                    return self._send(json.dumps({"files": {"windows_setup": site.offer}}).encode(), hold=False)
                if self.path == "/VarNo-Setup.exe":
                    body = bytearray(site.installer)
                    if site.tampered:
                        body[body.index(b"handed to")] ^= 0x20
                    return self._send(bytes(body), hold=site.hold)
                self.send_error(404)

            def _send(self, body, hold):
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    if hold:
                        self.wfile.write(body[:len(body) // 2])
                        self.wfile.flush()
                        site.halfway.set()
                        site.released.wait(vj.LIMIT)
                        body = body[len(body) // 2:]
                    self.wfile.write(body)
                except OSError:
                    pass  # the program gave up on a held download: it tells its user, and the journey tries again

            def log_message(self, *_):
                pass

        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(os.path.join(self.folder, "site.pem"), os.path.join(self.folder, "site.key"))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answer)
        self.server.daemon_threads = True
        self.server.socket = tls.wrap_socket(self.server.socket, server_side=True)
        self.url = "https://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def _make_certificates(self):
        def openssl(*args):
            subprocess.run(["openssl"] + list(args), check=True, cwd=self.folder, capture_output=True)
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                "-subj", "/CN=VarNo journey authority", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        openssl("req", *ec, "-keyout", "site.key", "-out", "site.csr", "-subj", "/CN=127.0.0.1")
        with open(os.path.join(self.folder, "site.ext"), "w") as ext:
            ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2",
                "-days", "2", "-extfile", "site.ext", "-out", "site.pem")
        return os.path.join(self.folder, "ca.pem")

    def publish(self, version, installer, key):
        self.installer = installer
        self.offer = {"version": version, "url": self.url + "/VarNo-Setup.exe", "bytes": len(installer),
                      "sha256": hashlib.sha256(installer).hexdigest(),
                      "ed25519": base64.b64encode(key.sign(installer)).decode()}

    def close(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()


def installed_copy(journey):
    """The program as the installer leaves it for one user: in a folder of its own with the uninstaller beside
    it. A hard link where the file system allows it, so the large sanitized program is not copied."""
    folder = os.path.join(journey.folder, "apps", "VarNo")
    os.makedirs(folder)
    program = os.path.join(folder, "varno")
    built = os.path.join(vj.build_dir(), "runner/varno")
    try:
        os.link(built, program)
    except OSError:
        shutil.copy2(built, program)
    with open(os.path.join(folder, "varno-uninstall"), "w") as uninstaller:
        uninstaller.write("#!/bin/sh\nexit 0\n")
    return program


def named(journey, varno, name, roles=None):
    """A control on screen whose name is `name` (or matches it, a compiled pattern), of one of `roles`, or None."""
    root = journey.application_of(varno.popen.pid)
    if root is None:
        return None

    def matches(acc):
        try:
            if roles is not None and acc.getRole() not in roles:
                return False
            if not (name.fullmatch(acc.name) if isinstance(name, re.Pattern) else acc.name == name):
                return False
            return acc.getState().contains(pyatspi.STATE_SHOWING)
        except vj.GLib.Error:
            return False
    return pyatspi.findDescendant(root, matches, breadth_first=True)


def wait_named(journey, varno, name, roles=None):
    return journey.wait_for(lambda: named(journey, varno, name, roles), "%r on screen" % (name,))


def outcome(journey, varno, *notes):
    """Waits until one of these notes is on screen and answers which one (its place among them)."""
    def shown():
        for place, note in enumerate(notes):
            if named(journey, varno, note):
                return place + 1
        return 0
    return journey.wait_for(shown, "one of %r on screen" % (notes,)) - 1


def downloads_left(temp):
    return [entry for entry in os.listdir(temp) if entry.startswith("varno-update-")]


def update_install(language):
    t = Texts(language)
    buttons = (pyatspi.ROLE_PUSH_BUTTON,)
    with Journey(width=1280, height=800) as j:
        key = UpdateKey()
        service = InstallService(j, key)
        site = UpdateSite(j)
        try:
            genuine = service.installer(OFFERED)
            site.publish(OFFERED, genuine, key)
            site.tampered = True
            # The program's temporary folder is its own, so that what a download leaves behind can be seen.
            temp = os.path.join(j.folder, "temp")
            os.makedirs(temp, mode=0o700)
            varno = j.start_varno(program=installed_copy(j), language=language, env={
                "VARNO_WEB_SITE": site.url, "VARNO_UPDATE_AUTHORITY": site.authority,
                "VARNO_UPDATE_KEY": key.public_text, "TMPDIR": temp})

            # The feed is read at start: the banner names the version on offer.
            wait_named(j, varno, t("updateReady", OFFERED))
            update = wait_named(j, varno, t("updateInstall"), buttons)
            wait_named(j, varno, t("updateLater"), buttons)
            j.screenshot(os.path.join(SCREENSHOTS, "journey-update-offer-%s.png" % language))

            # A file that differs from the one the feed signed is refused, never started, and not left behind.
            j.press(update)
            wait_named(j, varno, t("updateNotGenuine"))
            wait_named(j, varno, t("updateInstall"), buttons)
            j.screenshot(os.path.join(SCREENSHOTS, "journey-update-refused-%s.png" % language))
            if service.received():
                raise vj.JourneyError("a tampered installer reached the install service")
            j.wait_for(lambda: not downloads_left(temp), "the refused download to be removed")

            # The genuine file, held halfway: the note counts up, and the failure note is gone. The program gives up
            # on a download that sends nothing for 15 s, which a loaded machine can let pass while the note is read
            # and the screen taken; it then says so, and the journey presses again, as its user would.
            site.tampered = False
            percent = int(math.floor(len(genuine) // 2 / len(genuine) * 100 + 0.5))
            for _ in range(3):
                site.halfway.clear()
                site.released.clear()
                site.hold = True
                j.press(wait_named(j, varno, t("updateInstall"), buttons))
                j.wait_for(site.halfway.is_set, "the site to send the first half")
                if outcome(j, varno, t("updateDownloading", percent), t("updateFailedDownload")) == 0:
                    if named(j, varno, t("updateNotGenuine")):
                        raise vj.JourneyError("the failure note stayed while the new attempt runs")
                    j.screenshot(os.path.join(SCREENSHOTS, "journey-update-downloading-%s.png" % language))
                site.hold = False
                site.released.set()
                # The core checks the file and starts it; the banner says the program will close and come back.
                if outcome(j, varno, t("updateInstalling"), t("updateFailedDownload")) == 0:
                    break
            else:
                raise vj.JourneyError("the download never finished")
            j.wait_for(lambda: not named(j, varno, t("updateInstall"), buttons), "the button to go while installing")
            j.screenshot(os.path.join(SCREENSHOTS, "journey-update-installing-%s.png" % language))
            run = service.take()
            if run["file"] != genuine:
                raise vj.JourneyError("the install service got other bytes than the site's installer")
            if run["handed_with"] != SHOWN_START:
                raise vj.JourneyError("the installer was started with %r" % run["handed_with"])
            j.wait_for(lambda: not downloads_left(temp), "the started download to be removed")
        finally:
            site.close()


def update_session_end():
    """The desktop session ends while an installer is half downloaded: the session asks the program to stop with
    SIGTERM, as it asks every program in it, and the program quits as its own Quit does, leaving no part of the
    download behind."""
    t = Texts("en")
    with Journey(width=1280, height=800) as j:
        key = UpdateKey()
        service = InstallService(j, key)
        site = UpdateSite(j)
        try:
            site.publish(OFFERED, service.installer(OFFERED), key)
            site.hold = True
            temp = os.path.join(j.folder, "temp")
            os.makedirs(temp, mode=0o700)
            varno = j.start_varno(program=installed_copy(j), language="en", env={
                "VARNO_WEB_SITE": site.url, "VARNO_UPDATE_AUTHORITY": site.authority,
                "VARNO_UPDATE_KEY": key.public_text, "TMPDIR": temp})
            j.press(wait_named(j, varno, t("updateInstall"), (pyatspi.ROLE_PUSH_BUTTON,)))
            j.wait_for(site.halfway.is_set, "the site to send the first half")
            j.wait_for(lambda: downloads_left(temp), "the download's folder")

            varno.popen.send_signal(signal.SIGTERM)
            try:
                ended = varno.popen.wait(timeout=vj.LIMIT)
            except subprocess.TimeoutExpired:
                raise vj.JourneyError("the program did not quit at the session's end")
            if downloads_left(temp):
                raise vj.JourneyError("the session's end left %r behind" % downloads_left(temp))
            if ended != 0:
                raise vj.JourneyError("the program ended with %d at the session's end" % ended)
        finally:
            site.close()


if __name__ == "__main__":
    vj.run({"update-install": functools.partial(update_install, "en"),
            "update-install-th": functools.partial(update_install, "th"),
            "update-install-lo": functools.partial(update_install, "lo"),
            "update-session-end": update_session_end})
