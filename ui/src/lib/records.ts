// The records the page exchanges with the native side, and the page's own `Doc` and `Mark`.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PageSize {
  w: number;
  h: number;
}

export interface DocInfo {
  path: string;
  name: string;
  bytes: number;
  pages: PageSize[];
  scanned: boolean;
}

export interface Word {
  t: string;
  r: Rect;
}

export interface Hit {
  page: number;
  kind: string;
  text: string;
  rects: Rect[];
  conf: number | null;
}

export interface OutFile {
  source: string;
  output: string;
  first: string;
  last: string;
  pages: number;
  redactions: number;
  sha256: string;
  request: string;
  description: string;
}

export interface Report {
  folder: string;
  created: string;
  files: OutFile[];
  log: string;
  redaction_log: string;
  pages: number;
}

export interface SettingsInfo {
  kinds: string[];
  telemetry: boolean;
  version: string;
}

export interface ProduceProgress {
  file: number;
  files: number;
  page: number;
  pages: number;
}

export interface Redaction {
  page: number;
  rects: Rect[];
  label: string;
}

export interface JobDoc {
  path: string;
  redactions: Redaction[];
  request: string;
  description: string;
}

/** Bates settings as the native side reads them. */
export interface Bates {
  enabled: boolean;
  prefix: string;
  start: number;
  digits: number;
  suffix: string;
  position: string;
  size: number;
  margin: number;
  legend: string;
}

export interface Job {
  docs: JobDoc[];
  bates: Bates & Record<string, unknown>;
  out_dir: string;
  name_by_bates: boolean;
  dpi: number;
}

/**
 * Bates settings as the user typed them: number fields hold null while empty. Values loaded
 * from local storage are not validated, so any member may hold another type.
 */
export interface BatesSettings {
  enabled: boolean;
  prefix: string;
  start: number | null;
  digits: number | null;
  suffix: string;
  position: string;
  size: number | null;
  margin: number | null;
  legend: string;
  [extra: string]: unknown;
}

export interface OutputOptions {
  nameByBates: boolean;
  dpi: number;
  [extra: string]: unknown;
}

export const BATES_DEFAULTS: Readonly<BatesSettings> = Object.freeze({
  enabled: true,
  prefix: 'DOC',
  start: 1,
  digits: 6,
  suffix: '',
  position: 'br',
  size: 10,
  margin: 18,
  legend: ''
});

export const OUTPUT_DEFAULTS: Readonly<OutputOptions> = Object.freeze({
  nameByBates: true,
  dpi: 200
});

export type MarkSource = 'manual' | 'word' | 'auto';

export interface Mark {
  id: number;
  page: number;
  rects: Rect[];
  label: string;
  source: MarkSource;
  text?: string;
  kind?: string;
  conf?: number | null;
  on: boolean;
}

export interface Doc extends DocInfo {
  marks: Mark[];
  request: string;
  description: string;
  scannedAt?: number;
}
