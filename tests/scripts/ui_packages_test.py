#!/usr/bin/env python3
"""scripts/ui-packages with a stand-in npm: an install is recorded only when it completed, and one
cut short says what failed. The script runs from a copy of itself in a temporary tree, with npm and
node on the PATH replaced by small scripts, so nothing is installed and nothing leaves the machine."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The stand-in npm: `npm ci` empties node_modules as the real one does, then leaves what
# $FAKE_NPM_LEAVES names (a space-separated list of node_modules entries) and exits with
# $FAKE_NPM_STATUS. Every call is appended to $FAKE_NPM_CALLS.
FAKE_NPM = r"""#!/usr/bin/env bash
echo "$*" >>"$FAKE_NPM_CALLS"
rm -rf node_modules
mkdir -p node_modules/vite
for entry in $FAKE_NPM_LEAVES; do
  case "$entry" in
    .bin) mkdir -p node_modules/.bin && ln -s ../vite/bin.js node_modules/.bin/vite ;;
    *) echo '{}' >"node_modules/$entry" ;;
  esac
done
[ -n "$FAKE_NPM_SAYS" ] && echo "$FAKE_NPM_SAYS" >&2
exit "${FAKE_NPM_STATUS:-0}"
"""

FAKE_NODE = "#!/bin/sh\necho v20.99.0\n"

COMPLETE = ".bin .package-lock.json"


def write_program(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class UiPackagesTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.TemporaryDirectory()
        self.addCleanup(self.tree.cleanup)
        root = self.tree.name
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "ui-packages"), os.path.join(root, "scripts"))
        self.ui = os.path.join(root, "ui")
        os.makedirs(self.ui)
        with open(os.path.join(self.ui, "package-lock.json"), "w") as f:
            f.write('{"lockfileVersion": 3}\n')
        fake_bin = os.path.join(root, "fake-bin")
        os.makedirs(fake_bin)
        write_program(os.path.join(fake_bin, "npm"), FAKE_NPM)
        write_program(os.path.join(fake_bin, "node"), FAKE_NODE)
        self.calls = os.path.join(root, "npm-calls")
        self.env = dict(os.environ, PATH=fake_bin + os.pathsep + os.environ["PATH"], FAKE_NPM_CALLS=self.calls,
                        FAKE_NPM_LEAVES=COMPLETE, FAKE_NPM_STATUS="0", FAKE_NPM_SAYS="")
        self.stamp = os.path.join(self.ui, "node_modules", ".quillmark-installed")

    def run_script(self, *args, **env):
        return subprocess.run(["bash", os.path.join(self.tree.name, "scripts", "ui-packages"), *args],
                              env=dict(self.env, **env), capture_output=True, text=True, timeout=60)

    def npm_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()

    def test_complete_install_is_recorded_and_not_repeated(self):
        self.assertEqual(self.run_script("--check").returncode, 1)
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(self.stamp))
        self.assertEqual(self.run_script("--check").returncode, 0)
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(self.npm_calls(), ["ci --no-audit --no-fund"])

    def test_install_cut_short_is_not_recorded_and_says_what_failed(self):
        cases = [
            # npm 10 when the registry drops: "Exit handler never called!" and status 0.
            ("exit handler", "", "0", "npm ERR! Exit handler never called!",
             ["ui/node_modules/.package-lock.json", "ui/node_modules/.bin"]),
            ("no programs linked", ".package-lock.json", "0", "", ["ui/node_modules/.bin"]),
            ("not finished", ".bin", "0", "", ["ui/node_modules/.package-lock.json"]),
            ("npm failed", "", "1", "npm ERR! network", ["npm ci failed (status 1)"]),
        ]
        for name, leaves, status, says, told in cases:
            with self.subTest(name):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                result = self.run_script(FAKE_NPM_LEAVES=leaves, FAKE_NPM_STATUS=status, FAKE_NPM_SAYS=says)
                self.assertNotEqual(result.returncode, 0)
                for text in told:
                    self.assertIn(text, result.stderr)
                self.assertFalse(os.path.exists(self.stamp), "a failed install was recorded as done")
                self.assertEqual(self.run_script("--check").returncode, 1)
                # The next run installs again, and once the registry answers, completes.
                self.assertEqual(self.run_script().returncode, 0)
                self.assertEqual(len(self.npm_calls()), 2)
                self.assertEqual(self.run_script("--check").returncode, 0)
                shutil.rmtree(os.path.join(self.ui, "node_modules"))

    def test_recorded_install_that_lost_its_programs_is_installed_again(self):
        # A machine whose stamp was written by an install cut short, before the stamp waited
        # for a complete one.
        self.assertEqual(self.run_script().returncode, 0)
        shutil.rmtree(os.path.join(self.ui, "node_modules", ".bin"))
        self.assertEqual(self.run_script("--check").returncode, 1)
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(len(self.npm_calls()), 2)
        self.assertTrue(os.path.isdir(os.path.join(self.ui, "node_modules", ".bin")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
