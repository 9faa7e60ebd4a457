#!/usr/bin/env python3
"""Every profile key a program writes is read by it, and every key it reads is written by it.

Walks the sources of each program that uses the profile (the main program in app/, the engine in
engine/; the player keeps its settings in its own script), lists every (section, key) it reads
and writes, and fails on a key that is only read or only written, unless the allowed list below
says why. Run by ctest as `profile_keys.py <source dir>`; prints the lists with --list.

What counts as an access:
- a call of the profile's readers and writers (and the engine's checked readers) with the key
  written as a literal, or as a constant of the same file;
- the keys a tool panel binds (`Bind`, `BindValue`), which the panel both reads and writes;
- the rows `{ "section", "key", ...` of a table in a file whose calls take the key from a row's
  field: the rows count as read, written, or both, as those calls do;
- the calls of a small function of the same file that passes its own parameter as the key:
  its literal arguments are the section and key (or the key alone).
A section held in a variable stays unknown: it matches the same key under the sections that its
own file names, and under other unknown sections. The keys a panel binds match any section.
An entry of the allowed list that no longer excuses anything fails too, so the list stays true.
"""
import os
import re
import sys

READERS = ("GetProfileInt", "GetProfileString", "GetProfileBinary", "ReadProfileSwitch", "ReadProfileChoice",
           "ReadProfileSize", "ReadProfileColor", "ReadProfileReal")
WRITERS = ("WriteProfileInt", "WriteProfileString", "WriteProfileBinary", "WriteProfileIntWhenChanged")
PANEL_READERS = ("ReadInt", "ReadString")
PANEL_WRITERS = ("WriteInt", "WriteString")
LITERAL = r'"(?:[^"\\]|\\.)*"'
CALL = re.compile(r'\b(' + "|".join(READERS + WRITERS) + r')\s*\(\s*(' + LITERAL + r'|[^,()]*(?:\([^()]*\))?[^,()]*)\s*,\s*('
                  + LITERAL + r'|[^,()]*(?:\([^()]*\))?[^,()]*)\s*[,)]')
PANEL_CALL = re.compile(r'\b(' + "|".join(PANEL_READERS + PANEL_WRITERS) + r')\s*\(\s*(' + LITERAL + r')')
BIND = re.compile(r'\bBind(?:Value)?\s*\((?:[^;]*?,\s*)?(' + LITERAL + r')\s*,')
ROW = re.compile(r'\{\s*(' + LITERAL + r')\s*,\s*(' + LITERAL + r')\s*,')
CONSTANT = re.compile(r'\b(\w+)(?:\[\])?\s*=\s*(' + LITERAL + r')\s*;')
FUNCTION_HEAD = re.compile(r'^[A-Za-z][^;{}()\n]*?\b(\w+)\s*\(([^;{}]*)\)\s*(?:const\s*)?\{', re.M)
DEFAULT_SECTION = re.compile(r'\b(\w+)\s*(?:=\s*|\(\)\s*\{\s*return\s+)LoadResCString\((?:res::IDS_DEFAULT_SECTION|kDefaultSection)\)')
ALIAS = re.compile(r'\b(\w+)\s*=\s*(\w+)(?:\(\))?\s*;')

PROGRAMS = ("app", "engine")

# Why a key may be only read or only written, by (program, section, key); "*" for any section.
OLDER = "only read: its default stands unless a profile of an earlier release (or a hand edit) holds it; no window here sets it"
KEPT = "only written: kept for an earlier release and for the user's own tools; nothing here reads it back"
STYLE_WIDTH = "written by the style steps under the width key of the chosen type (SaveStyleValues through sizeKeyOf)"
CHANNEL = "only read: the dialog's channel list starts there; no dialog writes the choice back"
BAR = "only written: the bar's closing remembers it for an earlier release; the bars start as the frame lays them out"
ALLOWED = {
    **{("app", section, key): STYLE_WIDTH for section in ("Frame", "Border")
       for key in ("width", "fuzzy width", "glow width", "neon width", "pattern width")},
    ("app", "To", "player"): "only read: carried in project files; no step offers it",
    ("app", "Welcome", "jpeg"): "only read: the profile loader takes it; no step writes it back",
    ("app", "Workspace", "OutlookAnimation"): "only read: the framework's own setting, set outside the program",
    ("app", "levels", "channel"): CHANNEL,
    ("engine", "curves", "channel"): CHANNEL,
    ("engine", "histogram", "channel"): CHANNEL,
    ("engine", "levels", "channel"): CHANNEL,
    ("engine", "brushmask", "brush type"): "only read: the brush-and-mask bar's brush type; the bar keeps it in memory",
    ("engine", "brush", "10877"): "only read: the eraser's brush picker, which no window of the engine makes",
    ("engine", "APP", "home page"): OLDER,
    ("engine", "APP", "maker page"): OLDER,
    ("engine", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"): "only read: the system's own value",
    ("engine", "dark room", "interactive"): OLDER,
    ("engine", "qpaint", "x"): "only read: the quick-paint bar reads its old place and does not use it",
    ("engine", "qpaint", "y"): "only read: the quick-paint bar reads its old place and does not use it",
    ("engine", "swatch", "x"): "only read: the swatch bar reads its old place; its window keeps no place of its own",
    ("engine", "swatch", "y"): "only read: the swatch bar reads its old place; its window keeps no place of its own",
    ("engine", "grid", "fsize"): OLDER,
    ("engine", "grid", "style"): OLDER,
    ("engine", "Options", "One Instance"): KEPT,
    ("engine", "image", "lock"): KEPT,
    ("engine", "image", "lock transparency"): KEPT,
    ("engine", "Default", "image quality"): "only written: the Resize dialog starts from the interpolation setting instead",
    **{("engine", "Imagemap", key): "only written: the script page starts from the area's own texts"
       for key in ("mouseover", "mouseout", "focus", "blur")},
    **{("engine", "Default", key): BAR for key in ("Undo window", "channel window", "darkroom", "layer window",
                                                   "navigator", "tray window", "undo history")},
    **{("engine", "Default", key): OLDER for key in (
        "Text font name", "text font size", "buttons", "channel list", "image buttons", "image map buttons",
        "image index buttons", "shortcuts", "histogram", "foreground color", "background color", "grid", "undo",
        "sort", "speed", "show hidden files", "use ActiveX print", "paper size", "print output", "print outline",
        "print layout", "print font index", "print tab", "print header", "print option", "print x scale",
        "print y scale", "print top", "print bottom", "print left", "print right", "search spreadsheet",
        "whole word", "find case", "dir", "dithering", "palette type")},
}


def balanced(text, start):
    """The text inside the parentheses that open at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return ""


def split_arguments(text):
    """Arguments split at the commas outside parentheses, braces and literals."""
    parts, depth, current, quoted = [], 0, "", False
    for i, c in enumerate(text):
        if quoted:
            current += c
            if c == '"' and text[i - 1] != '\\':
                quoted = False
            continue
        if c == '"':
            quoted = True
        elif c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == ',' and depth == 0:
            parts.append(current)
            current = ""
            continue
        current += c
    if current.strip():
        parts.append(current)
    return parts


def unquote(text):
    return text[1:-1].replace('\\\\', '\\')


def resolve(expr, constants):
    expr = expr.strip()
    if expr.startswith('"'):
        return unquote(expr)
    if "IDS_DEFAULT_SECTION" in expr:
        return "Default"
    expr = re.sub(r'\.c_str\(\)$', '', expr)
    name = re.sub(r'\(\)$', '', expr.split("::")[-1].split(".")[-1].split("->")[-1])
    return constants.get(name)


def scan(root):
    """{(program, section or None, key): {"r": [places], "w": [places]}}"""
    found = {}

    def note(program, section, key, kind, place):
        found.setdefault((program, section, key), {"r": [], "w": []})[kind].append(place)

    for program in PROGRAMS:
        # Section names that headers give as constants, for every file of the program.
        shared = {}
        for folder, _, files in os.walk(os.path.join(root, program)):
            for name in files:
                if name.endswith(".h"):
                    text = open(os.path.join(folder, name), encoding="utf-8", errors="replace").read()
                    shared.update({k: unquote(v) for k, v in CONSTANT.findall(text)})
        for folder, _, files in os.walk(os.path.join(root, program)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                text = open(path, encoding="utf-8", errors="replace").read()
                text = re.sub(r'//[^\n]*', '', text)
                place = os.path.relpath(path, root)
                constants = dict(shared)
                constants.update({k: unquote(v) for k, v in CONSTANT.findall(text)})
                for m in DEFAULT_SECTION.finditer(text):
                    constants[m.group(1)] = "Default"
                for name, value in ALIAS.findall(text):
                    if value in constants:
                        constants[name] = constants[value]
                tables, wrappers = set(), {}
                for m in CALL.finditer(text):
                    function, section, key = m.groups()
                    kind = "w" if function in WRITERS else "r"
                    resolved = resolve(key, constants)
                    if resolved is None:
                        # A table's row fields, or a parameter of a small wrapper of this file.
                        if re.fullmatch(r'\s*\w+(?:\.|->)\w+\s*', key):
                            tables.add(kind)
                        else:
                            heads = list(FUNCTION_HEAD.finditer(text, 0, m.start()))
                            if heads:
                                params = [re.findall(r'\w+', p)[-1] if re.findall(r'\w+', p) else ""
                                          for p in split_arguments(heads[-1].group(2))]
                                key_name, section_name = key.strip(), section.strip()
                                if key_name in params:
                                    fixed = resolve(section, constants)
                                    wrappers.setdefault(heads[-1].group(1), []).append(
                                        (kind, params.index(section_name) if section_name in params else None,
                                         fixed, params.index(key_name)))
                        continue
                    line = text.count("\n", 0, m.start()) + 1
                    # A section held in a variable of this file stays this file's own.
                    note(program, resolve(section, constants) or "?" + place, resolved, kind, f"{place}:{line}")
                for wrapper, uses in wrappers.items():
                    if wrapper in ("if", "for", "while", "switch") or wrapper in READERS + WRITERS:
                        continue
                    for m in re.finditer(r'(?<![\w.>:])' + wrapper + r'\s*\(', text):
                        args = split_arguments(balanced(text, m.end() - 1))
                        line = f"{place}:{text.count(chr(10), 0, m.start()) + 1}"
                        for kind, section_at, fixed, key_at in uses:
                            if key_at >= len(args):
                                continue
                            key = resolve(args[key_at], constants) if args[key_at].strip().startswith('"') or \
                                args[key_at].strip() in constants else None
                            if key is None:
                                continue
                            section = resolve(args[section_at], constants) if section_at is not None and \
                                section_at < len(args) else fixed
                            note(program, section, key, kind, line)
                for m in PANEL_CALL.finditer(text):
                    function, key = m.groups()
                    kind = "w" if function in PANEL_WRITERS else "r"
                    note(program, None, unquote(key), kind, f"{place}:{text.count(chr(10), 0, m.start()) + 1}")
                for m in BIND.finditer(text):
                    line = f"{place}:{text.count(chr(10), 0, m.start()) + 1}"
                    note(program, None, unquote(m.group(1)), "r", line)
                    note(program, None, unquote(m.group(1)), "w", line)
                for m in ROW.finditer(text):
                    line = f"{place}:{text.count(chr(10), 0, m.start()) + 1}"
                    for kind in tables:
                        note(program, unquote(m.group(1)), unquote(m.group(2)), kind, line)
    return found


def same_section(a, a_places, b, b_places):
    """None is any section; "?file" is a section held in a variable of that file, which may be
    any section that file names."""
    if a is None or b is None or a == b:
        return True
    def inside(local, places):
        return any(place.startswith(local[1:] + ":") for place in places)
    if a.startswith("?") and b.startswith("?"):
        return True
    if a.startswith("?"):
        return inside(a, b_places)
    if b.startswith("?"):
        return inside(b, a_places)
    return False


def matched(found, program, section, key, kind):
    places = found.get((program, section, key), {"r": [], "w": []})
    mine = places["r"] + places["w"]
    for (p, s, k), other in found.items():
        if p == program and k == key and other[kind] and same_section(s, other["r"] + other["w"], section, mine):
            return True
    return False


USED = set()


def allowed(program, section, key):
    for entry in ((program, section, key), (program, "*", key)):
        if entry in ALLOWED:
            USED.add(entry)
            return ALLOWED[entry]
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = scan(root)
    failures, excused = [], []
    for (program, section, key), places in sorted(found.items(), key=lambda e: (e[0][0], e[0][1] or "", e[0][2])):
        for kind, other, says in (("r", "w", "only read"), ("w", "r", "only written")):
            if not places[kind] or matched(found, program, section, key, other):
                continue
            line = f"{program}: [{section or '?'}] \"{key}\" {says} ({places[kind][0]})"
            reason = allowed(program, section or "*", key)
            # The main program and the engine share one store: the other one may be the writer
            # (or the reader).
            peer = [p for p in PROGRAMS if p != program and matched(found, p, section, key, other)]
            if not reason and peer:
                reason = f"{'written' if kind == 'r' else 'read'} by the {'engine' if peer[0] == 'engine' else 'main program'}"
            (excused if reason else failures).append(line + (f": {reason}" if reason else ""))
    if "--list" in sys.argv:
        for (program, section, key), places in sorted(found.items(), key=lambda e: (e[0][0], e[0][1] or "", e[0][2])):
            print(f"{program}: [{section or '?'}] \"{key}\" read {len(places['r'])} written {len(places['w'])}")
    print(f"{len(found)} keys; {len(excused)} with a reason to be one-sided:")
    for line in excused:
        print("  " + line)
    for entry in sorted(set(ALLOWED) - USED):
        failures.append(f"{entry[0]}: [{entry[1]}] \"{entry[2]}\" is allowed to be one-sided but no longer is")
    if failures:
        print(f"{len(failures)} keys only read or only written:")
        for line in failures:
            print("  " + line)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
