import { describe, expect, it } from 'vitest';
import { buildJob } from './job';
import { BATES_DEFAULTS, OUTPUT_DEFAULTS, type BatesSettings, type Doc, type Mark } from './records';

function doc(path: string, marks: Partial<Mark>[] = [], extra: Partial<Doc> = {}): Doc {
  return {
    path,
    name: path.split('/').pop()!,
    bytes: 1,
    pages: [{ w: 612, h: 792 }],
    scanned: false,
    marks: marks.map((m, i) => ({
      id: i + 1,
      page: 0,
      rects: [{ x: 0.1, y: 0.1, w: 0.2, h: 0.05 }],
      label: 'PII',
      source: 'manual',
      on: true,
      ...m
    })),
    request: '',
    description: '',
    ...extra
  };
}

function batesOf(changes: Partial<Record<keyof BatesSettings, unknown>>) {
  const bates = { ...BATES_DEFAULTS, ...changes } as BatesSettings;
  return buildJob([], bates, { ...OUTPUT_DEFAULTS }, '').bates;
}

describe('buildJob', () => {
  it.each([
    ['digits 0 sends 6', { digits: 0 }, 'digits', 6],
    ['digits 20 sends 12', { digits: 20 }, 'digits', 12],
    ['digits 0.5 sends 1', { digits: 0.5 }, 'digits', 1],
    ['empty digits sends 6', { digits: null }, 'digits', 6],
    ['start -4 sends 0', { start: -4 }, 'start', 0],
    ['start 7.9 sends 7', { start: 7.9 }, 'start', 7],
    ['empty start sends 0', { start: null }, 'start', 0],
    ['size 30 sends 24', { size: 30 }, 'size', 24],
    ['size 7.5 stays unrounded', { size: 7.5 }, 'size', 7.5],
    ['size 0 sends the default 10', { size: 0 }, 'size', 10],
    ['margin 2 sends 4', { margin: 2 }, 'margin', 4],
    ['empty margin sends 18', { margin: null }, 'margin', 18],
    ['margin 100 sends 72', { margin: 100 }, 'margin', 72],
    ['a stored text that is a number is read as one', { digits: '8' }, 'digits', 8],
    ['a stored text that is no number gives the default', { size: 'big' }, 'size', 10],
    ['an endless number gives the default', { start: Infinity }, 'start', 0]
  ])('%s', (_name, changes, key, expected) => {
    expect(batesOf(changes)[key as keyof BatesSettings]).toBe(expected);
  });

  it('keeps the other Bates members as stored, including unknown ones', () => {
    const b = batesOf({ prefix: 'ACME-', suffix: '-C', position: 'tl', legend: 'CONF', enabled: false, extra: 1 });
    expect(b).toMatchObject({
      prefix: 'ACME-',
      suffix: '-C',
      position: 'tl',
      legend: 'CONF',
      enabled: false,
      extra: 1
    });
  });

  it('sends only switched-on marks, in mark order, with trimmed request and description', () => {
    const docs = [
      doc(
        '/a.pdf',
        [
          { page: 2, label: 'PII', on: true },
          { page: 0, label: 'Off', on: false },
          { page: 1, label: 'Privileged', on: true, source: 'auto', kind: 'ssn', conf: 0.9, text: 'x' }
        ],
        { request: '  RFP 3, 7 \n', description: '\tLetters ' }
      ),
      doc('/b.pdf')
    ];
    const job = buildJob(docs, { ...BATES_DEFAULTS }, { nameByBates: false, dpi: 300 }, '/out');
    expect(job.docs[0]).toEqual({
      path: '/a.pdf',
      redactions: [
        { page: 2, rects: [{ x: 0.1, y: 0.1, w: 0.2, h: 0.05 }], label: 'PII' },
        { page: 1, rects: [{ x: 0.1, y: 0.1, w: 0.2, h: 0.05 }], label: 'Privileged' }
      ],
      request: 'RFP 3, 7',
      description: 'Letters'
    });
    expect(job.docs[1]).toEqual({ path: '/b.pdf', redactions: [], request: '', description: '' });
    expect(job).toMatchObject({ out_dir: '/out', name_by_bates: false, dpi: 300 });
  });
});
