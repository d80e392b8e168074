// The second line of a file-list row: its Bates range, or its page count while stamping is off.

import type { UiStore } from '../store.svelte';

export function docRange(ui: UiStore, i: number): string {
  const pages = ui.docs[i].pages.length;
  if (!ui.bates.enabled) return `${pages} pages`;
  const first = ui.firstNumber(i);
  const last = first + pages - 1;
  return last <= first ? ui.batesLabel(first) : `${ui.batesLabel(first)} – ${ui.batesLabel(last)}`;
}
