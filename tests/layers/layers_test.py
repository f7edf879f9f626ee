#!/usr/bin/env python3
"""Checks that the build lets each folder of src/ include exactly the folders the architecture page
allows it, and no other.

The page's table names, per folder, its CMake target and the folders it uses directly; a folder may
include its own headers, those of the folders it uses and, through them, of what they use. For
every folder the check takes the compiler's command of one of its sources (compile_commands.json),
and preprocesses a file of one line, an include of a header of another folder, with that command:
the include must compile exactly when the table allows it. An include that climbs out of its
folder ("../x.h", or a path from the root) would pass by the include roots: there must be none.

    layers_test.py <compile_commands.json> <ARCHITECTURE.md> <src folder>
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROW = re.compile(r"^\|\s*`src/([^`]+)/`\s*\|\s*`([^`]+)`\s*\|([^|]*)\|")


def read_table(page):
    """{folder: (target, [folders used directly])} from the page's table of layers."""
    table = {}
    with open(page, encoding="utf-8") as text:
        for line in text:
            match = ROW.match(line.strip())
            if match:
                folder, target, uses = match.groups()
                table[folder] = (target, re.findall(r"`([^`]+)`", uses))
    return table


def allowed(table, folder):
    """The folder itself and everything it reaches through its uses."""
    seen, todo = set(), [folder]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(table[current][1])
    return seen


def source_folders(src):
    """Every folder of src/ that holds headers, as "display/decoders"."""
    folders = set()
    for directory, _, files in os.walk(src):
        if any(name.endswith(".h") for name in files) and directory != src:
            folders.add(os.path.relpath(directory, src))
    return folders


def compile_commands(path, src, folders, targets):
    """{folder: (target, argument list)} from the first entry of each folder's target; sources
    built by another target (a decoder module) do not speak for their folder."""
    commands = {}
    with open(path, encoding="utf-8") as text:
        entries = json.load(text)
    for entry in entries:
        arguments = shlex.split(entry["command"])
        output = arguments[arguments.index("-o") + 1]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        file = os.path.normpath(entry["file"])
        # A folder's own sources, or the header checks its target compiles for it.
        folder = None
        if file.startswith(src + os.sep):
            folder = os.path.dirname(os.path.relpath(file, src))
        match = re.search(r"/header_checks/(.+)/[^/]+\.cpp$", file)
        if match:
            folder = match.group(1)
        if folder not in folders or folder in commands or not target:
            continue
        target = target.group(1).removesuffix("_headers")
        if target not in targets:
            continue
        kept, skip = [], False
        for argument in arguments[:-1]:
            if skip:
                skip = False
            elif argument in ("-o", "-c", "-MT", "-MF"):
                skip = True
            elif argument not in ("-MD", "-MMD") and argument != entry["file"]:
                kept.append(argument)
        commands[folder] = (target, entry["directory"], kept)
    return commands


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def climbing_includes(src):
    """Every quoted include of src/ that names a parent folder or an absolute path."""
    found = []
    for directory, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match and (match.group(1).startswith("/") or ".." in match.group(1).split("/")):
                        found.append(f"{os.path.relpath(path, src)}:{number} includes {match.group(1)}")
    return found


def preprocesses(command, header):
    directory, arguments = command
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, "probe.cpp")
        with open(probe, "w", encoding="utf-8") as text:
            text.write(f'#include "{header}"\n')
        run = subprocess.run(arguments + ["-E", "-o", os.devnull, probe], cwd=directory, capture_output=True, text=True)
    return run.returncode == 0, run.stderr


def main():
    database, page, src = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    table = read_table(page)
    folders = source_folders(src)
    faults = climbing_includes(src)
    if set(table) != folders:
        faults.append(f"the page's table lists {sorted(table)}, src/ has {sorted(folders)}")
        folders &= set(table)
    commands = compile_commands(database, src, folders, {target for target, _ in table.values()})
    for folder in sorted(folders):
        if folder not in commands:
            faults.append(f"{folder}: no compiled source")
        elif commands[folder][0] != table[folder][0]:
            faults.append(f"{folder}: built by {commands[folder][0]}, the page says {table[folder][0]}")
    headers = {f: sorted(n for n in os.listdir(os.path.join(src, f)) if n.endswith(".h"))[0] for f in folders}

    cases = [(viewer, seen) for viewer in sorted(commands) for seen in sorted(folders)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        runs = pool.map(lambda c: preprocesses(commands[c[0]][1:], f"{c[1]}/{headers[c[1]]}"), cases)
        for (viewer, seen), (compiled, errors) in zip(cases, runs):
            wanted = seen in allowed(table, viewer)
            if compiled != wanted:
                verdict = "compiles" if compiled else "does not compile"
                faults.append(f"{viewer} including {seen}/{headers[seen]} {verdict}" +
                              ("" if compiled else f":\n{errors.strip()}"))
    for fault in faults:
        print(fault)
    print(f"{len(cases)} includes checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
