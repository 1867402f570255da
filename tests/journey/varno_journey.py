"""Journeys through the real program, driven the way a screen reader drives it.

A Journey owns everything it starts and ends all of it: a private X server on a free display number with openbox
(and trayer when a tray host is wanted), the local signalling server, and any number of `varno` processes, each
with its own HOME and XDG folders. Controls are found over the accessibility bus by role and name with pyatspi;
waits follow the bus's events and tree changes, under one generous limit, never a fixed sleep.

Run a journey script with /usr/bin/python3; it puts itself on a private D-Bus session first (dbus-run-session),
so the accessibility bus it talks to is its own. The build folder comes from VARNO_BUILD_DIR.
"""

import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

LIMIT = 120.0  # seconds: the overall limit of every wait; a busy two-core machine stays well inside it
CALL_LIMIT = 30.0  # seconds: how long one call on the accessibility bus waits for the program's answer
LOOK_EVERY = 0.2  # seconds: the shortest time between two looks at a program's tree while waiting
PR_SET_PDEATHSIG = 1
DEBUG_LOG = "varno-debug.log"  # each varno's diagnostic log, in its own home
# Lines that belong in the debug log, not on a person's terminal: the core's own names and Qt's layout warnings.
INTERNAL = ("Outcome.", "Polish loop detected", "keeps running:")


def on_private_bus():
    """Re-runs this script inside its own D-Bus session unless it already is. The accessibility bus keeps its
    socket in the runtime folder, so the session gets a runtime folder of its own as well."""
    if os.environ.get("VARNO_JOURNEY_BUS"):
        atexit.register(shutil.rmtree, os.environ["VARNO_JOURNEY_BUS"], True)
        return
    runtime = tempfile.mkdtemp(prefix="varno-journey-bus-")
    env = dict(os.environ, VARNO_JOURNEY_BUS=runtime, XDG_RUNTIME_DIR=runtime)
    os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv, env)


on_private_bus()

import gi  # noqa: E402  (only once on the private bus)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# A call on the bus waits for the program's answer up to this long (the library's own default, 0.8 s, is less than a
# busy program under the sanitizers needs on a loaded two-core machine); the first 15 s after a start stay as free.
Atspi.set_timeout(int(CALL_LIMIT * 1000), 15000)


class JourneyError(AssertionError):
    pass


def build_dir():
    path = os.environ.get("VARNO_BUILD_DIR")
    if not path:
        raise JourneyError("VARNO_BUILD_DIR names no build folder")
    return path


def end_with_the_journey():
    """Run in each started child before it becomes its program: it is killed when the journey's process dies, even
    by a signal that leaves no time to clean up, so that no server or program outlives a killed journey."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL) != 0:
        raise OSError(ctypes.get_errno(), "prctl")


class Process:
    """A program started by the journey, in a process group of its own, ended with it.

    The group stays in the journey's session, as a desktop's programs share their user's session. With automatic
    session groups the scheduler shares a processor between sessions first: a program in a session of its own that
    wants more than its share in bursts, as an instrumented varno does, was seen to get no processor at all for 10
    to 60 s beside busy sessions, which no session's time-outs can outlast."""

    def __init__(self, argv, env, name, stdout=subprocess.DEVNULL, pass_fds=()):
        self.name = name
        self.log = tempfile.TemporaryFile()
        self.popen = subprocess.Popen(argv, env=env, stdout=stdout, stderr=self.log, process_group=0,
                                      pass_fds=pass_fds, preexec_fn=end_with_the_journey)

    def running(self):
        return self.popen.poll() is None

    def exit_code(self):
        return self.popen.poll()

    def stderr(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def end(self):
        if self.running():
            try:
                os.killpg(self.popen.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.popen.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.popen.pid, signal.SIGKILL)
                self.popen.wait()


class Varno(Process):
    """One `varno` with its own folders; `app()` is its accessible application once it has registered."""

    def __init__(self, journey, argv, env, home):
        super().__init__(argv, env, "varno")
        self.journey = journey
        self.home = home

    def debug_log(self):
        try:
            with open(os.path.join(self.home, DEBUG_LOG), errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    # How often gdb stopped a varno to read its threads; it stops a program for seconds, so only a failed journey
    # reads them, and a passing run tells 0 (run()).
    debugger_attaches = 0

    def threads(self):
        """Where each thread of the running program is, read with gdb: a failed journey then shows whether the
        program was stuck, and on what, or only slow. Nothing when gdb cannot tell."""
        if not self.running() or shutil.which("gdb") is None:
            return ""
        Varno.debugger_attaches += 1
        try:
            done = subprocess.run(["gdb", "-p", str(self.popen.pid), "-batch", "-nx", "-ex", "thread apply all bt 12"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            return "gdb gave no answer in 120 s\n"
        frames = [line for line in done.stdout.decode(errors="replace").splitlines()
                  if line.startswith("Thread ") or line.startswith("#")]
        return "\n".join(frames) + "\n"

    def app(self):
        return self.journey.wait_for(lambda: self.journey.application_of(self.popen.pid),
                                     "varno's accessible application")


class Journey:
    """Use as a context manager: `with Journey() as j: ...`; everything started ends when it is left."""

    def __init__(self, width=1280, height=800, tray_host=False):
        self.folder = tempfile.mkdtemp(prefix="varno-journey-")
        self.processes = []
        self.display = None
        self.signalling_url = None
        self._width, self._height, self._tray_host = width, height, tray_host
        self._sizes = {}
        self._listeners = []

    # --- set-up and tear-down ---------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_display()
            self._start_window_manager()
            if self._tray_host:
                self.start_tray_host()
            self._listen_to_the_bus()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, kind, failure, _trace):
        state = self._state_of_the_programs() if isinstance(failure, Exception) else ""
        if state:
            failure.add_note(state)
        for process in reversed(self.processes):
            process.end()
        shutil.rmtree(self.folder, ignore_errors=True)
        for listener, events in self._listeners:
            try:
                pyatspi.Registry.deregisterEventListener(listener, *events)
            except GLib.Error:
                pass  # the bus is gone; nothing is left to tell
        if kind is None:
            self._check_the_terminals()
        return False

    def _check_the_terminals(self):
        """What a program writes to its terminal is for the person who started it: nothing of its inner workings."""
        for process in self.processes:
            if not isinstance(process, Varno):
                continue
            internal = [line for line in process.stderr().splitlines() if any(mark in line for mark in INTERNAL)]
            if internal:
                raise JourneyError("varno told its terminal of its inner workings: " + "; ".join(internal[:5]))

    def _start(self, argv, name, env=None, stdout=subprocess.DEVNULL):
        process = Process(argv, env if env is not None else self.environment(), name, stdout)
        self.processes.append(process)
        return process

    def _start_display(self):
        self.display = self._start_xvfb(self._width, self._height)

    def _start_xvfb(self, width, height):
        # Xvfb picks a free display number itself and writes it to the pipe.
        read_end, write_end = os.pipe()
        xvfb = Process(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                        "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
                       dict(os.environ), "Xvfb", pass_fds=(write_end,))
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise JourneyError("Xvfb gave no display number: " + xvfb.stderr())
                number += chunk
        display = ":" + number.decode().strip()
        self._sizes[display] = (width, height)
        return display

    def _start_window_manager(self, display=None):
        self._start(["openbox", "--sm-disable"], "openbox", env=self.environment(display))

    def add_display(self, width, height):
        """A second private X server with its own window manager, for a second computer; returns its name."""
        display = self._start_xvfb(width, height)
        self._start_window_manager(display)
        return display

    def start_tray_host(self):
        """A tray host on the display, so that the program's tray icon is really shown."""
        self._start(["trayer", "--edge", "top"], "trayer")

    def start_signalling_server(self, account_key=None):
        """The local test signalling server with its relay; its address is `signalling_url` from then on. With the
        account service's `account_key` it knows a device by its access token, as the real one does."""
        argv = [os.path.join(build_dir(), "tests/fixtures/varno_signal_server")]
        if account_key:
            argv += ["--account-key", account_key]
        server = self._start(argv, "varno_signal_server", env=dict(os.environ), stdout=subprocess.PIPE)
        line = server.popen.stdout.readline().decode().strip()
        if not line:
            raise JourneyError("the signalling server gave no address: " + server.stderr())
        self.signalling_url = line
        return line

    def environment(self, display=None, **extra):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        env["DISPLAY"] = display or self.display
        env.update(extra)
        return env

    def start_varno(self, args=(), display=None, home=None, program=None, language=None, env=None, settings=None):
        """Starts `varno` on the journey's display (or `display`, another name of it or another display) with its
        own folders (or those of an earlier start, `home`). `language` ("en", "th", "lo") and `settings` (a dict of
        further keys) are stored as the user's choices first."""
        if home is None:
            home = tempfile.mkdtemp(prefix="home-", dir=self.folder)
            for sub in ("config", "data", "cache", "runtime"):
                os.makedirs(os.path.join(home, sub), mode=0o700, exist_ok=True)
        choices = dict(settings or {})
        if language:
            choices["language"] = language
        if choices:
            os.makedirs(os.path.join(home, "config/VarNo"), exist_ok=True)
            with open(os.path.join(home, "config/VarNo/VarNo.ini"), "w") as stored:
                stored.write("[General]\n" + "".join("%s=%s\n" % item for item in choices.items()))
        extra = {
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0",
            # Under its home, where a failed journey reads its end (DEBUG_LOG).
            "VARNO_DEBUG_LOG": DEBUG_LOG,
        }
        if self.signalling_url:
            extra["VARNO_SIGNALLING_URL"] = self.signalling_url
        extra.update(env or {})
        argv = [program or os.path.join(build_dir(), "runner/varno")] + list(args)
        varno = Varno(self, argv, self.environment(display, **extra), home)
        self.processes.append(varno)
        return varno

    # --- the accessibility bus ---------------------------------------------------------------------------------

    def _listen_to_the_bus(self):
        # Any of these wakes a wait up to look again; what it waits for is always read from the tree itself.
        events = ["object:children-changed", "object:state-changed", "object:property-change:accessible-name",
                  "window:create", "window:destroy", "window:activate", "object:text-changed"]

        def woken(_event):
            pass

        pyatspi.Registry.registerEventListener(woken, *events)
        self._listeners.append((woken, events))

    def listen(self, heard, *events):
        """Calls `heard` with every one of these events of the accessibility bus that arrives while the journey
        waits, until the journey ends."""
        pyatspi.Registry.registerEventListener(heard, *events)
        self._listeners.append((heard, list(events)))

    def wait_for(self, found, what, limit=LIMIT):
        """Runs the bus's events until `found()` gives something true, and returns it; fails after `limit` s with
        only what it waited for, as several waits are allowed to run out: the journey tells the programs' state
        once, if it fails (__exit__)."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + limit
        unanswered = None
        while True:
            looked = time.monotonic()
            try:
                result = found()
                unanswered = None
            except GLib.Error as error:
                # A program busy for longer than the bus waits leaves a call without a reply, and a control can go
                # while the tree is walked: both mean "not yet", so the wait looks again until its own limit.
                result, unanswered = None, error
            if result:
                return result
            if time.monotonic() > deadline:
                raise JourneyError("waited %d s for %s%s" % (
                    limit, what, "; the last call got no answer: %s" % unanswered.message if unanswered else ""))
            # An event wakes the loop; the timer only guards against one that never comes (a program that ends
            # sends none). A busy program sends events in bursts: they are all taken in and the tree looked at
            # again once, at most every LOOK_EVERY s, so that the walks do not keep the program busier still.
            fired = []
            timer = GLib.timeout_add(250, lambda: fired.append(True))
            context.iteration(True)
            if not fired:
                GLib.source_remove(timer)
            while context.pending() or time.monotonic() < looked + LOOK_EVERY:
                if context.pending():
                    context.iteration(False)
                else:
                    time.sleep(0.02)

    def _state_of_the_programs(self):
        """What a failed journey tells beside its failure, before it ends its programs: of every varno it started
        whether it runs, whether it is on the accessibility bus, the end of what it wrote, the end of its debug log,
        which tells what became of its session, and its threads. A journey beside it that fails too (the other side
        of a session) tells its own; one that goes on is left to run."""
        lines = []
        for process in self.processes:
            if isinstance(process, Varno):
                lines.append("\nvarno %d: %s, %s; it wrote:\n%s" % (
                    process.popen.pid, "runs" if process.running() else "ended with %s" % process.exit_code(),
                    "on the bus" if self.application_of(process.popen.pid) else "not on the bus",
                    process.stderr()[-1500:]))
                lines.append("its debug log ends:\n%s" % process.debug_log()[-3000:])
                lines.append("its threads:\n%s" % process.threads())
        return "".join(lines)

    def application_of(self, pid):
        """The accessible application of a process, or None while it has none (or the bus does not answer)."""
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
        except GLib.Error:
            return None
        for app in apps:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue
        return None

    @staticmethod
    def find(root, role, name=None):
        """The first control under `root` with the role (a pyatspi ROLE_ constant) and, when given, the name."""
        def matches(acc):
            try:
                return acc.getRole() == role and (name is None or acc.name == name)
            except GLib.Error:
                return False
        return pyatspi.findDescendant(root, matches, breadth_first=True) if root is not None else None

    def wait_for_control(self, varno, role, name=None, limit=LIMIT):
        return self.wait_for(lambda: self.find(self.application_of(varno.popen.pid), role, name),
                             "a control of role %s named %r" % (role, name), limit)

    @staticmethod
    def press(control):
        """Presses a control through its accessible action, as a screen reader's activation does."""
        actions = control.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) in ("press", "click", "activate"):
                return actions.doAction(i)
        return actions.doAction(0)

    def type_into(self, field, text, display=None, clear=False):
        """Moves the keyboard focus into `field` over the bus, as a screen reader does, asking again until the field
        has it, then types the text as keys on the field's display (the journey's own unless `display` is given);
        with `clear`, what the field held goes first."""
        def focused():
            if field.getState().contains(pyatspi.STATE_FOCUSED):
                return True
            field.queryComponent().grabFocus()
            return False
        self.wait_for(focused, "the keyboard focus in %r" % field.name)
        env = self.environment(display)
        if clear:
            subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True, env=env)
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True, env=env)

    def wait_for_exit(self, process, limit=LIMIT):
        self.wait_for(lambda: not process.running(), "%s to end" % process.name, limit)
        return process.exit_code()

    # --- pictures ----------------------------------------------------------------------------------------------

    def screenshot(self, path, display=None, area=None, pointer=True):
        """The whole screen of the journey's display (or `display`) as a PNG at `path`, or only `area`, a tuple
        (x, y, width, height); with the pointer drawn in unless `pointer` is false."""
        display = display or self.display
        x, y, width, height = area or (0, 0) + self._sizes[display]
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "1" if pointer else "0",
                        "-video_size", "%dx%d" % (width, height), "-i", "%s+%d,%d" % (display, x, y),
                        "-frames:v", "1", path],
                       check=True, env=dict(os.environ, DISPLAY=display))
        return path


def run(cases):
    """Runs the named journey cases given on the command line (all when none is), each in its own Journey."""
    wanted = sys.argv[1:] or list(cases)
    failed = []
    for name in wanted:
        print("journey:", name, flush=True)
        try:
            cases[name]()
            print("  passed", flush=True)
        except Exception as error:  # every failure is reported, then the next case runs
            failed.append(name)
            print("  FAILED:", repr(error), flush=True)
            traceback.print_exc(limit=-4, file=sys.stdout)
    print("debugger attached %d times" % Varno.debugger_attaches, flush=True)
    if failed:
        print("failed journeys:", ", ".join(failed))
        sys.exit(1)
