#!/usr/bin/env python3
"""The Windows build under wine, in a detached tmux pane of 80 x 25, looked at
cell by cell as a person would see it: the glyphs and colours tmux holds
(capture-pane -e), the cursor tmux shows, the exit status a wrapper saves.

  wine_console_test.py prefix PREFIX
  wine_console_test.py CASE --exe EXE --probe PROBE --golden DIR --prefix PREFIX --work DIR

The prefix case makes the private wine prefix the others share (the first
start of wine there takes seconds; later ones well under one).
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import time

COLUMNS, ROWS = 80, 25
# ANSI colour numbers to the PC's: the PC counts blue, green, red from bit 0.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
# wine shows light gray on black, the PC's start colours, as the terminal's own.
DEFAULT_FG, DEFAULT_BG = 7, 0
# The run's blocks: five cells of the full block by three rows; the first
# one's pause, in seconds.
FULL_BLOCK, BLOCK_WIDTH, FIRST_PAUSE = "\u2588", 5, 2.5


class Failure(Exception):
    pass


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


# ------------------------------------------------------------------ the screen


def parse_sgr(params, fg, bg):
    numbers = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            fg, bg = DEFAULT_FG, DEFAULT_BG
        elif 30 <= n <= 37:
            fg = ANSI_TO_PC[n - 30]
        elif 90 <= n <= 97:
            fg = ANSI_TO_PC[n - 90] + 8
        elif n == 39:
            fg = DEFAULT_FG
        elif 40 <= n <= 47:
            bg = ANSI_TO_PC[n - 40]
        elif 100 <= n <= 107:
            bg = ANSI_TO_PC[n - 100] + 8
        elif n == 49:
            bg = DEFAULT_BG
        elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
            value = numbers[i + 2]
            pc = ANSI_TO_PC[value % 8] + (8 if value >= 8 else 0) if value < 16 else -1
            fg, bg = (pc, bg) if n == 38 else (fg, pc)
            i += 2
        i += 1
    return fg, bg


def parse_capture(text, columns=COLUMNS, rows_shown=ROWS):
    """Rows of (glyph, fg, bg) cells from capture-pane -e. tmux writes only the
    changes of colour, and they carry on from one line to the next."""
    rows = []
    fg, bg = DEFAULT_FG, DEFAULT_BG
    for line in text.split("\n")[:rows_shown]:
        cells = []
        for match in re.finditer(r"\x1b\[([0-9;]*)m|\x1b[^\[]|(.)", line):
            if match.group(2) is not None:
                cells.append((match.group(2), fg, bg))
            elif match.group(0).startswith("\x1b["):
                fg, bg = parse_sgr(match.group(1), fg, bg)
        cells = cells[:columns] + [(" ", fg, bg)] * (columns - len(cells))
        rows.append(cells)
    while len(rows) < rows_shown:
        rows.append([(" ", fg, bg)] * columns)
    return rows


def load_golden(directory, name):
    """The picture NAME as three grids of 25 rows of 80 cells: NAME.txt the
    glyphs (blanks at the end of a line left out), NAME.colors the foreground
    in hex, '.' for an empty cell, NAME.blink '*' for a blinking one. Read as
    strictly as the C++ tests read it: a grid not 25 x 80, or a colour for an
    empty cell or none for a glyph, is refused."""

    def grid(suffix):
        path = os.path.join(directory, name + suffix)
        try:
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read()
        except OSError as error:
            raise Failure(f"cannot read golden/{name}{suffix}: {error.strerror}")
        lines = text.split("\n")
        if lines[-1] == "":
            lines.pop()  # the last line's end
        if len(lines) != ROWS:
            raise Failure(f"golden/{name}{suffix}: not {ROWS} lines")
        return lines

    colors, blink = grid(".colors"), grid(".blink")
    glyphs = [line.ljust(COLUMNS) for line in grid(".txt")]
    for r in range(ROWS):
        where = f"golden/{name} row {r + 1}"
        if not len(glyphs[r]) == len(colors[r]) == len(blink[r]) == COLUMNS:
            raise Failure(f"{where}: not {COLUMNS} cells in each grid")
        if any((glyph == " ") != (color == ".") for glyph, color in zip(glyphs[r], colors[r])):
            raise Failure(f"{where}: a colour for an empty cell, or none for a glyph")
    return {"glyphs": glyphs, "colors": colors, "blink": blink}


def mismatches(screen, golden, rows=range(1, ROWS + 1), hidden=None, background=0):
    """What differs from the picture, on background; with hidden a set, a
    blinking cell may also be blank (the blink is emulated), and the blank
    ones are put there."""
    found = []
    for r in rows:
        for c in range(1, COLUMNS + 1):
            glyph, fg, bg = screen[r - 1][c - 1]
            color = golden["colors"][r - 1][c - 1]
            want = golden["glyphs"][r - 1][c - 1]
            if color == ".":
                ok = glyph == " " and bg == background
            else:
                ok = glyph == want and fg == int(color, 16) and bg == background
                if (not ok and hidden is not None and golden["blink"][r - 1][c - 1] == "*" and glyph == " "
                        and bg == background):
                    hidden.add((c, r))
                    ok = True
            if not ok:
                found.append(f"({c}, {r}): {glyph!r} fg {fg} bg {bg}, want {want!r} fg {color} bg {background}")
    return found


# ------------------------------------------------------------------ the pane


def first_screen(look, what, ready, timeout, seen="the screen"):
    """The first screen look() gives that ready() accepts; the last one is shown if none is."""
    end = time.monotonic() + timeout
    while True:
        screen = look()
        if ready(screen):
            return screen
        if time.monotonic() > end:
            raise Failure(f"waited {timeout:.0f} s for {what}; {seen}:\n" + text_of(screen))
        time.sleep(0.05)


class Pane:
    """One run of a program under wine in a tmux server of its own."""

    made = 0

    def __init__(self, program, args, name, rows=ROWS, arguments=(), columns=COLUMNS, before=""):
        # A server of its own each time: one just killed may still hold its socket.
        Pane.made += 1
        self.socket = f"quorvantelis-wine-{os.getpid()}-{Pane.made}"
        self.work = os.path.join(args.work, f"{name}-{os.getpid()}")
        os.makedirs(self.work, exist_ok=True)
        self.status_file = os.path.join(self.work, "status")
        if os.path.exists(self.status_file):
            os.remove(self.status_file)
        # The wrapper saves wine's exit status, then keeps the pane (and what
        # the program left on it) until the test is done. wine takes Ctrl-C
        # from the terminal as SIGINT, which the whole foreground group gets:
        # the shell catches it (ignoring it would pass that on to wine).
        # before: a shell command whose output is on the terminal when wine starts.
        wrapper = (f"trap : INT; cd {shlex.quote(self.work)} && {before}"
                   f"wine {shlex.join([program, *arguments])}; echo $? > status; exec sleep 600")
        self.columns, self.rows = columns, rows
        self.env = wine_env(args.prefix)
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "sh", "-c", wrapper)
        self.tmux("set-option", "-g", "status", "off")

    def tmux(self, *words):
        done = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *words], env=self.env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"tmux {words[0]}: {done.stderr.strip()} (status {done.returncode})")
        return done.stdout

    def screen(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-t", "0"), self.columns, self.rows)

    def cursor(self):
        column, row = self.tmux("display-message", "-p", "-t", "0", "#{cursor_x} #{cursor_y}").split()
        return int(column) + 1, int(row) + 1

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def wait_for(self, what, ready, timeout=15.0):
        return first_screen(self.screen, what, ready, timeout)

    def status(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise Failure(f"the program did not end within {timeout:.0f} s; the screen:\n" + text_of(self.screen()))

    def ask(self, what, wait=True):
        """Asks the test build to do what (a file it looks for); with wait,
        returns once it is done (the file gone)."""
        path = os.path.join(self.work, what)
        open(path, "w").close()
        end = time.monotonic() + 10
        while wait and os.path.exists(path):
            if time.monotonic() > end:
                raise Failure(f"the test build did not do {what}")
            time.sleep(0.01)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, capture_output=True)


def text_of(screen):
    return "\n".join("".join(cell[0] for cell in row).rstrip() for row in screen)


def row_text(screen, row):
    return "".join(cell[0] for cell in screen[row - 1])


def expect(condition, message):
    if not condition:
        raise Failure(message)


def matches(golden, rows=range(1, ROWS + 1), background=0):
    return lambda screen: not mismatches(screen, golden, rows, hidden=set(), background=background)


def expect_picture(screen, golden, name, rows=range(1, ROWS + 1), background=0):
    found = mismatches(screen, golden, rows, hidden=set(), background=background)
    expect(not found, f"{name}: {len(found)} cells differ, first:\n  " + "\n  ".join(found[:10]))


def title_shown(pane, args):
    return pane.wait_for("the title", matches(load_golden(args.golden, "title")))


def run_started(pane, args):
    prompt = load_golden(args.golden, "stop_prompt")
    return pane.wait_for("the stop prompt", matches(prompt, rows=[ROWS]))


def goodbye_shown(pane, args, timeout=15.0):
    return pane.wait_for("the goodbye", matches(load_golden(args.golden, "goodbye")), timeout)


# ------------------------------------------------------------------ the cases


def case_title_and_goodbye(args):
    """The title cell by cell, its title blinking; a key to the run, a key to
    the goodbye, cell by cell, the cursor below it and status 0."""
    pane = Pane(args.exe, args, "title_and_goodbye")
    try:
        title = load_golden(args.golden, "title")
        title_shown(pane, args)
        blinking = {(c + 1, r + 1) for r in range(ROWS) for c in range(COLUMNS)
                    if title["blink"][r][c] == "*" and title["colors"][r][c] != "."}
        expect(blinking, "golden/title: no blinking glyph")
        seen_hidden, seen_shown = set(), set()
        # Three blink periods of 534 ms: each blinking glyph seen both ways.
        end = time.monotonic() + 1.6
        while time.monotonic() < end:
            hidden = set()
            screen = pane.screen()
            found = mismatches(screen, title, hidden=hidden)
            expect(not found, "title: cells differ while it blinks:\n  " + "\n  ".join(found[:10]))
            seen_hidden |= hidden
            seen_shown |= {cell for cell in blinking if cell not in hidden}
            time.sleep(0.04)
        expect(seen_hidden == blinking, f"blinking cells never hidden: {sorted(blinking - seen_hidden)[:5]}")
        expect(seen_shown == blinking, f"blinking cells never shown: {sorted(blinking - seen_shown)[:5]}")

        pane.keys("x")
        run_started(pane, args)
        pane.keys("y")
        goodbye_shown(pane, args)
        expect(pane.status() == 0, "the goodbye did not end with status 0")
        expect(pane.cursor() == (1, 4), f"the cursor is at {pane.cursor()}, not under the goodbye at (1, 4)")
    finally:
        pane.close()


def case_function_key(args):
    """F1 comes as 0 and its scan code: the title takes the 0, and the code
    left pending ends the run after its first block, with no key more."""
    pane = Pane(args.exe, args, "function_key")
    try:
        title_shown(pane, args)
        pane.keys("F1")
        pressed = time.monotonic()
        goodbye_shown(pane, args)
        shown_for = time.monotonic() - pressed
        # The one block stays its whole pause of 2500 ms (a lower bound only).
        expect(shown_for >= 2.5, f"the goodbye came {shown_for:.2f} s after F1: sooner than one block")
        expect(pane.status() == 0, "the run did not end with status 0")
    finally:
        pane.close()


def case_ctrl_c(args):
    """Ctrl-C is an ordinary key: it starts the run and it ends it, status 0."""
    pane = Pane(args.exe, args, "ctrl_c")
    try:
        title_shown(pane, args)
        pane.keys("C-c")
        run_started(pane, args)
        expect(not os.path.exists(pane.status_file), "Ctrl-C at the title ended the program")
        pane.keys("C-c")
        goodbye_shown(pane, args)
        expect(pane.status() == 0, "Ctrl-C in the run did not end it with the goodbye and status 0")
    finally:
        pane.close()


def case_ctrl_break(args):
    """Ctrl-Break, through the handler's own path on a thread of its own, and
    as Ctrl+Pause's key event (wine's console window gives it so), alone or
    behind a key typed just before it: at the title's key wait, and during a
    block's pause (which runs its course, and the block's top row is erased
    first; nothing of a next block shows). Then "^C" and a line end at the
    cursor, status 255."""
    ways = ("press-ctrl-break", "type-ctrl-pause", "type-x-ctrl-pause")
    for when, way in [(when, way) for when in ("title", "run") for way in ways]:
        pane = Pane(args.probe, args, f"ctrl_break_{when}_{way}")
        try:
            title_shown(pane, args)
            if when == "run":
                started = time.monotonic()  # no sooner than this the first block shows
                pane.keys("x")
                run_started(pane, args)
                time.sleep(0.3)  # well inside the first block's pause
            before = pane.cursor()
            pressed = time.monotonic()
            pane.ask(way, wait=False)
            expect(pane.status() == 255, f"{way} at the {when}: status not 255")
            took = time.monotonic() - pressed
            screen = pane.screen()
            echo = echo_in_reading_order(screen, f"{way} at the {when}")
            column, row = echo % COLUMNS + 1, echo // COLUMNS + 1
            # After the C the cursor is one cell on (the next row's first after
            # column 80); the line end takes it to column 1 of the row below.
            after_row = (echo + 2) // COLUMNS + 1
            expect(pane.cursor() == (1, after_row + 1),
                   f"{way} at the {when}: ^C at ({column}, {row}), the cursor at {pane.cursor()}, "
                   f"not at (1, {after_row + 1}) after a line end")
            if when == "title":
                # Nothing drawn between: the echo is where the title left the cursor.
                expect((column, row) == before, f"^C at {(column, row)}, the cursor was at {before}")
                title = load_golden(args.golden, "title")
                found = mismatches(screen, title, rows=range(1, row), hidden=set())
                expect(not found, f"{way} at the title changed the title:\n  " + "\n  ".join(found[:10]))
            else:
                # The block's pause of 2500 ms runs out (a lower bound only, less
                # what had passed of it and some slack for the status file)...
                least = FIRST_PAUSE - (pressed - started) - 0.2
                expect(took >= least, f"{way} in the pause ended the program after {took:.2f} s, "
                       f"before the pause ran out ({least:.2f} s at least)")
                expect_echo_after_erased_row(screen, way)
                prompt = load_golden(args.golden, "stop_prompt")
                expect(not mismatches(screen, prompt, rows=[ROWS]), "the stop prompt is gone")
        finally:
            pane.close()


def echo_in_reading_order(screen, way):
    """Where the one "^C" is, counting the cells in reading order from 0: it
    may wrap from column 80 to the next row."""
    glyphs = [cell[0] for row in screen for cell in row]
    echoes = [i for i in range(len(glyphs) - 1) if glyphs[i] == "^" and glyphs[i + 1] == "C"]
    expect(len(echoes) == 1, f"{way}: not one ^C:\n" + text_of(screen))
    return echoes[0]


def expect_echo_after_erased_row(screen, way):
    """The interrupt key in a block's pause: the one "^C" follows the erase of
    the block's top row, its other two rows still drawn, and nothing of a
    next block shows. Counted in reading order, as the echo wraps where the
    row ends in column 80."""
    echo = echo_in_reading_order(screen, way)
    glyphs = [cell[0] for row in screen for cell in row]
    column, row = echo % COLUMNS + 1, echo // COLUMNS + 1
    top_row = range(echo - BLOCK_WIDTH, echo)
    expect(top_row.start >= 0 and all(glyphs[i] == " " for i in top_row),
           f"{way}: ^C at ({column}, {row}) does not follow an erased row:\n" + text_of(screen))
    below = [glyphs[i + down * COLUMNS] for down in (1, 2) for i in top_row]
    whole = glyphs.count(FULL_BLOCK)
    expect(below == [FULL_BLOCK] * 2 * BLOCK_WIDTH and whole == 2 * BLOCK_WIDTH,
           f"{way}: not the block's two lower rows under the erased one, and nothing more:\n" + text_of(screen))


def case_resize(args):
    """A resize event (wine sends none: the test build puts one in the input,
    after spoiling the top three rows) paints the screen anew: at the title's
    key wait, and in the run, where the rows come back by the next block. The
    window is wider than the game, and its cells past column 80 are blanked too."""
    for when in ("title", "run"):
        pane = Pane(args.probe, args, "resize_" + when, columns=COLUMNS + 20)
        try:
            title_shown(pane, args)
            if when == "run":
                pane.keys("x")
                run_started(pane, args)
            pane.ask("resize-console")
            # Blocks never reach row 25, and rows 1..3 are blank but where one is.
            title = matches(load_golden(args.golden, "title")) if when == "title" else lambda screen: True
            pane.wait_for(f"the {when}'s rows 1..3 painted anew",
                          lambda screen: not any(cell[0] == "X" for row in screen[:3] for cell in row) and title(screen))
            expect(not os.path.exists(pane.status_file), f"the resize at the {when} ended the program")
        finally:
            pane.close()


def windows_path(path):
    """The path as a Windows program under wine names it (wine's drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def echo_seen(pane, echo):
    """The row of the one "^C" on the screen."""
    screen = pane.screen()
    rows = [r for r in range(1, pane.rows + 1) for _ in range(row_text(screen, r).count("^C"))]
    expect(len(rows) == 1, f"{echo}: not one ^C:\n" + text_of(screen))
    return rows[0]


# What a batch file says after the game, with the game's status.
BATCH_LINE = "the batch file goes on after status"


def case_batch_file(args):
    """A batch file that runs the game, then echoes a line. Ctrl-C as a
    console window gives it (a key event, the character 3 with Ctrl) starts
    the run and stops it, and the batch file goes on; were it a signal to
    every program on the console, wine's cmd would end with it (Windows' would
    ask to terminate the batch job). Ctrl-Break, and Ctrl+Pause as wine's
    window gives it (VK_CANCEL with Ctrl), end the game with ^C and 255, and
    the batch file goes on below (the test build's Ctrl-Break reaches the
    game alone; a real one is a signal to every program on the console)."""
    for way in ("ctrl_c", "ctrl_break", "ctrl_pause"):
        batch = os.path.join(args.work, f"batch-{way}-{os.getpid()}.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f'@echo off\n"{windows_path(args.probe)}"\necho {BATCH_LINE} %errorlevel%\n')
        pane = Pane("cmd", args, "batch_" + way, arguments=["/c", windows_path(batch)])
        try:
            title_shown(pane, args)
            if way == "ctrl_c":
                pane.ask("type-ctrl-c")
                run_started(pane, args)
                pane.ask("type-ctrl-c")
                status, line_row = 0, 4  # under the goodbye, where it leaves the cursor
            else:
                pane.ask("press-ctrl-break" if way == "ctrl_break" else "type-ctrl-pause", wait=False)
                status, line_row = 255, None
            line = f"{BATCH_LINE} {status}"
            screen = pane.wait_for(f"the batch file's line after {way}",
                                   lambda screen: line in text_of(screen), timeout=15.0)
            expect("Terminate batch job" not in text_of(screen), f"{way}: asked to terminate:\n" + text_of(screen))
            if line_row is None:
                line_row = echo_seen(pane, way) + 1
            else:
                expect_picture(screen, load_golden(args.golden, "goodbye"), "the goodbye", rows=range(1, line_row))
            expect(row_text(screen, line_row).startswith(line),
                   f"{way}: the batch file's line is not on row {line_row}:\n" + text_of(screen))
            expect(pane.status() == status, f"{way}: the batch file did not end with the game's {status}")
        finally:
            pane.close()


def case_key_wait(args):
    """Ctrl-Break wakes a key wait at once: one with nothing blinking, which
    nothing else wakes (the title's blink would, every 267 ms). "^C" under
    its line, status 255."""
    pane = Pane(args.probe, args, "key_wait", arguments=["key-wait"])
    try:
        pane.wait_for("the key wait's line", lambda screen: row_text(screen, 1).startswith("waiting for a key"))
        time.sleep(0.3)
        expect(not os.path.exists(pane.status_file), "the key wait ended by itself")
        pane.ask("press-ctrl-break", wait=False)
        expect(pane.status() == 255, "Ctrl-Break did not end the key wait with status 255")
        expect(echo_seen(pane, "Ctrl-Break in the key wait") == 2, "the ^C is not under the line")
    finally:
        pane.close()


def case_larger_window(args):
    """A window larger than 80 x 25, full of the shell's text when the program
    starts: the title's clear blanks all of it, not only the game's corner."""
    columns, rows = COLUMNS + 20, ROWS + 5
    # The cursor back at the top: wine's console writes its first row where
    # the terminal's cursor is, and one at the bottom would scroll a line.
    shell_text = f"for n in $(seq {rows}); do printf 'shell %0{columns - 6}d' $n; done; printf '\\033[H'; "
    pane = Pane(args.exe, args, "larger_window", rows=rows, columns=columns, before=shell_text)
    try:
        screen = title_shown(pane, args)
        outside = [(c + 1, r + 1, screen[r][c]) for r in range(rows) for c in range(columns)
                   if (r >= ROWS or c >= COLUMNS) and screen[r][c][0] != " "]
        expect(not outside, f"{len(outside)} cells outside 80 x 25 not blank, first: {outside[:5]}")
        pane.keys("x")
        run_started(pane, args)
        pane.keys("y")
        goodbye_shown(pane, args)
        expect(pane.status() == 0, "the goodbye did not end with status 0")
    finally:
        pane.close()


# The small window's message, in the words the terminal's shows; the fourth
# line, on how to make room, is the Windows console's own.
SMALL_WINDOW_LINES = [
    "quorvantelis needs a window of 80 x 25.",
    "This one is 80 x 24.",
    "Make it larger, or its font smaller",
    "(in a console window: Properties, Layout).",
    "The game starts as soon as it fits.",
    "Esc, q, Ctrl-C or Ctrl-Break leaves.",
]


def message_shown(pane):
    # Waited for whole: a look taken while the message is being drawn shows
    # only some of its lines.
    lines = len(SMALL_WINDOW_LINES)

    def whole(screen):
        shown = text_of(screen).split("\n")
        return shown[:lines] == SMALL_WINDOW_LINES and not any(shown[lines:])

    pane.wait_for("the message, its six lines on a blank window", whole)


def case_small_window(args):
    """A window one row short: the message says what is needed and what there
    is; Esc, Q and Ctrl-C each leave with status 1 and one line of why."""
    for key in ("Escape", "q", "C-c"):
        pane = Pane(args.exe, args, "small_window", rows=ROWS - 1)
        try:
            message_shown(pane)
            pane.keys("x", "Enter")  # not passed on, and no way out
            time.sleep(0.3)
            expect(not os.path.exists(pane.status_file), f"a key other than {key} ended the wait")
            pane.keys(key)
            expect(pane.status() == 1, f"{key} did not leave the wait with status 1")
            shown = text_of(pane.screen())
            expect("quorvantelis: left before the window had room for 80 x 25" in shown, f"{key}: no line saying why")
            expect("needs a window" not in shown, f"{key}: the message is not gone")
        finally:
            pane.close()


def case_small_window_interrupt(args):
    """A window one row short: Ctrl-Break, as the control event or as
    Ctrl+Pause's key, is the interrupt key there too: the message goes,
    "^C" at the cursor on the blank window, status 255."""
    for way in ("press-ctrl-break", "type-ctrl-pause"):
        pane = Pane(args.probe, args, "small_window_interrupt", rows=ROWS - 1)
        try:
            message_shown(pane)
            pane.ask(way, wait=False)
            expect(pane.status() == 255, f"{way} in the small window: status not 255")
            expect(echo_seen(pane, way) == 1, f"{way}: the ^C is not at the top of a blank window")
            expect("needs a window" not in text_of(pane.screen()), f"{way}: the message is not gone")
        finally:
            pane.close()


def case_small_window_grows(args):
    """The window grows to 80 x 25 (wine does not follow the terminal: the
    test build grows the console, and types a key as it does): the title
    comes, and the key typed while the message showed does not start the run."""
    pane = Pane(args.probe, args, "small_window_grows", rows=ROWS - 1)
    try:
        message_shown(pane)
        pane.tmux("resize-window", "-t", "0", "-y", str(ROWS))
        pane.rows = ROWS
        pane.ask("grow-console")
        title_shown(pane, args)
        time.sleep(0.5)
        expect_picture(pane.screen(), load_golden(args.golden, "title"), "the title, half a second on")
        expect(not os.path.exists(pane.status_file), "the program ended after the window grew")
    finally:
        pane.close()


def case_modes_given_back(args):
    """The console's modes, cursor and colours as the shell left them, after
    each way out: the goodbye (status 0), Ctrl-Break (255), a window too small (1)."""
    ways = [("goodbye", args.exe, ROWS, 0), ("ctrl_break", args.probe, ROWS, 255), ("small", args.exe, ROWS - 1, 1)]
    for way, program, rows, status in ways:
        pane = Pane(args.modes_probe, args, "modes_" + way, rows=rows, arguments=[program])
        try:
            if way == "small":
                pane.wait_for("the message", lambda screen: "This one is" in text_of(screen))
                pane.keys("Escape")
            else:
                title_shown(pane, args)
                if way == "goodbye":
                    pane.keys("x")
                    run_started(pane, args)
                    pane.keys("y")
                else:
                    pane.ask("press-ctrl-break", wait=False)
            expect(pane.status() == status, f"{way}: status not {status}")
            with open(os.path.join(pane.work, "modes.txt")) as f:
                report = f.read().strip()
            expect(report == "given back", f"{way}: not given back: {report}")
        finally:
            pane.close()


# ------------------------------------------------------------------ the window


class ConsoleWindow:
    """One run of a command in wine's console window (wineconsole) on a
    virtual X display of its own, its keys typed as X key events into the
    window and its cells read from the console by the test build (which the
    command runs, in the window's working directory). Each case has a wine
    prefix of its own: wine's foreground window is one for all the windows
    of a prefix, and a case's keys would go to another's."""

    def __init__(self, args, name, command):
        self.work = os.path.join(args.work, f"{name}-{os.getpid()}")
        os.makedirs(self.work, exist_ok=True)
        self.env = dict(wine_env(args.prefix), DISPLAY=args.display)
        self.xvfb = subprocess.Popen(["Xvfb", args.display, "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.console = None
        try:
            end = time.monotonic() + 15
            while self.xdotool("getdisplaygeometry", check=False) is None:
                expect(self.xvfb.poll() is None, f"Xvfb could not take display {args.display} (in use?)")
                expect(time.monotonic() < end, f"Xvfb on {args.display} did not start in 15 s")
                time.sleep(0.1)
            self.console = subprocess.Popen(["wineconsole", *command], cwd=self.work, env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.window = self.find_window()
        except BaseException:
            self.close()
            raise

    def xdotool(self, *words, check=True):
        done = subprocess.run(["xdotool", *words], env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            expect(not check, f"xdotool {words[0]}: {done.stderr.strip()} (status {done.returncode})")
            return None
        return done.stdout

    def find_window(self, timeout=30.0):
        """The console's window: the one of some size (wine makes 1 x 1 ones of its own)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for window in (self.xdotool("search", "--onlyvisible", "--name", ".", check=False) or "").split():
                geometry = self.xdotool("getwindowgeometry", "--shell", window, check=False) or ""
                size = dict(line.split("=", 1) for line in geometry.split())
                if int(size.get("WIDTH", 0)) > 100 and int(size.get("HEIGHT", 0)) > 100:
                    return window
            expect(self.console.poll() is None, f"wineconsole ended with status {self.console.poll()}")
            time.sleep(0.1)
        raise Failure(f"no console window in {timeout:.0f} s")

    def keys(self, *keys):
        # X's focus, then the keys as a keyboard types them (XTEST), not sent
        # to the window: wine drops sent ones.
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", "--delay", "50", *keys)

    def cells(self):
        """The cells the console holds now, read by the test build."""
        asked = os.path.join(self.work, "read-cells")
        open(asked, "w").close()
        end = time.monotonic() + 10
        while os.path.exists(asked):
            expect(self.console.poll() is None, "the program ended before its cells were read")
            expect(time.monotonic() < end, "the test build did not read the cells")
            time.sleep(0.02)
        return console_cells(os.path.join(self.work, "cells.txt"))

    def wait_for(self, what, ready, timeout=15.0):
        return first_screen(self.cells, what, ready, timeout, "the console's cells")

    def ended(self, timeout=15.0):
        """The command's exit status, once the window has closed."""
        try:
            return self.console.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the console window did not close within {timeout:.0f} s")

    def close(self):
        if self.console is not None and self.console.poll() is None:
            # The prefix is this case's own: its wine processes are ours alone.
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=30)
            self.console.wait(30)
        self.xvfb.terminate()
        self.xvfb.wait(30)


def window_batch(args, name):
    """A batch file that runs the test build, has it leave the window's
    cells as the game left them in game-cells.txt, echoes a line with the
    game's status, and leaves the cells once more in batch-cells.txt (the
    window closes when the batch file ends)."""
    os.makedirs(args.work, exist_ok=True)
    batch = os.path.join(args.work, f"{name}-{os.getpid()}.bat")
    probe = windows_path(args.probe)
    with open(batch, "w", newline="\r\n") as f:
        f.write(f'@echo off\n"{probe}"\nset status=%errorlevel%\n"{probe}" keys game-keys.txt\n'
                f'"{probe}" cells game-cells.txt\n'
                f'echo {BATCH_LINE} %status%\n"{probe}" cells batch-cells.txt\n')
    return ["cmd", "/c", windows_path(batch)]


def window_cells_left(window, way, status, keys_left):
    """The cells the game left, and the row of the batch file's line, once it
    went on after the game with status: the row below the game's cursor. The
    keys the game left waiting are keys_left (UTF-16 codes)."""
    expect(window.ended() == 0, f"{way}: the batch file did not end with its last command's 0")
    with open(os.path.join(window.work, "game-keys.txt")) as f:
        left = [int(code, 16) for code in f.read().split()]
    expect(left == keys_left, f"{way}: the keys left waiting are {left}, not {keys_left}")
    game = console_cells(os.path.join(window.work, "game-cells.txt"))
    batch = console_cells(os.path.join(window.work, "batch-cells.txt"))
    line = f"{BATCH_LINE} {status}"
    rows = [r for r in range(1, ROWS + 1) if row_text(batch, r).startswith(line)]
    expect(len(rows) == 1, f"{way}: not one line of the batch file's after status {status}:\n" + text_of(batch))
    expect("Terminate batch job" not in text_of(batch), f"{way}: asked to terminate:\n" + text_of(batch))
    return game, rows[0]


def case_window_ctrl_c(args):
    """In the console window, Ctrl-C typed on the keyboard starts the run at
    the title (read from the console's cells) and stops it, and is left
    waiting for the shell; the batch file goes on, its line under the goodbye."""
    window = ConsoleWindow(args, "window_ctrl_c", window_batch(args, "window_ctrl_c"))
    try:
        window.wait_for("the title", matches(load_golden(args.golden, "title")))
        window.keys("ctrl+c")
        window.wait_for("the stop prompt", matches(load_golden(args.golden, "stop_prompt"), rows=[ROWS]))
        window.keys("ctrl+c")
        screen, row = window_cells_left(window, "Ctrl-C", 0, keys_left=[3])
        expect(row == 4, f"the batch file's line is on row {row}, not under the goodbye:\n" + text_of(screen))
        expect_picture(screen, load_golden(args.golden, "goodbye"), "the goodbye", rows=range(1, row))
    finally:
        window.close()


def case_window_ctrl_pause(args):
    """In the console window, Ctrl+Pause typed on the keyboard (the window
    gives it as a key event) at the title, and in a block's pause: "^C" at
    the cursor, after the title or after the block's first erased row, with
    nothing of a next block; status 255, the keys typed ahead dropped, and the
    batch file goes on below."""
    for when in ("title", "run"):
        name = f"window_ctrl_pause_{when}"
        window = ConsoleWindow(args, name, window_batch(args, name))
        try:
            title = load_golden(args.golden, "title")
            window.wait_for("the title", matches(title))
            if when == "run":
                window.keys("x")
                window.wait_for("a block", lambda screen: any(cell[0] == FULL_BLOCK for row in screen for cell in row))
            window.keys("ctrl+Pause")
            screen, row = window_cells_left(window, f"Ctrl+Pause at the {when}", 255, keys_left=[])
            # The line end follows the "C", which wraps to the next row after a block at column 75.
            echo = echo_in_reading_order(screen, f"Ctrl+Pause at the {when}")
            expect((echo + 1) // COLUMNS + 2 == row, f"Ctrl+Pause at the {when}: ^C not on the row above the batch "
                   f"file's line, {row}:\n" + text_of(screen))
            if when == "title":
                expect_picture(screen, title, "the title above the ^C", rows=range(1, row - 1))
            else:
                expect_echo_after_erased_row(screen, "Ctrl+Pause in the pause")
        finally:
            window.close()


def make_prefix(args):
    """The prefix the cases share: made once, by wineboot, before them."""
    os.makedirs(args.prefix, exist_ok=True)
    subprocess.run(["wineboot", "--init"], env=wine_env(args.prefix), check=True, capture_output=True, timeout=120)
    subprocess.run(["wineserver", "--wait"], env=wine_env(args.prefix), capture_output=True, timeout=120)


def console_cells(path):
    """The cells modes_probe read from the console, as (glyph, fg, bg) rows."""
    with open(path) as f:
        rows = [line.split() for line in f.read().splitlines()]
    cells = [[(chr(int(code, 16)), int(attr, 16) & 0x0F, int(attr, 16) >> 4)
              for code, attr in (cell.split(":") for cell in row)] for row in rows]
    expect(len(cells) == ROWS and all(len(row) == COLUMNS for row in cells), f"{path}: not {COLUMNS} x {ROWS} cells")
    return cells


def case_start_colours(args):
    """A console in yellow on blue, the cell under the cursor included: the
    game keeps that blue behind everything it draws, as the PC would. The
    title and the prompt as the terminal shows them; the goodbye as the
    console holds it, since wine's terminal output drops the background after
    a light gray cell (wine 8 sends SGR 0 for it and the blue never again),
    and the run's block may be light gray."""

    def on_blue(name, rows=range(1, ROWS + 1)):
        golden = load_golden(args.golden, name)
        try:
            pane.wait_for(f"the {name} on blue", matches(golden, rows, background=1))
        except Failure:
            expect_picture(pane.screen(), golden, f"the {name} on blue", rows, background=1)
            raise

    pane = Pane(args.modes_probe, args, "start_colours", arguments=[args.exe, "paint"])
    try:
        on_blue("title")
        pane.keys("x")
        on_blue("stop_prompt", [ROWS])
        pane.keys("y")
        goodbye = load_golden(args.golden, "goodbye")
        pane.wait_for("the goodbye", lambda screen: row_text(screen, 1) == "".join(goodbye["glyphs"][0]))
        expect(pane.status() == 0, "status not 0")
        expect_picture(console_cells(os.path.join(pane.work, "cells.txt")), goodbye, "the goodbye on blue",
                       background=1)
    finally:
        pane.close()


def case_golden_reader(args):
    """Every golden picture is read; a copy spoiled in any one way is refused,
    as the C++ tests' reader refuses it."""
    import shutil
    import tempfile

    names = sorted({f.rsplit(".", 1)[0] for f in os.listdir(args.golden) if f.endswith(".colors")})
    expect(names, f"no golden pictures in {args.golden}")
    for name in names:
        load_golden(args.golden, name)

    # Each takes a grid's lines and what an empty cell is in it.
    def last_line_dropped(lines, empty):
        return lines[:-1]

    def first_row_a_cell_short(lines, empty):
        return [lines[0].ljust(COLUMNS, empty)[:-1], *lines[1:]]

    def first_row_a_cell_long(lines, empty):
        return [lines[0].ljust(COLUMNS + 1, empty), *lines[1:]]

    def first_colour_flipped(lines, empty):
        # A colour where the cell is empty, or none for its glyph.
        return [("." if lines[0][0] != "." else "7") + lines[0][1:], *lines[1:]]

    # A short glyph row is no fault: the blanks at a line's end are left out.
    spoilings = [(".txt", last_line_dropped), (".colors", last_line_dropped), (".blink", last_line_dropped),
                 (".colors", first_row_a_cell_short), (".blink", first_row_a_cell_short),
                 (".txt", first_row_a_cell_long), (".colors", first_row_a_cell_long),
                 (".blink", first_row_a_cell_long), (".colors", first_colour_flipped)]
    with tempfile.TemporaryDirectory() as spoiled:
        for suffix, spoil in spoilings:
            for name in names:
                for part in (".txt", ".colors", ".blink"):
                    shutil.copy(os.path.join(args.golden, name + part), spoiled)
                path = os.path.join(spoiled, name + suffix)
                with open(path, encoding="utf-8", newline="") as f:
                    lines = f.read().split("\n")[:ROWS]
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write("\n".join(spoil(lines, " " if suffix == ".txt" else ".")) + "\n")
                try:
                    load_golden(spoiled, name)
                except Failure:
                    continue
                raise Failure(f"golden/{name}{suffix}, {spoil.__name__.replace('_', ' ')}: read all the same")


CASES = {
    "title_and_goodbye": case_title_and_goodbye,
    "function_key": case_function_key,
    "ctrl_c": case_ctrl_c,
    "ctrl_break": case_ctrl_break,
    "resize": case_resize,
    "larger_window": case_larger_window,
    "small_window": case_small_window,
    "small_window_interrupt": case_small_window_interrupt,
    "small_window_grows": case_small_window_grows,
    "batch_file": case_batch_file,
    "key_wait": case_key_wait,
    "start_colours": case_start_colours,
    "modes_given_back": case_modes_given_back,
    "golden_reader": case_golden_reader,
    "window_ctrl_c": case_window_ctrl_c,
    "window_ctrl_pause": case_window_ctrl_pause,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["prefix", *CASES])
    parser.add_argument("--exe")
    parser.add_argument("--probe")
    parser.add_argument("--modes-probe")
    parser.add_argument("--golden")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work")
    parser.add_argument("--display", help="the X display a console window case runs its Xvfb on")
    args = parser.parse_args()
    try:
        if args.case == "prefix":
            make_prefix(args)
        else:
            CASES[args.case](args)
    except Failure as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
