// The few values of the frame that are not in the store; shared with the views it hosts.

import { getContext, setContext, tick } from 'svelte';
import { pickPdfFiles } from '../api';
import type { UiStore } from '../store.svelte';
import type { KeyAction } from './keyboard';
import { storedTheme } from './theme';

export type DialogName = 'produce' | 'settings' | 'history' | 'keys';
export type TabName = 'find' | 'bates';

export const ZOOM_MIN = 0.4;
export const ZOOM_MAX = 3;
export const NARROW_QUERY = '(max-width: 999px)';

function twoDecimals(n: number): number {
  return Math.round(n * 100) / 100;
}

export class FrameState {
  offeredKinds = $state<string[]>([]);
  version = $state('');
  telemetry = $state(true);
  theme = $state<string>(storedTheme());
  dialog = $state<DialogName | null>(null);
  tab = $state<TabName>('find');
  zoom = $state(1);
  dragging = $state(false);
  fileListShown = $state(true);
  narrow = $state(false);
  /** The newest message for the polite status region; `n` tells a repeat from no change. */
  status = $state({ text: '', n: 0 });

  readonly ui: UiStore;
  readonly #pickPdfFiles: () => Promise<string[]>;

  constructor(ui: UiStore, pick: () => Promise<string[]> = pickPdfFiles) {
    this.ui = ui;
    this.#pickPdfFiles = pick;
  }

  /** Has the status region say the text, also when it is the same as the last one. */
  announce(text: string): void {
    this.status = { text, n: this.status.n + 1 };
  }

  /** Crossing the narrow width resets the file list to that width's default. */
  setNarrow(narrow: boolean): void {
    this.narrow = narrow;
    this.fileListShown = !narrow;
  }

  zoomIn(): void {
    this.zoom = Math.min(ZOOM_MAX, twoDecimals(this.zoom + 0.1));
  }

  zoomOut(): void {
    this.zoom = Math.max(ZOOM_MIN, twoDecimals(this.zoom - 0.1));
  }

  /** Picks PDF files with the shell's dialog and adds them. */
  async addFiles(): Promise<void> {
    try {
      await this.ui.add(await this.#pickPdfFiles());
    } catch (e) {
      this.ui.fail(e);
    }
  }

  openProduce(): void {
    if (this.ui.docs.length > 0) this.dialog = 'produce';
  }

  async run(action: KeyAction): Promise<void> {
    const ui = this.ui;
    switch (action.kind) {
      case 'add-files':
        return this.addFiles();
      case 'produce':
        return this.openProduce();
      case 'find':
        this.tab = 'find';
        // The find panel is built when its tab is shown.
        await tick();
        document.getElementById('terms')?.focus();
        return;
      case 'zoom':
        return action.step > 0 ? this.zoomIn() : this.zoomOut();
      case 'undo':
        return ui.undo();
      case 'move-doc':
        return ui.move(ui.current, ui.current + action.by);
      case 'tool':
        ui.tool = action.tool;
        return;
      case 'tab':
        this.tab = action.tab;
        return;
      case 'go-doc':
        if (ui.docs.length > 0) {
          ui.current = Math.min(ui.docs.length - 1, Math.max(0, ui.current + action.by));
        }
        return;
      case 'dialog':
        this.dialog = action.dialog;
        return;
      case 'remove-mark':
        if (ui.selected !== null) ui.removeMark(ui.selected);
        return;
      case 'deselect':
        ui.selected = null;
        return;
    }
  }
}

const KEY = Symbol('frame');

export function provideFrame(frame: FrameState): FrameState {
  return setContext(KEY, frame);
}

/** The frame of the page, for the views it hosts. */
export function useFrame(): FrameState {
  return getContext<FrameState>(KEY);
}
