"""A VNC server on this machine, reached through the VNC screens as a screen reader user does it: signed in to an
account that has another device, the home page lists that device; an x11vnc server with a password on a second
private display is added on the add page, starred by being the first, shown on the home page, connected to with
its password (which the accessibility bus reads only as dots), and its screen shows in the session; a click and a
typed text land on the server's display. In a smaller window, the controls that cannot act read as off, and a
click where the bus says a kind of device is chooses it rather than pressing the Save fixed below the page."""

import os
import re
import socket
import subprocess
import time

import varno_journey as vj
from account_journeys import ADDRESS, AccountService, sign_in_by_code
from varno_journey import Journey, pyatspi

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
SERVER_SIZE = (800, 500)
# The window on the server's display that hears the click and the keys: its place and size there.
LISTENER = (100, 80, 400, 250)
PASSWORD = "sesame-7"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class VncServer:
    """x11vnc with a password over a display of its own, with a window (xev) that reports what reaches it."""

    def __init__(self, journey):
        read_end, write_end = os.pipe()
        xvfb = vj.Process(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SERVER_SIZE,
                           "-nolisten", "tcp", "-noreset"], dict(os.environ), "Xvfb (server)", pass_fds=(write_end,))
        journey.processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise vj.JourneyError("the server's Xvfb gave no display number: " + xvfb.stderr())
                number += chunk
        self.display = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["xsetroot", "-solid", "#2a6f97"], env=env, check=True)
        self.events = open(os.path.join(journey.folder, "xev.txt"), "w+b")
        listener = vj.Process(["stdbuf", "-oL", "xev", "-geometry", "%dx%d+%d+%d" % (LISTENER[2], LISTENER[3],
                                                                                       LISTENER[0], LISTENER[1])],
                              env, "xev", stdout=self.events)
        journey.processes.append(listener)
        self.port = free_port()
        server = vj.Process(["x11vnc", "-display", self.display, "-rfbport", str(self.port), "-localhost",
                             "-passwd", PASSWORD, "-forever", "-shared", "-quiet", "-noxdamage"], env, "x11vnc")
        journey.processes.append(server)
        journey.wait_for(self._answers, "x11vnc to listen")

    def _answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1) as probe:
                return probe.recv(12).startswith(b"RFB ")
        except OSError:
            return False

    def heard(self):
        self.events.flush()
        with open(self.events.name, "rb") as read:
            return read.read().decode(errors="replace")

    def grab(self, path):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                        "%dx%d" % SERVER_SIZE, "-i", self.display, "-frames:v", "1", path],
                       check=True, env=dict(os.environ, DISPLAY=self.display))
        return path


def shown(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except vj.GLib.Error:
        return False


def sensitive(acc):
    """Whether the control can act, as the bus says it: Qt clears both of these states of a control that is off."""
    try:
        states = acc.getState()
        return states.contains(pyatspi.STATE_ENABLED) and states.contains(pyatspi.STATE_SENSITIVE)
    except vj.GLib.Error:
        return False


def shown_control(journey, varno, roles, name):
    """A control with one of the roles and the name that is on screen now."""
    def look():
        root = journey.application_of(varno.popen.pid)
        if root is None:
            return None
        return pyatspi.findDescendant(root, lambda acc: acc.getRole() in roles and acc.name == name and shown(acc),
                                      breadth_first=True)
    return journey.wait_for(look, "a control named %r on screen" % name)


def extents(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def xdotool(journey, *args):
    subprocess.run(["xdotool"] + list(args), check=True, env=journey.environment())


def type_into(journey, varno, name, text, clear=False):
    field = shown_control(journey, varno, (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT), name)
    journey.type_into(field, text, clear=clear)


def psnr(journey, picture, server, folder):
    """The PSNR in dB of the session's picture on the program's screen against the server's own screen."""
    x, y, w, h = extents(picture)
    shown_path = os.path.join(folder, "shown.png")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                    "%dx%d" % (w, h), "-i", "%s+%d,%d" % (journey.display, x, y), "-frames:v", "1", "-vf",
                    "scale=%d:%d" % SERVER_SIZE, shown_path], check=True, env=journey.environment())
    own = server.grab(os.path.join(folder, "server.png"))
    compared = subprocess.run(["ffmpeg", "-loglevel", "info", "-i", shown_path, "-i", own, "-lavfi", "psnr", "-f",
                               "null", "-"], capture_output=True, text=True, check=True)
    found = re.search(r"average:(inf|[0-9.]+)", compared.stderr)
    if not found:
        raise vj.JourneyError("ffmpeg gave no PSNR: " + compared.stderr[-400:])
    return float("inf") if found.group(1) == "inf" else float(found.group(1))


def connect_to(j, server, screenshots=False):
    """A program signed in to an account with another device adds the server on the add page and connects to it
    with its password; returns the program and the session's picture on screen. With `screenshots`, the add and
    connect pages are kept to be looked at."""
    service = AccountService(j)
    service.add_device(j, ADDRESS, "laptop-0000000000000000000000000", "Office laptop", "windows")
    varno = j.start_varno(language="en", env={"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key})
    buttons = (pyatspi.ROLE_PUSH_BUTTON,)

    # The home page's lower sections are the signed-in account's: its other devices, and the VNC devices.
    # The other device made the account, so this sign-in is not asked where the user heard of VarNo.
    sign_in_by_code(j, service, varno, asked_where_heard_from=False)
    j.press(shown_control(j, varno, buttons, "Back"))
    shown_control(j, varno, (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING), "Office laptop")

    # The own devices come first, so the VNC section may start below the window's edge.
    j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Add device"))
    type_into(j, varno, "Device name", "Test server")
    type_into(j, varno, "Address", "127.0.0.1")
    type_into(j, varno, "Port", str(server.port), clear=True)
    j.press(shown_control(j, varno, (pyatspi.ROLE_RADIO_BUTTON,), "Another device with a VNC server"))
    if screenshots:
        j.screenshot(os.path.join(SCREENSHOTS, "journey-vnc-add.png"))
    j.press(shown_control(j, varno, buttons, "Save"))

    # The first device added is starred, so the home page shows it (perhaps below the window's edge).
    j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Test server"))
    j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Connect")
    if screenshots:
        j.screenshot(os.path.join(SCREENSHOTS, "journey-vnc-connect.png"))
    type_into(j, varno, "VNC password", PASSWORD)
    # Another program on the bus reads the hidden password as its dots, never as the typed text.
    field = shown_control(j, varno, (pyatspi.ROLE_PASSWORD_TEXT,), "VNC password")
    j.wait_for(lambda: field.queryText().characterCount == len(PASSWORD), "the typed password in its field")
    read = field.queryText().getText(0, -1)
    if read == PASSWORD or len(set(read)) != 1:
        raise vj.JourneyError("the bus reads the hidden password as %r" % read)
    j.press(shown_control(j, varno, buttons, "Connect"))

    picture = shown_control(j, varno, (pyatspi.ROLE_IMAGE,), "Test server")
    return varno, picture


def click_listener(j, picture):
    """Clicks through the session's picture on the middle of the server's listening window."""
    x, y, w, h = extents(picture)
    at = (LISTENER[0] + LISTENER[2] // 2, LISTENER[1] + LISTENER[3] // 2)
    xdotool(j, "mousemove", str(x + at[0] * w // SERVER_SIZE[0]), str(y + at[1] * h // SERVER_SIZE[1]), "click", "1")


def vnc_add_connect_type_click():
    with Journey(width=1280, height=800) as j:
        server = VncServer(j)
        _, picture = connect_to(j, server, screenshots=True)
        best = j.wait_for(lambda: (lambda db: db if db >= 30 else None)(psnr(j, picture, server, j.folder)),
                          "the server's screen in the session (PSNR of 30 dB or more)")
        print("  PSNR %.1f dB" % best, flush=True)
        j.screenshot(os.path.join(SCREENSHOTS, "journey-vnc-session.png"))

        # A click on the listening window, then keys: both reach the server's display.
        click_listener(j, picture)
        j.wait_for(lambda: "ButtonRelease event" in server.heard(), "the click on the server's display")
        xdotool(j, "type", "--delay", "60", "vnc")
        typed = re.compile(r"KeyPress event.*?keysym 0x76, v\).*?KeyPress event.*?keysym 0x6e, n\)"
                           r".*?KeyPress event.*?keysym 0x63, c\)", re.S)
        j.wait_for(lambda: typed.search(server.heard()), "the typed text on the server's display")


def off_controls_and_the_kind_above_save():
    """In a window of 1120×720: "Request to connect" reads as off until a code is typed, and "Not open" as off; on the
    add page, whose Save stands fixed below the scrolling page, a screen reader user moves to the other kind of
    device and clicks where the bus says it is, which chooses it rather than pressing Save."""
    with Journey(width=1120, height=720) as j:
        service = AccountService(j)
        service.add_device(j, ADDRESS, "laptop-0000000000000000000000000", "Office laptop", "windows")
        varno = j.start_varno(language="en", env={"VARNO_ACCOUNT_URL": service.url, "VARNO_TICKET_KEY": service.key})
        buttons = (pyatspi.ROLE_PUSH_BUTTON,)

        ask = shown_control(j, varno, buttons, "Request to connect")
        if sensitive(ask):
            raise vj.JourneyError("'Request to connect' reads as one to press with nothing typed")
        type_into(j, varno, "Remote another device", "100049143915")
        j.wait_for(lambda: sensitive(ask), "'Request to connect' to read as on once a code is typed")
        xdotool(j, "key", "ctrl+a", "BackSpace")
        j.wait_for(lambda: not sensitive(ask), "'Request to connect' to read as off once the code is gone")

        # The other device of the account has no program open.
        sign_in_by_code(j, service, varno, asked_where_heard_from=False)
        j.press(shown_control(j, varno, buttons, "Back"))
        not_open = j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Not open Office laptop")
        if sensitive(not_open):
            raise vj.JourneyError("'Not open' reads as one to press")

        j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Add device"))
        type_into(j, varno, "Device name", "Test server")
        type_into(j, varno, "Address", "127.0.0.1")
        other = j.wait_for_control(varno, pyatspi.ROLE_RADIO_BUTTON, "Another device with a VNC server")
        save = shown_control(j, varno, buttons, "Save")

        # A screen reader moves to the choice, and the user clicks it where the bus says it is.
        def focused_and_shown():
            if other.getState().contains(pyatspi.STATE_FOCUSED) and shown(other):
                return True
            other.queryComponent().grabFocus()
            return False
        j.wait_for(focused_and_shown, "the other kind of device in focus and on screen")
        x, y, w, h = extents(other)
        j.screenshot(os.path.join(SCREENSHOTS, "journey-vnc-add-kind.png"))
        xdotool(j, "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
        j.wait_for(lambda: other.getState().contains(pyatspi.STATE_CHECKED), "the other kind of device chosen")
        if not shown(save):
            raise vj.JourneyError("the click at the choice left the add page")
        j.press(save)

        # Saved as another device, the device asks for its VNC password, where a Mac would ask for its own.
        j.press(j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Test server"))
        shown_control(j, varno, (pyatspi.ROLE_PASSWORD_TEXT,), "VNC password")


if __name__ == "__main__":
    vj.run({"vnc-add-connect-type-click": vnc_add_connect_type_click,
            "off-controls-and-the-kind-above-save": off_controls_and_the_kind_above_save})
