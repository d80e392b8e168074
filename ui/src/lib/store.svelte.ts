// The page's one store: every view reads it, every change goes through it.

import { getContext, setContext } from 'svelte';
import { api as nativeApi, pickFolder as nativePickFolder } from './api';
import { batesLabel, firstNumber } from './bates';
import { buildJob } from './job';
import { loadCustomLabels, loadLabel, loadPrefs, writePref } from './prefs';
import {
  BATES_DEFAULTS,
  OUTPUT_DEFAULTS,
  type BatesSettings,
  type Doc,
  type Job,
  type Mark,
  type MarkSource,
  type OutputOptions,
  type Rect,
  type Report
} from './records';
import { normalizeReasons } from './reasons';
import { bucket } from './usage';

export interface UndoSnapshot {
  path: string;
  marks: string;
}

export interface RevealRequest {
  page: number;
  n: number;
}

export const UNDO_LIMIT = 200;
export const DEFAULT_KINDS = ['ssn', 'email', 'phone', 'card', 'account', 'dob', 'address'];
/** Scan hits at or above this confidence start switched on. */
export const AUTO_ON_CONFIDENCE = 0.75;

// Mark ids are unique for the life of the page, across documents and store instances, so an
// id never comes back after undo or a rescan.
let nextMarkId = 1;

/** What the store needs from the native side; the tests hand in their own. */
export interface StoreDeps {
  api: Pick<
    typeof nativeApi,
    'docInfo' | 'scan' | 'outputRoot' | 'setOutputRoot' | 'history' | 'forgetProduction' | 'track'
  >;
  pickFolder: () => Promise<string | null>;
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class UiStore {
  docs = $state<Doc[]>([]);
  current = $state(0);
  selected = $state<number | null>(null);
  tool = $state<'box' | 'word'>('box');
  label = $state(loadLabel());
  customLabels = $state<string[]>(loadCustomLabels());
  bates = $state<BatesSettings>(loadPrefs('bates', BATES_DEFAULTS));
  output = $state<OutputOptions>(loadPrefs('output', OUTPUT_DEFAULTS));
  outputRoot = $state('');
  productions = $state<Report[]>([]);
  kinds = $state<string[]>([...DEFAULT_KINDS]);
  terms = $state('');
  scanning = $state(false);
  loading = $state(0);
  error = $state<string | null>(null);
  reveal = $state<RevealRequest | null>(null);
  /** Not reactive: nothing shows it. */
  undoStack: UndoSnapshot[] = [];

  readonly #deps: StoreDeps;

  constructor(deps: StoreDeps = { api: nativeApi, pickFolder: nativePickFolder }) {
    this.#deps = deps;
  }

  get doc(): Doc | undefined {
    return this.docs[this.current];
  }

  get totalPages(): number {
    return this.docs.reduce((sum, d) => sum + d.pages.length, 0);
  }

  get activeMarks(): number {
    return this.docs.reduce((sum, d) => sum + d.marks.filter((m) => m.on).length, 0);
  }

  firstNumber(i: number): number {
    return firstNumber(this.bates, this.docs, i);
  }

  batesLabel(n: number): string {
    return batesLabel(this.bates, n);
  }

  setLabel(text: string): void {
    this.label = text;
    writePref('label', text);
  }

  setCustomLabels(text: string): void {
    this.customLabels = normalizeReasons(text);
    writePref('customLabels', JSON.stringify(this.customLabels));
  }

  savePrefs(): void {
    writePref('bates', JSON.stringify(this.bates));
    writePref('output', JSON.stringify(this.output));
  }

  fail(error: unknown): void {
    this.error = message(error);
  }

  async loadOutput(): Promise<void> {
    const [root, history] = await Promise.all([this.#deps.api.outputRoot(), this.#deps.api.history()]);
    this.outputRoot = root;
    this.productions = history;
  }

  async chooseOutputRoot(): Promise<boolean> {
    const folder = await this.#deps.pickFolder();
    if (!folder) return false;
    try {
      this.outputRoot = await this.#deps.api.setOutputRoot(folder);
    } catch {
      // Not shown: the control keeps the folder in force.
    }
    return true;
  }

  async resetOutputRoot(): Promise<void> {
    try {
      this.outputRoot = await this.#deps.api.setOutputRoot('');
    } catch {
      // Not shown: the control keeps the folder in force.
    }
  }

  recordProduction(report: Report): void {
    this.productions = [report, ...this.productions.filter((r) => r.folder !== report.folder)];
  }

  async forgetProduction(folder: string): Promise<void> {
    try {
      this.productions = await this.#deps.api.forgetProduction(folder);
    } catch {
      // Not shown: the list stays as it was.
    }
  }

  #listed(path: string): boolean {
    return this.docs.some((d) => d.path === path);
  }

  /** Opens documents one after another; a file that fails is reported and skipped. */
  async add(paths: readonly string[]): Promise<void> {
    const fresh: string[] = [];
    for (const p of paths) if (!this.#listed(p) && !fresh.includes(p)) fresh.push(p);
    this.loading += fresh.length;
    for (const path of fresh) {
      try {
        const info = await this.#deps.api.docInfo(path);
        // Another addition may have listed the same path while this one was opening.
        if (!this.#listed(path)) {
          this.docs.push({ ...info, marks: [], request: '', description: '' });
          if (this.docs.length === 1) this.current = 0;
          void this.#deps.api.track('file_loaded', {
            pages: bucket(info.pages.length),
            scanned: info.scanned
          });
        }
      } catch (e) {
        this.fail(e);
      } finally {
        this.loading -= 1;
      }
    }
  }

  remove(i: number): void {
    if (i < 0 || i >= this.docs.length) return;
    this.docs.splice(i, 1);
    this.current = Math.max(0, Math.min(this.current, this.docs.length - 1));
  }

  move(from: number, to: number): void {
    const last = this.docs.length - 1;
    if (to < 0 || to > last || to === from || from < 0 || from > last) return;
    const [doc] = this.docs.splice(from, 1);
    this.docs.splice(to, 0, doc);
    if (this.current === from) this.current = to;
  }

  remember(doc: Doc): void {
    this.undoStack.push({ path: doc.path, marks: JSON.stringify(doc.marks) });
    if (this.undoStack.length > UNDO_LIMIT) this.undoStack.shift();
  }

  undo(): void {
    const snapshot = this.undoStack.pop();
    if (!snapshot) return;
    const doc = this.docs.find((d) => d.path === snapshot.path);
    if (doc) doc.marks = JSON.parse(snapshot.marks) as Mark[];
  }

  addMark(page: number, rects: Rect[], source: MarkSource, text?: string): number | undefined {
    const doc = this.doc;
    if (!doc) return undefined;
    this.remember(doc);
    const mark: Mark = { id: nextMarkId++, page, rects, label: this.label, source, on: true };
    if (text !== undefined) mark.text = text;
    doc.marks.push(mark);
    this.selected = mark.id;
    return mark.id;
  }

  update(id: number, changes: Partial<Omit<Mark, 'id'>>): void {
    const doc = this.doc;
    const mark = doc?.marks.find((m) => m.id === id);
    if (!doc || !mark) return;
    this.remember(doc);
    Object.assign(mark, changes);
  }

  removeMark(id: number): void {
    const doc = this.doc;
    if (!doc) return;
    this.remember(doc);
    doc.marks = doc.marks.filter((m) => m.id !== id);
    if (this.selected === id) this.selected = null;
  }

  setAll(on: boolean, test: (mark: Mark) => boolean = () => true): void {
    const doc = this.doc;
    if (!doc) return;
    this.remember(doc);
    for (const mark of doc.marks) if (mark.source === 'auto' && test(mark)) mark.on = on;
  }

  show(mark: Mark): void {
    this.selected = mark.id;
    this.reveal = { page: mark.page, n: (this.reveal?.n ?? 0) + 1 };
  }

  /** Scans one document; its earlier automatic marks are replaced, hand-made ones kept. */
  async scan(doc: Doc | undefined = this.doc): Promise<void> {
    if (!doc || this.scanning) return;
    this.scanning = true;
    try {
      const terms = this.terms
        .split('\n')
        .map((t) => t.trim())
        .filter((t) => t !== '');
      const hits = await this.#deps.api.scan(doc.path, $state.snapshot(this.kinds), terms);
      this.remember(doc);
      const kept = doc.marks.filter((m) => m.source !== 'auto');
      const found: Mark[] = hits.map((hit) => ({
        id: nextMarkId++,
        page: hit.page,
        rects: hit.rects,
        label: hit.kind === 'term' ? this.label : 'PII',
        source: 'auto',
        text: hit.text,
        kind: hit.kind,
        conf: hit.conf,
        on: typeof hit.conf === 'number' && hit.conf >= AUTO_ON_CONFIDENCE
      }));
      doc.marks = [...kept, ...found];
      doc.scannedAt = Date.now();
      void this.#deps.api.track('scan_completed', {
        hits: bucket(hits.length),
        pages: bucket(doc.pages.length)
      });
    } catch (e) {
      this.fail(e);
    } finally {
      this.scanning = false;
    }
  }

  async scanAll(): Promise<void> {
    for (const doc of [...this.docs]) await this.scan(doc);
  }

  job(): Job {
    return buildJob(
      $state.snapshot(this.docs) as Doc[],
      $state.snapshot(this.bates) as BatesSettings,
      $state.snapshot(this.output) as OutputOptions,
      this.outputRoot
    );
  }
}

const KEY = Symbol('ui');

export function provideUi(store: UiStore): UiStore {
  return setContext(KEY, store);
}

/** The page's store, for the views it hosts. */
export function useUi(): UiStore {
  return getContext<UiStore>(KEY);
}
