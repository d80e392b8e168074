#!/usr/bin/env python3
"""The whole journey of a user through the real application, driven by WebKitWebDriver.

Usage: journey_test.py <quillmark executable> [<folder for screenshots>]

Starts its own Xvfb (no TCP listener), WebKitWebDriver on 127.0.0.1 and the application with
every data folder in a temporary sandbox and usage counts switched off, so nothing leaves the
machine. Where no display server can be started the journey is skipped with a message saying
so; every other problem is a failure.
"""

import base64
import csv
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

APP = None
SHOTS = None

SAMPLE_NAME = "Quillmark sample.pdf"
LEGEND = "ATTORNEYS EYES ONLY"
# Words on the sample's first page that no scan finds: the journey covers them with a drawn box.
HAND_MARKED = ("settlement", "authority")
# Texts that must not survive in the produced file: what the scan finds and what was drawn over.
SECRETS = ("123-45-6789", "4111 1111 1111 1111", "004471829911", "1428 Elmwood", "04/12/1987",
           "(555) 201-4477", "settlement authority")


class Skip(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    """Starts Xvfb on a free display reachable only through its local socket."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        raise Skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1920x1080x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_end)
    number = b""
    deadline = time.time() + 30
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        os.set_blocking(pipe.fileno(), False)
        while not number.endswith(b"\n"):
            if process.poll() is not None:
                raise Skip(f"Xvfb could not start: {process.stderr.read().decode(errors='replace').strip()}")
            if time.time() > deadline:
                process.kill()
                raise Skip("Xvfb did not report a display within 30 s")
            try:
                number += pipe.read(16) or b""
            except BlockingIOError:
                pass
            time.sleep(0.05)
    return process, f":{number.decode().strip()}"


class WebDriver:
    def __init__(self, app, env):
        driver = shutil.which("WebKitWebDriver")
        if not driver:
            raise AssertionError("WebKitWebDriver is not installed (package webkit2gtk-driver)")
        self.base = f"http://127.0.0.1:{free_port()}"
        port = self.base.rsplit(":", 1)[1]
        self.process = subprocess.Popen([driver, f"--port={port}", "--host=127.0.0.1"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while True:
            try:
                self.request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise AssertionError("WebKitWebDriver did not start")
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": app, "args": ["--automation"]}}}}
        self.session = self.request("POST", "/session", caps, timeout=120)["sessionId"]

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

    def invoke(self, name, args=None):
        """Calls a command from the page, as the page itself does."""
        answer = self.cmd("POST", "/execute/async", {"script": """
            const done = arguments[arguments.length - 1];
            window.__QUILLMARK__.invoke(arguments[0], arguments[1])
              .then((v) => done({ok: v === undefined ? null : v}), (e) => done({err: String(e)}));
        """, "args": [name, args or {}]})
        if "err" in answer:
            raise AssertionError(f"{name} failed: {answer['err']}")
        return answer["ok"]

    def wait_for(self, what, source, *args, timeout=60):
        deadline = time.time() + timeout
        while True:
            value = self.script(source, *args)
            if value:
                return value
            if time.time() > deadline:
                toast = self.script("return document.querySelector('[role=alert]')?.textContent ?? null;")
                raise AssertionError(f"timed out waiting for {what}" + (f" (page shows: {toast})" if toast else ""))
            time.sleep(0.2)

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

    def drag(self, start, end):
        moves = [{"type": "pointerMove", "duration": 0, "x": round(start[0]), "y": round(start[1])},
                 {"type": "pointerDown", "button": 0}]
        for step in range(1, 6):
            t = step / 5
            moves.append({"type": "pointerMove", "duration": 20,
                          "x": round(start[0] + (end[0] - start[0]) * t),
                          "y": round(start[1] + (end[1] - start[1]) * t)})
        moves.append({"type": "pointerUp", "button": 0})
        self.cmd("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})
        self.cmd("DELETE", "/actions")

    def screenshot(self, name):
        png = base64.b64decode(self.cmd("GET", "/screenshot"))
        with open(os.path.join(SHOTS, f"{name}.png"), "wb") as f:
            f.write(png)

    def close(self):
        try:
            self.request("DELETE", f"/session/{self.session}", timeout=30)
        finally:
            self.process.terminate()
            self.process.wait(timeout=30)


def button(text):
    return f"//button[normalize-space(.)='{text}']"


def dialog_named(title):
    return f"""return [...document.querySelectorAll('[role=dialog]')]
        .some((d) => d.querySelector('h2')?.textContent === {json.dumps(title)});"""


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True,
                          text=True).stdout


def uncompressed_pdf(path):
    """The file with every stream decompressed, so text hidden in any stream shows up."""
    done = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"], capture_output=True)
    # qpdf exits 3 for warnings; the output is still complete.
    if done.returncode not in (0, 3):
        raise AssertionError(f"qpdf cannot read {path}: {done.stderr.decode(errors='replace')}")
    return done.stdout


class JourneyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = tempfile.mkdtemp(prefix="qm-journey-")
        cls.xvfb = None
        cls.driver = None
        try:
            cls.xvfb, display = start_xvfb()
        except Skip as e:
            shutil.rmtree(cls.sandbox, ignore_errors=True)
            raise unittest.SkipTest(f"no display server can be started: {e}")
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")}
        for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"):
            path = os.path.join(cls.sandbox, name.lower())
            os.makedirs(path)
            env[name] = path
        env.update(DISPLAY=display, GSETTINGS_BACKEND="memory", DO_NOT_TRACK="1")
        cls.env = env
        try:
            cls.driver = WebDriver(APP, env)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.close()
        if cls.xvfb:
            cls.xvfb.terminate()
            cls.xvfb.wait(timeout=30)
        shutil.rmtree(cls.sandbox, ignore_errors=True)

    def test_sample_to_production_and_back(self):
        d = self.driver
        d.cmd("POST", "/url", {"url": "app://localhost/"})

        # 1. The empty screen.
        d.find("//h1[normalize-space(.)='Prepare a document production']")
        d.wait_for("the output folder", "return !!document.querySelector('.where .link.mono')?.textContent;")
        d.screenshot("01-empty-screen")

        # 2. The sample: listed, current, scanned.
        d.click(button("Try it on a sample document"))
        sample = d.wait_for("the sample in the file list", f"""
            const row = document.querySelector('.file-list button.main');
            return row && row.title.endsWith({json.dumps(SAMPLE_NAME)}) ? row.title : null;""")
        self.assertEqual(os.path.dirname(sample), self.env["TMPDIR"])
        scanned = d.wait_for("the scan's redactions", """
            const pill = document.querySelector('.file-list [title$=" redactions"]');
            return pill ? Number(pill.textContent) : 0;""", timeout=120)
        self.assertGreaterEqual(scanned, 7)
        d.screenshot("02-sample-scanned")

        # 3. A box drawn by hand over the privileged note, which no scan finds.
        words = d.invoke("page_words", {"path": sample, "page": 0})
        covered = [w["r"] for w in words if w["t"].strip(".,:;()") in HAND_MARKED]
        self.assertEqual(len(covered), len(HAND_MARKED), words)
        x0 = min(r["x"] for r in covered) - 0.004
        y0 = min(r["y"] for r in covered) - 0.004
        x1 = max(r["x"] + r["w"] for r in covered) + 0.004
        y1 = max(r["y"] + r["h"] for r in covered) + 0.004
        page = d.wait_for("the first page in the viewer", """
            const el = document.querySelector('[data-page="0"]');
            if (!el) return null;
            el.scrollIntoView({block: 'center'});
            const r = el.getBoundingClientRect();
            return r.width > 0 ? {left: r.left, top: r.top, width: r.width, height: r.height} : null;""")
        page = d.script("""const r = document.querySelector('[data-page="0"]').getBoundingClientRect();
            return {left: r.left, top: r.top, width: r.width, height: r.height};""")
        at = lambda fx, fy: (page["left"] + fx * page["width"], page["top"] + fy * page["height"])
        d.drag(at(x0, y0), at(x1, y1))
        d.wait_for("the drawn box", """
            const pill = document.querySelector('.file-list [title$=" redactions"]');
            return pill && Number(pill.textContent) === arguments[0];""", scanned + 1)
        d.screenshot("03-box-drawn")

        # 4. A legend in the Bates and output panel.
        d.click("//*[@role='tab'][contains(normalize-space(.), 'Bates & output')]")
        d.type("//label[span[normalize-space(.)='Legend on the opposite side']]//input", LEGEND)
        d.wait_for("the stored legend", "return JSON.parse(localStorage.getItem('bates') ?? '{}').legend === arguments[0];",
                   LEGEND)
        d.screenshot("04-bates-and-output")

        # 5. Produce.
        d.click("//header//button[starts-with(@title, 'Produce (')]")
        d.wait_for("the Produce dialog", dialog_named("Produce documents"))
        d.screenshot("05-produce-confirm")
        d.click("//div[@role='dialog']//footer//button[normalize-space(.)='Produce']")
        d.wait_for("Production ready", dialog_named("Production ready"), timeout=300)
        done = d.script("return document.querySelector('[role=dialog] .done').textContent;")
        self.assertEqual(done, " 1 file · 2 pages saved. Click a file to open it.")
        d.screenshot("06-production-ready")

        # 6. On disk: the PDF and both logs, numbered and logged as produced.
        history = d.invoke("history")
        self.assertEqual(len(history), 1)
        report = history[0]
        folder = report["folder"]
        self.assertTrue(os.path.basename(folder).startswith("Production "), folder)
        self.assertTrue(folder.startswith(os.path.join(self.env["HOME"], "")), folder)
        pdf = os.path.join(folder, "DOC000001-DOC000002.pdf")
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted(["DOC000001-DOC000002.pdf", "Production log.csv", "Redaction log.csv"]))
        self.assertEqual([f["output"] for f in report["files"]], [pdf])

        with open(pdf, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        log = read_csv(os.path.join(folder, "Production log.csv"))
        self.assertEqual(log[0], ["Bates Begin", "Bates End", "Pages", "Redactions", "Source File",
                                  "Produced File", "SHA-256", "Responsive to Request", "Description"])
        self.assertEqual(len(log), 2)
        redactions = scanned + 1
        self.assertEqual(log[1], ["DOC000001", "DOC000002", "2", str(redactions), SAMPLE_NAME,
                                  "DOC000001-DOC000002.pdf", digest, "", ""])

        rows = read_csv(os.path.join(folder, "Redaction log.csv"))
        self.assertEqual(rows[0], ["Bates Number", "Source File", "Source Page", "Reason"])
        self.assertEqual(len(rows) - 1, redactions)
        for bates, source, page_no, _ in rows[1:]:
            self.assertEqual(source, SAMPLE_NAME)
            self.assertEqual(bates, {"1": "DOC000001", "2": "DOC000002"}[page_no])
        self.assertIn(["DOC000001", SAMPLE_NAME, "1", "Redacted"], rows[1:])
        self.assertIn(["DOC000002", SAMPLE_NAME, "2", "PII"], rows[1:])

        # 7. What was redacted cannot be read back; the stamps and the legend can.
        text = pdf_text(pdf)
        raw = uncompressed_pdf(pdf)
        for secret in SECRETS:
            self.assertNotIn(secret, text)
            self.assertNotIn(secret.encode(), raw)
        for stamp in ("DOC000001", "DOC000002"):
            self.assertEqual(text.count(stamp), 1, text)
        self.assertEqual(text.count(LEGEND), 2, text)

        # 8. Productions: remove the entry; the files stay on disk.
        d.click(button("Done"))
        d.wait_for("the dialog to close", "return !document.querySelector('[role=dialog]');")
        d.click("//header//button[@aria-label='Productions']")
        d.wait_for("the Productions dialog", dialog_named("Productions"))
        d.find(button("Remove from list"))
        d.screenshot("07-productions")
        d.click(button("Remove from list"))
        d.find("//*[normalize-space(.)='Nothing produced yet. Finished productions appear here with their files and logs.']")
        d.screenshot("08-removed-from-list")
        self.assertEqual(d.invoke("history"), [])
        for path in (pdf, os.path.join(folder, "Production log.csv"), os.path.join(folder, "Redaction log.csv")):
            self.assertTrue(os.path.isfile(path), path)
        with open(pdf, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: journey_test.py <quillmark> [<screenshot folder>]")
    APP = os.path.abspath(sys.argv[1])
    SHOTS = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(APP), "test-output", "journey")
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])
