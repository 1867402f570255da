"""The viewer's tools in a running session between two computers, as in viewing_journeys.py: A shares and lets B
control.

- The clipboard: a text copied on one computer reaches the other, both ways, only while A's switch shares it.
- The special keys: the keys and shortcuts of B's on-screen keyboard arrive as key presses in a window on A, and
  its Ctrl+Alt+Del reaches A's input, which on this desktop has no such key and only notes it in its log; a key
  clicked with the mouse leaves the keyboard with the remote, so keys typed on B next, Alt+Left too, reach A.

Everything is driven over the accessibility bus, with xdotool, and with xclip on each computer's display."""

import os
import re
import subprocess

import varno_journey as vj
from varno_journey import Journey, pyatspi
from session_files_journeys import connect
from viewing_journeys import Pair, Texts, extents, on_screen, wait_shown, xdotool

A_SIZE = (1280, 800)
# How long a text copied while the clipboard is not shared is watched for on the other side. Nothing can show
# that it will never come; it is watched for several times as long as either side takes to notice a copy.
UNSHARED_WATCH = 5.0


def clipboard_of(display):
    """The text on the display's clipboard, or None while it has none."""
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                         env=dict(os.environ, DISPLAY=display))
    return out.stdout.decode(errors="replace") if out.returncode == 0 else None


def copy(j, display, text):
    """Copies the text on the display, as a program the user copied it in does: xclip holds the clipboard until
    another program takes it."""
    source = os.path.join(j.folder, "copied-%d.txt" % len(j.processes))
    with open(source, "w") as out:
        out.write(text)
    j.processes.append(vj.Process(["xclip", "-quiet", "-selection", "clipboard", source],
                                  dict(os.environ, DISPLAY=display), "xclip"))
    j.wait_for(lambda: clipboard_of(display) == text, "%r on the clipboard of %s" % (text, display))


def keeps(j, what, holds, seconds):
    """Fails as soon as `holds()` stops holding within `seconds`."""
    try:
        broken = j.wait_for(lambda: not holds(), what, limit=seconds)
    except vj.JourneyError:
        return
    if broken:
        raise vj.JourneyError("no longer " + what)


def switch_named(j, varno, name):
    """The on-off switch of that name on screen (its label beside it bears the same name)."""
    return on_screen(j, varno, pyatspi.ROLE_CHECK_BOX, name)


def open_tool(j, varno, name):
    """Presses the tool of that name among the floating tools over the picture, on the bar or in the More panel."""
    def tool():
        return on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, name, lambda n: n == name or n.startswith(name + ", "))
    if not tool():
        if not on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, "More"):
            j.press(wait_shown(j, varno, pyatspi.ROLE_PUSH_BUTTON, "Tools"))
        j.wait_for(lambda: tool() or on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, "More"), "the tools' bar")
        if not tool():
            j.press(on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, "More"))
    j.press(j.wait_for(tool, "the tool %r" % name))


def details_say(j, varno, line):
    """Waits for a line of the session's details in the More panel; the panel is opened whenever it is not open
    (the floating tools close it again when they hide)."""
    title = line.split(": ", 1)[0] + ": "

    def shown_line(test):
        return on_screen(j, varno, pyatspi.ROLE_LABEL, line, test) or on_screen(j, varno, pyatspi.ROLE_STATIC, line, test)

    def pressed_until(name, shown):
        # A press, then a wait for what it opens, so that a slow opening is not taken for a closed panel and
        # pressed shut again; what never opens is pressed again by the next look.
        button = on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, name)
        if button:
            j.press(button)
            try:
                j.wait_for(shown, "what %r opens" % name, limit=20)
            except vj.JourneyError:
                pass
        return bool(button)

    def said():
        if shown_line(None):
            return True
        if not shown_line(lambda n: bool(n) and n.startswith(title)):
            if not pressed_until("More", lambda: shown_line(lambda n: bool(n) and n.startswith(title))):
                pressed_until("Tools", lambda: on_screen(j, varno, pyatspi.ROLE_PUSH_BUTTON, "More"))
        return False
    j.wait_for(said, "%r in the session's details" % line)


def clipboard_both_ways_when_shared():
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        pair = Pair(j, Texts("en"))
        connect(j, pair)
        # The switch of the running share: the one shown while A decided goes once A shares.
        j.wait_for(lambda: on_screen(j, pair.a, pyatspi.ROLE_LABEL, "Noy is controlling this device"),
                   "A sharing with B")
        # Looked up afresh at each use: on a loaded machine the switch found first can still be the one that goes.
        def switch():
            return j.wait_for(lambda: switch_named(j, pair.a, "Share the clipboard"), "A's clipboard switch")

        def switch_is(on):
            found = switch_named(j, pair.a, "Share the clipboard")
            return found is not None and found.getState().contains(pyatspi.STATE_CHECKED) == on
        if switch().getState().contains(pyatspi.STATE_CHECKED):
            raise vj.JourneyError("the clipboard is shared before A chose to share it")
        details_say(j, pair.b, "Clipboard: Off at the sharer")

        # Not shared: each computer keeps its own text.
        copy(j, j.display, "copied on A, not shared")
        copy(j, pair.b_display, "copied on B, not shared")
        keeps(j, "each computer with its own text", lambda: clipboard_of(j.display) == "copied on A, not shared"
              and clipboard_of(pair.b_display) == "copied on B, not shared", UNSHARED_WATCH)

        # Shared by A's switch: B hears of it, then texts go both ways.
        j.press(switch())
        j.wait_for(lambda: switch_is(True), "A's clipboard switch on")
        details_say(j, pair.b, "Clipboard: Shared")
        copy(j, j.display, "from A to B · ข้อความ")
        j.wait_for(lambda: clipboard_of(pair.b_display) == "from A to B · ข้อความ", "A's text on B's clipboard")
        copy(j, pair.b_display, "and back from B to A")
        j.wait_for(lambda: clipboard_of(j.display) == "and back from B to A", "B's text on A's clipboard")

        # Off again: nothing more goes either way.
        j.press(switch())
        j.wait_for(lambda: switch_is(False), "A's clipboard switch off")
        details_say(j, pair.b, "Clipboard: Off at the sharer")
        copy(j, j.display, "copied on A after the switch went off")
        copy(j, pair.b_display, "copied on B after the switch went off")
        keeps(j, "each computer with its own text once the switch went off",
              lambda: clipboard_of(j.display) == "copied on A after the switch went off"
              and clipboard_of(pair.b_display) == "copied on B after the switch went off", UNSHARED_WATCH)


# Where the key-logging window lies on A's screen: x, y, width and height.
KEY_LOG_PLACE = (700, 400, 400, 300)


def pressed_keys(log_path):
    """The names of the keys a key-logging window got pressed, in order."""
    with open(log_path, errors="replace") as log:
        blocks = log.read().split("\n\n")
    names = []
    for block in blocks:
        if block.lstrip().startswith("KeyPress event"):
            found = re.search(r"\(keysym 0x[0-9a-f]+, ([^)]+)\)", block)
            if found:
                names.append(found.group(1))
    return names


def start_key_log(j):
    """Opens a window on A at KEY_LOG_PLACE that writes down every key and mouse button it gets, and returns the
    path of what it writes."""
    key_log = os.path.join(j.folder, "keys.log")
    with open(key_log, "w") as out:
        logger = vj.Process(["stdbuf", "-oL", "xev", "-event", "keyboard", "-event", "button", "-name", "keylog",
                             "-geometry", "%dx%d+%d+%d" % (KEY_LOG_PLACE[2:] + KEY_LOG_PLACE[:2])],
                            j.environment(LANG="C.UTF-8", LC_ALL="C.UTF-8"), "xev", stdout=out)
    j.processes.append(logger)
    return key_log


def special_keys_reach_the_sharer():
    with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
        pair = Pair(j, Texts("en"))
        key_log = start_key_log(j)
        connect(j, pair)
        # The key-logging window is in front on A, where the keys land.
        window = xdotool(j.display, "search", "--sync", "--name", "keylog").split()[0]
        xdotool(j.display, "windowactivate", "--sync", window)
        j.wait_for(lambda: "keylog" in xdotool(j.display, "getactivewindow", "getwindowname"),
                   "A's key-logging window in front")

        open_tool(j, pair.b, "Special keys")
        expected = []
        for key, name in (("Esc", "Escape"), ("Tab", "Tab"), ("Enter", "Return"), ("←", "Left")):
            j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, key))
            expected.append(name)
            j.wait_for(lambda: pressed_keys(key_log) == expected, "%s on A" % "+".join(expected))

        # A shortcut of the Ctrl key: Ctrl goes down, then A.
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Ctrl shortcuts"))
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Ctrl + A, Select all"))
        expected += ["Control_L", "a"]
        j.wait_for(lambda: pressed_keys(key_log) == expected, "Ctrl + A on A")

        # Ctrl+Alt+Del reaches A's input, which cannot press it here and says so; a key sent after it
        # arrives after it, so by then any key it had pressed would be in the window's log too.
        a_log = os.path.join(pair.a.home, vj.DEBUG_LOG)

        def noted():
            return os.path.exists(a_log) and "Ctrl+Alt+Del" in open(a_log, errors="replace").read()
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Ctrl shortcuts"))
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Ctrl+Alt+Del, Windows only"))
        j.wait_for(noted, "Ctrl+Alt+Del noted by A's input")
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "→"))
        expected.append("Right")
        try:
            j.wait_for(lambda: pressed_keys(key_log) == expected, "the key after Ctrl+Alt+Del on A")
        except vj.JourneyError as error:
            raise vj.JourneyError("%s; A got %s" % (error, pressed_keys(key_log))) from None

        # A special key clicked with the mouse keeps no keyboard: what is typed on B next reaches A, Space as
        # Space (not a second press of the key) and Alt+Left as Alt+Left (not B's way back home).
        x, y, width, height = extents(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Tab"))
        xdotool(pair.b_display, "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")
        expected.append("Tab")
        j.wait_for(lambda: pressed_keys(key_log) == expected, "the clicked Tab on A")
        xdotool(pair.b_display, "key", "space", "alt+Left")
        expected += ["space", "Alt_L", "Left"]
        try:
            j.wait_for(lambda: pressed_keys(key_log) == expected, "Space and Alt+Left typed on B, on A")
        except vj.JourneyError as error:
            raise vj.JourneyError("%s; A got %s" % (error, pressed_keys(key_log))) from None
        if not on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, "Hide keyboard"):
            raise vj.JourneyError("B left the session's screen")


if __name__ == "__main__":
    vj.run({"clipboard-both-ways-when-shared": clipboard_both_ways_when_shared,
            "special-keys-reach-the-sharer": special_keys_reach_the_sharer})
