// Answers of the fake shell for a whole session: a two-page sample with eight scan hits, and
// one earlier production in the history.

import type { FakeAnswer } from './harness';

export const SAMPLE = '/tmp/Quillmark sample.pdf';
export const OUTPUT_ROOT = '/home/u/Documents/Quillmark';

export function docInfo(path: string, pages: number, scanned = false) {
  return {
    path,
    name: path.split('/').pop(),
    bytes: 1000,
    pages: Array.from({ length: pages }, () => ({ w: 612, h: 792 })),
    scanned
  };
}

const rect = (i: number) => [{ x: 0.1, y: 0.1 + i * 0.08, w: 0.3, h: 0.03 }];

/** Eight hits, all at or above the switched-on confidence: "8 found · 8 to redact". */
export const HITS = [
  { page: 0, kind: 'ssn', text: '123-45-6789', rects: rect(0), conf: 0.95 },
  { page: 0, kind: 'email', text: 'jane@example.com', rects: rect(1), conf: 0.9 },
  { page: 0, kind: 'phone', text: '(555) 201-4477', rects: rect(2), conf: 0.8 },
  { page: 0, kind: 'ssn', text: '987-65-4321', rects: rect(3), conf: 0.95 },
  { page: 1, kind: 'email', text: 'john@example.com', rects: rect(0), conf: 0.9 },
  { page: 1, kind: 'phone', text: '(555) 301-1234', rects: rect(1), conf: 0.85 },
  { page: 1, kind: 'ssn', text: '111-22-3333', rects: rect(2), conf: 0.9 },
  { page: 1, kind: 'email', text: 'legal@example.com', rects: rect(3), conf: 0.8 }
];

export function report(folder: string, created: string, pages = 2) {
  return {
    folder,
    created,
    files: [
      {
        source: SAMPLE,
        output: `${folder}/DOC000001-DOC00000${pages}.pdf`,
        first: 'DOC000001',
        last: `DOC00000${pages}`,
        pages,
        redactions: 7,
        sha256: 'ab'.repeat(32),
        request: '',
        description: ''
      }
    ],
    log: `${folder}/Production log.csv`,
    redaction_log: `${folder}/Redaction log.csv`,
    pages
  };
}

export const EARLIER = report(`${OUTPUT_ROOT}/Production 2026-12-16`, '2026-12-16 17:05');

export function answers(extra: Record<string, FakeAnswer> = {}): Record<string, FakeAnswer> {
  return {
    settings: { ok: { kinds: ['ssn', 'email', 'phone'], telemetry: true, version: '0.1.7' } },
    output_root: { ok: OUTPUT_ROOT },
    history: { ok: [] },
    track: { ok: null },
    set_settings: { ok: null },
    rating_offer: { ok: false },
    sample_pdf: { ok: SAMPLE },
    doc_info: { byPath: { [SAMPLE]: { ok: docInfo(SAMPLE, 2) } } },
    scan: { ok: HITS },
    // An empty image: the page shows no picture, and no error.
    page_image: { ok: [] },
    page_words: { ok: [] },
    ...extra
  };
}
