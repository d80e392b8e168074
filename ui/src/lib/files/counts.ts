// The file list's count line, "2 files · 8 pages"; also what is announced when files open.

import type { UiStore } from '../store.svelte';

export function fileCounts(ui: Pick<UiStore, 'docs' | 'totalPages'>): string {
  const n = ui.docs.length;
  return `${n} ${n === 1 ? 'file' : 'files'} · ${ui.totalPages} pages`;
}
