"""Signing in to an account, as a screen reader user does it: two computers, each a `varno` on a display of its own,
sign in to one account of the local test account service with a one-time code sent by e-mail. The code is read
off the service's log, where the test service writes every code it sends. The first sign-in makes the account
and asks where the user heard of VarNo; the second signs in to the same account and is not asked. Each then shows
the account page with the account's address as its name.

The own-devices journey goes on from there: each computer lists the other under My devices, open, and the entry
history has no entries yet. The longer one goes on further: one asks the other and is let in by its user; then the
other lets the account's devices in by themselves with a password and the authenticator app, the first enters with
both, and "Not me" in the entry history turns it off again. Another enters from the home page and from the page of
all devices, and "Not me" while it is in ends its session. Both programs run on one machine and describe themselves with the same computer name, so a
device is told apart by what its card offers, never by its name."""

import base64
import hashlib
import hmac
import os
import re
import select
import signal
import struct
import subprocess
import threading
import time

import varno_journey as vj
from varno_journey import Journey, pyatspi
from account_service import AccountService, press, shown, shown_control, sign_in_on_page
from viewing_journeys import CODE, Texts, extents

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
ADDRESS = "ann@example.com"
ENGLISH = Texts("en")
# The password that lets the account's other devices into B, and where B's user turns if the authenticator is lost.
PASSWORD = "Correct-Horse-Battery-7"
SUPPORT = "help@journey.example"
LABELS = (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)
FIELDS = (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY)
SETUP_KEY = re.compile(r"^[A-Z2-7]{4}( [A-Z2-7]{1,4})+$")


class PolkitStandIn:
    """polkit's authority on the journey's own bus (polkit_stand_in.py), which the journeys' copy of the program
    (PolkitStandIn.program()) asks instead of the system bus when VARNO_TEST_SYSTEM_BUS names it: it lets every owner
    check through and keeps the actions it was asked for, as they come."""

    def __init__(self, journey):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "polkit_stand_in.py")
        self.process = journey._start(["/usr/bin/python3", script], "polkit stand-in", env=dict(os.environ),
                                      stdout=subprocess.PIPE)
        out = self.process.popen.stdout
        ready, _, _ = select.select([out], [], [], vj.LIMIT)
        if not ready or out.readline().decode().strip() != "ready":
            raise vj.JourneyError("the polkit stand-in did not start: " + self.process.stderr())
        self.checks = []
        threading.Thread(target=self._read, args=(out,), daemon=True).start()

    def _read(self, out):
        for line in out:
            self.checks.append(line.decode().strip())

    @staticmethod
    def bus():
        """The address the programs use as their system bus."""
        return os.environ["DBUS_SESSION_BUS_ADDRESS"]

    @staticmethod
    def program():
        """The journeys' copy of `varno`, with its core beside it: the program the build ships asks only the
        system bus."""
        return os.path.join(vj.build_dir(), "tests/journey/program/varno")


def type_secret(journey, field, text):
    """Types a secret into a password field until the field holds as many characters. On a loaded machine the
    accessibility bus can answer a key's notice too late, and the program then takes the key twice or not at all;
    the dots still count the characters, so a spoilt entry is cleared and typed again."""
    for attempt in range(3):
        journey.type_into(field, text, clear=attempt > 0)
        try:
            journey.wait_for(lambda: field.queryText().characterCount == len(text), "%d characters in %r" % (
                len(text), field.name), limit=30)
            return
        except vj.JourneyError:
            continue
    raise vj.JourneyError("the password field never held the %d characters typed" % len(text))


def sign_in_by_code(journey, service, varno, asked_where_heard_from, t=ENGLISH):
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("signIn")))
    sign_in_on_page(journey, service, varno, ADDRESS, t, asked_where_heard_from)
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
    shown_control(journey, varno, pyatspi.ROLE_LABEL, ADDRESS)


def control_now(journey, varno, name, roles, test=None):
    """The control on screen with one of the roles whose name is `name` (or, with `test`, passes it), if any."""
    root = journey.application_of(varno.popen.pid)
    if root is None:
        return None
    return pyatspi.findDescendant(
        root, lambda acc: acc.getRole() in roles and (test(acc.name) if test else acc.name == name) and shown(acc),
        breadth_first=True)


def control(journey, varno, name, roles, test=None):
    """Waits for a control on screen with one of the roles whose name is `name` (or, with `test`, passes it)."""
    return journey.wait_for(lambda: control_now(journey, varno, name, roles, test),
                            "a control named %r on screen" % name)


class Notices:
    """The texts that the programs' passing notices showed, heard from the accessibility bus as they came: a notice
    stays a few seconds, and a walk of a busy program's tree can take longer."""

    def __init__(self, journey):
        self.heard = set()
        journey.listen(self._heard, "object:property-change:accessible-name", "object:state-changed:showing")

    def _heard(self, event):
        try:
            self.heard.add((event.source.get_process_id(), event.source.name))
        except vj.GLib.Error:
            pass  # the control went meanwhile


def notice(journey, varno, notices, name):
    """A passing notice with this text on the program's screen now, or heard since the watch began: a watch begun
    just before what brings the notice on."""
    roles = LABELS + (pyatspi.ROLE_ALERT, pyatspi.ROLE_NOTIFICATION)
    journey.wait_for(lambda: (varno.popen.pid, name) in notices.heard or control_now(journey, varno, name, roles),
                     "a notice %r" % name)


def open_section(journey, varno, title):
    """Picks a row of the account page's list of sections."""
    press(shown_control(journey, varno, pyatspi.ROLE_LIST_ITEM, title))


def signed_in_in_english(a_side, b_side):
    """A and B, each a `varno` in English on its own display, signed in to one account of the test service. Gives
    the two and the environment they were started with."""
    service = AccountService(a_side)
    b_side.signalling_url = a_side.start_signalling_server(account_key=service.key)
    env = {"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key}
    a = a_side.start_varno(language="en", env=env)
    sign_in_by_code(a_side, service, a, asked_where_heard_from=True)
    b = b_side.start_varno(language="en", env=env)
    sign_in_by_code(b_side, service, b, asked_where_heard_from=False)
    return a, b, env


def own_devices_list_each_other():
    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, _ = signed_in_in_english(a_side, b_side)

        # Each lists the other, open: only another device's card has an options menu.
        for journey, varno in ((a_side, a), (b_side, b)):
            open_section(journey, varno, "My devices")
            control(journey, varno, "", (pyatspi.ROLE_PUSH_BUTTON,), lambda n: bool(n and n.startswith("Options ")))
            control(journey, varno, "", LABELS, lambda n: bool(n) and n.startswith("Open · "))
        a_side.screenshot(os.path.join(SCREENSHOTS, "journey-own-devices-a.png"))
        # Neither has an entry without approval yet.
        open_section(a_side, a, "Entry history")
        shown_control(a_side, a, pyatspi.ROLE_LABEL, "No entries without approval yet")


def totp(setup_key):
    """The authenticator's code of now for a setup key as the screen groups it, computed here as an authenticator
    app does (time-based, SHA-1, 30 s, 6 digits), independently of the program and the service."""
    key = setup_key.replace(" ", "")
    secret = base64.b32decode(key + "=" * (-len(key) % 8))
    digest = hmac.new(secret, struct.pack(">Q", int(time.time()) // 30), hashlib.sha1).digest()
    offset = digest[-1] & 0x0F
    return "%06d" % ((struct.unpack(">I", digest[offset:offset + 4])[0] & 0x7FFFFFFF) % 1000000)


def act(control):
    """Presses or toggles a control through its action, whichever it offers."""
    actions = control.queryAction()
    names = [actions.getName(i).lower() for i in range(actions.nActions)]
    actions.doAction(next(names.index(name) for name in ("press", "toggle", "click") if name in names))


def on_screen(journey, varno, roles, test):
    root = journey.application_of(varno.popen.pid)
    if root is None:
        return None
    return pyatspi.findDescendant(root, lambda acc: acc.getRole() in roles and test(acc.name) and shown(acc),
                                  breadth_first=True)


def present(journey, varno, roles, name):
    """A control by its role and name on the page, also below the fold of a page that scrolls, where the bus
    counts it neither showing nor visible."""
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(root, lambda acc: acc.getRole() in roles and acc.name == name,
                                      breadth_first=True)
    return journey.wait_for(look, "a control named %r" % name)


def field(journey, varno, name):
    return control(journey, varno, name, FIELDS)


def key(journey, name):
    subprocess.run(["xdotool", "key", name], check=True, env=dict(os.environ, DISPLAY=journey.display))


def password_fields(journey, varno, *names):
    """The password fields on screen named so, in the order of the names, once all are there."""
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        found = []
        pyatspi.findAllDescendants(root, lambda acc: acc.getRole() == pyatspi.ROLE_PASSWORD_TEXT and acc.getState(
            ).contains(pyatspi.STATE_VISIBLE) and found.append(acc))
        named = [next((acc for acc in found if acc.name == name), None) for name in names]
        return named if all(named) else None
    return journey.wait_for(look, "password fields named %s" % ", ".join(map(repr, names)))


def go_home(journey, varno, t):
    """Goes back page by page until the home page is alone on screen."""
    def home():
        # One look: the page can go between two looks, which would leave nothing to press.
        back = on_screen(journey, varno, (pyatspi.ROLE_PUSH_BUTTON,), lambda n: n == t("back"))
        if back:
            # A button of a page that is leaving loses its actions, also between two calls: its actions are read
            # once, and one without "press" leaves it to the next look, which finds the page after.
            actions = back.queryAction()
            names = [actions.getName(i).lower() for i in range(actions.nActions)]
            if "press" in names:
                actions.doAction(names.index("press"))
            return None
        return on_screen(journey, varno, (pyatspi.ROLE_PUSH_BUTTON,), lambda n: n == t("requestToConnect"))
    journey.wait_for(home, "the home page")


def names_a_requester(t):
    before, after = t("requesterAsks").split("%1")
    return lambda n: bool(n) and n.startswith(before) and n.endswith(after) and len(n) > len(before) + len(after)


def sees_the_other(journey, varno, t):
    shown_control(journey, varno, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen"))
    journey.wait_for(lambda: not on_screen(journey, varno, (pyatspi.ROLE_ANIMATION,),
                                           lambda n: n == t("viewerWaitingPicture")), "the first picture")


def both_signed_in(a_side, b_side, t):
    """A and B, each a `varno` in the language of `t` on its own display, signed in to one account of the test
    service, which names the support address. Gives the two and the environment they were started with."""
    # A key's release can come late on a loaded machine, and a repeated key would spoil the typed password.
    for journey in (a_side, b_side):
        subprocess.run(["xset", "r", "off"], check=True, env=dict(os.environ, DISPLAY=journey.display))
    service = AccountService(a_side)
    b_side.polkit = PolkitStandIn(b_side)
    b_side.signalling_url = a_side.start_signalling_server(account_key=service.key)
    env = {"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key, "VARNO_SUPPORT_EMAIL": SUPPORT,
           "VARNO_TEST_SYSTEM_BUS": PolkitStandIn.bus()}
    a = a_side.start_varno(language=t.language, env=env, program=PolkitStandIn.program())
    sign_in_by_code(a_side, service, a, True, t)
    b = b_side.start_varno(language=t.language, env=env, program=PolkitStandIn.program())
    sign_in_by_code(b_side, service, b, False, t)
    return a, b, env


def turn_on_entering_without_approval(b_side, b, t, shot):
    """B turns entering without approval on: the authenticator app first, confirmed with a code computed from the
    setup key on the screen, then the password; B's home page is alone on screen again after. Gives the setup key."""
    shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
    press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
    open_section(b_side, b, t("unattendedTitle"))
    act(control(b_side, b, t("unattendedTitle"), (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)))
    # The owner check went to polkit, which may ask B's user.
    b_side.wait_for(lambda: "example.varno.allow-unattended 1" in b_side.polkit.checks, "the owner check")
    setup_key = control(b_side, b, "the setup key", LABELS, lambda n: bool(n and SETUP_KEY.match(n))).name
    shot(b_side, "own-authenticator")
    # Return in the code boxes confirms, as "Confirm" below them does.
    b_side.type_into(field(b_side, b, t("totpCodeLabel")), totp(setup_key))
    key(b_side, "Return")
    b_side.wait_for(lambda: not on_screen(b_side, b, LABELS, lambda n: n == setup_key), "the authenticator set up")
    password, again = password_fields(b_side, b, t("passwordLabel"), t("typeAgain"))
    type_secret(b_side, password, PASSWORD)
    type_secret(b_side, again, PASSWORD)
    shot(b_side, "own-unattended-setup")
    # Return in the second field turns it on, as "Turn on" below the fold does.
    key(b_side, "Return")
    control(b_side, b, t("unattendedTitle") + ": " + t("unattendedOn"), LABELS)
    # The authenticator card names the support address of the settings.
    present(b_side, b, LABELS, t("totpLost", SUPPORT))
    shot(b_side, "own-unattended-on")
    go_home(b_side, b, t)
    return setup_key


def own_devices_ask_and_enter(language):
    """A asks its own device B, and B's user approves; then B lets the account's devices in by themselves with a
    password and the authenticator app, and A enters B with both and nobody at B; B's history shows the entry, and
    "Not me" there turns entering without approval off again."""
    t = Texts(language)

    def shot(journey, name):
        journey.screenshot(os.path.join(SCREENSHOTS, "journey-%s-%s.png" % (name, language)))

    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, _ = both_signed_in(a_side, b_side, t)

        # Each sees the other open.
        for journey, varno in ((a_side, a), (b_side, b)):
            open_section(journey, varno, t("myDevicesTitle"))
            control(journey, varno, "", LABELS, lambda n: bool(n) and n.startswith(t("deviceOpen") + " · "))
        shot(a_side, "own-devices-open")

        # B takes an ask only with its home page alone on screen.
        go_home(b_side, b, t)
        press(control(a_side, a, t("askOwnApproval"), (pyatspi.ROLE_PUSH_BUTTON,)))
        control(b_side, b, "", LABELS, names_a_requester(t))
        shot(b_side, "own-ask-deciding")
        act(shown_control(b_side, b, pyatspi.ROLE_RADIO_BUTTON, t("canControl")))
        # In the longer languages the approve button lies below the fold.
        press(present(b_side, b, (pyatspi.ROLE_PUSH_BUTTON,), t("approveControl")))
        sees_the_other(a_side, a, t)
        shot(a_side, "own-viewing")
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))

        setup_key = turn_on_entering_without_approval(b_side, b, t, shot)

        # A enters B with the password and a fresh code; nobody at B approves.
        go_home(a_side, a, t)
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
        open_section(a_side, a, t("myDevicesTitle"))
        press(control(a_side, a, t("enterWithPassword"), (pyatspi.ROLE_PUSH_BUTTON,)))
        type_secret(a_side, password_fields(a_side, a, t("passwordPill"))[0], PASSWORD)
        a_side.type_into(field(a_side, a, t("entryCodeLabel")), totp(setup_key))
        shot(a_side, "own-entry-dialog")
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("enter")))
        sees_the_other(a_side, a, t)
        if on_screen(b_side, b, LABELS, names_a_requester(t)):
            raise vj.JourneyError("B asked its user although A entered with the password and the code")
        shot(a_side, "own-entered")
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))

        # B's history shows the entry; "Not me" turns entering without approval off on B.
        shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
        open_section(b_side, b, t("entryHistoryTitle"))
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("notMe")))
        shot(b_side, "own-not-me")
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("notMeYes")))
        control(b_side, b, t("entryMarkedNotMe"), LABELS)
        open_section(b_side, b, t("unattendedTitle"))
        control(b_side, b, t("unattendedTitle") + ": " + t("unattendedOff"), LABELS)


def enter_with_the_dialog(a_side, a, t, setup_key):
    """Fills the entry dialog, wherever the ask opened it, with B's password and a fresh code, and enters."""
    type_secret(a_side, password_fields(a_side, a, t("passwordPill"))[0], PASSWORD)
    a_side.type_into(field(a_side, a, t("entryCodeLabel")), totp(setup_key))
    press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("enter")))
    sees_the_other(a_side, a, t)


def pointer_of(journey):
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, check=True,
                         env=dict(os.environ, DISPLAY=journey.display)).stdout
    where = dict(line.split("=") for line in out.split())
    return int(where["X"]), int(where["Y"])


def move_pointer(journey, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True, env=dict(os.environ, DISPLAY=journey.display))


def own_device_entered_anywhere_then_not_me():
    """A enters B without approval from the home page's My devices tile, and again from the page of all its
    devices; while A controls B, B's user says "Not me" for that entry: A's viewer ends with its text at once and
    B's pointer no longer follows A's."""
    t = ENGLISH

    def shot(journey, name):
        journey.screenshot(os.path.join(SCREENSHOTS, "journey-%s-en.png" % name))

    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, env = both_signed_in(a_side, b_side, t)
        go_home(b_side, b, t)
        setup_key = turn_on_entering_without_approval(b_side, b, t, shot)

        # From the home page's tile, once B is open there.
        go_home(a_side, a, t)

        # The tiles lie under the share card, which holds the switch of entering without approval while signed
        # in, so the tile may be below the fold of the page.
        def remote_b():
            root = a_side.application_of(a.popen.pid)
            found = root and pyatspi.findDescendant(
                root, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and bool(acc.name)
                and acc.name.startswith(t("homeDeviceRemote") + " "), breadth_first=True)
            return found if found and found.getState().contains(pyatspi.STATE_ENABLED) else None
        press(a_side.wait_for(remote_b, "B's tile offering Remote"))
        shot(a_side, "own-entry-from-home")
        # A dialog closed without an answer ends that ask, and the next one opens it again.
        password_fields(a_side, a, t("passwordPill"))
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("cancel")))
        a_side.wait_for(lambda: not on_screen(a_side, a, (pyatspi.ROLE_PUSH_BUTTON,), lambda n: n == t("enter")),
                        "the entry dialog closed")
        press(a_side.wait_for(remote_b, "B's tile offering Remote again"))
        enter_with_the_dialog(a_side, a, t, setup_key)
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))

        # Again from the page of all devices, once B's home page is alone again.
        shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
        go_home(a_side, a, t)
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("homeMyDevicesSeeAllName")))
        press(control(a_side, a, t("enterWithPassword"), (pyatspi.ROLE_PUSH_BUTTON,)))
        shot(a_side, "own-entry-from-all-devices")
        enter_with_the_dialog(a_side, a, t, setup_key)

        # A's pointer over the picture moves B's.
        x, y, width, height = extents(shown_control(a_side, a, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen")))
        before = pointer_of(b_side)
        move_pointer(a_side, x + width // 3, y + height // 3)
        a_side.wait_for(lambda: pointer_of(b_side) != before, "B's pointer following A's")

        # B's user brings the program forward (a second start does) and says the entry was not them.
        second_start = b_side.start_varno(home=b.home, env=env, program=PolkitStandIn.program())
        if b_side.wait_for_exit(second_start) != 0:
            raise vj.JourneyError("a second start on B did not hand over to the first")
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
        open_section(b_side, b, t("entryHistoryTitle"))
        # The newest entry, the one A is in now, comes first.
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("notMe")))
        notices = Notices(a_side)
        press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("notMeYes")))

        # A's viewer ends with its text and A is back on the page of all devices it entered from; A's pointer
        # where the picture was moves B's no more.
        notice(a_side, a, notices, t("failurePeerLeft"))
        shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("enterWithPassword"))
        shot(a_side, "own-not-me-ended")
        left_at = pointer_of(b_side)
        move_pointer(a_side, x + 2 * width // 3, y + 2 * height // 3)
        control(b_side, b, t("entryMarkedNotMe"), LABELS)
        if pointer_of(b_side) != left_at:
            raise vj.JourneyError("B's pointer still followed A's after Not me")


def own_device_declines_then_lets_in_twice():
    """B asks A from the home page's My devices tile while A's account page is open: A cannot take the ask, and B
    reads that A has another request. Back on its home page A takes B's next ask, and A's user declines it. A is free
    again at once: B's next ask from the tile reaches A's user, who lets B in, and so does the ask after that
    session."""
    t = ENGLISH

    def shot(journey, name):
        journey.screenshot(os.path.join(SCREENSHOTS, "journey-%s-en.png" % name))

    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, _ = both_signed_in(a_side, b_side, t)
        go_home(a_side, a, t)
        go_home(b_side, b, t)

        def remote_a():
            # Once A's last picture shows on its tile, the tile's Remote lies below the fold.
            root = b_side.application_of(b.popen.pid)
            found = root and pyatspi.findDescendant(
                root, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and bool(acc.name) and acc.name.startswith(
                    t("homeDeviceRemote") + " "), breadth_first=True)
            return found if found and found.getState().contains(pyatspi.STATE_ENABLED) else None

        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
        open_section(a_side, a, t("myDevicesTitle"))
        notices = Notices(b_side)
        press(b_side.wait_for(remote_a, "A's tile offering Remote"))
        notice(b_side, b, notices, t("failureBusy"))
        shot(b_side, "own-ask-busy")
        go_home(a_side, a, t)

        press(b_side.wait_for(remote_a, "A's tile offering Remote once A is home"))
        control(a_side, a, "", LABELS, names_a_requester(t))
        notices = Notices(b_side)
        press(present(a_side, a, (pyatspi.ROLE_PUSH_BUTTON,), t("decline")))
        notice(b_side, b, notices, t("failureDeclined"))
        shot(b_side, "own-ask-declined")

        for turn in ("first", "second"):
            # A's home page is alone again, with nothing shared.
            shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
            press(b_side.wait_for(remote_a, "A's tile offering Remote, the %s time after the decline" % turn))
            control(a_side, a, "", LABELS, names_a_requester(t))
            # Control is preselected for an own device's ask.
            press(present(a_side, a, (pyatspi.ROLE_PUSH_BUTTON,), t("approveControl")))
            sees_the_other(b_side, b, t)
            press(shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))


def own_device_ask_that_hears_nothing():
    """B asks A while A's program is stopped and cannot answer: B shows at once that it waits, with Cancel, and
    Cancel gives the ask up. Asked again, the wait ends with what befell A once A's program is killed. A starts
    again; B's next ask reaches A, whose user declines it, and B then joins a code of a share that A starts."""
    t = ENGLISH

    def shot(journey, name):
        journey.screenshot(os.path.join(SCREENSHOTS, "journey-%s-en.png" % name))

    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, env = signed_in_in_english(a_side, b_side)
        go_home(a_side, a, t)
        go_home(b_side, b, t)

        def remote_a(offered):
            """A's tile on B's home page offering the button `offered` ("Remote" or "Not open"), enabled or not as
            it is now. The tile's button may lie below the fold."""
            root = b_side.application_of(b.popen.pid)
            return root and pyatspi.findDescendant(
                root, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and bool(acc.name)
                and acc.name.startswith(t(offered) + " "), breadth_first=True)

        def enabled(control):
            return control if control and control.getState().contains(pyatspi.STATE_ENABLED) else None

        b_side.wait_for(lambda: enabled(remote_a("homeDeviceRemote")), "A's tile offering Remote")
        shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))

        # A stops answering: its program is stopped, its connections stay open, and the server still lists it.
        os.kill(a.popen.pid, signal.SIGSTOP)
        press(b_side.wait_for(lambda: enabled(remote_a("homeDeviceRemote")), "A's tile offering Remote"))
        control(b_side, b, t("remoteReaching"), (pyatspi.ROLE_ANIMATION,))
        cancel = shown_control(b_side, b, pyatspi.ROLE_PUSH_BUTTON, t("cancel"))
        shot(b_side, "own-ask-reaching")
        press(cancel)
        b_side.wait_for(lambda: not on_screen(b_side, b, (pyatspi.ROLE_ANIMATION,),
                                              lambda n: n == t("remoteReaching")), "the wait given up")

        # Asked again, the wait ends by itself with what befell the device once A's program is killed and its
        # connections end.
        press(b_side.wait_for(lambda: enabled(remote_a("homeDeviceRemote")), "A's tile offering Remote again"))
        control(b_side, b, t("remoteReaching"), (pyatspi.ROLE_ANIMATION,))
        notices = Notices(b_side)
        os.kill(a.popen.pid, signal.SIGKILL)
        a.popen.wait()
        notice(b_side, b, notices, t("failureOwnDeviceUnreachable"))
        b_side.wait_for(lambda: not on_screen(b_side, b, (pyatspi.ROLE_ANIMATION,),
                                              lambda n: n == t("remoteReaching")), "the wait ended")

        # A's tile reads "Not open" until A is started again and comes back open.
        b_side.wait_for(lambda: remote_a("homeDeviceNotOpen"), "A's tile not open")
        a = a_side.start_varno(home=a.home, env=env)
        shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
        press(b_side.wait_for(lambda: enabled(remote_a("homeDeviceRemote")),
                              "A's tile offering Remote after A's restart"))
        control(a_side, a, "", LABELS, names_a_requester(t))
        notices = Notices(b_side)
        press(present(a_side, a, (pyatspi.ROLE_PUSH_BUTTON,), t("decline")))
        notice(b_side, b, notices, t("failureDeclined"))

        # A shares; B types A's code and asks, and the request reaches A.
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart")))
        code = control(a_side, a, "A's code", LABELS, lambda n: bool(n and CODE.match(n))).name
        join_field = b_side.wait_for(lambda: on_screen(b_side, b, FIELDS, lambda n: n == t("remoteTitle")),
                                     "B's join field")
        b_side.type_into(join_field, code)
        press(b_side.wait_for(lambda: enabled(on_screen(b_side, b, (pyatspi.ROLE_PUSH_BUTTON,),
                                                        lambda n: n == t("requestToConnect"))),
                              "B's Request to connect, enabled by the code"))
        control(a_side, a, "", LABELS, names_a_requester(t))
        shot(a_side, "own-ask-then-code")


def rename(journey, varno, name):
    """Types the new name over the old in the rename dialog on screen and says OK."""
    journey.type_into(field(journey, varno, ENGLISH("deviceNameTitle")), name, clear=True)
    press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, ENGLISH("ok")))


def pixels(journey, area):
    """The screen's pixels in `area` (x, y, width, height) as RGB bytes, one row after another."""
    path = journey.screenshot(os.path.join(journey.folder, "area.png"), area=area, pointer=False)
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def tile_picture(journey, varno, name):
    """The part of the home page's tile of device `name` where its last picture lies, once it shows one: a block
    of the band under the name unlike the band's fill. None while the tile shows no picture."""
    root = journey.application_of(varno.popen.pid)
    if root is None:
        return None
    line = pyatspi.findDescendant(root, lambda acc: acc.getRole() in LABELS and acc.name == name and shown(acc),
                                  breadth_first=True)
    if not line:
        return None
    x, y, width, height = extents(line)
    # Under the tile's first line, the dot and the name, as wide as the name's line and as high as the picture.
    area = (x, y + height + 10, width, 70)
    if area[1] + area[3] > 800:
        return None
    data = pixels(journey, area)
    colours = [data[i:i + 3] for i in range(0, len(data) - 2, 3)]
    fill = max(set(colours), key=colours.count)
    unlike = sum(1 for colour in colours if max(abs(a - b) for a, b in zip(colour, fill)) > 40)
    return area if unlike > len(colours) // 20 else None


def own_devices_keep_their_names_and_pictures():
    """A renames itself and B on its page of devices, and B's tile on A's home page has the new name at once. A
    remotes B from that tile; once the session ends, the tile shows B's last picture. Both programs start again,
    and both devices keep the names A gave them, on both computers."""
    t = ENGLISH
    front, back = "Front desk", "Back office"

    def shot(journey, name):
        journey.screenshot(os.path.join(SCREENSHOTS, "journey-%s-en.png" % name))

    with Journey(width=1280, height=800) as a_side, Journey(width=1280, height=800) as b_side:
        a, b, env = signed_in_in_english(a_side, b_side)

        # Both computers carry one name; A renames itself, then B, whose card offers options.
        open_section(a_side, a, t("myDevicesTitle"))
        options = control(a_side, a, "", (pyatspi.ROLE_PUSH_BUTTON,), lambda n: bool(n and n.startswith(
            t("deviceOptions") + " ")))
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("renameDevice")))
        rename(a_side, a, front)
        control(a_side, a, t("thisDeviceName", front), LABELS)
        press(options)
        press(control(a_side, a, "", (pyatspi.ROLE_MENU_ITEM,), lambda n: bool(n and n.endswith(t("renameDevice")))))
        rename(a_side, a, back)
        present(a_side, a, (pyatspi.ROLE_PUSH_BUTTON,), t("deviceOptions") + " " + back)

        # A's home tile of B has the new name, without a visit to the page of all devices; B, back on its home
        # page after the renames, reads the list again, and its tile of A has A's new name.
        go_home(a_side, a, t)
        go_home(b_side, b, t)
        control(b_side, b, front, LABELS)

        def remote_b():
            # Below the share card, the tile's Remote may lie below the fold.
            root = a_side.application_of(a.popen.pid)
            found = root and pyatspi.findDescendant(
                root, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name == t("homeDeviceRemote") + " "
                + back, breadth_first=True)
            return found if found and found.getState().contains(pyatspi.STATE_ENABLED) else None
        press(a_side.wait_for(remote_b, "B's tile, renamed, offering Remote"))
        control(b_side, b, "", LABELS, names_a_requester(t))
        press(present(b_side, b, (pyatspi.ROLE_PUSH_BUTTON,), t("approveControl")))
        sees_the_other(a_side, a, t)
        press(shown_control(a_side, a, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))

        # The session's last picture of B shows on B's tile.
        # The tiles lie below the share card: the page is scrolled down to them, again on each look that finds no
        # picture, since a scroll made before the home page is back moves nothing.
        move_pointer(a_side, 640, 500)

        def scrolled_to_the_picture():
            area = tile_picture(a_side, a, back)
            if area is None:
                subprocess.run(["xdotool", "click", "--repeat", "10", "--delay", "50", "5"], check=True,
                               env=dict(os.environ, DISPLAY=a_side.display))
            return area
        area = a_side.wait_for(scrolled_to_the_picture, "B's last picture on its home tile")
        shot(a_side, "own-device-tile-picture")
        a_side.screenshot(os.path.join(SCREENSHOTS, "journey-own-device-tile-picture-area-en.png"), area=area)

        # Both start again, and each lists both devices under the names A gave them.
        for varno in (a, b):
            varno.end()
            if "Failed to get image" in varno.stderr():
                raise vj.JourneyError("a device's picture was asked for and not found")
        a = a_side.start_varno(home=a.home, env=env)
        b = b_side.start_varno(home=b.home, env=env)
        for journey, varno, mine, other in ((a_side, a, front, back), (b_side, b, back, front)):
            press(shown_control(journey, varno, pyatspi.ROLE_PUSH_BUTTON, t("accountTitle")))
            open_section(journey, varno, t("myDevicesTitle"))
            control(journey, varno, t("thisDeviceName", mine), LABELS)
            present(journey, varno, (pyatspi.ROLE_PUSH_BUTTON,), t("deviceOptions") + " " + other)
        shot(b_side, "own-devices-names-kept")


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
            "own-devices-list-each-other": own_devices_list_each_other,
            "own-device-declines-then-lets-in-twice": own_device_declines_then_lets_in_twice,
            "own-device-ask-that-hears-nothing": own_device_ask_that_hears_nothing,
            "own-devices-ask-and-enter": lambda: own_devices_ask_and_enter("en"),
            "own-devices-ask-and-enter-th": lambda: own_devices_ask_and_enter("th"),
            "own-devices-ask-and-enter-lo": lambda: own_devices_ask_and_enter("lo"),
            "own-device-entered-anywhere-then-not-me": own_device_entered_anywhere_then_not_me,
            "own-devices-keep-their-names-and-pictures": own_devices_keep_their_names_and_pictures})
