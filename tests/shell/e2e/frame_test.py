#!/usr/bin/env python3
"""The page's frame in the real application, driven through WebKitWebDriver.

Usage: frame_test.py <quillmark executable> <WebKitWebDriver> <screenshot folder>  (under xvfb-run)

The driver listens on 127.0.0.1 only and the application's data folders are temporary.
"""

import os
import sys
import time
import unittest

from app_session import INVOKE, AppSuite

APP = DRIVER = OUTPUT = None
SUITE = SESSION = None

PALETTES = {"dark": "rgb(18, 17, 16)", "light": "rgb(244, 242, 236)"}


def setUpModule():
    global SUITE, SESSION
    SUITE = AppSuite(APP, DRIVER, "qm-frame-", OUTPUT)
    unittest.addModuleCleanup(SUITE.close)
    SESSION = SUITE.driver


def wait_for(script, *args):
    return SESSION.wait_for(script, script, *args, timeout=15)


def fresh_page(theme=None):
    """Loads the page anew, with the stored theme set first when one is given."""
    SESSION.open_page()
    if theme is not None:
        SESSION.script("localStorage.setItem('theme', arguments[0]);", theme)
        SESSION.cmd("POST", "/refresh", {})
        wait_for("return !!document.querySelector('header');")


def dialog():
    return SESSION.script("return document.querySelector('.app').dataset.dialog;")


class FrameTest(unittest.TestCase):
    def test_frame_renders_in_both_themes(self):
        for theme in ("dark", "light"):
            with self.subTest(theme=theme):
                fresh_page(theme)
                wait_for("return document.documentElement.dataset.theme === arguments[0];", theme)
                background = SESSION.script("return getComputedStyle(document.body).backgroundColor;")
                self.assertEqual(background, PALETTES[theme])
                brand = SESSION.script("return document.querySelector('header').innerText;")
                self.assertIn("Quillmark", brand)
                png = SESSION.screenshot(f"frame-{theme}")
                self.assertTrue(png.startswith(b"\x89PNG"))
        fresh_page("system")

    def test_settings_fills_the_version(self):
        fresh_page()
        expected = SESSION.async_script(INVOKE, "settings", {})["ok"]["version"]
        self.assertEqual(expected, "0.1.7")
        self.assertEqual(
            wait_for("return document.querySelector('.app').dataset.version;"), expected)
        # Everything the page asked at start was answered: nothing is in the toast.
        time.sleep(0.5)
        self.assertIsNone(SESSION.script("return document.querySelector('[role=alert]');"))

    def test_toast_shows_a_native_error_text_unchanged(self):
        fresh_page()
        missing = os.path.join(SUITE.sandbox, "no such <file> & more.pdf")
        native = SESSION.async_script(INVOKE, "doc_info", {"path": missing})["err"]
        self.assertTrue(native)
        drop = {"type": "drop", "paths": [missing], "position": {"x": 10, "y": 10}}
        self.assertEqual(
            SESSION.async_script(INVOKE, "automation:emit_from_worker", {"event": "drag-drop", "payload": drop}),
            {"ok": None})
        shown = wait_for("const m = document.querySelector('[role=alert] .message'); return m && m.textContent;")
        self.assertEqual(shown, native)
        SESSION.screenshot("toast")

    def test_a_dropped_pdf_opens_the_work_screen(self):
        fresh_page()
        sample = SESSION.async_script(INVOKE, "sample_pdf", {})["ok"]
        drop = {"type": "drop", "paths": [sample, sample + ".txt"], "position": {"x": 10, "y": 10}}
        SESSION.async_script(INVOKE, "automation:emit_from_worker", {"event": "drag-drop", "payload": drop})
        wait_for("return !!document.querySelector('[role=tablist]');")
        produce = SESSION.script(
            "return [...document.querySelectorAll('header button')].map((b) => b.textContent.trim()).pop();")
        self.assertRegex(produce, r"^Produce\s+2 pp$")
        SESSION.screenshot("work-screen")
        fresh_page()

    def test_keys_and_the_settings_button_open_their_dialogs(self):
        for key, expected in (("?", "keys"), ("h", "history"), ("H", "history")):
            with self.subTest(key=key):
                fresh_page()
                self.assertEqual(dialog(), "")
                SESSION.press(key)
                self.assertEqual(wait_for("return document.querySelector('.app').dataset.dialog;"), expected)
        fresh_page()
        button = SESSION.cmd("POST", "/element", {"using": "css selector", "value": "button[aria-label='Settings']"})
        element = next(iter(button.values()))
        SESSION.cmd("POST", f"/element/{element}/click", {})
        self.assertEqual(wait_for("return document.querySelector('.app').dataset.dialog;"), "settings")
        fresh_page()

    def test_a_dialog_holds_the_focus_and_gives_it_back(self):
        fresh_page()
        focused = """
            const el = document.activeElement;
            return [el.tagName, el.getAttribute('aria-label') || el.textContent.trim(), !!el.closest('dialog')];"""
        SESSION.script("document.querySelector(\"button[aria-label='Settings']\").focus();")
        SESSION.press("\ue007")  # Enter
        wait_for("return !!document.querySelector('dialog[open]');")
        self.assertTrue(SESSION.script("return document.querySelector('dialog').matches(':modal');"))
        self.assertEqual(SESSION.script(focused), ["BUTTON", "Close", True])
        # Tab goes round the dialog's own controls and never reaches the page behind it.
        seen = []
        for _ in range(8):
            SESSION.press("\ue004")  # Tab
            seen.append(SESSION.script(focused))
        self.assertTrue(all(inside for _, _, inside in seen), seen)
        self.assertIn(["BUTTON", "Close", True], seen)
        SESSION.press("\ue00c")  # Escape
        wait_for("return !document.querySelector('dialog');")
        self.assertEqual(SESSION.script(focused), ["BUTTON", "Settings", False])
        fresh_page()


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: frame_test.py <quillmark> <WebKitWebDriver> <screenshot folder>")
    APP, DRIVER, OUTPUT = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0], "-v"])
