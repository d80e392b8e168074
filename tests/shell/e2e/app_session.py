"""A WebKitWebDriver session on the real application, shared by the end-to-end suites.

Every address used here is on this machine: the driver listens on 127.0.0.1 only, and the
application's data folders live in a temporary sandbox with usage counts switched off.
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

# Calls a command from the page, as the page itself does; answers {ok: value} or {err: text}.
INVOKE = """
const done = arguments[arguments.length - 1];
window.__QUILLMARK__.invoke(arguments[0], arguments[1])
  .then((v) => done({ok: v === undefined ? null : v}), (e) => done({err: e}));
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sandbox_env(prefix):
    """A temporary folder and an environment whose home and data folders all lie inside it."""
    sandbox = tempfile.mkdtemp(prefix=prefix)
    env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY")}
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"):
        path = os.path.join(sandbox, name.lower())
        os.makedirs(path)
        env[name] = path
    env.update(GSETTINGS_BACKEND="memory", DO_NOT_TRACK="1")
    return sandbox, env


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def end_processes(pids, grace=10):
    """Asks the given processes to end, then ends those still running after `grace` seconds."""
    pids = [p for p in pids if running(p)]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.time() + grace
    while time.time() < deadline and any(running(p) for p in pids):
        time.sleep(0.1)
    for pid in pids:
        if running(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Driver:
    """One driver process and its session; the page is not loaded until the suite asks."""

    def __init__(self, binary, app, env, log_path, shots=None):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.shots = shots
        # The driver's and the application's own output, shown when the suite ends.
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen([binary, f"--port={self.port}", "--host=127.0.0.1"], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.session = None
        try:
            deadline = time.time() + 30
            while True:
                try:
                    self.request("GET", "/status")
                    break
                except (urllib.error.URLError, ConnectionError):
                    if time.time() > deadline:
                        raise RuntimeError("WebKitWebDriver did not start")
                    time.sleep(0.1)
            caps = {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": app, "args": ["--automation"]}}}}
            self.session = self.request("POST", "/session", caps, timeout=120)["sessionId"]
        except BaseException:
            self.close()
            raise

    def request(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"null")["value"]
        except urllib.error.HTTPError as e:
            raise AssertionError(f"{method} {path}: {e.code} {e.read().decode(errors='replace')}")

    def cmd(self, method, path, body=None, timeout=120):
        return self.request(method, f"/session/{self.session}{path}", body, timeout)

    def script(self, source, *args):
        return self.cmd("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.cmd("POST", "/execute/async", {"script": source, "args": list(args)})

    def invoke(self, name, args=None):
        """A command's value; a command that fails fails the test with its text."""
        answer = self.async_script(INVOKE, name, {} if args is None else args)
        if "err" in answer:
            raise AssertionError(f"{name} failed: {answer['err']}")
        return answer["ok"]

    def open_page(self):
        """Loads the page and waits until it has started (its own first commands answered).

        Under automation the application loads nothing by itself, so this load is the page
        that stays: nothing replaces it later and cancels a command in flight."""
        self.cmd("POST", "/url", {"url": "app://localhost/"})
        self.wait_for("the page to start",
                      "return document.readyState === 'complete' && !!window.__QUILLMARK__ && "
                      "!!document.querySelector('header');")

    def wait_for(self, what, source, *args, timeout=60):
        """Polls a script until it answers something truthy; answers that value."""
        deadline = time.time() + timeout
        while True:
            value = self.script(source, *args)
            if value:
                return value
            if time.time() > deadline:
                toast = self.script("return document.querySelector('[role=alert]')?.textContent ?? null;")
                raise AssertionError(f"timed out waiting for {what}" + (f" (page shows: {toast})" if toast else ""))
            time.sleep(0.1)

    def find(self, xpath, timeout=30):
        deadline = time.time() + timeout
        while True:
            found = self.cmd("POST", "/elements", {"using": "xpath", "value": xpath})
            if found:
                return next(iter(found[0].values()))
            if time.time() > deadline:
                raise AssertionError(f"no element {xpath}")
            time.sleep(0.2)

    def click(self, xpath):
        self.cmd("POST", f"/element/{self.find(xpath)}/click", {})

    def type(self, xpath, text):
        self.cmd("POST", f"/element/{self.find(xpath)}/value", {"text": text})

    def press(self, key):
        self.cmd("POST", "/actions", {"actions": [{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
        self.cmd("DELETE", "/actions")

    def pointer(self, moves):
        self.cmd("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})
        self.cmd("DELETE", "/actions")

    def drag(self, start, end, steps=5):
        moves = [{"type": "pointerMove", "duration": 0, "x": round(start[0]), "y": round(start[1])},
                 {"type": "pointerDown", "button": 0}]
        for step in range(1, steps + 1):
            t = step / steps
            moves.append({"type": "pointerMove", "duration": 20,
                          "x": round(start[0] + (end[0] - start[0]) * t),
                          "y": round(start[1] + (end[1] - start[1]) * t)})
        moves.append({"type": "pointerUp", "button": 0})
        self.pointer(moves)

    def page_box(self, index):
        """Page `index` of the viewer, scrolled into the middle of the view: its place in the window."""
        return self.wait_for(f"page {index + 1} in the viewer", """
            const el = document.querySelector('[data-page="' + arguments[0] + '"] .page');
            if (!el) return null;
            el.scrollIntoView({block: 'center'});
            const r = el.getBoundingClientRect();
            return r.width > 0 ? {left: r.left, top: r.top, width: r.width, height: r.height} : null;""", index)

    def screenshot(self, name):
        """Saves the window as <shots>/<name>.png; answers the PNG bytes."""
        # The capture is of the last painted frame: let the latest changes be painted first.
        self.async_script("const done = arguments[0];"
                          "requestAnimationFrame(() => requestAnimationFrame(() => done(null)));")
        png = base64.b64decode(self.cmd("GET", "/screenshot"))
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            with open(os.path.join(self.shots, f"{name}.png"), "wb") as f:
                f.write(png)
        return png

    def descendants(self):
        """Process ids of everything the driver started (the application and its helpers)."""
        children, found = {}, []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
        todo = [self.process.pid]
        while todo:
            for child in children.get(todo.pop(), []):
                found.append(child)
                todo.append(child)
        return found

    def close(self):
        """Ends the session, the driver and whatever it started, even when set-up failed half-way."""
        try:
            if self.session is not None and self.process.poll() is None:
                self.request("DELETE", f"/session/{self.session}", timeout=30)
        except Exception as e:
            print(f"ending the session failed: {e}", file=sys.stderr)
        finally:
            # What the driver started outlives it when the session could not be ended.
            left = self.descendants()
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            end_processes(left)
            self.log.close()
            with open(self.log_path, "rb") as f:
                tail = f.read().decode(errors="replace").strip().splitlines()[-40:]
            if tail:
                print("-- driver and application output --", *tail, sep="\n", file=sys.stderr)


class AppSuite:
    """Starts one driver session over a sandbox for a test module; `close` removes both.

    Register `close` as a class or module cleanup right away: unlike tearDownClass and
    tearDownModule, cleanups also run when the set-up after it fails."""

    def __init__(self, app, driver, prefix, shots=None):
        self.sandbox, self.env = sandbox_env(prefix)
        try:
            self.driver = Driver(driver, app, self.env, os.path.join(self.sandbox, "driver.log"), shots)
        except BaseException:
            shutil.rmtree(self.sandbox, ignore_errors=True)
            raise

    def close(self):
        try:
            self.driver.close()
        finally:
            shutil.rmtree(self.sandbox, ignore_errors=True)
