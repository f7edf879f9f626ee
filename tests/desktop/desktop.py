"""A desktop session for running the built program as a user meets it.

Its own X server (Xvfb with -displayfd, so parallel runs never share a display), a window manager
and a panel at the bottom of the screen, a fresh home and runtime folder, keys and clicks through
XTest (xdotool), and what is on screen read back through X properties and screenshots. Every wait
polls with a timeout; nothing sleeps for a fixed time to let the desktop catch up.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 800
PANEL_H = 30
TIMEOUT = 15.0

TINT2RC = """panel_items = T
panel_size = 100% {h}
panel_position = bottom center horizontal
panel_layer = top
strut_policy = follow_size
panel_background_id = 1
rounded = 0
border_width = 0
background_color = #00ff00 100
background_id = 1
taskbar_mode = single_desktop
task_background_id = 0
""".format(h=PANEL_H)


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=TIMEOUT, interval=0.05):
    """Polls until predicate() gives a true value and returns it; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Desktop:
    def __init__(self, wm="openbox", workdir=None):
        self.wm = wm
        self.root = workdir or tempfile.mkdtemp(prefix="vantrel-desktop-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.runtime, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.display = None
        self.program = None

    # The session.

    def start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                     "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        self.env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        wait_for("the X server", lambda: self.run(["xprop", "-root", "_NET_SUPPORTED"], check=False) is not None)
        if self.wm == "openbox":
            self.spawn(["openbox", "--sm-disable"])
            self.wait_for_wm()
            tint2rc = os.path.join(self.root, "tint2rc")
            with open(tint2rc, "w") as f:
                f.write(TINT2RC)
            self.spawn(["tint2", "-c", tint2rc])
            wait_for("the tint2 panel", lambda: self.panel_window())
        elif self.wm == "icewm":
            prefs = os.path.join(self.home, ".icewm")
            os.makedirs(prefs, exist_ok=True)
            with open(os.path.join(prefs, "preferences"), "w") as f:
                f.write("TaskBarAtTop=0\nTaskBarAutoHide=0\nShowTaskBar=1\nTaskBarShowClock=0\n")
            self.spawn(["icewm"])
            self.wait_for_wm()
            wait_for("icewm's task bar", lambda: self.panel_window())
        else:
            raise Failure("unknown window manager " + self.wm)
        # The panel has reserved its strip at the bottom.
        wait_for("the panel's strip", lambda: self.work_area() and self.work_area()[3] < SCREEN_H)
        return self

    def wait_for_wm(self):
        wait_for("the window manager", lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"))

    def spawn(self, argv, **kw):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL, **kw)
        self.processes.append(process)
        return process

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def run(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            if check:
                raise Failure("%s failed: %s" % (" ".join(argv), result.stderr.strip()))
            return None
        return result.stdout

    # The program.

    def write_settings(self, values):
        folder = os.path.join(self.home, ".config", "Vantrel")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "vantrel.conf"), "w") as f:
            f.write("[Config]\n")
            for name, value in values.items():
                f.write("%s=%s\n" % (name, value))

    def start_program(self, binary, arguments):
        self.output = os.path.join(self.root, "program.out")
        out = open(self.output, "wb")
        self.program = subprocess.Popen([binary] + list(arguments), env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, cwd=self.home)
        out.close()
        self.main = wait_for("the main window", lambda: self.find_window("Vantrel"))
        self.bar = wait_for("the toolbar", lambda: self.find_window(None, dock=True))
        return self.program

    def program_output(self):
        with open(self.output, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def end_program(self):
        if self.program.poll() is None:
            self.program.terminate()
            self.program.wait(20)

    # X properties.

    def root_property(self, name):
        return self.window_property("-root", name)

    def window_property(self, window, name):
        argv = ["xprop", "-root", name] if window == "-root" else ["xprop", "-id", str(window), name]
        out = self.run(argv, check=False)
        if out is None or "not found" in out or "no such" in out:
            return None
        if " = " in out:
            return out.split(" = ", 1)[1].strip()
        if "# " in out:  # window ids: "name(WINDOW): window id # 0x..."
            return out.split("# ", 1)[1].strip()
        return None

    def client_list(self, stacking=False):
        value = self.root_property("_NET_CLIENT_LIST_STACKING" if stacking else "_NET_CLIENT_LIST")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", value or "")]

    def window_name(self, window):
        value = self.window_property(window, "_NET_WM_NAME")
        if value is None:
            return None
        match = re.match(r'^"(.*)"$', value)
        return bytes(match.group(1), "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8") \
            if match else value

    def window_pid(self, window):
        value = self.window_property(window, "_NET_WM_PID")
        return int(value) if value and value.isdigit() else None

    def is_dock(self, window):
        return "_NET_WM_WINDOW_TYPE_DOCK" in (self.window_property(window, "_NET_WM_WINDOW_TYPE") or "")

    def program_windows(self):
        if not self.program:
            return []
        return [w for w in self.client_list() if self.window_pid(w) == self.program.pid]

    def find_window(self, name, dock=False):
        for window in self.program_windows():
            if dock:
                if self.is_dock(window):
                    return window
            elif self.window_name(window) == name and not self.is_dock(window):
                return window
        return None

    def program_dialogs(self):
        return [w for w in self.program_windows() if w not in (self.main, self.bar) and self.is_viewable(w)]

    def panel_window(self):
        for window in self.client_list():
            if self.is_dock(window) and (not self.program or self.window_pid(window) != self.program.pid):
                return window
        # icewm's task bar is no client of its own list.
        out = self.run(["xwininfo", "-root", "-tree"], check=False) or ""
        for line in out.splitlines():
            if '"Taskbar"' in line or '"icewm"' in line and "Task" in line:
                return int(line.split()[0], 16)
        return None

    def work_area(self):
        value = self.root_property("_NET_WORKAREA")
        numbers = [int(n) for n in re.findall(r"\d+", value or "")]
        if len(numbers) < 4:
            return None
        x, y, w, h = numbers[:4]
        return (x, y, x + w, y + h)

    def active_window(self):
        value = self.root_property("_NET_ACTIVE_WINDOW")
        match = re.search(r"0x[0-9a-fA-F]+", value or "")
        return int(match.group(0), 16) if match else None

    def focus_window(self):
        """The window that has the keyboard, or the top-level window holding it."""
        out = self.run(["xdotool", "getwindowfocus"], check=False)
        return int(out.strip()) if out and out.strip().isdigit() else None

    def geometry(self, window):
        out = self.run(["xwininfo", "-id", str(window)], check=False) or ""
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"), ("w", "Width"),
                           ("h", "Height")):
            match = re.search(label + r":\s+(-?\d+)", out)
            if match:
                values[key] = int(match.group(1))
        values["viewable"] = "IsViewable" in out
        return values

    def is_viewable(self, window):
        return self.geometry(window).get("viewable", False)

    def net_state(self, window):
        return self.window_property(window, "_NET_WM_STATE") or ""

    # Input.

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y)])

    def click(self, x, y, button=1, repeat=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat), str(button)])

    # The screen.

    def screenshot(self, path):
        self.run(["import", "-display", self.display, "-window", "root", path])
        return path

    def pixels(self, points):
        """The colours (r, g, b) at the given screen points, from one screenshot."""
        path = self.screenshot(os.path.join(self.root, "shot.png"))
        result = []
        for x, y in points:
            out = self.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"])
            match = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
            result.append(tuple(int(v) for v in match.groups()))
        return result

    def darkest(self, x, y, w, h):
        """The lowest intensity (0 black .. 1 white) in a rectangle of the screen."""
        path = self.screenshot(os.path.join(self.root, "shot.png"))
        out = self.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-colorspace", "gray",
                        "-format", "%[fx:minima]", "info:"])
        return float(out.strip())
