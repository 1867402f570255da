"""Signing in to an account, as a screen reader user does it: two computers, each a `varno` on a display of its own,
sign in to one account of the local test account service with a one-time code sent by e-mail. The code is read
off the service's log, where the test service writes every code it sends. The first sign-in makes the account
and asks where the user heard of VarNo; the second signs in to the same account and is not asked. Each then shows
the account page with the account's address as its name.

The own-devices journey goes on from there: each computer lists the other under My devices, and the entry history
has no entries yet. Both programs run on one machine and describe themselves with the same computer name, so a
device is told apart by what its card offers, never by its name."""

import json
import os
import re
import select
import subprocess
import threading
import urllib.request

import varno_journey as vj
from varno_journey import Journey, pyatspi

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
ADDRESS = "ann@example.com"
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


def sign_in_by_code(journey, service, varno, asked_where_heard_from):
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Sign in"))
    press(shown_control(journey, varno, pyatspi.ROLE_PAGE_TAB, "Email"))
    field = shown_control(journey, varno, pyatspi.ROLE_TEXT, "Email")
    journey.type_into(field, ADDRESS)
    sent = service.code_count(ADDRESS)
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Send code"))
    code = journey.wait_for(lambda: service.code_after(ADDRESS, sent), "the one-time code in the service's log")
    boxes = shown_control(journey, varno, pyatspi.ROLE_TEXT, "Enter the code")
    # The sixth digit signs in without "Confirm".
    journey.type_into(boxes, code)
    if asked_where_heard_from:
        shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Searching on Google")
        press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Skip"))
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Account"))
    shown_control(journey, varno, pyatspi.ROLE_LABEL, ADDRESS)


def control(journey, varno, name, roles, test=None):
    """A control on screen with one of the roles whose name is `name` (or, with `test`, passes it)."""
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(
            root, lambda acc: acc.getRole() in roles and (test(acc.name) if test else acc.name == name) and shown(acc),
            breadth_first=True)
    return journey.wait_for(look, "a control named %r on screen" % name)


def open_section(journey, varno, title):
    """Picks a row of the account page's list of sections."""
    press(shown_control(journey, varno, pyatspi.ROLE_LIST_ITEM, title))


def own_devices_list_each_other():
    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        b_side.signalling_url = a_side.start_signalling_server()
        service = AccountService(a_side)
        env = {"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key}
        a = a_side.start_varno(language="en", env=env)
        sign_in_by_code(a_side, service, a, asked_where_heard_from=True)
        b = b_side.start_varno(language="en", env=env)
        sign_in_by_code(b_side, service, b, asked_where_heard_from=False)

        # Each lists the other: only another device's card has an options menu.
        for journey, varno in ((a_side, a), (b_side, b)):
            open_section(journey, varno, "My devices")
            control(journey, varno, "", (pyatspi.ROLE_PUSH_BUTTON,), lambda n: bool(n and n.startswith("Options ")))
        a_side.screenshot(os.path.join(SCREENSHOTS, "journey-own-devices-a.png"))
        # Neither has an entry without approval yet.
        open_section(a_side, a, "Entry history")
        shown_control(a_side, a, pyatspi.ROLE_LABEL, "No entries without approval yet")


def two_computers_sign_in_to_one_account_by_code():
    with Journey(width=1280, height=800) as first, Journey(width=1280, height=800) as second:
        service = AccountService(first)
        env = {"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key}
        on_first = first.start_varno(language="en", env=env)
        sign_in_by_code(first, service, on_first, asked_where_heard_from=True)
        first.screenshot(os.path.join(SCREENSHOTS, "journey-account-wide.png"))

        on_second = second.start_varno(language="en", env=env)
        sign_in_by_code(second, service, on_second, asked_where_heard_from=False)
        second.screenshot(os.path.join(SCREENSHOTS, "journey-account-second.png"))


if __name__ == "__main__":
    vj.run({"sign-in-by-code": two_computers_sign_in_to_one_account_by_code,
            "own-devices-list-each-other": own_devices_list_each_other})
