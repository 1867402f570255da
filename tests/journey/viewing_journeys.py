"""Viewing another computer, as two people do it on two computers: A shares its screen from the home page; B reads
A's code off A's screen, types it into its join field and asks; A sees B's name and lets B control; B's window shows
A's screen, B's pointer moves A's pointer and B's keys type on A; a monitor added on A shows up on B as a second
display; B ends and both go home. A join link handed to B from outside is shown and asked about first, and joins only
once B agrees. Asking needs B's account: B signs in at the local test account service first, and a B that asks
signed out is led through the sign-in and then joins.

Each computer is a `varno` on a private X server of its own, with its own folders; both use the local signalling
server. They are driven only over the accessibility bus, and with xdotool and screen grabs over the pictures."""

import ctypes
import functools
import json
import os
import re
import shutil
import subprocess
import tempfile

import varno_journey as vj
from account_service import AccountService, sign_in_on_page
from varno_journey import Journey, pyatspi

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")
TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "common", "texts", "texts.json")
CODE = re.compile(r"^(\d{4} \d{4} \d{4}|\d{3} \d{3} \d{3})$")
A_SIZE = (1024, 640)
B_SIZE = (1280, 800)
# A keyboard layout with the euro sign on AltGr+5 on both computers: keys travel by their place, so the two sides
# must read the places alike.
LAYOUT = ["-layout", "us", "-variant", "altgr-intl", "-option", "lv3:ralt_switch"]
# The X key codes of the right Alt (AltGr) and 5 keys.
ALTGR, FIVE = 108, 14


def shown(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_VISIBLE)
    except vj.GLib.Error:
        return False


def on_screen(journey, varno, role, name, test=None):
    """A control of the role and name that is on screen now, or None."""
    root = journey.application_of(varno.popen.pid)
    if root is None:
        return None
    return pyatspi.findDescendant(
        root, lambda acc: acc.getRole() == role and (acc.name == name if test is None else test(acc.name))
        and shown(acc), breadth_first=True)


def wait_shown(journey, varno, role, name, test=None):
    return journey.wait_for(lambda: on_screen(journey, varno, role, name, test),
                            "a control of role %s named %r on screen" % (role, name))


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + list(args), check=True, capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout


def press_places(display, keycodes):
    """Presses the keys at these places together and lets them go, as fingers on a keyboard do (xdotool types a
    character by the key it maps, which for the euro sign is a made-up one)."""
    x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise vj.JourneyError("cannot open " + display)
    for code in keycodes:
        xtst.XTestFakeKeyEvent(connection, code, 1, 0)
    for code in reversed(keycodes):
        xtst.XTestFakeKeyEvent(connection, code, 0, 0)
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def extents(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def psnr(first, second):
    """The PSNR in dB of two pictures of one size, as ffmpeg measures it (inf for equal pictures)."""
    out = subprocess.run(["ffmpeg", "-loglevel", "info", "-i", first, "-i", second, "-lavfi", "psnr", "-f", "null",
                          "-"], capture_output=True, text=True, check=True).stderr
    found = re.search(r"average:(inf|[\d.]+)", out)
    if not found:
        raise vj.JourneyError("ffmpeg measured no PSNR: " + out[-400:])
    return float(found.group(1))


def typed_text(log_path):
    """What the key-logging window got: the text of each key press as X looks it up."""
    with open(log_path, errors="replace") as log:
        blocks = log.read().split("\n\n")
    text = ""
    for block in blocks:
        if not block.lstrip().startswith("KeyPress event"):
            continue
        found = re.search(r'XLookupString gives [1-9]\d* bytes: \([0-9a-f ]+\) "(.*)"', block)
        if found:
            text += found.group(1)
    return text


class Texts:
    """The program's texts in one language, by id, with their %1, %2 ... filled in: what the person at the computer
    reads, and what the accessibility bus names the controls."""

    def __init__(self, language):
        self.language = language
        with open(TEXTS, encoding="utf-8") as stored:
            self.by_id = {entry["id"]: entry[language] for entry in json.load(stored)}

    def __call__(self, text_id, *args):
        text = self.by_id[text_id]
        for number, arg in enumerate(args, 1):
            text = text.replace("%%%d" % number, str(arg))
        return text


class Pair:
    """Two computers: A (the journey's display) and B (a second display), each with its own varno, both in the
    language of `texts`. B signs in to its account first unless `b_signed_in` is false."""

    def __init__(self, journey, texts, b_settings=None, b_size=B_SIZE, b_signed_in=True):
        self.j = journey
        self.t = texts
        self.b_display = journey.add_display(*b_size)
        for display in (journey.display, self.b_display):
            subprocess.run(["setxkbmap"] + LAYOUT, check=True, env=dict(os.environ, DISPLAY=display))
        # A key's release can reach A late on a loaded machine (B's toolkit first asks the accessibility bus about
        # every key), and A's X server would repeat the held key meanwhile; the journey counts keys, not repeats.
        subprocess.run(["xset", "r", "off"], check=True, env=dict(os.environ, DISPLAY=journey.display))
        journey.start_signalling_server()
        self.a = journey.start_varno(language=texts.language)
        settings = {"name.remoting": "Noy"}
        settings.update(b_settings or {})
        self.service = AccountService(journey)
        self.b = journey.start_varno(language=texts.language, display=self.b_display, settings=settings,
                                     env={"VARNO_ACCOUNT_URL": self.service.url})
        if b_signed_in:
            self.j.press(wait_shown(self.j, self.b, pyatspi.ROLE_PUSH_BUTTON, self.t("signIn")))
            self.sign_in_on_b()

    def sign_in_on_b(self, asking=False):
        """B's sign-in page is on screen: B signs in by e-mail and is back on its home page, or, `asking`, goes on
        with the ask that waited for the sign-in and shows its request."""
        sign_in_on_page(self.j, self.service, self.b, "noy@example.com", self.t, asked_where_heard_from=True,
                        display=self.b_display)
        wait_shown(self.j, self.b, pyatspi.ROLE_PUSH_BUTTON,
                   self.t("viewerRequestCancel") if asking else self.t("requestToConnect"))

    def screenshot(self, name, display=None):
        """A screen of the journey, saved as journey-<name>-<language>.png to be looked at."""
        self.j.screenshot(os.path.join(SCREENSHOTS, "journey-%s-%s.png" % (name, self.t.language)), display=display)

    def share_on_a(self):
        self.j.press(wait_shown(self.j, self.a, pyatspi.ROLE_PUSH_BUTTON, self.t("homeShareStart")))
        return self.j.wait_for(lambda: on_screen(self.j, self.a, pyatspi.ROLE_LABEL, None,
                                                 lambda n: bool(n and CODE.match(n))),
                               "the 12-digit code on A's page").name

    def ask_on_b(self, code):
        """B types A's code into its join field and asks to connect."""
        field = self.j.wait_for(lambda: on_screen(self.j, self.b, pyatspi.ROLE_ENTRY, self.t("remoteTitle"))
                                or on_screen(self.j, self.b, pyatspi.ROLE_TEXT, self.t("remoteTitle")),
                                "B's join field")
        self.j.type_into(field, code, display=self.b_display)

        def ask_button():
            button = on_screen(self.j, self.b, pyatspi.ROLE_PUSH_BUTTON, self.t("requestToConnect"))
            return button if button and button.getState().contains(pyatspi.STATE_ENABLED) else None
        self.j.press(self.j.wait_for(ask_button, "B's request button, enabled by the code"))

    def approve_on_a(self):
        self.j.wait_for(lambda: on_screen(self.j, self.a, pyatspi.ROLE_LABEL, self.t("requesterAsks", "Noy")),
                        "A's request naming B")
        radio = wait_shown(self.j, self.a, pyatspi.ROLE_RADIO_BUTTON, self.t("canControl"))
        actions = radio.queryAction()
        actions.doAction([actions.getName(i).lower() for i in range(actions.nActions)].index("press"))
        self.j.press(self.j.wait_for_control(self.a, pyatspi.ROLE_PUSH_BUTTON, self.t("approveControl")))

    def b_sees_a(self):
        """Waits for A's picture in B's window and answers the picture's control."""
        surface = wait_shown(self.j, self.b, pyatspi.ROLE_IMAGE, self.t("viewerRemoteScreen"))
        self.j.wait_for(lambda: not on_screen(self.j, self.b, pyatspi.ROLE_ANIMATION, self.t("viewerWaitingPicture")),
                        "the first picture in B's window")
        return surface


def view_control_and_end(language):
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        t = Texts(language)
        pair = Pair(j, t)
        j.wait_for(lambda: pair.b.running() and on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect")),
                   "B's home page")
        # A window on A that writes down every key it gets.
        key_log = os.path.join(j.folder, "keys.log")
        with open(key_log, "w") as out:
            # Line-buffered, so that each key shows in the log as it comes.
            logger = vj.Process(["stdbuf", "-oL", "xev", "-event", "keyboard", "-name", "keylog", "-geometry", "400x300+560+300"],
                                j.environment(LANG="C.UTF-8", LC_ALL="C.UTF-8"), "xev", stdout=out)
        j.processes.append(logger)

        # B reads the code off A's screen and types it into its own join field.
        pair.ask_on_b(pair.share_on_a())
        wait_shown(j, pair.b, pyatspi.ROLE_ANIMATION, t("viewerRequestWaiting"))
        pair.screenshot("viewer-waiting", display=pair.b_display)
        j.wait_for(lambda: on_screen(j, pair.a, pyatspi.ROLE_LABEL, t("requesterAsks", "Noy")), "A's request naming B")
        pair.screenshot("sharer-deciding")

        pair.approve_on_a()
        pair.b_sees_a()
        # At its own pixels the picture is A's screen one to one.
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerOriginal")))
        wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerFit"))
        surface = j.wait_for(lambda: (lambda s: s if s and extents(s)[2:] == A_SIZE else None)(
            on_screen(j, pair.b, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen"))), "B's picture at A's size")
        area = extents(surface)

        grabs = tempfile.mkdtemp(dir=j.folder)
        a_png, b_png = os.path.join(grabs, "a.png"), os.path.join(grabs, "b.png")

        # Under the tab strip and the session strip, B's window shows the top of the picture at A's size. The
        # floating tools keep to the right edge and passing notices to the bottom, so the band left of the one and
        # above the other is what both screens show alike.
        band = (0, 0, area[2] - 120, min(area[3], 400))

        def measured():
            j.screenshot(a_png, area=band)
            # A's pointer is in A's picture; B's own pointer is not part of it.
            j.screenshot(b_png, display=pair.b_display, area=(area[0], area[1]) + band[2:], pointer=False)
            return psnr(a_png, b_png)

        # Approving sends A's window to the background: the comparison starts once it has left A's screen.
        j.wait_for(lambda: not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VarNo$"],
                                              capture_output=True, text=True,
                                              env=dict(os.environ, DISPLAY=j.display)).stdout.strip(),
                   "A's window gone to the background")
        first = measured()
        if first < 30:
            # Kept to be looked at: what each screen showed in the band.
            for side, grab in (("a", a_png), ("b", b_png)):
                shutil.copy(grab, os.path.join(SCREENSHOTS, "journey-first-picture-failed-%s-%s.png" % (side, t.language)))
            raise vj.JourneyError("B's first picture of A measures %.1f dB" % first)
        j.wait_for(lambda: measured() >= 45, "B's picture of A refined to 45 dB")
        pair.screenshot("viewer-viewing", display=pair.b_display)
        pair.screenshot("sharer-sharing")

        # B's pointer over the picture puts A's pointer at the same place.
        target = (300, 200)
        xdotool(pair.b_display, "mousemove", str(area[0] + target[0]), str(area[1] + target[1]))

        def a_pointer_there():
            out = xdotool(j.display, "getmouselocation", "--shell")
            where = dict(line.split("=") for line in out.split())
            return abs(int(where["X"]) - target[0]) <= 2 and abs(int(where["Y"]) - target[1]) <= 2
        j.wait_for(a_pointer_there, "A's pointer at B's place")

        # A click through B's picture brings A's key-logging window forward; then B types on it.
        xdotool(pair.b_display, "mousemove", str(area[0] + 760), str(area[1] + 450), "click", "1")
        j.wait_for(lambda: "keylog" in xdotool(j.display, "getactivewindow", "getwindowname"),
                   "A's key-logging window in front")
        xdotool(pair.b_display, "type", "--delay", "60", "hello ")
        press_places(pair.b_display, [ALTGR, FIVE])
        try:
            j.wait_for(lambda: typed_text(key_log) == "hello €", "'hello €' on A")
        except vj.JourneyError as error:
            raise vj.JourneyError("%s; A got %r" % (error, typed_text(key_log))) from None

        # A second monitor on A becomes a second display tab of A's remote on B. The left half keeps the screen's
        # output, so it stays the display shown first. A's desktop is bare black: the key-logging window is moved
        # over both halves, so that the first display's own picture shows part of it.
        xdotool(j.display, "search", "--name", "keylog", "windowmove", "300", "300")
        for monitor in (["Right", "%d/135x%d/169+%d+0" % (A_SIZE[0] // 2, A_SIZE[1], A_SIZE[0] // 2), "none"],
                        ["Left", "%d/135x%d/169+0+0" % (A_SIZE[0] // 2, A_SIZE[1]), "screen"]):
            subprocess.run(["xrandr", "--setmonitor"] + monitor, check=True, env=dict(os.environ, DISPLAY=j.display))
        second = t("remotesDisplayOf", "", 2)
        wait_shown(j, pair.b, pyatspi.ROLE_PAGE_TAB, "A's second display", lambda n: bool(n) and n.endswith(second))
        half = (A_SIZE[0] // 2, A_SIZE[1])

        def first_display_shown():
            shown_surface = on_screen(j, pair.b, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen"))
            if not shown_surface or extents(shown_surface)[2:] != half:
                return False
            top = (0, 0, half[0], min(half[1], 400))
            j.screenshot(a_png, area=top)
            j.screenshot(b_png, display=pair.b_display, area=extents(shown_surface)[:2] + top[2:], pointer=False)
            return psnr(a_png, b_png) >= 30
        j.wait_for(first_display_shown, "B's picture of A's first display, the left half of A's screen")
        pair.screenshot("viewer-two-displays", display=pair.b_display)

        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))
        wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect"))
        wait_shown(j, pair.a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))


def link_asks_first():
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        pair = Pair(j, Texts("en"))
        j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Request to connect"), "B's home page")
        pair.share_on_a()
        j.press(wait_shown(j, pair.a, pyatspi.ROLE_PUSH_BUTTON, "Copy link"))
        web_link = j.wait_for(lambda: subprocess.run(
            ["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True,
            env=dict(os.environ, DISPLAY=j.display)).stdout.strip(), "A's link on its clipboard")
        link = "varno://j/" + web_link.split("/j/", 1)[1]

        # A second start of varno on B hands the link to the running one, which asks before joining.
        later = j.start_varno(args=[link], display=pair.b_display, home=pair.b.home)
        j.wait_for_exit(later)
        wait_shown(j, pair.b, pyatspi.ROLE_LABEL, "the link", lambda n: bool(n) and n.endswith(web_link.split("/j/")[1]))
        pair.screenshot("viewer-link-offer", display=pair.b_display)
        if on_screen(j, pair.a, pyatspi.ROLE_LABEL, "Noy asks to join this device"):
            raise vj.JourneyError("B joined before it agreed")
        dialog = j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_DIALOG, None, lambda n: True),
                            "B's question about the link")
        join = pyatspi.findDescendant(dialog, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                      and acc.name == "Request to connect")
        j.press(join)
        pair.approve_on_a()
        pair.b_sees_a()


def offered_link(j, varno, link):
    """B's offer of a link on screen, once it names this link."""
    wait_shown(j, varno, pyatspi.ROLE_LABEL, "the link", lambda n: bool(n) and n.endswith(link.split("/j/", 1)[1]))
    return j.wait_for(lambda: on_screen(j, varno, pyatspi.ROLE_DIALOG, None, lambda n: True), "B's question about the link")


def link_given_at_start_is_offered():
    """B starts with A's join link, as a click on a link starts a closed program: once B's home page is there it
    offers the link. A second link comes from another click while the first is offered; it waits, and is offered
    once the first is answered and B is back home."""
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        t = Texts("en")
        pair = Pair(j, t)
        pair.share_on_a()
        j.press(wait_shown(j, pair.a, pyatspi.ROLE_PUSH_BUTTON, t("shareCopyLink")))
        web_link = j.wait_for(lambda: subprocess.run(
            ["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True,
            env=dict(os.environ, DISPLAY=j.display)).stdout.strip(), "A's link on its clipboard")
        link = "varno://j/" + web_link.split("/j/", 1)[1]
        later_link = "varno://j/715204938261#7c1e5a93d02f4b68e1a9c3d5f7b20e84"

        # B was closed; the link starts it.
        pair.b.end()
        pair.b = j.start_varno(args=[link], display=pair.b_display, home=pair.b.home,
                               env={"VARNO_ACCOUNT_URL": pair.service.url})
        dialog = offered_link(j, pair.b, web_link)
        pair.screenshot("viewer-link-offer-at-start", display=pair.b_display)

        # Another click on a link while the first is offered: the running B takes it over and keeps it waiting.
        if j.wait_for_exit(j.start_varno(args=[later_link], display=pair.b_display, home=pair.b.home)) != 0:
            raise vj.JourneyError("the second start did not hand its link over")
        offered_link(j, pair.b, web_link)
        j.press(pyatspi.findDescendant(dialog, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                       and acc.name == t("requestToConnect")))
        pair.approve_on_a()
        pair.b_sees_a()
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))
        dialog = offered_link(j, pair.b, later_link)
        j.press(pyatspi.findDescendant(dialog, lambda acc: acc.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                       and acc.name == t("linkOfferDecline")))
        j.wait_for(lambda: not on_screen(j, pair.b, pyatspi.ROLE_DIALOG, None, lambda n: True), "the offer closed")


def signed_out_asks_after_signing_in():
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        t = Texts("en")
        pair = Pair(j, t, b_signed_in=False)
        # Signed out, B's card says a sign-in is needed and names nobody.
        wait_shown(j, pair.b, pyatspi.ROLE_LABEL, t("signInNeeded"))
        if on_screen(j, pair.b, pyatspi.ROLE_LABEL, t("remoteSeenAs", "Noy")):
            raise vj.JourneyError("B's card names the typed name while signed out")
        pair.ask_on_b(pair.share_on_a())
        # The ask leads to the sign-in page and goes on by itself once B has signed in.
        wait_shown(j, pair.b, pyatspi.ROLE_PAGE_TAB, t("signInEmail"))
        pair.screenshot("viewer-sign-in-to-ask", display=pair.b_display)
        pair.sign_in_on_b(asking=True)
        pair.approve_on_a()
        pair.b_sees_a()
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))
        wait_shown(j, pair.b, pyatspi.ROLE_LABEL, t("remoteSeenAs", "Noy"))
        if on_screen(j, pair.b, pyatspi.ROLE_LABEL, t("signInNeeded")):
            raise vj.JourneyError("B's card still asks for a sign-in")


if __name__ == "__main__":
    vj.run({"view-control-and-end": functools.partial(view_control_and_end, "en"),
            "view-control-and-end-th": functools.partial(view_control_and_end, "th"),
            "view-control-and-end-lo": functools.partial(view_control_and_end, "lo"),
            "link-asks-first": link_asks_first,
            "link-given-at-start-is-offered": link_given_at_start_is_offered,
            "signed-out-asks-after-signing-in": signed_out_asks_after_signing_in})
