// A scripted stand-in for the desktop shell's bridge object, for component tests.

import { vi } from 'vitest';
import type { ShellBridge } from '../api';
import { FrameState } from '../frame/frame.svelte';
import type { Doc, OutFile, Report } from '../records';
import { UiStore, type StoreDeps } from '../store.svelte';

/** A command's answer: a value, or a function of the arguments that may throw the error text. */
export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeShell {
  invoke: ReturnType<typeof vi.fn>;
  /** Sends a native event to the page's subscribers. */
  emit(event: string, payload: unknown): void;
  /** How many subscriptions to the event are live. */
  listening(event: string): number;
  /** The commands called so far, by name. */
  calls(name?: string): Record<string, unknown>[];
}

const DEFAULTS: Record<string, Answer> = {
  settings: { kinds: ['ssn', 'email'], telemetry: true, version: '0.1.7' },
  output_root: '/home/u/Documents/Quillmark',
  history: [],
  track: null,
  set_settings: null,
  rating_offer: false,
  rate_app: null,
  'plugin:opener|open_path': null,
  'plugin:opener|reveal_item_in_dir': null
};

export function installShell(answers: Record<string, Answer> = {}): FakeShell {
  const table = { ...DEFAULTS, ...answers };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    if (!(cmd in table)) throw `Command ${cmd} not found`;
    const answer = table[cmd];
    return typeof answer === 'function' ? await answer(args) : answer;
  });
  window.__QUILLMARK__ = {
    invoke: invoke as ShellBridge['invoke'],
    listen: async (event, handler) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return async () => {
        listeners.get(event)?.delete(handler);
      };
    }
  };
  return {
    invoke,
    emit: (event, payload) => listeners.get(event)?.forEach((h) => h(payload)),
    listening: (event) => listeners.get(event)?.size ?? 0,
    calls: (name) =>
      invoke.mock.calls
        .filter((c) => name === undefined || c[0] === name)
        .map((c) => (name === undefined ? { cmd: c[0], ...(c[1] ?? {}) } : (c[1] ?? {})))
  };
}

export function removeShell(): void {
  delete window.__QUILLMARK__;
}

export function makeDoc(path: string, pages: number, extra: Partial<Doc> = {}): Doc {
  const name = path.split('/').pop()!;
  return {
    path,
    name,
    bytes: 1000,
    pages: Array.from({ length: pages }, () => ({ w: 612, h: 792 })),
    scanned: false,
    marks: [],
    request: '',
    description: '',
    ...extra
  };
}

export function makeFile(output: string, extra: Partial<OutFile> = {}): OutFile {
  return {
    source: '/in/a.pdf',
    output,
    first: 'DOC000001',
    last: 'DOC000003',
    pages: 3,
    redactions: 0,
    sha256: 'ab'.repeat(32),
    request: '',
    description: '',
    ...extra
  };
}

export function makeReport(folder: string, files: OutFile[], extra: Partial<Report> = {}): Report {
  return {
    folder,
    created: '2026-12-17 09:30',
    files,
    log: `${folder}/Production log.csv`,
    redaction_log: `${folder}/Redaction log.csv`,
    pages: files.reduce((n, f) => n + f.pages, 0),
    ...extra
  };
}

/** A store over stubbed native calls instead of the bridge; `api` scripts the ones a test needs. */
export function makeStore(api: Partial<StoreDeps['api']> = {}): UiStore {
  return new UiStore({
    api: {
      scan: vi.fn(),
      docInfo: vi.fn(),
      outputRoot: vi.fn(),
      setOutputRoot: vi.fn(),
      history: vi.fn(),
      forgetProduction: vi.fn(),
      track: vi.fn(async () => {}),
      ...api
    },
    pickFolder: async () => null
  });
}

export function makeFrame(docs: Doc[] = []): FrameState {
  const ui = new UiStore();
  ui.docs.push(...docs);
  return new FrameState(ui, async () => []);
}
