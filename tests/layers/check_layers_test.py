#!/usr/bin/env python3
"""The layering check on small trees: each kind of fault fails it and names its rule."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1)


def checker_module():
    spec = importlib.util.spec_from_file_location('check_layers', CHECKER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module

LAYERS = """\
platform:
core/engine:  +platform
core/ui:      +platform +core/engine wx
app/notes:    +platform +core/engine !core/ui
app/notes/ui: +app/notes +core/ui wx
"""


def run(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, 'LAYERS'), 'w') as f:
            f.write(layers)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return r.returncode, r.stdout


# Headers every case may include.
BASE = {
    'platform/File.h': '',
    'core/engine/Engine.h': '#include "platform/File.h"\n',
    'core/ui/Dialog.h': '#include <wx/dialog.h>\n#include "core/engine/Engine.h"\n',
    'app/notes/Notes.h': '#include "core/ui/Dialog.h"\n',  # the "!" entry in use
    'app/notes/ui/NotesDlg.h': '#include "app/notes/Notes.h"\n#include <wx/frame.h>\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, out = run(BASE)
        self.assertEqual(code, 0, out)
        self.assertIn('allowed for now: "app/notes" includes "core/ui"', out)

    def test_each_fault_fails_and_names_its_rule(self):
        cases = [
            ('an upward include', {'core/engine/Up.cpp': '#include "app/notes/Notes.h"\n'},
             'Illegal include: "app/notes/Notes.h" Because "core/engine" may not include '
             '"app/notes" (LAYERS:2)'),
            ('wx where the area has none', {'core/engine/Wx.cpp': '#include <wx/string.h>\n'},
             'Illegal include: <wx/string.h> Because "core/engine" has no "wx" (LAYERS:2)'),
            ('a test header in code', {'core/engine/T.cpp': '#include "tests/support/T.h"\n',
                                       'tests/support/T.h': ''},
             'Because no area but the tests and benchmarks may include them'),
            ('a folder of no area', {'cltool/Main.cpp': '#include "platform/File.h"\n'},
             'no area of LAYERS holds "cltool/Main.cpp"'),
            ('an upward include in angle brackets',
             {'core/engine/Angle.cpp': '#include <app/notes/Notes.h>\n'},
             'Illegal include: <app/notes/Notes.h> Because "core/engine" may not include '
             '"app/notes" (LAYERS:2)'),
            ('a test header in angle brackets', {'core/engine/T.cpp': '#include <tests/support/T.h>\n',
                                                 'tests/support/T.h': ''},
             'Illegal include: <tests/support/T.h> Because no area but the tests and benchmarks'),
            ('a quoted include that climbs', {'app/notes/ui/Up.cpp': '#include "../Notes.h"\n'},
             'Illegal include: "../Notes.h" Because a project header is named from the '
             'repository\'s root, never by climbing ("..")'),
            ('a climb hidden after an area',
             {'core/engine/Up.cpp': '#include "core/engine/../../app/notes/Notes.h"\n'},
             'never by climbing ("..")'),
            ('a quoted include beside the source', {'core/engine/Near.cpp': '#include "Engine.h"\n'},
             'Illegal include: "Engine.h" Because no area of LAYERS holds it'),
        ]
        for what, extra, message in cases:
            with self.subTest(what):
                code, out = run({**BASE, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                self.assertTrue(out.rstrip().endswith('FAILED'), out)

    def test_an_unused_allowance_fails_so_the_list_only_shrinks(self):
        files = dict(BASE)
        files['app/notes/Notes.h'] = '#include "core/engine/Engine.h"\n'
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn('"app/notes" no longer includes "core/ui": drop "!core/ui"', out)

    def test_allowed_edges_that_go_round_in_a_circle_fail(self):
        # app/notes may include core/engine; here core/engine may include app/notes too, though
        # no file takes that edge yet.
        layers = LAYERS.replace('core/engine:  +platform', 'core/engine:  +platform +app/notes')
        code, out = run(BASE, layers)
        self.assertEqual(code, 1, out)
        self.assertIn('the allowed edges go round in a circle: ', out)
        self.assertTrue('app/notes -> core/engine -> app/notes' in out or
                        'core/engine -> app/notes -> core/engine' in out, out)
        # A debt may still point back up: it is the exception being paid off.
        layers = LAYERS.replace('core/engine:  +platform', 'core/engine:  +platform !app/notes')
        files = {**BASE, 'core/engine/Back.cpp': '#include "app/notes/Notes.h"\n'}
        code, out = run(files, layers)
        self.assertEqual(code, 0, out)

    def test_closing_or_wiping_by_hand_fails_outside_platform(self):
        closed = ('Closed by hand: "{}" Because a descriptor or folder listing is held by '
                  'platform/UniqueFd.h (UniqueFd, UniqueDir), which closes it')
        wiped = ('Wiped by hand: "{}" Because a key or clear text is held by a type that wipes '
                 'itself: platform/WipedBytes.h')
        cases = [
            ('a descriptor', 'core/engine/Fd.cpp', '    ::close(fd);', closed),
            ('a descriptor, unqualified', 'app/notes/Fd.cpp', 'if (fd >= 0) close(fd);', closed),
            ('a folder listing', 'core/engine/Dir.cpp', 'closedir(dir);', closed),
            ('in a header', 'core/ui/Holder.h', '~Holder() { ::close(m_fd); }', closed),
            ('a key', 'core/engine/Key.cpp', 'Platform::SecureWipe(key, sizeof key);', wiped),
            ('a text', 'app/notes/Text.cpp', 'Tresora::Platform::SecureWipe (text);', wiped),
            ('the C library\'s wipe', 'core/engine/Arg.cpp', 'explicit_bzero(arg, n);', wiped),
            ('OpenSSL\'s wipe', 'core/engine/Ossl.cpp', 'OPENSSL_cleanse(key, 32);', wiped),
        ]
        for what, path, line, message in cases:
            with self.subTest(what):
                code, out = run({**BASE, path: '#include "platform/File.h"\n\n' + line + '\n'})
                self.assertEqual(code, 1, out)
                self.assertIn(f'ERROR in {path}\n  3: ' + message.format(line.strip()), out)
                self.assertTrue(out.rstrip().endswith('FAILED'), out)

    def test_what_only_looks_like_closing_or_wiping_by_hand_passes(self):
        code, out = run({**BASE,
                         'platform/UniqueFd.cpp': '::close(fd);\nclosedir(dir);\nSecureWipe(p, n);\n',
                         'tests/core/T.cpp': '::close(fd);\nPlatform::SecureWipe(p, n);\n',
                         'core/engine/Owned.cpp': 'file.Close();\nstream.close();\nfclose(f);\n'
                                                  'pclose(p);\nfd.Reset();\nkey.Wipe();\n'
                                                  'bool Watch::close() { return true; }\n'
                                                  '// never ::close(fd) here, nor SecureWipe(key)\n'
                                                  'using Tresora::Platform::SecureWipe;\n'})
        self.assertEqual(code, 0, out)

    def test_the_files_allowed_to_do_it_by_hand_pass_until_they_no_longer_do(self):
        allowed = sorted(checker_module().BY_HAND_ALLOWED)
        if not allowed:
            self.skipTest('no file is allowed to close or wipe by hand')
        path = allowed[0]
        folder = os.path.dirname(path)
        known = any(line.split(':')[0] == folder for line in LAYERS.splitlines())
        layers = LAYERS if known else LAYERS + f'{folder}: +platform\n'
        code, out = run({**BASE, path: '::close(fd);\nPlatform::SecureWipe(key, 32);\n'}, layers)
        self.assertEqual(code, 0, out)
        code, out = run({**BASE, path: 'fd.Reset();\n'}, layers)
        self.assertEqual(code, 1, out)
        self.assertIn(f'ERROR in {path}\n  no longer closes or wipes by hand: drop it from '
                      'BY_HAND_ALLOWED', out)

    def test_system_headers_in_angle_brackets_pass(self):
        files = {**BASE, 'core/engine/Sys.cpp': '#include <sys/stat.h>\n#include <vector>\n'
                                                 '#include <openssl/evp.h>\n'
                                                 '#include <core/engine/Engine.h>\n'}
        code, out = run(files)
        self.assertEqual(code, 0, out)

    def test_tests_may_include_anything(self):
        code, out = run({**BASE, 'tests/app/notes/NotesTest.cpp': '#include "app/notes/ui/NotesDlg.h"\n'
                                                              '#include <wx/app.h>\n'})
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    unittest.main(verbosity=2)
