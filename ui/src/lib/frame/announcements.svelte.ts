// What the status region says when work the user started has finished: the files opened, and
// the result of a scan, in the words the page shows for them.

import { untrack } from 'svelte';
import { fileCounts } from '../files/counts';
import { scanSummary } from '../find/results';
import type { FrameState } from './frame.svelte';

/** Starts the announcements; they end with the component that called this. */
export function announceResults(frame: FrameState): void {
  const ui = frame.ui;

  let wasLoading = false;
  $effect(() => {
    const loading = ui.loading > 0;
    untrack(() => {
      if (wasLoading && !loading && ui.docs.length > 0) frame.announce(fileCounts(ui));
    });
    wasLoading = loading;
  });

  // A scan is announced only when it gave results: a failed one leaves the older ones, and its
  // error is announced by the toast.
  let before: { path: string; at: number | undefined } | null = null;
  $effect(() => {
    const scanning = ui.scanning;
    untrack(() => {
      const doc = ui.doc;
      if (scanning) {
        before = doc ? { path: doc.path, at: doc.scannedAt } : null;
        return;
      }
      if (before && doc && doc.scannedAt !== undefined && (doc.path !== before.path || doc.scannedAt !== before.at)) {
        frame.announce(scanSummary(doc));
      }
      before = null;
    });
  });
}
