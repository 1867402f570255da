"""The main program's groundwork, tried as a new user meets it: the failure page's way out, one instance per display
whatever its name, a hidden start without a tray host, and a small screen that holds the whole window."""

import os
import shutil
import subprocess

import varno_journey as vj
from varno_journey import Journey, pyatspi

SCREENSHOTS = os.path.join(vj.build_dir(), "screenshots")


def program_with_a_foreign_core(journey):
    """A copy of varno whose core library beside it comes from another build: it cannot start."""
    folder = os.path.join(journey.folder, "bin")
    os.makedirs(folder)
    program = os.path.join(folder, "varno")
    shutil.copy(os.path.join(vj.build_dir(), "runner/varno"), program)
    shutil.copy(os.path.join(vj.build_dir(), "tests/calllayer/libvarno_bridge_otherhash.so"),
                os.path.join(folder, "libvarno_bridge.so"))
    return program


def failure_page_quit_ends_the_program(tray_host):
    with Journey(tray_host=tray_host) as j:
        varno = j.start_varno(program=program_with_a_foreign_core(j))
        quit_button = j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Quit VarNo")
        j.press(quit_button)
        code = j.wait_for_exit(varno)
        if code != 0:
            raise vj.JourneyError("varno ended with %s: %s" % (code, varno.stderr()))


def failure_page_in_every_language():
    # The page's texts, looked at in each language.
    with Journey(width=1140, height=760) as j:
        program = program_with_a_foreign_core(j)
        for language, quit_text in (("en", "Quit VarNo"), ("th", "ออกจาก VarNo"), ("lo", "ອອກຈາກ VarNo")):
            varno = j.start_varno(program=program, language=language)
            quit_button = j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, quit_text)
            j.screenshot(os.path.join(SCREENSHOTS, "start-failure-%s.png" % language))
            j.press(quit_button)
            j.wait_for_exit(varno)


def one_instance_for_every_name_of_a_display():
    with Journey() as j:
        for first_name, second_name in (("", ".0"), (".0", "")):
            first = j.start_varno(display=j.display + first_name)
            j.wait_for_control(first, pyatspi.ROLE_FRAME, "VarNo")
            second = j.start_varno(display=j.display + second_name, home=first.home)
            code = j.wait_for_exit(second)
            if code != 0 or not first.running():
                raise vj.JourneyError("%s then %s: the second ended with %s, the first %s" % (
                    j.display + first_name, j.display + second_name, code,
                    "runs" if first.running() else "ended"))
            first.end()


def hidden_start_without_a_tray_host_shows_the_window():
    with Journey(tray_host=False) as j:
        varno = j.start_varno(["--started-at-sign-in"])
        frame = j.wait_for_control(varno, pyatspi.ROLE_FRAME, "VarNo")
        j.wait_for(lambda: frame.getState().contains(pyatspi.STATE_SHOWING), "the window to show")


def window_fits_a_small_screen():
    # Smaller than the window's usual size: the window, its frame and the header's buttons stay on the screen.
    width, height = 1024, 640
    with Journey(width=width, height=height) as j:
        varno = j.start_varno()
        sign_in = j.wait_for_control(varno, pyatspi.ROLE_PUSH_BUTTON, "Sign in")
        env = dict(os.environ, DISPLAY=j.display)
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^VarNo$"],
                                capture_output=True, text=True, check=True, env=env).stdout.split()[0]

        def frame_on_screen():
            # The window's own place and size, widened by the frame the window manager put round it.
            out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True,
                                 env=env).stdout
            fields = dict((key.strip(), value.strip()) for key, value in
                          (line.split(":", 1) for line in out.splitlines() if ":" in line))
            frame = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True, text=True,
                                   check=True, env=env).stdout
            if "=" not in frame:
                return False  # not framed yet
            left, right, top, bottom = (int(n) for n in frame.split("=", 1)[1].split(","))
            x, y = int(fields["Absolute upper-left X"]) - left, int(fields["Absolute upper-left Y"]) - top
            return (x >= 0 and y >= 0 and x + left + int(fields["Width"]) + right <= width
                    and y + top + int(fields["Height"]) + bottom <= height)
        j.wait_for(frame_on_screen, "the whole window on the %dx%d screen" % (width, height))

        def button_on_screen():
            box = sign_in.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return box.width > 0 and box.x >= 0 and box.y >= 0 and box.x + box.width <= width \
                and box.y + box.height <= height
        j.wait_for(button_on_screen, "the header's sign-in button whole on the screen")
        j.screenshot(os.path.join(SCREENSHOTS, "journey-small-screen.png"))


if __name__ == "__main__":
    vj.run({
        "failure-page-quit": lambda: failure_page_quit_ends_the_program(tray_host=False),
        "failure-page-quit-with-tray-host": lambda: failure_page_quit_ends_the_program(tray_host=True),
        "failure-page-languages": failure_page_in_every_language,
        "one-instance-per-display": one_instance_for_every_name_of_a_display,
        "hidden-start-without-tray-host": hidden_start_without_a_tray_host_shows_the_window,
        "window-fits-a-small-screen": window_fits_a_small_screen,
    })
