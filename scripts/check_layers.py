#!/usr/bin/env python3
"""Checks every #include of the project against the edges written in LAYERS.

usage: check_layers.py [ROOT]   (ROOT: the repository, by default the one holding this script)

Project headers are named from the repository's root, in quotes (or in angle brackets, which are
read the same way): a quoted include that climbs ("../") or names no area breaks a rule too.
Prints, for each file that breaks a rule, "ERROR in <file>" and one line per include with the
rule and where it was declared; then the allowed-for-now ("!") includes still in use; exits 1
when any include breaks a rule, an area is missing from LAYERS, a "!" entry is unused, or the
allowed ("+") edges go round in a circle.

Outside platform/, the tests and the benchmarks, a file also may not close a descriptor or a
folder listing by hand, nor wipe a secret by hand: the owning types of platform/ do both. The
few files that still must are named in BY_HAND_ALLOWED; an entry no longer needed fails too.
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')
FREE = ('tests', 'bench')  # may include anything; nothing else may include them

# What product code leaves to the owning types of platform/, with the rule it breaks.
BY_HAND = [
    (re.compile(r'(?:^|[^\w.>:])(?:::)?(?:close|closedir)\s*\('), 'Closed by hand',
     'a descriptor or folder listing is held by platform/UniqueFd.h (UniqueFd, UniqueDir), '
     'which closes it'),
    (re.compile(r'\b(?:SecureWipe|explicit_bzero|OPENSSL_cleanse|memset_s)\s*\('), 'Wiped by hand',
     'a key or clear text is held by a type that wipes itself: platform/WipedBytes.h '
     '(WipedBytes, Wiped, WipedText) or platform/Secret.h'),
]
BY_HAND_AREAS_EXEMPT = ('platform',)
# The files that may still do it by hand, and why.
BY_HAND_ALLOWED = {
    # The wiping helpers for wx's own strings: platform/ has no wx.
    'core/ui/WxSecret.cpp': 'wx strings',
    # Memory that no type of ours holds: the process's own argument area (what the process
    # list shows) and the XML parser's copy of the notes.
    'cltool/Tresora2CL.cpp': 'the argument area',
    'app/notes/NotesDocument.cpp': "the parser's buffer",
}


def read_layers(path):
    """{area: {"allow": set, "debt": set, "wx": bool, "line": n}}"""
    areas = {}
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            name, _, rest = line.partition(':')
            rule = {'allow': set(), 'debt': set(), 'wx': False, 'line': number}
            for word in rest.split():
                if word == 'wx':
                    rule['wx'] = True
                elif word[0] == '+':
                    rule['allow'].add(word[1:])
                elif word[0] == '!':
                    rule['debt'].add(word[1:])
                else:
                    sys.exit(f'{path}:{number}: cannot read "{word}"')
            areas[name.strip()] = rule
    return areas


def circle(areas):
    """A circle of allowed ("+") edges as the list of its areas, first one repeated at the end;
    None when there is none. The "!" debts are left out: they are the exceptions to pay off."""
    state = {}  # 1 on the current path, 2 done
    path = []

    def visit(area):
        state[area] = 1
        path.append(area)
        for other in sorted(areas[area]['allow']):
            if other == area or other not in areas:
                continue
            if state.get(other) == 1:
                return path[path.index(other):] + [other]
            if other not in state:
                found = visit(other)
                if found:
                    return found
        path.pop()
        state[area] = 2
        return None

    for area in sorted(areas):
        if area not in state:
            found = visit(area)
            if found:
                return found
    return None


def area_of(path, areas):
    """The longest area that path lies in, or None."""
    best = None
    for name in areas:
        if path == name or path.startswith(name + '/'):
            if best is None or len(name) > len(best):
                best = name
    return best


def sources(root):
    """The tracked source files, or every source file when root is not a checkout."""
    run = subprocess.run(['git', '-C', root, 'ls-files'], capture_output=True, text=True)
    if run.returncode == 0:
        paths = run.stdout.split('\n')
    else:
        paths = []
        for folder, subfolders, names in os.walk(root):
            # A build folder holds generated sources of no area.
            subfolders[:] = [s for s in subfolders if not s.startswith('.') and
                             not os.path.exists(os.path.join(folder, s, 'CMakeCache.txt'))]
            paths += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(p for p in paths if p.endswith(SOURCE_SUFFIXES))


DEBT = 'debt'


def include_problem(areas, area, kind, target):
    """Why area may not include target (the rule broken, with where it was declared); DEBT for
    an include allowed for now; None when it is allowed. A project header is named from the
    repository's root, in quotes or angle brackets alike; anything else in angle brackets is a
    system or third-party header."""
    rule = areas[area]
    where = f'LAYERS:{rule["line"]}'
    top = target.split('/', 1)[0]
    other = area_of(target, areas)
    if kind == '<':
        if top == 'wx' and not rule['wx']:
            return f'"{area}" has no "wx" ({where})'
        if other is None and top not in FREE:
            return None
    if '..' in target.split('/'):
        return 'a project header is named from the repository\'s root, never by climbing ("..")'
    if top in FREE:
        return 'no area but the tests and benchmarks may include them'
    if other is None:
        return 'no area of LAYERS holds it: a project header is named from the repository\'s root'
    if other == area or other in rule['allow']:
        return None
    if other in rule['debt']:
        return DEBT
    return f'"{area}" may not include "{other}" ({where})'


def by_hand_problem(line):
    """What line leaves undone to the owning types, as (what, rule); None when nothing. The
    text after a line comment does not count."""
    code = line.split('//', 1)[0]
    if code.lstrip().startswith(('*', '/*')):
        return None
    for pattern, what, rule in BY_HAND:
        if pattern.search(code):
            return what, rule
    return None


def check(root):
    layers_file = os.path.join(root, 'LAYERS')
    areas = read_layers(layers_file)
    errors = {}
    debts_used = {}
    by_hand_used = set()
    for path in sources(root):
        top = path.split('/', 1)[0]
        if top in FREE:
            continue
        area = area_of(path, areas)
        if area is None:
            errors.setdefault(path, []).append(f'no area of LAYERS holds "{path}"')
            continue
        watch_by_hand = top not in BY_HAND_AREAS_EXEMPT
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    by_hand = watch_by_hand and by_hand_problem(line)
                    if by_hand and path in BY_HAND_ALLOWED:
                        by_hand_used.add(path)
                    elif by_hand:
                        what, rule = by_hand
                        errors.setdefault(path, []).append(
                            f'{number}: {what}: "{line.strip()}" Because {rule}')
                    continue
                kind, target = m.groups()
                problem = include_problem(areas, area, kind, target)
                if problem is None:
                    continue
                shown = f'<{target}>' if kind == '<' else f'"{target}"'
                if problem == DEBT:
                    debts_used.setdefault((area, area_of(target, areas)), []).append(
                        f'{path}:{number}')
                else:
                    errors.setdefault(path, []).append(
                        f'{number}: Illegal include: {shown} Because {problem}')
    unused = [(a, d, areas[a]['line']) for a in areas for d in sorted(areas[a]['debt'])
              if (a, d) not in debts_used]
    for path in sorted(set(BY_HAND_ALLOWED) - by_hand_used):
        if not os.path.exists(os.path.join(root, path)):
            continue  # another tree (the checker's own test), or the file went with its reason
        errors.setdefault(path, []).append(
            'no longer closes or wipes by hand: drop it from BY_HAND_ALLOWED in '
            'scripts/check_layers.py')
    round_trip = circle(areas)
    if round_trip:
        round_trip = (areas[round_trip[0]]['line'], round_trip)
    return errors, debts_used, unused, round_trip


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    errors, debts, unused, round_trip = check(root)
    for path in sorted(errors):
        print(f'ERROR in {path}')
        for e in errors[path]:
            print(f'  {e}')
    for (area, other), places in sorted(debts.items()):
        print(f'allowed for now: "{area}" includes "{other}" ({len(places)}x, first {places[0]})')
    for area, other, line in unused:
        print(f'ERROR in LAYERS:{line}: "{area}" no longer includes "{other}": drop "!{other}"')
    if round_trip:
        line, areas = round_trip
        print(f'ERROR in LAYERS:{line}: the allowed edges go round in a circle: '
              f'{" -> ".join(areas)}')
    if errors or unused or round_trip:
        print('FAILED')
        return 1
    print('OK')
    return 0


if __name__ == '__main__':
    sys.exit(main())
