import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocInfo, Hit, Report } from './records';
import { UNDO_LIMIT, UiStore, type StoreDeps } from './store.svelte';

function info(path: string, pages = 1, scanned = false): DocInfo {
  return {
    path,
    name: path.split('/').pop()!,
    bytes: 100,
    pages: Array.from({ length: pages }, () => ({ w: 612, h: 792 })),
    scanned
  };
}

/** A deferred promise, to hold a native answer until the test releases it. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function makeStore(overrides: Partial<StoreDeps['api']> = {}, pickFolder = async () => null as string | null) {
  const api = {
    docInfo: vi.fn(async (path: string) => info(path)),
    scan: vi.fn(async (): Promise<Hit[]> => []),
    outputRoot: vi.fn(async () => '/root'),
    setOutputRoot: vi.fn(async (p: string) => p || '/default'),
    history: vi.fn(async (): Promise<Report[]> => []),
    forgetProduction: vi.fn(async (): Promise<Report[]> => []),
    track: vi.fn(async () => {}),
    ...overrides
  };
  const store = new UiStore({ api, pickFolder });
  return { store, api };
}

const report = (folder: string): Report => ({
  folder,
  created: folder,
  files: [],
  log: '',
  redaction_log: '',
  pages: 0
});
const rect = { x: 0.1, y: 0.2, w: 0.3, h: 0.05 };

beforeEach(() => localStorage.clear());

describe('UiStore start', () => {
  it('starts with the documented values', () => {
    const { store } = makeStore();
    expect(store.label).toBe('Redacted');
    expect(store.kinds).toEqual(['ssn', 'email', 'phone', 'card', 'account', 'dob', 'address']);
    expect(store.bates.digits).toBe(6);
    expect(store.output).toEqual({ nameByBates: true, dpi: 200 });
    expect(store.doc).toBeUndefined();
    expect(store.totalPages).toBe(0);
  });
});

describe('add', () => {
  it('lists each path once, also when repeated within a call', async () => {
    const { store, api } = makeStore();
    await store.add(['/a.pdf', '/b.pdf', '/a.pdf']);
    await store.add(['/b.pdf']);
    expect(store.docs.map((d) => d.path)).toEqual(['/a.pdf', '/b.pdf']);
    expect(api.docInfo).toHaveBeenCalledTimes(2);
    expect(store.loading).toBe(0);
    expect(api.track).toHaveBeenCalledWith('file_loaded', { pages: 1, scanned: false });
  });

  it('does not list a path twice when two additions overlap', async () => {
    const first = deferred<DocInfo>();
    const second = deferred<DocInfo>();
    const answers = [first, second];
    const { store, api } = makeStore({ docInfo: vi.fn(() => answers.shift()!.promise) });
    const a = store.add(['/a.pdf']);
    const b = store.add(['/a.pdf']);
    expect(store.loading).toBe(2);
    first.resolve(info('/a.pdf'));
    await a;
    second.resolve(info('/a.pdf'));
    await b;
    expect(store.docs).toHaveLength(1);
    expect(store.loading).toBe(0);
    expect(api.track).toHaveBeenCalledTimes(1);
  });

  it('skips a file that cannot be opened, shows its text and goes on', async () => {
    const { store } = makeStore({
      docInfo: vi.fn(async (path: string) => {
        if (path === '/locked.pdf') throw 'This PDF is protected by a password.';
        return info(path, 3);
      })
    });
    await store.add(['/a.pdf', '/locked.pdf', '/c.pdf']);
    expect(store.docs.map((d) => d.path)).toEqual(['/a.pdf', '/c.pdf']);
    expect(store.error).toBe('This PDF is protected by a password.');
    expect(store.loading).toBe(0);
    expect(store.totalPages).toBe(6);
  });

  it('makes the first document current and never moves current otherwise', async () => {
    const { store } = makeStore();
    store.current = 5;
    await store.add(['/a.pdf']);
    expect(store.current).toBe(0);
    await store.add(['/b.pdf']);
    store.current = 1;
    await store.add(['/c.pdf']);
    expect(store.current).toBe(1);
  });
});

describe('document order', () => {
  async function three() {
    const { store } = makeStore();
    await store.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    return store;
  }

  it.each([
    ['moves the current document and keeps it current', 0, 2, 0, ['/b.pdf', '/c.pdf', '/a.pdf'], 2],
    ['keeps the number of another current document', 0, 1, 2, ['/b.pdf', '/a.pdf', '/c.pdf'], 2],
    ['ignores a move before the first', 0, -1, 0, ['/a.pdf', '/b.pdf', '/c.pdf'], 0],
    ['ignores a move past the last', 2, 3, 0, ['/a.pdf', '/b.pdf', '/c.pdf'], 0],
    ['ignores a move from nowhere', 7, 1, 0, ['/a.pdf', '/b.pdf', '/c.pdf'], 0]
  ])('move %s', async (_name, from, to, current, order, after) => {
    const store = await three();
    store.current = current;
    store.move(from, to);
    expect(store.docs.map((d) => d.path)).toEqual(order);
    expect(store.current).toBe(after);
  });

  it('remove keeps current within the list', async () => {
    const store = await three();
    store.current = 2;
    store.remove(2);
    expect(store.current).toBe(1);
    store.remove(0);
    store.remove(0);
    expect(store.docs).toHaveLength(0);
    expect(store.current).toBe(0);
  });
});

describe('marks and undo', () => {
  it('adds a mark with the current reason, selects it and undoes it', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf']);
    store.setLabel('Privileged');
    const id = store.addMark(0, [rect], 'word', 'Smith')!;
    expect(store.selected).toBe(id);
    expect(store.doc!.marks[0]).toMatchObject({ id, label: 'Privileged', source: 'word', text: 'Smith', on: true });
    const drawn = store.addMark(0, [rect], 'manual')!;
    expect('text' in store.doc!.marks[1]).toBe(false);
    expect(drawn).toBeGreaterThan(id);
    store.undo();
    store.undo();
    expect(store.doc!.marks).toEqual([]);
    expect(localStorage.getItem('label')).toBe('Privileged');
  });

  it('keeps at most 200 snapshots and drops the oldest', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf']);
    const id = store.addMark(0, [rect], 'manual')!;
    for (let i = 1; i <= UNDO_LIMIT; i++) store.update(id, { label: `L${i}` });
    // 201 snapshots were taken; the first, of the empty list, was dropped.
    expect(store.undoStack).toHaveLength(UNDO_LIMIT);
    for (let i = 0; i < UNDO_LIMIT; i++) store.undo();
    expect(store.doc!.marks.map((m) => m.label)).toEqual(['Redacted']);
    store.undo();
    expect(store.doc!.marks.map((m) => m.label)).toEqual(['Redacted']);
  });

  it('spends a snapshot of a removed document without effect', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf', '/b.pdf']);
    store.addMark(0, [rect], 'manual');
    store.remove(0);
    store.undo();
    expect(store.undoStack).toHaveLength(0);
    expect(store.docs.map((d) => d.marks.length)).toEqual([0]);
  });

  it('restores marks into a document removed and added again', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf']);
    const id = store.addMark(0, [rect], 'manual')!;
    store.update(id, { label: 'HIPAA', on: false });
    store.remove(0);
    await store.add(['/a.pdf']);
    store.undo();
    expect(store.doc!.marks).toEqual([{ id, page: 0, rects: [rect], label: 'Redacted', source: 'manual', on: true }]);
  });

  it('removeMark clears the selection of that mark only', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf']);
    const a = store.addMark(0, [rect], 'manual')!;
    const b = store.addMark(0, [rect], 'manual')!;
    store.removeMark(a);
    expect(store.selected).toBe(b);
    store.removeMark(b);
    expect(store.selected).toBeNull();
    expect(store.doc!.marks).toEqual([]);
  });

  it('show selects the mark and counts reveal requests', async () => {
    const { store } = makeStore();
    await store.add(['/a.pdf']);
    store.addMark(3, [rect], 'manual');
    const mark = store.doc!.marks[0];
    store.show(mark);
    store.show(mark);
    expect(store.reveal).toEqual({ page: 3, n: 2 });
    expect(store.selected).toBe(mark.id);
  });

  it('does nothing to marks without a current document', () => {
    const { store } = makeStore();
    expect(store.addMark(0, [rect], 'manual')).toBeUndefined();
    store.removeMark(1);
    store.setAll(true);
    expect(store.undoStack).toHaveLength(0);
  });
});

describe('scan', () => {
  const hit = (kind: string, conf: number | null, text = 'x'): Hit => ({ page: 0, kind, text, rects: [rect], conf });

  it('replaces automatic marks, keeps hand-made ones, and switches hits on from 0.75', async () => {
    const scan = vi.fn(async (): Promise<Hit[]> => [hit('ssn', 0.75), hit('email', 0.74), hit('term', null, 'Acme')]);
    const { store, api } = makeStore({ scan });
    await store.add(['/a.pdf']);
    store.setLabel('Confidential');
    store.terms = ' Acme \n\n re:Case \\d+ \n';
    const drawn = store.addMark(0, [rect], 'manual')!;
    await store.scan();
    expect(scan).toHaveBeenCalledWith('/a.pdf', store.kinds, ['Acme', 're:Case \\d+']);
    const first = store.doc!.marks.map((m) => [m.source, m.kind, m.label, m.on]);
    expect(first).toEqual([
      ['manual', undefined, 'Confidential', true],
      ['auto', 'ssn', 'PII', true],
      ['auto', 'email', 'PII', false],
      ['auto', 'term', 'Confidential', false]
    ]);
    expect(store.doc!.scannedAt).toBeTypeOf('number');
    expect(api.track).toHaveBeenLastCalledWith('scan_completed', { hits: 10, pages: 1 });

    const oldIds = store.doc!.marks.map((m) => m.id);
    store.update(oldIds[1], { on: false });
    await store.scan();
    const again = store.doc!.marks;
    expect(again[0].id).toBe(drawn);
    expect(again[1].on).toBe(true);
    expect(again.slice(1).every((m) => !oldIds.includes(m.id))).toBe(true);
    store.undo();
    expect(store.doc!.marks.map((m) => m.id)).toEqual(oldIds);
    expect(store.scanning).toBe(false);
  });

  it('shows a failed scan and changes nothing', async () => {
    const { store } = makeStore({ scan: vi.fn(async () => Promise.reject('Invalid pattern: re:(')) });
    await store.add(['/a.pdf']);
    await store.scan();
    expect(store.error).toBe('Invalid pattern: re:(');
    expect(store.doc!.scannedAt).toBeUndefined();
    expect(store.undoStack).toHaveLength(0);
    expect(store.scanning).toBe(false);
  });

  it('scanAll scans every document in turn and goes on after a failure', async () => {
    const seen: string[] = [];
    const scan = vi.fn(async (path: string) => {
      seen.push(path);
      if (path === '/b.pdf') throw 'The file could not be read.';
      return [hit('ssn', 0.9)];
    });
    const { store } = makeStore({ scan });
    await store.add(['/a.pdf', '/b.pdf', '/c.pdf']);
    await store.scanAll();
    expect(seen).toEqual(['/a.pdf', '/b.pdf', '/c.pdf']);
    expect(store.docs.map((d) => d.marks.length)).toEqual([1, 0, 1]);
    expect(store.error).toBe('The file could not be read.');
  });

  it('setAll switches automatic marks only, as one undo step', async () => {
    const { store } = makeStore({ scan: vi.fn(async () => [hit('ssn', 0.9), hit('email', 0.9)]) });
    await store.add(['/a.pdf']);
    store.addMark(0, [rect], 'manual');
    await store.scan();
    const depth = store.undoStack.length;
    store.setAll(false, (m) => m.kind === 'email');
    expect(store.doc!.marks.map((m) => m.on)).toEqual([true, true, false]);
    store.setAll(false);
    expect(store.doc!.marks.map((m) => m.on)).toEqual([true, false, false]);
    expect(store.undoStack.length).toBe(depth + 2);
    expect(store.activeMarks).toBe(1);
  });
});

describe('output folder and productions', () => {
  it('loadOutput sets both fields only when both answer', async () => {
    const { store } = makeStore({ history: vi.fn(async () => Promise.reject('no history')) });
    await expect(store.loadOutput()).rejects.toBe('no history');
    expect(store.outputRoot).toBe('');

    const ok = makeStore({ history: vi.fn(async () => [report('/p1')]) }).store;
    await ok.loadOutput();
    expect(ok.outputRoot).toBe('/root');
    expect(ok.productions.map((r) => r.folder)).toEqual(['/p1']);
  });

  it('chooseOutputRoot keeps the field on cancel and on a failed answer', async () => {
    const cancelled = makeStore().store;
    expect(await cancelled.chooseOutputRoot()).toBe(false);

    const { store, api } = makeStore(
      { setOutputRoot: vi.fn(async () => Promise.reject('not a folder')) },
      async () => '/chosen'
    );
    store.outputRoot = '/before';
    expect(await store.chooseOutputRoot()).toBe(true);
    expect(api.setOutputRoot).toHaveBeenCalledWith('/chosen');
    expect(store.outputRoot).toBe('/before');
    expect(store.error).toBeNull();
  });

  it('resetOutputRoot asks for the default folder', async () => {
    const { store, api } = makeStore();
    await store.resetOutputRoot();
    expect(api.setOutputRoot).toHaveBeenCalledWith('');
    expect(store.outputRoot).toBe('/default');
  });

  it('recordProduction puts the report first and drops an older entry of its folder', () => {
    const { store } = makeStore();
    store.productions = [report('/p2'), report('/p1')];
    store.recordProduction({ ...report('/p1'), pages: 9 });
    expect(store.productions.map((r) => [r.folder, r.pages])).toEqual([
      ['/p1', 9],
      ['/p2', 0]
    ]);
  });

  it('forgetProduction shows the native answer and keeps the list on failure', async () => {
    const forget = vi
      .fn()
      .mockResolvedValueOnce([report('/p2')])
      .mockRejectedValueOnce('gone');
    const { store } = makeStore({ forgetProduction: forget });
    store.productions = [report('/p2'), report('/p1')];
    await store.forgetProduction('/p1');
    expect(store.productions.map((r) => r.folder)).toEqual(['/p2']);
    await store.forgetProduction('/p2');
    expect(store.productions.map((r) => r.folder)).toEqual(['/p2']);
    expect(store.error).toBeNull();
  });
});

describe('preferences written by the store', () => {
  it('stores cleaned reasons and the settings objects', () => {
    const { store } = makeStore();
    store.setCustomLabels('  Mine \nPII\nMine');
    expect(store.customLabels).toEqual(['Mine']);
    expect(localStorage.getItem('customLabels')).toBe('["Mine"]');
    store.bates.prefix = 'ACME';
    store.output.dpi = 300;
    store.savePrefs();
    expect(JSON.parse(localStorage.getItem('bates')!)).toMatchObject({ prefix: 'ACME', digits: 6 });
    expect(JSON.parse(localStorage.getItem('output')!)).toEqual({ nameByBates: true, dpi: 300 });
  });

  it('reads the stored preferences when it is made', () => {
    localStorage.setItem('bates', '{"prefix":"ACME"}');
    localStorage.setItem('customLabels', 'not json');
    const { store } = makeStore();
    expect(store.bates).toMatchObject({ prefix: 'ACME', start: 1, digits: 6 });
    expect(store.customLabels).toEqual([]);
  });

  it('fail shows error objects by their message and anything else as text', () => {
    const { store } = makeStore();
    store.fail(new Error('boom'));
    expect(store.error).toBe('boom');
    store.fail('native text');
    expect(store.error).toBe('native text');
  });

  it('re-renders readers of deep members', () => {
    const { store } = makeStore();
    const seen: string[] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        seen.push(store.batesLabel(store.firstNumber(0)));
      });
    });
    flushSync();
    store.bates.prefix = 'X';
    flushSync();
    stop();
    expect(seen).toEqual(['DOC000001', 'X000001']);
  });
});
