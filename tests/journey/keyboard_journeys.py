"""The main road by the keyboard alone, as two people do it on two computers who use no mouse: A reaches "Share
screen" with Tab and starts it with Space; B tabs to its join field, types A's code and tabs on to "Request to
connect"; A tabs to the permission choices, moves to "Can control" with an arrow key and approves with Space. In
the remote, B takes the keyboard back for the tools with Ctrl+Alt+Home, opens the special keys with Space, which
keep the keyboard, tabs to their Esc and sends it with Space, and gives the keyboard back to the remote with
Ctrl+Alt+Home again; then with Return on Esc and Esc itself; types on A's key-logging window, Alt+Left included;
with the tools open by keys, clicks on the picture, which reaches A and gives the remote the keys; and ends the
session with Enter, all by keys but that click. The join field is empty after the join, ready for the next code.
The same road of keys runs in a VNC session.

Keys are typed with xdotool on each computer's display; what has the focus and what the screens show are read over
the accessibility bus, as a screen reader reads them. Of the combination, only Ctrl and Alt reach A, which does
nothing with them; its Home never does."""

import varno_journey as vj
from varno_journey import Journey, pyatspi
from session_tools_journeys import KEY_LOG_PLACE, pressed_keys, start_key_log
from viewing_journeys import CODE, Pair, Texts, extents, on_screen, wait_shown, xdotool
import vnc_journeys

A_SIZE = (1280, 800)
# More Tab presses than any screen on the road has controls before the one sought.
MOST_TABS = 40


def focused(j, varno):
    """The control of the varno's window that has the keyboard focus, or None. The panes that hold it report the
    focus too; the control is the innermost."""
    root = j.application_of(varno.popen.pid)
    if root is None:
        return None
    holding = pyatspi.findAllDescendants(root, lambda acc: acc.getState().contains(pyatspi.STATE_FOCUSED))
    return holding[-1] if holding else None


def described(acc):
    return None if acc is None else (acc.getRole(), acc.name, acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def tab_to(j, varno, display, roles, name):
    """Presses Tab on the display until a control of one of the roles and of that name has the focus, and returns
    it."""
    for _ in range(MOST_TABS):
        now = focused(j, varno)
        if now is not None and now.getRole() in roles and now.name == name:
            return now
        before = described(now)
        xdotool(display, "key", "Tab")
        j.wait_for(lambda: described(focused(j, varno)) != before, "the focus to move on from %r" % (before,))
    raise vj.JourneyError("Tab never reached %r in %d presses" % (name, MOST_TABS))


def wait_tools_have_keys(j, varno):
    j.wait_for(lambda: (lambda now: now is not None and now.getRole() == pyatspi.ROLE_PUSH_BUTTON)(focused(j, varno)),
               "the focus on the tools' bar")


def wait_remote_has_keys(j, varno):
    j.wait_for(lambda: (lambda now: now is None or now.getRole() != pyatspi.ROLE_PUSH_BUTTON)(focused(j, varno)),
               "the keys back with the remote")


def special_keys_esc(j, varno, display, tool, first_key):
    """From the tools' bar, which has the keys: Tab to the special keys' tool and Space opens them with the focus
    on their first key; Tab to their Esc and Space sends it."""
    tab_to(j, varno, display, (pyatspi.ROLE_PUSH_BUTTON,), tool)
    xdotool(display, "key", "space")
    wait_shown(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Esc")
    j.wait_for(lambda: (lambda now: now is not None and now.name == first_key)(focused(j, varno)),
               "the focus on the first special key")
    tab_to(j, varno, display, (pyatspi.ROLE_PUSH_BUTTON,), "Esc")
    xdotool(display, "key", "space")


def bring_forward(j, display, name):
    """The window of that name on screen has the keyboard of its display, as after a click on it."""
    window = xdotool(display, "search", "--sync", "--onlyvisible", "--name", name).split()[0]
    xdotool(display, "windowactivate", "--sync", window)
    j.wait_for(lambda: xdotool(display, "getactivewindow").split() == [window], "%s in front" % name)


def the_main_road_by_the_keyboard():
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        t = Texts("en")
        pair = Pair(j, t)
        key_log = start_key_log(j)
        # The new window took A's keyboard; the person at A goes back to VarNo's window.
        xdotool(j.display, "search", "--sync", "--name", "keylog")

        # A shares.
        bring_forward(j, j.display, "^VarNo$")
        tab_to(j, pair.a, j.display, (pyatspi.ROLE_PUSH_BUTTON,), t("homeShareStart"))
        xdotool(j.display, "key", "space")
        code = j.wait_for(lambda: on_screen(j, pair.a, pyatspi.ROLE_LABEL, None, lambda n: bool(n and CODE.match(n))),
                          "the 12-digit code on A's page").name

        # B types the code and asks.
        j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect")), "B's home page")
        bring_forward(j, pair.b_display, "^VarNo$")
        field = tab_to(j, pair.b, pair.b_display, (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), t("remoteTitle"))
        xdotool(pair.b_display, "type", "--delay", "60", code)
        j.wait_for(lambda: field.queryText().getText(0, -1).replace(" ", "") == code.replace(" ", ""),
                   "A's code in B's join field")
        tab_to(j, pair.b, pair.b_display, (pyatspi.ROLE_PUSH_BUTTON,), t("requestToConnect"))
        xdotool(pair.b_display, "key", "space")
        wait_shown(j, pair.b, pyatspi.ROLE_ANIMATION, t("viewerRequestWaiting"))

        # A moves from "View only" to "Can control" with an arrow key and approves.
        j.wait_for(lambda: on_screen(j, pair.a, pyatspi.ROLE_LABEL, t("requesterAsks", "Noy")), "A's request naming B")
        tab_to(j, pair.a, j.display, (pyatspi.ROLE_RADIO_BUTTON,), t("viewOnly"))
        xdotool(j.display, "key", "Right")
        j.wait_for(lambda: (lambda now: now is not None and now.name == t("canControl")
                            and now.getState().contains(pyatspi.STATE_CHECKED))(focused(j, pair.a)),
                   "\"Can control\" chosen and in focus on A")
        tab_to(j, pair.a, j.display, (pyatspi.ROLE_PUSH_BUTTON,), t("approveControl"))
        xdotool(j.display, "key", "space")
        pair.b_sees_a()

        # On A the key-logging window is in front, where B's keys land.
        bring_forward(j, j.display, "keylog")

        # B's keys go to A now: B takes them back for the tools, and the focus is on the tools' bar. The special keys,
        # opened by the keyboard, keep it: Tab goes on to their Esc key. The combination again gives the keys back to
        # the remote from there.
        expected = []

        def a_got(what):
            try:
                j.wait_for(lambda: pressed_keys(key_log) == expected, what)
            except vj.JourneyError as error:
                raise vj.JourneyError("%s; A got %s" % (error, pressed_keys(key_log))) from None

        def take_keys_back():
            xdotool(pair.b_display, "key", "ctrl+alt+Home")
            expected.extend(["Control_L", "Alt_L"])
            wait_tools_have_keys(j, pair.b)

        take_keys_back()
        special_keys_esc(j, pair.b, pair.b_display, t("viewerSpecialKeys"), t("keysHideKeyboard"))
        expected.append("Escape")
        a_got("Esc from the special keys on A")
        xdotool(pair.b_display, "key", "ctrl+alt+Home")
        wait_remote_has_keys(j, pair.b)
        xdotool(pair.b_display, "type", "--delay", "60", "abc")
        expected.extend(["a", "b", "c"])
        a_got("a, b and c typed on B after the combination from the special keys, on A")

        # Return presses the special keys' Esc as Space does, and Esc gives the keys back to the remote, so what B
        # types next reaches A, Alt+Left as Alt+Left rather than B's way back home.
        take_keys_back()
        tab_to(j, pair.b, pair.b_display, (pyatspi.ROLE_PUSH_BUTTON,), "Esc")
        xdotool(pair.b_display, "key", "Return")
        expected.append("Escape")
        a_got("Esc from the special keys by Return on A")
        xdotool(pair.b_display, "key", "Escape")
        wait_remote_has_keys(j, pair.b)
        xdotool(pair.b_display, "key", "h", "i", "alt+Left")
        expected.extend(["h", "i", "Alt_L", "Left"])
        a_got("h, i and Alt+Left typed on B, on A")
        pair.screenshot("keyboard-viewer", display=pair.b_display)

        # With the tools open by keys, a click on the picture reaches A's key-logging window and gives the remote
        # the keys again.
        take_keys_back()
        a_got("Ctrl and Alt of the combination that opened the tools, on A")
        surface = wait_shown(j, pair.b, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen"))
        x, y, w, h = extents(surface)
        on_log = (KEY_LOG_PLACE[0] + KEY_LOG_PLACE[2] // 2, KEY_LOG_PLACE[1] + KEY_LOG_PLACE[3] // 2)
        xdotool(pair.b_display, "mousemove", str(x + on_log[0] * w // A_SIZE[0]), str(y + on_log[1] * h // A_SIZE[1]),
                "click", "1")
        def a_clicked():
            with open(key_log, errors="replace") as log:
                return "ButtonRelease event" in log.read()
        j.wait_for(a_clicked, "B's click on the picture, on A's key-logging window")
        wait_remote_has_keys(j, pair.b)
        xdotool(pair.b_display, "key", "x")
        expected.append("x")
        a_got("x typed on B after the click, on A")

        # B ends from the tools' bar; both are home again, and no Home of the combination ever reached A.
        take_keys_back()
        a_got("Ctrl and Alt of the last combination on A")
        tab_to(j, pair.b, pair.b_display, (pyatspi.ROLE_PUSH_BUTTON,), t("viewerEndRemote"))
        xdotool(pair.b_display, "key", "KP_Enter")
        wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect"))
        wait_shown(j, pair.a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))
        with open(key_log, errors="replace") as log:
            if "Home)" in log.read():
                raise vj.JourneyError("the Home of Ctrl+Alt+Home reached A")

        # The request took the code: B's join field is empty for the next one, which is typed whole.
        def join_field_text():
            now = (on_screen(j, pair.b, pyatspi.ROLE_ENTRY, t("remoteTitle"))
                   or on_screen(j, pair.b, pyatspi.ROLE_TEXT, t("remoteTitle")))
            return None if now is None else now.queryText().getText(0, -1)
        j.wait_for(lambda: join_field_text() == "", "B's join field empty after the join")


def the_keys_of_a_vnc_session():
    with Journey(width=1280, height=800) as j:
        server = vnc_journeys.VncServer(j)
        varno, picture = vnc_journeys.connect_to(j, server)
        # The pointer rests on the server's listening window, where the keys of the session land.
        vnc_journeys.click_listener(j, picture)
        j.wait_for(lambda: server.heard().count("ButtonRelease event") == 1, "the first click on the server's display")
        expected = []

        def server_got(what):
            try:
                j.wait_for(lambda: pressed_keys(server.events.name) == expected, what)
            except vj.JourneyError as error:
                raise vj.JourneyError("%s; the server got %s" % (error, pressed_keys(server.events.name))) from None

        def take_keys_back():
            xdotool(j.display, "key", "ctrl+alt+Home")
            expected.extend(["Control_L", "Alt_L"])
            wait_tools_have_keys(j, varno)

        # Ctrl+Alt+Home, Space on "Special keys", Tab to their Esc and Space: Esc reaches the server; the combination
        # again gives the keys back to the picture, and what is typed next reaches the server.
        take_keys_back()
        special_keys_esc(j, varno, j.display, "Special keys", "Hide keyboard")
        expected.append("Escape")
        server_got("Esc from the special keys on the server")
        xdotool(j.display, "key", "ctrl+alt+Home")
        wait_remote_has_keys(j, varno)
        xdotool(j.display, "type", "--delay", "60", "abc")
        expected.extend(["a", "b", "c"])
        server_got("a, b and c typed after the combination from the special keys, on the server")

        # With the tools open by keys, a click on the picture reaches the server and gives the picture the keys.
        take_keys_back()
        server_got("Ctrl and Alt of the combination that opened the tools, on the server")
        vnc_journeys.click_listener(j, picture)
        j.wait_for(lambda: server.heard().count("ButtonRelease event") == 2,
                   "the click on the picture with the tools open, on the server's display")
        wait_remote_has_keys(j, varno)
        xdotool(j.display, "key", "x")
        expected.append("x")
        server_got("x typed after the click, on the server")
        if "Home)" in server.heard():
            raise vj.JourneyError("the Home of Ctrl+Alt+Home reached the server")


if __name__ == "__main__":
    vj.run({"the-main-road-by-the-keyboard": the_main_road_by_the_keyboard,
            "the-keys-of-a-vnc-session": the_keys_of_a_vnc_session})
