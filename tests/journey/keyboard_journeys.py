"""The main road by the keyboard alone, as two people do it on two computers who use no mouse: A reaches "Share
screen" with Tab and starts it with Space; B tabs to its join field, types A's code and tabs on to "Request to
connect"; A tabs to the permission choices, moves to "Can control" with an arrow key and approves with Space. B
presses a special key, then types on A's key-logging window, Alt+Left included, and ends.

Keys are typed with xdotool on each computer's display; what has the focus and what the screens show are read over
the accessibility bus, as a screen reader reads them. The viewer's tools keep no keyboard (every key typed while
the picture has it goes to the remote), so B presses them as a screen reader does, over the bus."""

import varno_journey as vj
from varno_journey import Journey, pyatspi
from session_tools_journeys import open_tool, pressed_keys, start_key_log
from viewing_journeys import CODE, Pair, Texts, on_screen, wait_shown, xdotool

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

        # B presses Esc among the special keys; the keyboard stays with the remote, so what B types next reaches
        # A, Alt+Left as Alt+Left rather than B's way back home.
        open_tool(j, pair.b, t("viewerSpecialKeys"))
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Esc"))
        expected = ["Escape"]
        j.wait_for(lambda: pressed_keys(key_log) == expected, "Esc on A")
        xdotool(pair.b_display, "key", "h", "i", "alt+Left")
        expected += ["h", "i", "Alt_L", "Left"]
        try:
            j.wait_for(lambda: pressed_keys(key_log) == expected, "h, i and Alt+Left typed on B, on A")
        except vj.JourneyError as error:
            raise vj.JourneyError("%s; A got %s" % (error, pressed_keys(key_log))) from None
        pair.screenshot("keyboard-viewer", display=pair.b_display)

        # B ends; both are home again.
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerEnd")))
        wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect"))
        wait_shown(j, pair.a, pyatspi.ROLE_PUSH_BUTTON, t("homeShareStart"))


if __name__ == "__main__":
    vj.run({"the-main-road-by-the-keyboard": the_main_road_by_the_keyboard})
