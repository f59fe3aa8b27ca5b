#!/usr/bin/env python3
"""Loads a file-manager menu provider against a stand-in module of its host and the real GLib.

usage: run_provider.py EXTENSION HOST [ITEM]
Standard input: the selection, NUL-separated path bytes; an entry starting with "sftp:" is a
remote file. Prints the item tree ("depth<TAB>name<TAB>label" per item), then activates ITEM
(its name without the "TresoraExplorer::" prefix). The file manager runs no Python thread
while it is idle, so the helper must have started when the click handler returns, from the
main thread and without another thread; then the GLib main loop runs, as the file manager's
does, until the provider has reaped the helper.
"""
import os
import sys
import threading
import types

import gi
gi.require_version('GLib', '2.0')
from gi.repository import GLib  # noqa: E402

extension, host = sys.argv[1], sys.argv[2]
wanted = sys.argv[3] if len(sys.argv) > 3 else None


class MenuItem:
    def __init__(self, name, label, **extra):
        # Nemo's and Caja's items take a themed icon name; Nautilus 43's have no icon.
        assert list(extra) == ([] if host == 'Nautilus' else ['icon']), extra
        assert all(extra.values()), extra
        self.name, self.label, self.submenu, self.handlers = name, label, None, []

    def set_submenu(self, menu):
        self.submenu = menu

    def connect(self, signal, handler):
        assert signal == 'activate'
        self.handlers.append(handler)

    def activate(self):
        for h in self.handlers:
            h(self)


class Menu:
    def __init__(self):
        self.items = []

    def append_item(self, item):
        self.items.append(item)


real_require_version = gi.require_version
gi.require_version = lambda name, version: None if name == host else real_require_version(name, version)
hostmod = types.ModuleType('gi.repository.' + host)
hostmod.MenuItem, hostmod.Menu = MenuItem, Menu
hostmod.MenuProvider = type('MenuProvider', (), {})
setattr(gi.repository, host, hostmod)
sys.modules['gi.repository.' + host] = hostmod

# The loop stops once the provider's own watch has seen the helper end.
loop = GLib.MainLoop()
watched = []
real_child_watch_add = GLib.child_watch_add


def child_watch_add(priority, pid, callback, *data):
    def ended(*args):
        callback(*args)
        loop.quit()
    watched.append(pid)
    return real_child_watch_add(priority, pid, ended, *data)


GLib.child_watch_add = child_watch_add


class Location:
    def __init__(self, path):
        self.path = path

    def get_path(self):
        return self.path


class FileInfo:
    def __init__(self, raw):
        self.remote = raw.startswith(b'sftp:')
        self.path = os.fsdecode(raw)

    def get_uri_scheme(self):
        return 'sftp' if self.remote else 'file'

    def get_location(self):
        return Location(None if self.remote else self.path)


files = [FileInfo(p) for p in sys.stdin.buffer.read().split(b'\0') if p]
namespace = {'__name__': 'provider'}
with open(extension, encoding='utf-8') as f:
    exec(compile(f.read(), extension, 'exec'), namespace)
# A loaded machine or a sanitizer build may start the helper slowly: this is no speed test.
namespace['TIME_LIMIT'] = 300
provider = namespace['TresoraExplorerMenu']()
args = (files,) if host == 'Nautilus' else (object(), files)
items = provider.get_file_items(*args)

found = []


def show(items, depth):
    for item in items:
        print('%d\t%s\t%s' % (depth, item.name, item.label))
        if wanted and item.name == 'TresoraExplorer::' + wanted:
            found.append(item)
        if item.submenu:
            show(item.submenu.items, depth + 1)


show(items, 0)
sys.stdout.flush()
if wanted:
    found[0].activate()
    with open('/proc/self/task/%d/children' % threading.get_native_id()) as f:
        children = f.read().split()
    if threading.active_count() != 1 or len(children) != 1 or watched != [int(children[0])]:
        sys.exit('the click handler returned before it started the helper: threads %d, '
                 'children %r, watched %r' % (threading.active_count(), children, watched))

    overdue = []
    GLib.timeout_add_seconds(300, lambda: overdue.append(1) or loop.quit())
    loop.run()
    if overdue:
        sys.exit('the helper never ended')
