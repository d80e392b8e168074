// The page's only link to the native side: the application's commands and the shell's own
// services all pass through `invokeCommand`, over the bridge object the shell injects.

import type { DocInfo, Hit, Job, ProduceProgress, Report, SettingsInfo, Word } from './records';

export const OUTSIDE_SHELL = 'Quillmark must run as the desktop app.';
export const DEMO_PDF_PATH = '/home/demo/Documents/Demo production.pdf';
export const DEMO_FOLDER = 'C:/Demo/Production 001';

/** The object the desktop shell puts in the page's global scope before any script runs. */
export interface ShellBridge {
  invoke(cmd: string, args?: object | Uint8Array | ArrayBuffer): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    __QUILLMARK__?: ShellBridge;
  }
}

function bridge(): ShellBridge | undefined {
  return (globalThis as { __QUILLMARK__?: ShellBridge }).__QUILLMARK__;
}

/**
 * Sends one command. Inside the shell it resolves with the answer (parsed JSON, or an
 * ArrayBuffer of raw bytes) or rejects with the native error text; outside it rejects with
 * an Error saying the page needs the desktop app.
 */
export async function invokeCommand<T>(name: string, args: object = {}): Promise<T> {
  const shell = bridge();
  if (!shell) throw new Error(OUTSIDE_SHELL);
  return (await shell.invoke(name, args)) as T;
}

async function quietly(call: () => Promise<unknown>): Promise<void> {
  try {
    await call();
  } catch {
    // Usage counts and the rating answer must never disturb the user.
  }
}

export const api = {
  docInfo: (path: string) => invokeCommand<DocInfo>('doc_info', { path }),

  /** An object URL of the page's JPEG; the caller releases it with URL.revokeObjectURL. */
  async pageImage(path: string, page: number, width: number): Promise<string> {
    const bytes = await invokeCommand<ArrayBuffer | Uint8Array>('page_image', { path, page, width });
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/jpeg' }));
  },

  pageWords: (path: string, page: number) => invokeCommand<Word[]>('page_words', { path, page }),

  scan: (path: string, kinds: string[], terms: string[]) => invokeCommand<Hit[]>('scan', { path, kinds, terms }),

  produce: (job: Job) => invokeCommand<Report>('produce', { job }),

  outputRoot: () => invokeCommand<string>('output_root'),

  /** An empty path asks for the default folder; answers the folder now in force. */
  setOutputRoot: (path: string) => invokeCommand<string>('set_output_root', { path }),

  history: () => invokeCommand<Report[]>('history'),

  forgetProduction: (folder: string) => invokeCommand<Report[]>('forget_production', { folder }),

  samplePdf: () => invokeCommand<string>('sample_pdf'),

  settings: () => invokeCommand<SettingsInfo>('settings'),

  setSettings: (values: { telemetry: boolean }) => quietly(() => invokeCommand('set_settings', values)),

  track: (event: string, props?: Record<string, unknown>) =>
    quietly(() => invokeCommand('track', props === undefined ? { event } : { event, props })),

  async ratingOffer(): Promise<boolean> {
    try {
      return (await invokeCommand<boolean>('rating_offer')) === true;
    } catch {
      return false;
    }
  },

  rateApp: (rate: boolean) => quietly(() => invokeCommand('rate_app', { rate }))
};

/** The chosen PDF paths; an empty list when cancelled. */
export async function pickPdfFiles(): Promise<string[]> {
  if (!bridge()) return [DEMO_PDF_PATH];
  const chosen = await invokeCommand<string | string[] | null>('plugin:dialog|open', {
    multiple: true,
    filters: [{ name: 'PDF', extensions: ['pdf'] }]
  });
  if (typeof chosen === 'string') return [chosen];
  return Array.isArray(chosen) ? chosen.filter((p): p is string => typeof p === 'string') : [];
}

/** The chosen folder, or null when cancelled. */
export async function pickFolder(): Promise<string | null> {
  if (!bridge()) return DEMO_FOLDER;
  const chosen = await invokeCommand<unknown>('plugin:dialog|open', { directory: true });
  return typeof chosen === 'string' ? chosen : null;
}

/** Opens a file with its default application, or a folder in the file manager. */
export async function openPath(path: string): Promise<void> {
  if (!bridge()) return;
  await invokeCommand('plugin:opener|open_path', { path });
}

export async function revealPath(path: string): Promise<void> {
  if (!bridge()) return;
  await invokeCommand('plugin:opener|reveal_item_in_dir', { path });
}

type Unsubscribe = () => void;

/**
 * Subscribes to a native event; the answer ends the subscription, also when it is called
 * before the shell has confirmed the subscription.
 */
function watch(event: string, handler: (payload: unknown) => void): Unsubscribe {
  const shell = bridge();
  if (!shell) return () => {};
  let ended = false;
  let stop: (() => Promise<void>) | undefined;
  shell
    .listen(event, (payload) => {
      if (!ended) handler(payload);
    })
    .then(
      (unlisten) => {
        stop = unlisten;
        if (ended) void unlisten().catch(() => {});
      },
      () => {}
    );
  return () => {
    if (ended) return;
    ended = true;
    if (stop) void stop().catch(() => {});
  };
}

interface DragDropPayload {
  type?: string;
  paths?: unknown;
}

/** Reports whether files are being dragged over the window, and hands over dropped PDFs. */
export function watchDragDrop(onDragging: (dragging: boolean) => void, onDrop: (paths: string[]) => void): Unsubscribe {
  return watch('drag-drop', (payload) => {
    const { type, paths } = (payload ?? {}) as DragDropPayload;
    if (type === 'enter' || type === 'over') onDragging(true);
    else if (type === 'leave') onDragging(false);
    else if (type === 'drop') {
      onDragging(false);
      const list = Array.isArray(paths) ? paths : [];
      onDrop(list.filter((p): p is string => typeof p === 'string' && p.toLowerCase().endsWith('.pdf')));
    }
  });
}

export function watchProgress(onProgress: (progress: ProduceProgress) => void): Unsubscribe {
  return watch('produce-progress', (payload) => onProgress(payload as ProduceProgress));
}

/** The last piece of a path split at "/" or "\". */
export function baseName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1];
}
