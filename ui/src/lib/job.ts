// Builds the production `Job` from the page's documents and settings; the only place where
// the Bates limits are applied.

import type { Bates, BatesSettings, Doc, Job, OutputOptions } from './records';

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

/** The stored value as a number, or the default when it reads as 0 or is not a usable number. */
function valueOr(stored: unknown, fallback: number): number {
  const n = Number(stored ?? 0);
  return n === 0 || !Number.isFinite(n) ? fallback : n;
}

function trimmed(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

export function limitBates(bates: BatesSettings): Bates & Record<string, unknown> {
  return {
    ...bates,
    start: Math.max(0, Math.floor(valueOr(bates.start, 0))),
    digits: clamp(Math.floor(valueOr(bates.digits, 6)), 1, 12),
    size: clamp(valueOr(bates.size, 10), 6, 24),
    margin: clamp(valueOr(bates.margin, 18), 4, 72)
  } as Bates & Record<string, unknown>;
}

export function buildJob(docs: readonly Doc[], bates: BatesSettings, output: OutputOptions, outputRoot: string): Job {
  return {
    docs: docs.map((d) => ({
      path: d.path,
      redactions: d.marks.filter((m) => m.on).map((m) => ({ page: m.page, rects: m.rects, label: m.label })),
      request: trimmed(d.request),
      description: trimmed(d.description)
    })),
    bates: limitBates(bates),
    out_dir: outputRoot,
    name_by_bates: output.nameByBates,
    dpi: output.dpi
  };
}
