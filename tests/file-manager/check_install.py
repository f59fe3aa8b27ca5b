#!/usr/bin/env python3
"""Reads the menus TresoraExplorer installed with independent parsers.

usage: check_install.py HELPER DATA_HOME CONFIG_HOME
XDG_DATA_HOME must already point at DATA_HOME (Gio reads it when loaded). Prints one line per
fault and exits 1 when there is any.
"""
import glob
import os
import shlex
import subprocess
import sys
import xml.etree.ElementTree as ET

import gi
gi.require_version('Gio', '2.0')
gi.require_version('GLib', '2.0')
from gi.repository import Gio, GLib

helper, data, config = sys.argv[1:4]
faults = []
PREFIX = 'TresoraExplorerMenu-'

uca = os.path.join(config, 'Thunar', 'uca.xml')
if subprocess.run(['xmllint', '--noout', uca]).returncode != 0:
    faults.append('xmllint rejects uca.xml')
ours = 0
for action in ET.parse(uca).getroot().findall('action'):
    uid = action.findtext('unique-id') or ''
    if not uid.startswith(PREFIX):
        continue
    ours += 1
    argv = shlex.split(action.findtext('command'))
    if len(argv) != 5 or argv[0] != helper or argv[1] != '--command' or \
            argv[3:] != ['--', '%F'] or not uid.endswith('-' + argv[2]):
        faults.append('uca.xml %s: command splits into %r' % (uid, argv))
    if action.findtext('range') not in ('1', '2-*', '*'):
        faults.append('uca.xml %s: range %r' % (uid, action.findtext('range')))
if ours == 0:
    faults.append('uca.xml holds none of our actions')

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
        if argv != [helper, '--command', action, '--', '%F']:
            faults.append('%s %s: Exec gives %r' % (path, action, argv))
        if not kf.get_string(group, 'Name'):
            faults.append('%s %s: no name' % (path, action))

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
