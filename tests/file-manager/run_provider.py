#!/usr/bin/env python3
"""Loads a file-manager menu provider against stand-in GObject modules of its host.

usage: run_provider.py EXTENSION HOST [ITEM]
Standard input: the selection, NUL-separated path bytes; an entry starting with "sftp:" is a
remote file. Prints the item tree ("depth<TAB>name<TAB>label" per item), then activates ITEM
(its name without the "TresoraExplorer::" prefix) and waits for what it started.
"""
import os
import sys
import threading
import types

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


gi = types.ModuleType('gi')
gi.require_version = lambda name, version: None
repository = types.ModuleType('gi.repository')
hostmod = types.ModuleType('gi.repository.' + host)
hostmod.MenuItem, hostmod.Menu = MenuItem, Menu
hostmod.MenuProvider = type('MenuProvider', (), {})
gobject = types.ModuleType('gi.repository.GObject')
gobject.GObject = type('GObject', (), {})
setattr(repository, host, hostmod)
repository.GObject = gobject
gi.repository = repository
sys.modules.update({'gi': gi, 'gi.repository': repository,
                    'gi.repository.' + host: hostmod, 'gi.repository.GObject': gobject})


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
    for t in threading.enumerate():
        if t is not threading.current_thread():
            t.join(10)
