#!/usr/bin/env python3
"""The page viewer and the find panel in the real application, on the sample document.

Usage: viewer_test.py <quillmark executable> <WebKitWebDriver> <screenshot folder>  (under xvfb-run)

One user's session in order: both pages render, a box is drawn, a word is picked, the default
scan lists its hits, one hit is switched off and the switch undone. The driver listens on
127.0.0.1 only and the application's data folders are temporary.
"""

import os
import sys
import time
import unittest

from app_session import AppSuite

APP = DRIVER = SHOTS = None

MARKS = "document.querySelectorAll('[data-page=\"' + arguments[0] + '\"] .mark')"
# Each mark draws one element per rectangle; these marks all have one.
COUNT_MARKS = f"return {MARKS}.length;"
COUNT_IS = f"return {MARKS}.length === arguments[1];"


class ViewerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.suite = AppSuite(APP, DRIVER, "qm-viewer-", SHOTS)
        cls.addClassCleanup(cls.suite.close)
        d = cls.d = cls.suite.driver
        d.open_page()
        cls.sample = d.invoke("sample_pdf")
        drop = {"type": "drop", "paths": [cls.sample], "position": {"x": 10, "y": 10}}
        d.invoke("automation:emit_from_worker", {"event": "drag-drop", "payload": drop})
        d.wait_for("the viewer", "return !!document.querySelector('[data-page=\"1\"] .page');")

    def at(self, box, fx, fy):
        return (box["left"] + fx * box["width"], box["top"] + fy * box["height"])

    def word(self, text):
        words = self.d.invoke("page_words", {"path": self.sample, "page": 0})
        found = [w["r"] for w in words if w["t"] == text]
        self.assertTrue(found, [w["t"] for w in words])
        return found[0]

    def test_a_session_on_the_sample(self):
        d = self.d
        # Both pages render: each gets a decoded image as it comes into view.
        for index in (0, 1):
            d.page_box(index)
            d.wait_for(f"page {index + 1}'s image", """
                const img = document.querySelector('[data-page="' + arguments[0] + '"] .page img.image');
                return img && img.complete && img.naturalWidth > 0;""", index)
        self.assertEqual(d.script("return document.querySelector('[data-page=\"1\"] .caption').textContent;"),
                         "Page 2 of 2")

        # The box tool: a drag of a few pixels is a click and makes nothing; a real drag a mark.
        box = d.page_box(0)
        start = self.at(box, 0.60, 0.80)
        d.drag(start, (start[0] + 2, start[1] + 2))
        self.assertEqual(d.script(COUNT_MARKS, 0), 0)
        d.drag(self.at(box, 0.55, 0.75), self.at(box, 0.85, 0.82))
        d.wait_for("the drawn box", COUNT_IS, 0, 1)
        drawn = d.script(f"return {MARKS}[0].title;", 0)
        self.assertEqual(drawn, "Redacted")

        # The word tool: the hovered word is outlined, a click on it marks just that word.
        d.click("//button[@title='Click words (W)']")
        r = self.word("Holloway")
        box = d.page_box(0)
        x, y = self.at(box, r["x"] + r["w"] / 2, r["y"] + r["h"] / 2)
        # The page fetches its words when the pointer enters it, so the outline may only
        # follow a later move.
        for _ in range(50):
            d.pointer([{"type": "pointerMove", "duration": 0, "x": round(x) - 1, "y": round(y)},
                       {"type": "pointerMove", "duration": 20, "x": round(x), "y": round(y)}])
            if d.script("return !!document.querySelector('[data-page=\"0\"] .hovered');"):
                break
            time.sleep(0.1)
        else:
            self.fail("no word was outlined under the pointer")
        d.pointer([{"type": "pointerMove", "duration": 0, "x": round(x), "y": round(y) + 1},
                   {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])
        d.wait_for("the picked word", COUNT_IS, 0, 2)
        titles = d.script(f"return [...{MARKS}].map((m) => m.title);", 0)
        self.assertIn("Redacted: Holloway", titles)
        d.press("b")

        # The default scan: seven hits on page 1 and one on page 2, each drawn as a mark.
        d.click("//button[normalize-space(.)='Find in this file']")
        counts = d.wait_for("the scan's results",
                            "return document.querySelector('.find .summary .counts')?.textContent;", timeout=120)
        self.assertEqual(counts, "8 found · 8 to redact")
        pages = d.script("return [...document.querySelectorAll('.find .row .where')].map((w) => w.textContent);")
        self.assertEqual(sorted(pages), ["p.1"] * 7 + ["p.2"])
        self.assertEqual(d.script(COUNT_MARKS, 0), 2 + 7)
        self.assertEqual(d.script(COUNT_MARKS, 1), 1)
        # The scan replaced nothing drawn by hand.
        self.assertIn("Redacted: Holloway", d.script(f"return [...{MARKS}].map((m) => m.title);", 0))
        groups = d.script("return [...document.querySelectorAll('.find .group .group-name')].map((g) => g.textContent);")
        self.assertEqual(groups[0], "SSNs")
        d.page_box(0)
        d.screenshot("viewer-marks")

        # A hit switched off stays listed and is drawn dashed; undo switches it on again.
        hit = d.script("return document.querySelector('.find .row .text').textContent;")
        d.click("(//*[contains(@class, 'find')]//*[contains(@class, 'row')]//input[@type='checkbox'])[1]")
        d.wait_for("the switched-off hit",
                   "return document.querySelector('.find .summary .counts')?.textContent === '8 found · 7 to redact';")
        off = d.script("return [...document.querySelectorAll('.mark.off')].map((m) => m.title);")
        self.assertEqual(len(off), 1)
        self.assertIn(hit, off[0])
        self.assertEqual(d.script("return document.querySelector('.find .row input').checked;"), False)
        d.screenshot("viewer-hit-off")
        d.click("//header//button[starts-with(@aria-label, 'Undo')]")
        d.wait_for("the undone switch",
                   "return document.querySelector('.find .summary .counts')?.textContent === '8 found · 8 to redact';")
        self.assertEqual(d.script("return document.querySelectorAll('.mark.off').length;"), 0)
        self.assertEqual(d.script(COUNT_MARKS, 0), 9)

        # The stamp preview at the foot of each page shows its Bates number.
        stamps = d.script("return [...document.querySelectorAll('.page .stamp')].map((s) => s.textContent);")
        self.assertEqual(stamps, ["DOC000001", "DOC000002"])
        d.script("document.querySelector('[data-page=\"0\"] .caption').scrollIntoView({block: 'end'});")
        d.wait_for("the first stamp in view", """
            const r = document.querySelector('[data-page="0"] .stamp').getBoundingClientRect();
            return r.top > 0 && r.bottom < window.innerHeight;""")
        d.screenshot("viewer-stamp")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: viewer_test.py <quillmark> <WebKitWebDriver> <screenshot folder>")
    APP, DRIVER, SHOTS = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0], "-v"])
