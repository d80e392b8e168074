// The file list's count line, "2 files · 8 pages"; also what is announced when files open.

import { counted } from '../dialogs/texts';
import type { UiStore } from '../store.svelte';

export function fileCounts(ui: Pick<UiStore, 'docs' | 'totalPages'>): string {
  return `${counted(ui.docs.length, 'file')} · ${ui.totalPages} pages`;
}
