#!/usr/bin/env python3
"""The show on a desktop of two monitors side by side, under openbox with a tint2 panel.

    screens_test.py VANTREL_BINARY [--shots FOLDER]

Each case starts the program afresh; the main window and the docked bar must lie on the screen the
show uses, and follow it when a monitor goes and comes back. Exit status 0 when every case held.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, run_cases, wait_for  # noqa: E402

LEFT = (1280, 800)
RIGHT = (1024, 768)
LEFT_RECT = (0, 0) + LEFT
RIGHT_RECT = (LEFT[0], 0) + RIGHT
RED = (255, 0, 0)


def near(colour, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class Cases:
    def __init__(self, desktop, binary, shots):
        self.d = desktop
        self.binary = binary
        self.shots = shots
        folder = os.path.join(desktop.home, "pictures")
        os.makedirs(folder, exist_ok=True)
        self.picture = os.path.join(folder, "red.png")
        subprocess.run(["convert", "-size", "300x900", "xc:red", self.picture], check=True)

    def start(self, pointer, settings=None):
        values = {"ShowLoadOnStart": 0, "AutoRunOnLoad": 1, "SlideSecInterva": 100}
        values.update(settings or {})
        self.d.write_settings(values)
        self.d.move_pointer(*pointer)
        self.d.start_program(self.binary, [self.picture])

    def rect(self, window):
        g = self.d.geometry(window)
        return (g.get("x"), g.get("y"), g.get("w"), g.get("h"))

    def strut_span(self):
        """The top strut's reach and its first and last column, as the bar reserves it."""
        value = self.d.window_property(self.d.bar, "_NET_WM_STRUT_PARTIAL")
        if not value:
            return None
        numbers = [int(n) for n in value.split(",")]
        return numbers[2], numbers[8], numbers[9]

    def wait_on(self, screen):
        x, y, w, h = screen
        wait_for("the main window over %r" % (screen,), lambda: self.rect(self.d.main) == screen)
        wait_for("the docked bar across the top of %r" % (screen,),
                 lambda: self.rect(self.d.bar)[:3] == (x, y, w) and self.rect(self.d.bar)[3] < h // 4)
        bar_h = self.rect(self.d.bar)[3]
        wait_for("the bar's strut on %r" % (screen,), lambda: self.strut_span() == (y + bar_h, x, x + w - 1))
        state = self.d.window_property(self.d.main, "_NET_WM_STATE") or ""
        if "_NET_WM_STATE_FULLSCREEN" not in state:
            raise Failure("the main window is not full screen: %r" % state)
        # The picture is painted on that screen, below the bar.
        wait_for("the picture on %r" % (screen,),
                 lambda: near(self.d.pixels([(x + w // 2, y + bar_h + (h - bar_h) // 2)])[0], RED))

    def shot(self, name):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            self.d.screenshot(os.path.join(self.shots, "screens-%s.png" % name))

    def finish(self):
        output = self.d.program_output()
        self.d.end_program()
        self.d.program = None
        if output.strip():
            raise Failure("the program printed: %r" % output[-2000:])

    def case_pointer_screen_and_monitor_changes(self):
        # Started with the pointer on the second screen: the show is there.
        self.start((LEFT[0] + 400, 300))
        self.wait_on(RIGHT_RECT)
        self.shot("second")
        # That monitor goes: the show moves to the one left; it comes back: the show returns.
        self.d.set_screens([LEFT, None])
        self.wait_on(LEFT_RECT)
        self.d.set_screens([LEFT, RIGHT])
        self.wait_on(RIGHT_RECT)
        self.finish()

    def case_options_move_the_show(self):
        # Chosen in the options dialog while the show runs: the show moves at once.
        self.start((LEFT[0] + 400, 300))
        self.wait_on(RIGHT_RECT)
        self.d.key("o")
        dialog = wait_for("the options dialog", lambda: self.d.find_window("Vantrel - Options"))
        # It opens on the show's screen.
        x, w = self.d.geometry(dialog)["x"], self.d.geometry(dialog)["w"]
        if not (LEFT[0] <= x and x + w <= LEFT[0] + RIGHT[0]):
            raise Failure("the options dialog is not on the second screen: x %d, width %d" % (x, w))
        wait_for("the options dialog's keyboard",
                 lambda: self.d.window_name(self.d.active_window()) == "Vantrel - Options")
        self.d.key("alt+l")
        self.d.key("Down")  # the first screen
        self.d.key("Return")
        self.wait_on(LEFT_RECT)
        self.finish()

    def case_setting_names_the_screen(self):
        self.start((LEFT[0] + 400, 300), {"ShowScreen": 1})
        self.wait_on(LEFT_RECT)
        self.finish()
        self.start((100, 100), {"ShowScreen": 2})
        self.wait_on(RIGHT_RECT)
        self.finish()
        # A screen number that is not connected: the pointer's screen.
        self.start((LEFT[0] + 400, 300), {"ShowScreen": 5})
        self.wait_on(RIGHT_RECT)
        self.finish()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--shots")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: Xorg's dummy driver needs root here")
        return 77
    names = args.cases or [n[5:] for n in dir(Cases) if n.startswith("case_")]
    desktop = Desktop("openbox", screens=[LEFT, RIGHT]).start()
    try:
        cases = Cases(desktop, os.path.abspath(args.binary), args.shots)
        failures = run_cases(desktop, cases, names, "")
    finally:
        desktop.stop()
    if failures:
        print("%d of %d cases failed: %s" % (len(failures), len(names), ", ".join(failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
