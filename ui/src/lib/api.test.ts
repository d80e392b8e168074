import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DEMO_FOLDER,
  OUTSIDE_SHELL,
  api,
  baseName,
  invokeCommand,
  openPath,
  pickFolder,
  pickPdfFiles,
  revealPath,
  watchDragDrop,
  watchProgress,
  type ShellBridge
} from './api';

type Handler = (payload: unknown) => void;

/** Installs a fake of the shell's bridge; `answer` decides each command's outcome. */
function installBridge(answer: (cmd: string, args: unknown) => Promise<unknown> = async () => null) {
  const listeners = new Map<string, Handler>();
  const unlisten = vi.fn(async () => {});
  let confirmListen: () => void = () => {};
  const listenConfirmed = new Promise<void>((r) => (confirmListen = r));
  const bridge = {
    invoke: vi.fn(answer),
    listen: vi.fn(async (event: string, handler: Handler) => {
      listeners.set(event, handler);
      await listenConfirmed;
      return unlisten;
    })
  } satisfies ShellBridge;
  window.__QUILLMARK__ = bridge;
  const emit = (event: string, payload: unknown) => listeners.get(event)?.(payload);
  return { bridge, emit, unlisten, confirmListen };
}

afterEach(() => {
  delete window.__QUILLMARK__;
});

describe('outside the desktop shell', () => {
  it('every command fails with the desktop-app text', async () => {
    await expect(invokeCommand('settings')).rejects.toThrow(OUTSIDE_SHELL);
    await expect(api.docInfo('/a.pdf')).rejects.toThrow(OUTSIDE_SHELL);
  });

  it('the swallowing calls still resolve and ratingOffer is false', async () => {
    await expect(api.track('app_opened')).resolves.toBeUndefined();
    await expect(api.rateApp(true)).resolves.toBeUndefined();
    await expect(api.setSettings({ telemetry: false })).resolves.toBeUndefined();
    await expect(api.ratingOffer()).resolves.toBe(false);
  });

  it('pickers answer demonstration values; open, reveal and watches do nothing', async () => {
    const files = await pickPdfFiles();
    expect(files).toHaveLength(1);
    expect(files[0].toLowerCase().endsWith('.pdf')).toBe(true);
    await expect(pickFolder()).resolves.toBe(DEMO_FOLDER);
    await expect(openPath('/x')).resolves.toBeUndefined();
    await expect(revealPath('/x')).resolves.toBeUndefined();
    expect(() =>
      watchDragDrop(
        () => {},
        () => {}
      )()
    ).not.toThrow();
    expect(() => watchProgress(() => {})()).not.toThrow();
  });
});

describe('inside the desktop shell', () => {
  it.each([
    ['docInfo', () => api.docInfo('/a.pdf'), 'doc_info', { path: '/a.pdf' }],
    ['pageWords', () => api.pageWords('/a.pdf', 2), 'page_words', { path: '/a.pdf', page: 2 }],
    ['scan', () => api.scan('/a.pdf', ['ssn'], ['Acme']), 'scan', { path: '/a.pdf', kinds: ['ssn'], terms: ['Acme'] }],
    ['produce', () => api.produce({ docs: [] } as never), 'produce', { job: { docs: [] } }],
    ['outputRoot', () => api.outputRoot(), 'output_root', {}],
    ['setOutputRoot', () => api.setOutputRoot(''), 'set_output_root', { path: '' }],
    ['history', () => api.history(), 'history', {}],
    ['forgetProduction', () => api.forgetProduction('/p'), 'forget_production', { folder: '/p' }],
    ['samplePdf', () => api.samplePdf(), 'sample_pdf', {}],
    ['settings', () => api.settings(), 'settings', {}],
    ['setSettings', () => api.setSettings({ telemetry: false }), 'set_settings', { telemetry: false }],
    [
      'track with props',
      () => api.track('file_loaded', { pages: 1 }),
      'track',
      { event: 'file_loaded', props: { pages: 1 } }
    ],
    ['track without props', () => api.track('rate_prompt_shown'), 'track', { event: 'rate_prompt_shown' }],
    ['ratingOffer', () => api.ratingOffer(), 'rating_offer', {}],
    ['rateApp', () => api.rateApp(false), 'rate_app', { rate: false }]
  ])('%s sends its command with exactly its argument keys', async (_name, call, cmd, args) => {
    const { bridge } = installBridge();
    await call();
    expect(bridge.invoke).toHaveBeenCalledWith(cmd, args);
  });

  it('passes the native error text through unchanged', async () => {
    installBridge(async () => Promise.reject('invalid args `path` for command `doc_info`: missing'));
    await expect(api.docInfo('/a.pdf')).rejects.toBe('invalid args `path` for command `doc_info`: missing');
  });

  it('swallows errors of track, rateApp and setSettings; ratingOffer answers false', async () => {
    installBridge(async () => Promise.reject('offline'));
    await expect(api.track('x')).resolves.toBeUndefined();
    await expect(api.rateApp(true)).resolves.toBeUndefined();
    await expect(api.setSettings({ telemetry: true })).resolves.toBeUndefined();
    await expect(api.ratingOffer()).resolves.toBe(false);
  });

  it('pageImage answers an object URL of a JPEG blob', async () => {
    installBridge(async () => new Uint8Array([0xff, 0xd8, 0xff]).buffer);
    const created: Blob[] = [];
    URL.createObjectURL = vi.fn((b: Blob) => (created.push(b), 'blob:page-1'));
    await expect(api.pageImage('/a.pdf', 0, 800)).resolves.toBe('blob:page-1');
    expect(created[0].type).toBe('image/jpeg');
    expect(created[0].size).toBe(3);
  });

  it.each([
    ['a list', ['/a.pdf', '/b.pdf'], ['/a.pdf', '/b.pdf']],
    ['a single path', '/a.pdf', ['/a.pdf']],
    ['a cancel', null, []]
  ])('pickPdfFiles turns %s into a list', async (_name, answer, expected) => {
    const { bridge } = installBridge(async () => answer);
    await expect(pickPdfFiles()).resolves.toEqual(expected);
    expect(bridge.invoke).toHaveBeenCalledWith('plugin:dialog|open', {
      multiple: true,
      filters: [{ name: 'PDF', extensions: ['pdf'] }]
    });
  });

  it.each([
    ['a folder', '/out', '/out'],
    ['a cancel', null, null],
    ['an answer that is not text', ['/a', '/b'], null]
  ])('pickFolder with %s', async (_name, answer, expected) => {
    const { bridge } = installBridge(async () => answer);
    await expect(pickFolder()).resolves.toBe(expected);
    expect(bridge.invoke).toHaveBeenCalledWith('plugin:dialog|open', { directory: true });
  });

  it('opens and reveals through the opener', async () => {
    const { bridge } = installBridge();
    await openPath('/p/x.pdf');
    await revealPath('/p/x.pdf');
    expect(bridge.invoke.mock.calls).toEqual([
      ['plugin:opener|open_path', { path: '/p/x.pdf' }],
      ['plugin:opener|reveal_item_in_dir', { path: '/p/x.pdf' }]
    ]);
  });

  it('watchDragDrop reports dragging and hands over dropped PDFs only', async () => {
    const { emit, confirmListen } = installBridge();
    confirmListen();
    const dragging: boolean[] = [];
    const dropped: string[][] = [];
    watchDragDrop(
      (d) => dragging.push(d),
      (p) => dropped.push(p)
    );
    emit('drag-drop', { type: 'enter', paths: ['/a.pdf'] });
    emit('drag-drop', { type: 'over', paths: [] });
    emit('drag-drop', { type: 'leave', paths: [] });
    emit('drag-drop', { type: 'drop', paths: ['/a.PDF', '/b.txt', '/c.pdf.zip', '/d.pdf'] });
    expect(dragging).toEqual([true, true, false, false]);
    expect(dropped).toEqual([['/a.PDF', '/d.pdf']]);
  });

  it('ending a watch before the shell confirmed it still unsubscribes and drops late events', async () => {
    const { emit, unlisten, confirmListen } = installBridge();
    const seen: unknown[] = [];
    const stop = watchProgress((p) => seen.push(p));
    stop();
    emit('produce-progress', { file: 0, files: 1, page: 1, pages: 1 });
    confirmListen();
    await vi.waitFor(() => expect(unlisten).toHaveBeenCalledTimes(1));
    expect(seen).toEqual([]);
  });

  it('watchProgress hands each payload on until ended', async () => {
    const { emit, unlisten, confirmListen } = installBridge();
    confirmListen();
    const seen: unknown[] = [];
    const stop = watchProgress((p) => seen.push(p));
    await Promise.resolve();
    emit('produce-progress', { file: 0, files: 2, page: 1, pages: 5 });
    await new Promise((r) => setTimeout(r, 0));
    stop();
    stop();
    emit('produce-progress', { file: 1, files: 2, page: 2, pages: 5 });
    expect(seen).toEqual([{ file: 0, files: 2, page: 1, pages: 5 }]);
    expect(unlisten).toHaveBeenCalledTimes(1);
  });
});

it.each([
  ['/home/u/a.pdf', 'a.pdf'],
  ['C:\\Users\\u\\b.pdf', 'b.pdf'],
  ['plain.pdf', 'plain.pdf'],
  ['/mixed\\sep/c.pdf', 'c.pdf']
])('baseName(%s) is %s', (path, name) => {
  expect(baseName(path)).toBe(name);
});
