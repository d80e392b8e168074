#!/usr/bin/env python3
"""Every script the repository holds with a #! line is committed with its run bit, so that a clean
clone runs it as written (`.ci/run`, `scripts/test`) and not only through `bash`."""
import os
import subprocess
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def tracked_files():
    """(mode, path) of every file git tracks, or None outside a git work tree."""
    try:
        out = subprocess.run(["git", "-C", ROOT, "ls-files", "-s", "-z"], check=True,
                             capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    files = []
    for entry in out.split(b"\0"):
        if not entry:
            continue
        info, path = entry.split(b"\t", 1)
        files.append((info.split(b" ")[0].decode(), path.decode()))
    return files


class RunBits(unittest.TestCase):
    def test_every_script_with_an_interpreter_line_runs_as_written(self):
        files = tracked_files()
        if files is None:
            self.skipTest("not a git work tree")
        scripts = [(mode, path) for mode, path in files
                   if path.startswith((".ci/", "scripts/", "tools/")) and mode.startswith("100")]
        missing = []
        for mode, path in scripts:
            with open(os.path.join(ROOT, path), "rb") as f:
                if f.read(2) != b"#!":
                    continue
            if mode != "100755":
                missing.append(path)
        self.assertIn(".ci/run", [p for _, p in scripts])
        self.assertEqual(missing, [], "committed without the run bit (git update-index --chmod=+x)")


if __name__ == "__main__":
    unittest.main()
