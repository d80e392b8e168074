// How the find panel sorts and rates the automatic marks of a document.

import type { Mark } from '../records';

export type Band = { name: 'High' | 'Medium' | 'Low'; cls: 'hi' | 'mid' | 'lo' };

export function confidenceBand(conf: number | null | undefined): Band {
  if (typeof conf === 'number' && conf >= 0.85) return { name: 'High', cls: 'hi' };
  if (typeof conf === 'number' && conf >= 0.6) return { name: 'Medium', cls: 'mid' };
  return { name: 'Low', cls: 'lo' };
}

export interface MarkGroup {
  kind: string;
  marks: Mark[];
}

/**
 * The automatic marks gathered by kind, in the order of the offered kinds; a kind not offered
 * (the search terms) comes first, and ties keep the order of their first marks.
 */
export function groupMarks(marks: readonly Mark[], offered: readonly string[]): MarkGroup[] {
  const groups: MarkGroup[] = [];
  for (const mark of marks) {
    if (mark.source !== 'auto') continue;
    const kind = mark.kind ?? '';
    let group = groups.find((g) => g.kind === kind);
    if (!group) {
      group = { kind, marks: [] };
      groups.push(group);
    }
    group.marks.push(mark);
  }
  // Array.prototype.sort is stable, so equal positions keep their first-seen order.
  return groups.sort((a, b) => offered.indexOf(a.kind) - offered.indexOf(b.kind));
}

/** The result line of a scanned document as one text: "8 found · 8 to redact". */
export function scanSummary(doc: { marks: readonly Mark[] }): string {
  const auto = doc.marks.filter((m) => m.source === 'auto');
  return `${auto.length} found · ${auto.filter((m) => m.on).length} to redact`;
}
