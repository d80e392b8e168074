// The counted and ranged texts that the dialogs and the empty screen show.

import type { OutFile, ProduceProgress, Report } from '../records';

/** "1 file", "2 files": singular only for exactly one. */
export function counted(n: number, word: string): string {
  return `${n} ${n === 1 ? word : `${word}s`}`;
}

/** A production's Bates range in the Productions dialog: once when it is a single label. */
export function historyRange(report: Report): string {
  const first = report.files[0]?.first;
  const last = report.files[report.files.length - 1]?.last;
  if (!first || !last) return '';
  return first === last ? first : `${first} – ${last}`;
}

/** The range of a recent production on the empty screen: always both ends when there are files. */
export function recentRange(report: Report): string {
  if (report.files.length === 0) return '';
  return `${report.files[0].first} – ${report.files[report.files.length - 1].last}`;
}

export function outFileMeta(file: OutFile): string {
  let meta = `${file.pages} pp`;
  if (file.redactions !== 0) meta += ` · ${file.redactions} redacted`;
  if (file.request) meta += ` · ${file.request}`;
  return meta;
}

export function progressText(progress: ProduceProgress | null): string {
  if (!progress) return 'Starting…';
  return `File ${progress.file + 1} of ${progress.files} · page ${progress.page} of ${progress.pages}`;
}

/** Width of the progress fill in per cent: a sliver until the first event. */
export function progressPercent(progress: ProduceProgress | null): number {
  if (!progress) return 2;
  if (!(progress.pages > 0)) return 0;
  return Math.min(100, (progress.page / progress.pages) * 100);
}

export function doneText(report: Report): string {
  return ` ${counted(report.files.length, 'file')} · ${report.pages} pages saved. Click a file to open it.`;
}
