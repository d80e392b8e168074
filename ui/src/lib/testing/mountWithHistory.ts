// Mounting a view that shows past productions, as the application starts it.

import type { FrameState } from '../frame/frame.svelte';
import type { Report } from '../records';
import { installShell, makeFrame, type Answer } from './fakeShell';
import { mountView, type AnyView } from './mountView';

/**
 * Mounts `view` under a fresh frame once the output folder and `history` (answered by the fake
 * shell, with any other `answers`) are loaded; `prepare` sets the frame up before the view shows.
 */
export async function mountWithHistory(
  view: AnyView,
  history: Report[],
  answers: Record<string, Answer> = {},
  prepare: (frame: FrameState) => void = () => {}
) {
  const shell = installShell({ history, ...answers });
  const frame = makeFrame();
  await frame.ui.loadOutput();
  prepare(frame);
  mountView(view, frame);
  return { shell, frame, ui: frame.ui };
}
