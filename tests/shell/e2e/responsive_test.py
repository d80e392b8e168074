#!/usr/bin/env python3
"""The window keeps answering the page while the outside world is slow.

Usage: responsive_test.py <quillmark> <WebKitWebDriver> <file manager stand-in> <dbus-daemon>
(under xvfb-run)

The application runs with a private D-Bus session bus on which a stand-in file manager holds
every ShowItems call until the test lets it go, and with an opener (`gio`) that keeps running
until the test lets it end. Nothing here leaves this machine: the bus is a socket in the
sandbox and the driver listens on 127.0.0.1 only.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

from app_session import Driver, sandbox_env

APP = DRIVER = STAND_IN = DBUS_DAEMON = None
SANDBOX = None
SESSION = None
HELD = None  # the folder where the stand-ins leave their marks and wait for release
PROCESSES = []

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Notes its arguments, then runs until a release file appears (or half a minute has passed).
SLOW_OPENER = """#!/bin/sh
PATH=/usr/bin:/bin
printf '%s\\n' "$@" > "{held}/gio-args.partial" && mv "{held}/gio-args.partial" "{held}/gio-args"
i=0
while [ ! -e "{held}/gio-release" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
rm -f "{held}/gio-release"
exit 0
"""

# Starts the reveal and leaves its outcome in window.__reveal once it comes.
START_REVEAL = """
window.__reveal = null;
window.__QUILLMARK__.invoke('plugin:opener|reveal_item_in_dir', {path: arguments[0]})
  .then((v) => { window.__reveal = {ok: v === undefined ? null : v}; },
        (e) => { window.__reveal = {err: String(e)}; });
"""

# Asks for the settings; answers them together with whether the reveal had answered by then.
SETTINGS_DURING_REVEAL = """
const done = arguments[arguments.length - 1];
window.__QUILLMARK__.invoke('settings', {})
  .then((v) => done({settings: v, reveal: window.__reveal}), (e) => done({err: String(e)}));
"""


def held(name):
    return os.path.join(HELD, name)


def wait_for_file(name, timeout=30):
    deadline = time.time() + timeout
    while not os.path.exists(held(name)):
        if time.time() > deadline:
            raise AssertionError(f"{name} never appeared")
        time.sleep(0.02)
    with open(held(name)) as f:
        return f.read()


def release(name, word="ok"):
    with open(held(name) + ".partial", "w") as f:
        f.write(word)
    os.rename(held(name) + ".partial", held(name))


def start_bus(env):
    """A private session bus inside the sandbox, with the stand-in file manager on it."""
    config = os.path.join(SANDBOX, "bus.conf")
    with open(config, "w") as f:
        f.write(BUS_CONFIG.format(socket=os.path.join(SANDBOX, "bus")))
    bus = subprocess.Popen([DBUS_DAEMON, f"--config-file={config}", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True, env=env)
    PROCESSES.append(bus)
    address = bus.stdout.readline().strip()
    if not address:
        raise RuntimeError("dbus-daemon gave no address")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    stand_in = subprocess.Popen([STAND_IN, HELD], stdout=subprocess.PIPE, text=True, env=env)
    PROCESSES.append(stand_in)
    if stand_in.stdout.readline().strip() != "ready":
        raise RuntimeError("the stand-in file manager did not start")


def setUpModule():
    global SANDBOX, SESSION, HELD
    SANDBOX, env = sandbox_env("qm-responsive-")
    try:
        HELD = os.path.join(SANDBOX, "held")
        bin_dir = os.path.join(SANDBOX, "bin")
        os.makedirs(HELD)
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "gio"), "w") as f:
            f.write(SLOW_OPENER.format(held=HELD))
        os.chmod(os.path.join(bin_dir, "gio"), 0o755)
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
        # No accessibility bus is looked for on the private bus.
        env.update(NO_AT_BRIDGE="1", GTK_A11Y="none")
        start_bus(env)
        SESSION = Driver(DRIVER, APP, env, os.path.join(SANDBOX, "driver.log"))
        SESSION.open_page()
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    try:
        if SESSION:
            SESSION.close()
    finally:
        for p in reversed(PROCESSES):
            p.terminate()
            p.wait(timeout=30)
        if SANDBOX:
            shutil.rmtree(SANDBOX, ignore_errors=True)


class RevealTest(unittest.TestCase):
    def setUp(self):
        self.target = os.path.join(SANDBOX, "produced", "ABC000001.pdf")
        os.makedirs(os.path.dirname(self.target), exist_ok=True)
        with open(self.target, "wb") as f:
            f.write(b"%PDF-1.7\n")
        for name in ("show-items", "release", "gio-args", "gio-release"):
            if os.path.exists(held(name)):
                os.remove(held(name))

    def test_the_page_is_answered_while_the_file_manager_holds_the_reveal(self):
        SESSION.script(START_REVEAL, self.target)
        self.assertEqual(wait_for_file("show-items"), f"file://{self.target}\n")
        during = SESSION.async_script(SETTINGS_DURING_REVEAL)
        self.assertEqual(during["settings"]["version"], "0.1.7", during)
        self.assertIsNone(during["reveal"], "the reveal answered before the file manager did")
        release("release")
        self.assertEqual(SESSION.wait_for("the reveal's answer", "return window.__reveal;"), {"ok": None})
        # The file manager's own answer ended the reveal. A window that had waited for the file
        # manager could not have asked it to let go before its call timed out and fell back to
        # opening the folder.
        self.assertFalse(os.path.exists(held("gio-args")), "the reveal fell back to opening the folder")

    def test_a_refused_reveal_opens_the_folder_without_holding_the_page(self):
        SESSION.script(START_REVEAL, self.target)
        wait_for_file("show-items")
        release("release", "fail")
        # The folder is opened instead, by an opener that takes its time.
        self.assertEqual(wait_for_file("gio-args"), f"open\n--\nfile://{os.path.dirname(self.target)}\n")
        during = SESSION.async_script(SETTINGS_DURING_REVEAL)
        self.assertEqual(during["settings"]["version"], "0.1.7", during)
        self.assertIsNone(during["reveal"], "the reveal answered before the opener ended")
        release("gio-release")
        self.assertEqual(SESSION.wait_for("the reveal's answer", "return window.__reveal;"), {"ok": None})


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: responsive_test.py <quillmark> <WebKitWebDriver> <file manager stand-in> <dbus-daemon>")
    APP, DRIVER = os.path.abspath(sys.argv[1]), sys.argv[2]
    STAND_IN, DBUS_DAEMON = os.path.abspath(sys.argv[3]), sys.argv[4]
    unittest.main(argv=[sys.argv[0], "-v"])
