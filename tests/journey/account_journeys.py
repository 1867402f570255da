"""Signing in to an account, as a screen reader user does it: two computers, each a `varno` on a display of its own,
sign in to one account of the local test account service with a one-time code sent by e-mail. The code is read
off the service's log, where the test service writes every code it sends. The first sign-in makes the account
and asks where the user heard of VarNo; the second signs in to the same account and is not asked. Each then shows
the account page with the account's address as its name.

The own-devices journey goes on from there: each computer lists the other under My devices; B asks A, A approves
and B views A. A turns entering without approval on (its authenticator app worked out with pyotp from the setup key
on A's screen); B enters A with the password and a code, nobody approving on A; A's entry history shows the entry,
and "Not me" on it turns entering without approval off on A. Both programs run on one machine and describe
themselves with the same computer name, so a device is told apart by what its card offers, never by its name."""

import os
import re
import select
import subprocess
import threading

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


def focus_and_type(journey, control, text):
    """Gives the control the keyboard focus over the bus and types the text as keys."""
    journey.wait_for(lambda: control.queryComponent().grabFocus() or control.getState().contains(
        pyatspi.STATE_FOCUSED), "the keyboard focus in %r" % control.name)
    type_keys(journey, text)


def type_keys(journey, text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True,
                   env=dict(os.environ, DISPLAY=journey.display))


def sign_in_by_code(journey, service, varno, asked_where_heard_from):
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Sign in"))
    press(shown_control(journey, varno, pyatspi.ROLE_PAGE_TAB, "Email"))
    field = shown_control(journey, varno, pyatspi.ROLE_TEXT, "Email")
    focus_and_type(journey, field, ADDRESS)
    sent = service.code_count(ADDRESS)
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Send code"))
    code = journey.wait_for(lambda: service.code_after(ADDRESS, sent), "the one-time code in the service's log")
    boxes = shown_control(journey, varno, pyatspi.ROLE_TEXT, "Enter the code")
    # The sixth digit signs in without "Confirm".
    focus_and_type(journey, boxes, code)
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


def enabled(journey, found, what):
    """Waits until the control `found()` gives is enabled, and gives it."""
    return journey.wait_for(lambda: (lambda c: c if c and c.getState().contains(pyatspi.STATE_ENABLED) else None)(
        found()), what)


FIELDS = (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY)
SWITCHES = (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
PASSWORD = "Plum-Kettle-83-Harbour"
SETUP_KEY = re.compile(r"^[A-Z2-7]{4}( [A-Z2-7]{1,4})+$")


def totp_now(key):
    return subprocess.run(["/usr/bin/python3", "-c", "import pyotp, sys; print(pyotp.TOTP(sys.argv[1]).now())",
                           key.replace(" ", "")], check=True, capture_output=True, text=True).stdout.strip()


def open_section(journey, varno, title):
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, title))


def turn_on_entering_without_approval(journey, varno):
    open_section(journey, varno, "Entering without approval")
    press(control(journey, varno, "Entering without approval", SWITCHES))
    # The account has no authenticator app yet: the setup key on screen gives the codes, as the app would.
    key = journey.wait_for(lambda: pyatspi.findDescendant(
        journey.application_of(varno.popen.pid),
        lambda acc: bool(acc.name and SETUP_KEY.match(acc.name)) and shown(acc), breadth_first=True),
        "the authenticator's setup key").name
    focus_and_type(journey, control(journey, varno, "The 6-digit code the app shows", FIELDS), totp_now(key))
    press(enabled(journey, lambda: shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Confirm"), "Confirm"))
    focus_and_type(journey, control(journey, varno, "Password, at least 12 characters", FIELDS), PASSWORD)
    focus_and_type(journey, control(journey, varno, "Type it again", FIELDS), PASSWORD)
    press(enabled(journey, lambda: shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, "Turn on"), "Turn on"))
    shown_control(journey, varno, pyatspi.ROLE_LABEL, "Entering without approval: On")
    return key


def own_devices_ask_and_enter():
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

        # A waits on its home page; B asks, A approves, B views A.
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Back"))
        shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Account")
        press(enabled(b_side, lambda: shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON,
                                                    "Ask to join (someone must approve)"), "B's ask button"))
        press(enabled(a_side, lambda: control(a_side, a, "", (pyatspi.ROLE_PUSH_BUTTON,),
                                              lambda n: bool(n and n.startswith("Approve"))), "A's approve button"))
        shown_control(b_side, b, pyatspi.ROLE_IMAGE, "Remote screen")
        b_side.screenshot(os.path.join(SCREENSHOTS, "journey-own-devices-b-views-a.png"))
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "End session"))
        shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "Account")

        # A turns entering without approval on, then waits on its home page again.
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Account"))
        key = turn_on_entering_without_approval(a_side, a)
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Back"))
        shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Account")

        # B enters A with the password and a code; nobody approves on A.
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "Account"))
        open_section(b_side, b, "My devices")
        press(enabled(b_side, lambda: shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "Enter with password"),
                      "B's enter button"))
        focus_and_type(b_side, control(b_side, b, "Password", FIELDS), PASSWORD)
        focus_and_type(b_side, control(b_side, b, "Code from your authenticator app", FIELDS), totp_now(key))
        press(enabled(b_side, lambda: shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "Enter"), "Enter"))
        shown_control(b_side, b, pyatspi.ROLE_IMAGE, "Remote screen")
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, "End session"))

        # A's history shows the entry; "Not me" on it turns entering without approval off here.
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Account"))
        open_section(a_side, a, "Entry history")
        control(a_side, a, "", (pyatspi.ROLE_LABEL,), lambda n: bool(n and " → " in n))
        a_side.screenshot(os.path.join(SCREENSHOTS, "journey-entry-history.png"))
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Not me"))
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, "Yes, not me"))
        shown_control(a_side, a, pyatspi.ROLE_LABEL, "Marked as not me")
        open_section(a_side, a, "Entering without approval")
        shown_control(a_side, a, pyatspi.ROLE_LABEL, "Entering without approval: Off")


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
            "own-devices-ask-and-enter": own_devices_ask_and_enter})
