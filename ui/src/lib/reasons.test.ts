import { describe, expect, it } from 'vitest';
import { KIND_LABELS, REASON_GROUPS, kindLabel, normalizeReasons, reasonGroups } from './reasons';

describe('normalizeReasons', () => {
  it('collapses white space, trims, skips built-ins and repeats, keeps line order', () => {
    const text = '  Client \t  confidential  \r\nPII\nClient confidential\n\n \u00a0 \nState FOIA 7(1)(c)';
    expect(normalizeReasons(text)).toEqual(['Client confidential', 'State FOIA 7(1)(c)']);
  });

  it('keeps the first 40 characters of a reason', () => {
    const long = 'x'.repeat(45);
    expect(normalizeReasons(long)).toEqual(['x'.repeat(40)]);
  });

  it('compares after cutting, so two long reasons with the same start count once', () => {
    expect(normalizeReasons(`${'a'.repeat(40)}1\n${'a'.repeat(40)}2`)).toEqual(['a'.repeat(40)]);
  });

  it('stops at 50 reasons', () => {
    const lines = Array.from({ length: 60 }, (_, i) => `Reason ${i}`).join('\n');
    const out = normalizeReasons(lines);
    expect(out).toHaveLength(50);
    expect(out[49]).toBe('Reason 49');
  });

  it('is case-sensitive against the built-in reasons', () => {
    expect(normalizeReasons('pii\nFOIA (b)(6)\nfoia (b)(6)')).toEqual(['pii', 'foia (b)(6)']);
  });
});

describe('reasonGroups', () => {
  it('lists the built-in groups in order, with 14 FOIA reasons', () => {
    expect(REASON_GROUPS.map((g) => g.group)).toEqual(['General', 'Privilege', 'FOIA']);
    expect(REASON_GROUPS[2].reasons).toHaveLength(14);
    expect(REASON_GROUPS[2].reasons[6]).toBe('FOIA (b)(7)(A)');
  });

  it.each([
    ['no own reasons and a built-in value', [], 'PII', ['General', 'Privilege', 'FOIA']],
    ['own reasons', ['Mine'], '', ['General', 'Privilege', 'FOIA', 'Your reasons']],
    ['a value among own reasons', ['Mine'], 'Mine', ['General', 'Privilege', 'FOIA', 'Your reasons']],
    ['a value in use elsewhere', ['Mine'], 'Old reason', ['General', 'Privilege', 'FOIA', 'Your reasons', 'In use']],
    ['an empty value', [], '', ['General', 'Privilege', 'FOIA']]
  ])('%s', (_name, custom, value, groups) => {
    const out = reasonGroups(custom, value);
    expect(out.map((g) => g.group)).toEqual(groups);
    if (groups.includes('In use')) expect(out.at(-1)!.reasons).toEqual([value]);
  });
});

describe('kind labels', () => {
  it('labels known kinds and shows an unknown kind by its name', () => {
    expect(kindLabel('term')).toBe('Search terms');
    expect(kindLabel('iban')).toBe('iban');
    expect(kindLabel('toString')).toBe('toString');
    expect(Object.keys(KIND_LABELS)).toHaveLength(10);
  });
});
