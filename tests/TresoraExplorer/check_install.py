#!/usr/bin/env python3
"""Reads the menus TresoraExplorer installed with independent parsers.

usage: check_install.py HELPER DATA_HOME CONFIG_HOME [--launch]
With --launch, HELPER is a stand-in that writes its arguments to $TRESORA_ARGS, and each
service menu's command is started through GLib.
XDG_DATA_HOME must already point at DATA_HOME (Gio reads it when loaded). Prints one line per
fault and exits 1 when there is any.
"""
import fnmatch
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import gi
gi.require_version('Gio', '2.0')
gi.require_version('GLib', '2.0')
from gi.repository import Gio, GLib

helper, data, config = sys.argv[1:4]
launch = sys.argv[4:] == ['--launch']
faults = []
PREFIX = 'TresoraExplorerMenu-'

# The selections each static menu is meant for: (names, kind of the helper's menu or None).
SELECTIONS = [(['a.t2p'], 'encrypted-one'), (['a.t2p', 'b.T2P'], 'encrypted-many'),
              (['a.txt'], 'files-one'), (['a.txt', 'b'], 'files-many'),
              (['dir/'], 'folders-one'), (['dir/', 'other/'], 'folders-many'),
              (['a.t2p', 'a.txt'], None), (['a.txt', 'dir/'], None), (['a.t2p', 'dir/'], None)]


def content_type(name):
    return 'inode/directory' if name.endswith('/') else Gio.content_type_guess(name, None)[0]


def thunar_command(command):
    """Thunar expands the field codes of the whole command, then hands it to sh -c."""
    out, i = '', 0
    while i < len(command):
        if command[i] == '%':
            code = command[i + 1:i + 2]
            if code not in ('%', 'F'):
                faults.append('uca.xml command holds the field code %%%s: %r' % (code, command))
            out += '%' if code == '%' else '\0F'
            i += 2
        else:
            out += command[i]
            i += 1
    return [a.replace('\0F', '%F') for a in shlex.split(out)]


def count_of(text):
    """A number as Thunar 4.18 reads one end of a range: digits, else 0; past a gint, -1."""
    digits = re.match(r'\d*', text.strip()).group()
    value = int(digits) if digits else 0
    return -1 if value > 2**31 - 1 else value


def thunar_shows(action, names):
    """Thunar's match: range, file classes by MIME type, and one pattern per name. The range
    is "min-max"; without a '-' it limits nothing, and an end that is not a number is 0, so
    "2-*" never shows (as measured with Thunar 4.18's own plugin)."""
    low, dash, high = (action.findtext('range') or '').partition('-')
    n = len(names)
    if dash and not count_of(low) <= n <= count_of(high):
        return False
    patterns = [p.strip() for p in (action.findtext('patterns') or '*').split(';') if p.strip()]
    for name in names:
        ctype = content_type(name)
        wanted = 'directories' if ctype == 'inode/directory' else \
            {'audio': 'audio-files', 'image': 'image-files', 'text': 'text-files',
             'video': 'video-files'}.get(ctype.split('/')[0], 'other-files')
        if action.find(wanted) is None:
            return False
        if not any(fnmatch.fnmatchcase(name.rstrip('/'), p) for p in patterns):
            return False
    return True


uca = os.path.join(config, 'Thunar', 'uca.xml')
if subprocess.run(['xmllint', '--noout', uca]).returncode != 0:
    faults.append('xmllint rejects uca.xml')
ours = [a for a in ET.parse(uca).getroot().findall('action')
        if (a.findtext('unique-id') or '').startswith(PREFIX)]
for action in ours:
    uid = action.findtext('unique-id')
    argv = thunar_command(action.findtext('command'))
    if len(argv) != 5 or argv[0] != helper or argv[1] != '--command' or \
            argv[3:] != ['--', '%F'] or not uid.endswith('-' + argv[2]):
        faults.append('uca.xml %s: command splits into %r' % (uid, argv))
    if action.findtext('range') not in ('1-1', '2-2147483647', '*'):
        faults.append('uca.xml %s: range %r' % (uid, action.findtext('range')))
if not ours:
    faults.append('uca.xml holds none of our actions')
for names, kind in SELECTIONS:
    shown = [a.findtext('name') for a in ours if thunar_shows(a, names)]
    if len(shown) != len(set(shown)):
        faults.append('Thunar shows %r twice on %r' % (sorted(n for n in set(shown) if shown.count(n) > 1), names))
    if kind and kind.startswith('encrypted'):
        mine = [a.findtext('name') for a in ours if kind in a.findtext('unique-id')]
        if not set(mine) <= set(shown):
            faults.append('Thunar hides %r from %r' % (sorted(set(mine) - set(shown)), names))

def launch_through_glib(exec_value):
    """The Exec value in an application entry: desktop-file-validate and GLib take it, and
    GLib starts the helper with these arguments (the helper writes them, NUL-separated, to
    the file named by $TRESORA_ARGS)."""
    folder = tempfile.mkdtemp()
    entry = os.path.join(folder, 'exec-check.desktop')
    with open(entry, 'w', encoding='utf-8') as f:
        f.write('[Desktop Entry]\nType=Application\nName=Check\nExec=%s\n' % exec_value)
    done = subprocess.run(['desktop-file-validate', entry], stdout=subprocess.PIPE, text=True)
    if done.returncode != 0 or done.stdout.strip():
        faults.append('desktop-file-validate: ' + done.stdout.strip())
    try:
        app = Gio.DesktopAppInfo.new_from_filename(entry)
    except TypeError:
        app = None
    if app is None:
        return 'GLib refuses the entry'
    pids = []
    os.environ['TRESORA_ARGS'] = os.path.join(folder, 'args')
    app.launch_uris_as_manager([Gio.File.new_for_path('/etc/hostname').get_uri()], None,
                               GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                               None, None, lambda _app, pid, _data: pids.append(pid), None)
    for pid in pids:
        os.waitpid(pid, 0)
    with open(os.environ['TRESORA_ARGS'], 'rb') as f:
        return [os.fsdecode(a) for a in f.read().split(b'\0')[:-1]]


menus = sorted(glob.glob(os.path.join(data, 'kio', 'servicemenus', PREFIX + '*.desktop')))
if not menus:
    faults.append('no service menus')
for path in menus:
    if not os.access(path, os.X_OK):
        faults.append('%s is not executable' % path)
    kf = GLib.KeyFile()
    kf.load_from_file(path, GLib.KeyFileFlags.NONE)
    if kf.get_string('Desktop Entry', 'Type') != 'Service':
        faults.append('%s: not a service' % path)
    for action in kf.get_string_list('Desktop Entry', 'Actions'):
        group = 'Desktop Action ' + action
        ok, argv = GLib.shell_parse_argv(kf.get_string(group, 'Exec'))
        # The launcher expands field codes after unquoting: "%%" is a literal '%'.
        argv = [a if a == '%F' else a.replace('%%', '%') for a in argv]
        if argv[:3] == ['sh', '-c', 'exec "$0" "$@"']:
            argv = argv[3:]
        if launch:
            launched = launch_through_glib(kf.get_value(group, 'Exec'))
            if launched != ['--command', action, '--', '/etc/hostname']:
                faults.append('%s %s: GLib runs the helper with %r' % (path, action, launched))
        if argv != [helper, '--command', action, '--', '%F']:
            faults.append('%s %s: Exec gives %r' % (path, action, argv))
        if not kf.get_string(group, 'Name'):
            faults.append('%s %s: no name' % (path, action))


def dolphin_shows(kf, names):
    """KIO's match: MimeType is a ';' list, ExcludeServiceTypes a ',' list (KConfig's)."""
    group = 'Desktop Entry'
    keys = kf.get_keys(group)[0]
    n = len(names)
    if 'X-KDE-RequiredNumberOfUrls' in keys and \
            n != kf.get_integer(group, 'X-KDE-RequiredNumberOfUrls'):
        return False
    if 'X-KDE-MinNumberOfUrls' in keys and n < kf.get_integer(group, 'X-KDE-MinNumberOfUrls'):
        return False
    types = [t for t in kf.get_string(group, 'MimeType').split(';') if t]
    excluded = [t.strip() for t in kf.get_string(group, 'ExcludeServiceTypes').split(',')] \
        if 'ExcludeServiceTypes' in keys else []
    for name in names:
        ctype = content_type(name)
        if any(Gio.content_type_is_a(ctype, e) for e in excluded):
            return False
        if not any(t == 'all/all' or (t == 'all/allfiles' and ctype != 'inode/directory') or
                   Gio.content_type_is_a(ctype, t) for t in types):
            return False
    return True


for names, kind in SELECTIONS:
    shown = []
    for path in menus:
        kf = GLib.KeyFile()
        kf.load_from_file(path, GLib.KeyFileFlags.NONE)
        if dolphin_shows(kf, names):
            shown.append(os.path.basename(path)[len(PREFIX):-len('.desktop')])
    if shown != ([kind] if kind else []):
        faults.append('Dolphin gives %r the menus %r' % (names, shown))

guessed, _ = Gio.content_type_guess('x.t2p', None)
if guessed != 'application/x-tresora-encrypted':
    faults.append('Gio takes x.t2p for %s' % guessed)
if Gio.content_type_guess('x.txt', None)[0] == 'application/x-tresora-encrypted':
    faults.append('Gio takes x.txt for ours')

for host in ('nautilus', 'nemo', 'caja'):
    path = os.path.join(data, host + '-python', 'extensions', 'tresora-explorer.py')
    with open(path, encoding='utf-8') as f:
        text = f.read()
    try:
        compile(text, path, 'exec')
    except SyntaxError as e:
        faults.append('%s: %s' % (path, e))
    others = {'Nautilus', 'Nemo', 'Caja'} - {host.capitalize()}
    if any('repository import ' + o in text or "'" + o + "'" in text for o in others):
        faults.append('%s names another file manager' % path)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
