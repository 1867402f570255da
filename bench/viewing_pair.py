"""Sets up the glass-to-glass benchmark's two computers as people would: two `varno` programs on two private
1920 x 1080 X displays, A sharing its screen and B viewing it full screen at the picture's own pixels, joined by
A's code and approved on A's screen, all through the programs' windows over the accessibility bus, as the viewing
journey does. The benchmark program measures on the displays; this script only answers it.

Talks one line each way, reading stdin and writing to file descriptor 3 (the accessibility bus's daemons, started
on the script's private bus, write to its stdout too):
  first it writes   displays <A> <B>
  view           -> picture <x> <y>       where the top-left corner of A's picture is on B's screen
  received       -> received <kilobytes>  the video B has received, read from its session details the moment
                                          they change
  frames         -> frames <n> <sync> <render> <swap>  B's window frames since the last asking, with the mean
                                          milliseconds of each step as Qt's scene graph writes them to B's errors
  end            -> ended                 both programs have ended; the displays stay until stdin closes
Run with /usr/bin/python3 and VARNO_BUILD_DIR naming the build whose programs it starts."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "journey"))

import varno_journey as vj  # noqa: E402  (puts the script on a private bus first)
from varno_journey import Journey, pyatspi  # noqa: E402
from viewing_journeys import Pair, Texts, extents, on_screen, shown, wait_shown, xdotool  # noqa: E402

SIZE = (1920, 1080)
RECEIVED = re.compile(r"(\d+) KB$")
# The line Qt's software scene graph writes for every frame it draws while its render-loop timing is logged
# (program_pair.cpp turns that on).
FRAME = re.compile(r"Frame rendered with 'software' renderloop in \d+ms, polish=\d+, sync=(\d+), render=(\d+), "
                   r"swap=(\d+)")
# How much of B's errors the frames were read from already.
FRAMES_READ = {"b": 0}
# The rows of B's session details found so far, by what they tell.
DETAILS = {}
# The benchmark's end of the talk (see above).
CHANNEL = os.fdopen(3, "w")


def answer(line):
    print(line, file=CHANNEL, flush=True)


def shown_windows(display, varno):
    """The program's windows shown on the display (xdotool finds none as a failure)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(varno.popen.pid)],
                           capture_output=True, text=True, env=dict(os.environ, DISPLAY=display))
    return found.stdout.split()


def view(j, pair, t):
    """Joins B to A's share and leaves B's window full screen at the picture's own pixels, with A's window and
    B's tools out of the picture; returns the picture's place on B's screen."""
    j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("requestToConnect")), "B's home page")
    pair.ask_on_b(pair.share_on_a())
    pair.approve_on_a()
    pair.b_sees_a()
    # A's window would cover the desktop it shares: the program hides it once B is in; one still shown goes.
    for window in shown_windows(j.display, pair.a):
        xdotool(j.display, "windowminimize", window)
    j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerOriginal")))
    wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerFit"))
    j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerTools")))
    j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerMore")))
    full_screen = wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerFullScreen"))
    j.press(full_screen)
    j.wait_for(lambda: full_screen.getState().contains(pyatspi.STATE_CHECKED), "B's full screen chosen")
    j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerFoldTools")))

    def whole_screen():
        return any("Geometry: %dx%d" % SIZE in xdotool(pair.b_display, "getwindowgeometry", window)
                   for window in shown_windows(pair.b_display, pair.b))
    j.wait_for(whole_screen, "B's window over its whole screen")
    surface = j.wait_for(lambda: on_screen(j, pair.b, pyatspi.ROLE_IMAGE, t("viewerRemoteScreen")), "A's picture")
    # B's pointer rests in the far corner, away from the corner the benchmark reads.
    xdotool(pair.b_display, "mousemove", str(SIZE[0] - 1), str(SIZE[1] - 1))
    x, y = extents(surface)[:2]
    return x, y


def received(j, pair, t):
    """B's received kilobytes as its details show them, read when they next change, so that the moment of the
    reading is the moment the program counted them. The details' row is found once and then only its name is
    asked for, which is one quick call on the bus."""
    label = t("viewerFactReceived") + ": "

    def details_row():
        root = j.application_of(pair.b.popen.pid)
        return root and pyatspi.findDescendant(
            root, lambda acc: acc.getRole() in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
            and (acc.name or "").startswith(label) and shown(acc), breadth_first=True)
    if "received" not in DETAILS:
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerTools")))
        j.press(wait_shown(j, pair.b, pyatspi.ROLE_PUSH_BUTTON, t("viewerMore")))
        DETAILS["received"] = j.wait_for(details_row, "B's session details")
    row = DETAILS["received"]
    before = row.name
    deadline = time.monotonic() + vj.LIMIT
    while row.name == before:
        if time.monotonic() > deadline:
            raise vj.JourneyError("B's received bytes did not change")
        time.sleep(0.01)
    found = RECEIVED.search(row.name)
    if not found:
        raise vj.JourneyError("B's details name no kilobytes")
    return int(found.group(1))


def frames(pair):
    """B's frames written to its errors since the last asking: how many, and the mean of each step."""
    text = pair.b.stderr()
    steps = [tuple(int(v) for v in m.groups()) for m in FRAME.finditer(text, FRAMES_READ["b"])]
    FRAMES_READ["b"] = len(text)
    if not steps:
        return "frames 0 0 0 0"
    means = [sum(step[i] for step in steps) / len(steps) for i in range(3)]
    return "frames %d %.2f %.2f %.2f" % ((len(steps),) + tuple(means))


def main():
    with Journey(width=SIZE[0], height=SIZE[1]) as j:
        t = Texts("en")
        pair = Pair(j, t, b_size=SIZE)
        answer("displays %s %s" % (j.display, pair.b_display))
        for line in sys.stdin:
            command = line.strip()
            if command == "view":
                answer("picture %d %d" % view(j, pair, t))
            elif command == "received":
                answer("received %d" % received(j, pair, t))
            elif command == "frames":
                answer(frames(pair))
            elif command == "end":
                pair.b.end()
                pair.a.end()
                answer("ended")
            else:
                raise vj.JourneyError("unknown command " + command)


if __name__ == "__main__":
    main()
