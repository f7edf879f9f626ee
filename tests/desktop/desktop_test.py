#!/usr/bin/env python3
"""The built program under a real window manager with a panel, driven as a user drives it.

    desktop_test.py VANTREL_BINARY [--wm openbox|icewm] [--shots FOLDER] [CASE...]

Each case starts the program afresh in one desktop session (own Xvfb, window manager, panel, home
and runtime folder). Exit status 0 when every case held; the failures are listed otherwise.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import SCREEN_H, SCREEN_W, Desktop, Failure, run_cases, wait_for  # noqa: E402

RED = (255, 0, 0)


def near(colour, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def make_pictures(folder):
    """Two tall pictures: fitted to the picture area they reach its top and its bottom."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, colour in (("a.png", "red"), ("b.png", "red")):
        path = os.path.join(folder, name)
        subprocess.run(["convert", "-size", "400x1200", "xc:" + colour, path], check=True)
        paths.append(path)
    return paths


class Cases:
    def __init__(self, desktop, binary, shots):
        self.d = desktop
        self.binary = binary
        self.shots = shots
        self.pictures = make_pictures(os.path.join(desktop.home, "pictures"))

    def start(self, settings=None):
        # The show runs on the load and shows the first picture at the next tick; the interval keeps
        # it there for the whole case.
        values = {"ShowLoadOnStart": 0, "AutoRunOnLoad": 1, "SlideSecInterva": 100, "ExitQuestion": 1}
        values.update(settings or {})
        self.d.write_settings(values)
        self.d.start_program(self.binary, self.pictures)
        self.wait_main_has_keyboard()
        # The first picture is on screen once the first tick advanced to it.
        wait_for("the first picture", lambda: near(self.d.pixels([(SCREEN_W // 2, SCREEN_H // 2)])[0], RED))

    def shot(self, name):
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            self.d.screenshot(os.path.join(self.shots, "%s-%s.png" % (self.d.wm, name)))

    def finish(self):
        """Ends the program the user's way (Alt+F4, Yes) and checks that it said nothing."""
        d = self.d
        d.key("alt+F4")
        question = wait_for("the exit question", lambda: self.dialog_named("Vantrel"))
        wait_for("the exit question to have the keyboard", lambda: d.active_window() == question)
        d.key("Return")
        wait_for("the program to end", lambda: d.program.poll() is not None)
        if d.program.returncode != 0:
            raise Failure("the program ended with %d" % d.program.returncode)
        output = d.program_output()
        if output.strip():
            raise Failure("a normal run printed:\n" + output)
        d.program = None

    def dialog_named(self, title):
        for window in self.d.program_dialogs():
            if self.d.window_name(window) == title:
                return window
        return None

    def wait_main_has_keyboard(self):
        d = self.d
        wait_for("the main window to be active with the keyboard",
                 lambda: d.active_window() == d.main and d.focus_window() in (d.main, None) and
                 d.is_viewable(d.main), timeout=10)

    def check_keys_reach_main(self):
        """F1 opens the about box only when the main window has the keyboard."""
        self.wait_main_has_keyboard()
        self.d.key("F1")
        about = wait_for("the about box after F1", lambda: self.dialog_named("About Vantrel"))
        self.d.key("Escape")
        wait_for("the about box to close", lambda: not self.d.is_viewable(about))
        self.wait_main_has_keyboard()

    # The cases.

    def case_picture_reaches_bottom(self):
        d = self.d
        self.start()
        self.shot("docked")
        if "_NET_WM_STATE_FULLSCREEN" not in d.net_state(d.main):
            raise Failure("the main window is not full screen: " + d.net_state(d.main))
        bar = d.geometry(d.bar)
        bottom, below_bar, on_bar = d.pixels([(SCREEN_W // 2, SCREEN_H - 1), (SCREEN_W // 2, bar["h"] + 1),
                                              (SCREEN_W - 5, bar["h"] // 2)])
        if not near(bottom, RED):
            raise Failure("the bottom row of the screen shows %s, not the picture (the panel covers it?)" % (bottom,))
        if not near(below_bar, RED):
            raise Failure("the picture does not start right below the docked bar: %s" % (below_bar,))
        if near(on_bar, RED):
            raise Failure("the picture covers the docked bar")
        self.finish()

    def case_escape_twice(self):
        d = self.d
        self.start()
        d.key("Escape")
        wait_for("the view to go off", lambda: not d.is_viewable(d.main))
        wait_for("the toolbar to hold the keyboard", lambda: d.focus_window() == d.bar, timeout=10)
        d.key("Escape")
        wait_for("the view to come back", lambda: d.is_viewable(d.main))
        self.check_keys_reach_main()
        self.finish()

    def case_autohide_after_view_toggle(self):
        d = self.d
        self.start()
        full = d.geometry(d.bar)["h"]
        d.key("Escape")
        wait_for("the view to go off", lambda: not d.is_viewable(d.main))
        d.key("Escape")
        wait_for("the view to come back", lambda: d.is_viewable(d.main))
        self.wait_main_has_keyboard()
        d.key("t")
        wait_for("the bar to hide to its strip", lambda: d.geometry(d.bar)["h"] == 2 and d.geometry(d.bar)["y"] == 0)
        d.move_pointer(SCREEN_W // 2, 0)
        d.move_pointer(SCREEN_W // 2 + 1, 0)
        wait_for("the bar to slide out when the pointer touches the top edge",
                 lambda: d.geometry(d.bar) == dict(d.geometry(d.bar), y=0, h=full))
        stack = d.client_list(stacking=True)
        if stack.index(d.bar) < stack.index(d.main):
            raise Failure("the bar is stacked below the main window")
        on_bar = d.pixels([(SCREEN_W - 5, full // 2)])[0]
        self.shot("autohide-out")
        if near(on_bar, RED):
            raise Failure("the slid-out bar is hidden under the picture")
        d.move_pointer(SCREEN_W // 2, SCREEN_H // 2)
        wait_for("the bar to hide again", lambda: d.geometry(d.bar)["h"] == 2)
        self.finish()

    def dialog_round(self, open_keys, title, close, check_title=True):
        """Opens a dialog, checks its title, closes it and checks the keyboard is back on the main window."""
        d = self.d
        self.wait_main_has_keyboard()
        d.key(*open_keys)
        if check_title:
            dialog = wait_for("the dialog \"%s\"" % title, lambda: self.dialog_named(title))
        else:
            dialog = wait_for("a dialog", lambda: (d.program_dialogs() or [None])[0])
            name = d.window_name(dialog) or ""
            if "\u2014" in name or name.endswith(" Vantrel") and name != "About Vantrel":
                raise Failure("the window system added to the title: %r" % name)
        # Keys typed before the dialog has the keyboard would go to the window behind it.
        wait_for("the dialog to have the keyboard", lambda: d.active_window() == dialog and d.focus_window() != d.main)
        close(dialog)
        wait_for("the dialog to close", lambda: not d.program_dialogs())
        self.check_keys_reach_main()

    def case_focus_after_dialogs(self):
        d = self.d
        self.start()
        escape = lambda dialog: d.key("Escape")  # noqa: E731
        self.dialog_round(["o"], "Vantrel - Options", escape)
        self.dialog_round(["e"], "Picture text", escape)
        self.dialog_round(["F1"], "About Vantrel", escape)
        self.dialog_round(["l"], None, escape, check_title=False)

        def cancel_search(dialog):
            # A search with a result, then Cancel: the question comes, and Yes ends the dialog.
            folder = os.path.dirname(self.pictures[0])
            d.key("ctrl+a")  # the folder field has the keyboard; a new search replaces what it holds
            d.run(["xdotool", "type", "--delay", "5", folder])
            d.key("Return")
            # The search runs while events are served, and Escape would cancel it: the result
            # list is waited for (its first row, in the dialog's layout of 336 x 326 units, shows
            # text). The list starts at 71 units and spans 7 to 248 units across.
            frame = d.geometry(dialog)
            row = (frame["x"] + frame["w"] * 7 // 336 + 4, frame["y"] + frame["h"] * 71 // 326 + 2,
                   frame["w"] * 241 // 336 - 8, frame["h"] * 10 // 326)
            wait_for("the search result", lambda: d.darkest(*row) < 0.3)
            d.key("Escape")
            question = wait_for("the cancel question", lambda: self.dialog_named("Vantrel"))
            wait_for("the question to have the keyboard", lambda: d.active_window() == question)
            d.key("Return")
            wait_for("the question to close", lambda: not d.is_viewable(question))

        for _ in range(3):
            self.dialog_round(["F3"], "VTL - Find picture files", cancel_search)

        # The exit question answered No keeps the program, with the keyboard on the main window.
        self.dialog_round(["alt+F4"], "Vantrel", escape)
        # The context menu.
        d.click(SCREEN_W // 2, SCREEN_H // 2, button=3)

        def open_menu():
            found = d.run(["xdotool", "search", "--onlyvisible", "--class", "vantrel"], check=False) or ""
            return next((int(w) for w in found.split() if int(w) not in (d.main, d.bar)), None)

        menu = wait_for("the menu", open_menu)
        d.key("Escape")
        # The menu grabs the keyboard without taking the focus, so the main window seems to have it
        # all along: a key sent before the menu is gone would go to the menu.
        wait_for("the menu to close", lambda: not d.is_viewable(menu))
        self.check_keys_reach_main()
        self.finish()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--wm", default="openbox")
    parser.add_argument("--shots")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    names = args.cases or [n[5:] for n in dir(Cases) if n.startswith("case_")]
    desktop = Desktop(args.wm).start()
    try:
        cases = Cases(desktop, os.path.abspath(args.binary), args.shots)
        failures = run_cases(desktop, cases, names, " (%s)" % args.wm)
    finally:
        desktop.stop()
    if failures:
        print("%d of %d cases failed under %s: %s" % (len(failures), len(names), args.wm, ", ".join(failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
