#!/usr/bin/env python3
"""End-to-end tests of the real application, driven through WebKitWebDriver.

Usage: webdriver_test.py <quillmark executable> <WebKitWebDriver>  (under xvfb-run)

Every address used here is on this machine: the driver and a probe HTTP server listen on
127.0.0.1 only, and the application's data folders are temporary.
"""

import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from app_session import INVOKE, AppSuite
from x_display import XDisplay

APP = None
DRIVER = None
SUITE = None
SESSION = None


class ProbeServer:
    """A local HTTP server that records every request it receives."""

    def __init__(self):
        self.hits = []
        hits = self.hits

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(b"reached")

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def setUpModule():
    global SUITE, SESSION
    SUITE = AppSuite(APP, DRIVER, "qm-e2e-")
    unittest.addModuleCleanup(SUITE.close)
    SESSION = SUITE.driver
    SESSION.open_page()


class WindowTest(unittest.TestCase):
    def test_window_opens_at_configured_size_with_title(self):
        rect = SESSION.cmd("GET", "/window/rect")
        self.assertEqual((rect["width"], rect["height"]), (1280, 820))
        self.assertEqual(SESSION.cmd("GET", "/title"), "Quillmark")
        result = SESSION.async_script(INVOKE, "plugin:window|title", {})
        self.assertEqual(result, {"ok": "Quillmark"})

    def test_unknown_path_shows_the_page(self):
        SESSION.cmd("POST", "/url", {"url": "app://localhost/no/such/page?x=1"})
        try:
            self.assertEqual(SESSION.cmd("GET", "/title"), "Quillmark")
            self.assertTrue(SESSION.script("return typeof window.__QUILLMARK__ === 'object';"))
        finally:
            SESSION.cmd("POST", "/url", {"url": "app://localhost/"})

    def test_favicon_loads_as_image(self):
        size = SESSION.async_script("""
            const done = arguments[0];
            const img = new Image();
            img.onload = () => done([img.naturalWidth, img.naturalHeight]);
            img.onerror = () => done(null);
            img.src = '/favicon.png';
        """)
        self.assertIsNotNone(size)
        self.assertGreater(size[0], 0)


class PolicyTest(unittest.TestCase):
    def inject_inline_script(self):
        return SESSION.async_script("""
            const done = arguments[0];
            window.__probe = undefined;
            document.addEventListener('securitypolicyviolation', (e) => {
              setTimeout(() => done({ran: window.__probe === 1, directive: e.violatedDirective,
                                      policy: e.originalPolicy}), 50);
            }, {once: true});
            const s = document.createElement('script');
            s.textContent = 'window.__probe = 1;';
            document.body.appendChild(s);
            setTimeout(() => done({ran: window.__probe === 1, directive: null, policy: null}), 3000);
        """)

    def test_unhashed_inline_script_does_not_run(self):
        result = self.inject_inline_script()
        self.assertFalse(result["ran"])
        self.assertTrue(result["directive"].startswith("script-src"), result)

    def test_page_carries_policy_with_script_hashes(self):
        policy = self.inject_inline_script()["policy"]
        directives = {d.split()[0]: d.split()[1:] for d in policy.split("; ")}
        self.assertEqual(directives["default-src"], ["'self'"])
        self.assertEqual(directives["style-src"], ["'self'", "'unsafe-inline'"])
        self.assertEqual(directives["connect-src"], ["ipc:", "http://ipc.localhost"])
        script = directives["script-src"]
        self.assertEqual(script[0], "'self'")
        self.assertGreaterEqual(len(script), 3)  # at least one module and the inline bootstrap
        self.assertTrue(all(s.startswith("'sha256-") and len(s) == 53 for s in script[1:]), script)

    def test_fetch_to_another_origin_is_blocked(self):
        probe = ProbeServer()
        try:
            result = SESSION.async_script("""
                const done = arguments[1];
                fetch(arguments[0]).then((r) => r.text()).then((t) => done('fetched ' + t), (e) => done('blocked'));
            """, probe.url)
            self.assertEqual(result, "blocked")
            self.assertEqual(probe.hits, [])
        finally:
            probe.close()

    def test_navigation_away_from_the_app_is_refused(self):
        probe = ProbeServer()
        try:
            SESSION.script("window.location.href = arguments[0];", probe.url)
            time.sleep(1)
            self.assertTrue(SESSION.cmd("GET", "/url").startswith("app://localhost/"))
            self.assertEqual(probe.hits, [])
        finally:
            probe.close()


class CommandTest(unittest.TestCase):
    def invoke(self, name, args=None):
        return SESSION.async_script(INVOKE, name, {} if args is None else args)

    def test_shell_operation_answers(self):
        self.assertEqual(self.invoke("plugin:app|version"), {"ok": "0.1.7"})
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": "Quillmark"})
        size = self.invoke("plugin:window|inner_size")["ok"]
        self.assertEqual((size["width"], size["height"]), (1280, 820))

    def test_unknown_command_is_answered_with_its_name(self):
        for name in ["nope", "Settings", "settings ", "plugin:nothing|here"]:
            with self.subTest(name=name):
                result = self.invoke(name)
                if name.startswith("plugin:"):
                    self.assertIn("not allowed", result["err"])
                else:
                    self.assertEqual(result, {"err": f"Command {name} not found"})

    def test_window_changes_are_refused(self):
        for name, args in [("plugin:window|set_size", {"width": 100, "height": 100}),
                           ("plugin:window|set_title", {"title": "x"}),
                           ("plugin:window|close", {})]:
            with self.subTest(name=name):
                self.assertIn("not allowed", self.invoke(name, args)["err"])
        rect = SESSION.cmd("GET", "/window/rect")
        self.assertEqual((rect["width"], rect["height"]), (1280, 820))
        self.assertEqual(self.invoke("plugin:window|title"), {"ok": "Quillmark"})

    def test_open_url_outside_allowed_schemes_is_refused(self):
        for url in ["file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/", "HTTPS://x"]:
            with self.subTest(url=url):
                self.assertIn("Not allowed to open url", self.invoke("plugin:opener|open_url", {"url": url})["err"])

    def test_shell_operation_arguments_are_checked(self):
        result = self.invoke("plugin:opener|open_path", {})
        self.assertEqual(result, {"err": "invalid args `path` for command `plugin:opener|open_path`: "
                                         "command plugin:opener|open_path missing required key path"})

    def test_event_from_native_worker_thread_reaches_page(self):
        payload = {"file": 0, "files": 2, "page": 3, "pages": 7}
        result = SESSION.async_script("""
            const [payload, done] = arguments;
            const q = window.__QUILLMARK__;
            q.listen('produce-progress', (p) => done({got: p})).then(() =>
              q.invoke('automation:emit_from_worker', {event: 'produce-progress', payload}))
              .catch((e) => done({err: String(e)}));
        """, payload)
        if "err" in result:
            # Which step failed, for the record.
            print(result, file=sys.stderr)
        self.assertEqual(result, {"got": payload})

    def test_unlistened_event_is_not_delivered(self):
        result = SESSION.async_script("""
            const done = arguments[0];
            const q = window.__QUILLMARK__;
            let got = [];
            q.listen('produce-progress', (p) => got.push(p)).then(async (stop) => {
              await stop();
              await q.invoke('automation:emit_from_worker', {event: 'produce-progress', payload: 1});
              setTimeout(() => done(got), 300);
            });
        """)
        self.assertEqual(result, [])

    def test_commands_in_flight_when_the_page_is_replaced(self):
        # The first page sends commands and subscribes, then is replaced before the answers
        # come back. The shell must keep serving, and the new page gets only its own answers
        # and only the events it subscribed to itself.
        first = SESSION.script("""
            const q = window.__QUILLMARK__;
            window.__answers = [];
            q.listen('produce-progress', () => {});
            for (let i = 0; i < 20; i++) {
              q.invoke(i % 2 ? 'sample_pdf' : 'plugin:app|version').then((v) => window.__answers.push(v), () => {});
            }
            q.invoke('automation:emit_from_worker', {event: 'produce-progress', payload: 'first page'});
            return performance.timeOrigin;""")
        SESSION.cmd("POST", "/refresh", {})
        SESSION.wait_for("the new page", "return performance.timeOrigin !== arguments[0] && "
                         "!!document.querySelector('header');", first)
        result = SESSION.async_script("""
            const done = arguments[0];
            const q = window.__QUILLMARK__;
            const got = [];
            (async () => {
              const name = await q.invoke('plugin:app|name');
              const missing = await q.invoke('nope').then(() => null, (e) => e);
              await q.listen('produce-progress', (p) => got.push(p));
              await q.invoke('automation:emit_from_worker', {event: 'produce-progress', payload: 'second page'});
              setTimeout(() => done({name, missing, got, answers: window.__answers ?? null}), 300);
            })().catch((e) => done({err: String(e)}));
        """)
        self.assertEqual(result, {"name": "Quillmark", "missing": "Command nope not found",
                                  "got": ["second page"], "answers": None})


class NativeDialogTest(unittest.TestCase):
    """The shell's own dialogs answer the page, and each is gone once it has answered."""

    # Starts a call without waiting for it: the answer comes once the dialog is answered.
    START = """window.__dialogAnswer = undefined;
        window.__QUILLMARK__.invoke(arguments[0], arguments[1]).then(
          (v) => { window.__dialogAnswer = {ok: v === undefined ? null : v}; },
          (e) => { window.__dialogAnswer = {err: e}; });"""

    @classmethod
    def setUpClass(cls):
        cls.x = XDisplay()
        cls.calls = 0
        cls.folder = tempfile.mkdtemp(prefix="qm-dialogs-")
        cls.file = os.path.join(cls.folder, "Brief \"1\".pdf")
        with open(cls.file, "wb") as f:
            f.write(b"%PDF-1.4\n")

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        shutil.rmtree(cls.folder)

    def answer(self, operation, args, key):
        NativeDialogTest.calls += 1
        title = f"qm dialog {NativeDialogTest.calls}"
        SESSION.script(self.START, operation, dict(args, title=title))
        self.x.wait_for_window(title, shown=True)
        # A key pressed before the dialog has taken the focus, or before the file chooser has
        # selected its default file, is lost on a busy machine: press again while the dialog
        # is still up and has not answered.
        deadline = time.time() + 60
        while True:
            self.x.press(key)
            pressed = time.time()
            while time.time() - pressed < 3:
                got = SESSION.script("return window.__dialogAnswer ?? null;")
                if got is not None:
                    break
                time.sleep(0.1)
            if got is not None:
                break
            if time.time() > deadline:
                raise AssertionError(f"{operation} never answered {key}")
            if title not in self.x.window_names(shown_only=True):
                got = SESSION.wait_for("the dialog's answer", "return window.__dialogAnswer ?? null;")
                break
        # A dialog kept after its answer would stay on the display as a hidden window.
        self.x.wait_for_window(title, present=False)
        return got

    def test_dialogs_answer_and_go_away(self):
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                self.assertEqual(self.answer("plugin:dialog|open", {}, "Escape"), {"ok": None})
                self.assertEqual(self.answer("plugin:dialog|open", {"multiple": True}, "Escape"), {"ok": None})
                self.assertEqual(self.answer("plugin:dialog|open", {"defaultPath": self.file}, "Return"),
                                 {"ok": self.file})
                self.assertEqual(self.answer("plugin:dialog|open", {"defaultPath": self.file, "multiple": True},
                                             "Return"), {"ok": [self.file]})
                self.assertEqual(self.answer("plugin:dialog|save", {"defaultPath": self.file}, "Escape"),
                                 {"ok": None})
                self.assertEqual(self.answer("plugin:dialog|message", {"message": "Done."}, "Escape"),
                                 {"ok": False})


class StartupFailureTest(unittest.TestCase):
    """The process entry's failure texts, from a copy of the program without its engine."""

    def run_copy(self, env_changes):
        with tempfile.TemporaryDirectory() as root:
            exe = os.path.join(root, "quillmark")
            shutil.copy(APP, exe)
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(root, "data"), GSETTINGS_BACKEND="memory")
            env.pop("LD_LIBRARY_PATH", None)
            env.update(env_changes)
            env = {k: v for k, v in env.items() if v is not None}
            done = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=60)
            return done, os.path.exists(os.path.join(root, "data", "Quillmark", "state.json"))

    def test_missing_engine_ends_with_setup_failure_and_no_state_file(self):
        done, state_written = self.run_copy({})
        self.assertEqual(done.returncode, 1)
        self.assertIn("Failed to setup app: Could not load the PDF engine: ", done.stderr)
        self.assertFalse(state_written)

    def test_no_display_ends_with_shell_failure(self):
        done, _ = self.run_copy({"DISPLAY": None, "WAYLAND_DISPLAY": None})
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("error while running Quillmark: ", done.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: webdriver_test.py <quillmark> <WebKitWebDriver>")
    APP, DRIVER = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
