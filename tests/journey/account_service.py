"""The local test account service as a program, and signing in to it on the program's sign-in page as a screen
reader user does: by e-mail, with the one-time code that the service writes to its log."""

import json
import os
import re
import select
import subprocess
import threading
import urllib.request

import varno_journey as vj
from varno_journey import pyatspi

CODE_LINE = re.compile(r"^one-time code for (\S+): (\d{6})$")


class AccountService:
    """The test account service as a program: its address and key on its first two lines, then a line per code
    it sends, read on a thread of its own so that the journey's waits see them as they come."""

    def __init__(self, journey):
        self.process = journey._start([os.path.join(vj.build_dir(), "tests/fixtures/varno_account_server")],
                                      "varno_account_server", env=dict(os.environ), stdout=subprocess.PIPE)
        out = self.process.popen.stdout
        ready, _, _ = select.select([out], [], [], vj.LIMIT)
        if not ready:
            raise vj.JourneyError("the account service gave no address: " + self.process.stderr())
        self.url = out.readline().decode().strip()
        self.key = out.readline().decode().strip()
        if not self.url.startswith("http://127.0.0.1:") or not self.key:
            raise vj.JourneyError("the account service gave %r and %r" % (self.url, self.key))
        self.codes = []
        threading.Thread(target=self._read, args=(out,), daemon=True).start()

    def _read(self, out):
        for line in out:
            found = CODE_LINE.match(line.decode().strip())
            if found:
                self.codes.append((found.group(1), found.group(2)))

    def code_count(self, destination):
        return len([code for to, code in self.codes if to == destination])

    def code_after(self, destination, count):
        """The code sent to `destination` after the first `count`, once it has been sent."""
        sent = [code for to, code in self.codes if to == destination]
        return sent[count] if len(sent) > count else None

    def _call(self, method, path, body, token=None):
        request = urllib.request.Request(self.url + path, data=json.dumps(body).encode(), method=method,
                                         headers={"Content-Type": "application/json"})
        if token:
            request.add_header("Authorization", "Bearer " + token)
        with urllib.request.urlopen(request, timeout=30) as reply:
            text = reply.read()
        return json.loads(text) if text else {}

    def add_device(self, journey, destination, device_id, name, platform):
        """Signs another device in to the account of `destination` through the service's API and names it, as
        that device's program does."""
        sent = self.code_count(destination)
        otp = self._call("POST", "/v1/auth/otp/request", {"channel": "email", "destination": destination})
        code = journey.wait_for(lambda: self.code_after(destination, sent), "the other device's one-time code")
        tokens = self._call("POST", "/v1/auth/otp/verify", {
            "otp_id": otp["otp_id"], "code": code,
            "device": {"device_id": device_id, "platform": platform, "app_version": "1.0.0"}})
        self._call("PUT", "/v1/me/devices/this", {"name": name}, tokens["access_token"])


def shown(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except vj.GLib.Error:
        return False


def shown_control(journey, varno, role, name):
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(root, lambda acc: acc.getRole() == role and acc.name == name and shown(acc),
                                      breadth_first=True)
    return journey.wait_for(look, "a control of role %s named %r on screen" % (role, name))


def press(control):
    """Presses a control through its press action; the bus names actions in capitals ("Press")."""
    actions = control.queryAction()
    names = [actions.getName(i).lower() for i in range(actions.nActions)]
    actions.doAction(names.index("press"))


def sign_in_on_page(journey, service, varno, address, t, asked_where_heard_from, display=None):
    """Signs in on the sign-in page that is on screen, by e-mail to `address`; a first sign-in to the address
    makes the account, which asks where the user heard of VarNo."""
    press(shown_control(journey, varno, pyatspi.ROLE_PAGE_TAB, t("signInEmail")))
    field = shown_control(journey, varno, pyatspi.ROLE_TEXT, t("signInEmail"))
    journey.type_into(field, address, display=display)
    sent = service.code_count(address)
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("signInSendCode")))
    code = journey.wait_for(lambda: service.code_after(address, sent), "the one-time code in the service's log")
    boxes = shown_control(journey, varno, pyatspi.ROLE_TEXT, t("signInCodeTitle"))
    # The sixth digit signs in without "Confirm".
    journey.type_into(boxes, code, display=display)
    if asked_where_heard_from:
        shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("heardFromGoogle"))
        press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("heardFromSkip")))
