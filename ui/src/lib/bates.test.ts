import { describe, expect, it } from 'vitest';
import { batesLabel, firstNumber } from './bates';
import { BATES_DEFAULTS, type BatesSettings } from './records';

const pages = (n: number) => ({ pages: Array.from({ length: n }, () => ({ w: 612, h: 792 })) });

describe('Bates numbers in the page', () => {
  it('runs numbers on across documents: the second of 3 and 5 pages is DOC000004 to DOC000008', () => {
    const bates = { ...BATES_DEFAULTS };
    const docs = [pages(3), pages(5)];
    const first = firstNumber(bates, docs, 1);
    expect(batesLabel(bates, first)).toBe('DOC000004');
    expect(batesLabel(bates, first + docs[1].pages.length - 1)).toBe('DOC000008');
    expect(firstNumber(bates, docs, 0)).toBe(1);
  });

  it.each([
    ['an empty start counts as 0', { start: null }, 0],
    ['a start that is no number counts as 0', { start: 'abc' }, 0],
    ['a start typed as text is read', { start: '10' }, 10]
  ])('%s', (_name, changes, expected) => {
    expect(firstNumber({ ...BATES_DEFAULTS, ...changes } as BatesSettings, [], 0)).toBe(expected);
  });

  it.each([
    ['pads to the typed digits', { digits: 4 }, 7, 'DOC0007'],
    ['does not pad when digits is empty', { digits: null }, 7, 'DOC7'],
    ['does not pad when digits is no number', { digits: 'x' }, 7, 'DOC7'],
    ['uses more than 12 digits as typed', { digits: 14 }, 7, 'DOC00000000000007'],
    ['rounds the number down', {}, 7.9, 'DOC000007'],
    ['writes a number that is not a number as 0', {}, Number.NaN, 'DOC000000'],
    ['keeps prefix and suffix as typed', { prefix: 'A B-', suffix: '/x' }, 12, 'A B-000012/x'],
    ['does not cut a number longer than the digits', { digits: 2 }, 12345, 'DOC12345']
  ])('%s', (_name, changes, n, expected) => {
    expect(batesLabel({ ...BATES_DEFAULTS, ...changes } as BatesSettings, n)).toBe(expected);
  });

  it('does not build an enormous label for an absurd digits value', () => {
    const label = batesLabel({ ...BATES_DEFAULTS, digits: 1e9 }, 1);
    expect(label.length).toBeLessThan(100);
  });
});
