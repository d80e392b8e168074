#!/usr/bin/env python3
"""The whole journey of a user through the real application, driven by WebKitWebDriver.

Usage: journey_test.py <quillmark executable> <WebKitWebDriver> <screenshot folder>  (under xvfb-run)

The driver listens on 127.0.0.1 only, every data folder is in a temporary sandbox and usage
counts are switched off, so nothing leaves the machine.
"""

import csv
import hashlib
import json
import os
import subprocess
import sys
import unittest

from app_session import AppSuite

APP = DRIVER = SHOTS = None

SAMPLE_NAME = "Quillmark sample.pdf"
LEGEND = "ATTORNEYS EYES ONLY"
# Words on the sample's first page that no scan finds: the journey covers them with a drawn box.
HAND_MARKED = ("settlement", "authority")
# Texts that must not survive in the produced file: what the scan finds and what was drawn over.
SECRETS = ("123-45-6789", "4111 1111 1111 1111", "004471829911", "1428 Elmwood", "04/12/1987",
           "(555) 201-4477", "settlement authority")


def button(text):
    return f"//button[normalize-space(.)='{text}']"


def dialog_named(title):
    return f"""return [...document.querySelectorAll('dialog')]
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
        cls.suite = AppSuite(APP, DRIVER, "qm-journey-", SHOTS)
        cls.addClassCleanup(cls.suite.close)
        cls.driver = cls.suite.driver
        cls.env = cls.suite.env

    def test_sample_to_production_and_back(self):
        d = self.driver
        d.open_page()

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
        page = d.page_box(0)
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
        d.click("//dialog//button[normalize-space(.)='Produce']")
        d.wait_for("Production ready", dialog_named("Production ready"), timeout=300)
        done = d.script("return document.querySelector('dialog .done').textContent;")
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
        # Each word under the drawn box is gone on its own, not just the phrase.
        first_page = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], check=True,
                                    capture_output=True, text=True).stdout
        for word in HAND_MARKED:
            self.assertNotIn(word, first_page)
        for stamp in ("DOC000001", "DOC000002"):
            self.assertEqual(text.count(stamp), 1, text)
        self.assertEqual(text.count(LEGEND), 2, text)

        # 8. Productions: remove the entry; the files stay on disk.
        d.click(button("Done"))
        d.wait_for("the dialog to close", "return !document.querySelector('dialog');")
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
    if len(sys.argv) < 4:
        sys.exit("usage: journey_test.py <quillmark> <WebKitWebDriver> <screenshot folder>")
    APP, DRIVER, SHOTS = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0], "-v"])
