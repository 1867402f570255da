"""The viewer's special keys in a running session between two computers, as in viewing_journeys.py: A shares and
lets B control. The keys and shortcuts of B's on-screen keyboard arrive as key presses in a window on A, and its
Ctrl+Alt+Del reaches A's input, which on this desktop has no such key and only notes it in its log.

Everything is driven over the accessibility bus and with xdotool."""

import os
import re

import varno_journey as vj
from varno_journey import Journey, pyatspi
from session_files_journeys import connect
from viewing_journeys import Pair, Texts, on_screen, wait_shown, xdotool

A_SIZE = (1280, 800)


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


def special_keys_reach_the_sharer():
    # Each varno writes its diagnostic log under its own home.
    os.environ["VARNO_DEBUG_LOG"] = "varno-debug.log"
    try:
        with Journey(width=A_SIZE[0], height=A_SIZE[1]) as j:
            pair = Pair(j, Texts("en"))
            key_log = os.path.join(j.folder, "keys.log")
            with open(key_log, "w") as out:
                logger = vj.Process(["stdbuf", "-oL", "xev", "-event", "keyboard", "-name", "keylog",
                                     "-geometry", "400x300+700+400"], j.environment(LANG="C.UTF-8", LC_ALL="C.UTF-8"),
                                    "xev", stdout=out)
            j.processes.append(logger)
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
            a_log = os.path.join(pair.a.home, "varno-debug.log")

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
    finally:
        os.environ.pop("VARNO_DEBUG_LOG", None)


if __name__ == "__main__":
    vj.run({"special-keys-reach-the-sharer": special_keys_reach_the_sharer})
