import { beforeEach, describe, expect, it } from 'vitest';
import { loadCustomLabels, loadLabel, loadPrefs } from './prefs';
import { BATES_DEFAULTS, OUTPUT_DEFAULTS } from './records';

beforeEach(() => localStorage.clear());

describe('preferences', () => {
  it('gives the defaults on a first start', () => {
    expect(loadLabel()).toBe('Redacted');
    expect(loadCustomLabels()).toEqual([]);
    expect(loadPrefs('bates', BATES_DEFAULTS)).toEqual(BATES_DEFAULTS);
    expect(loadPrefs('output', OUTPUT_DEFAULTS)).toEqual({ nameByBates: true, dpi: 200 });
  });

  it('treats an empty stored label as missing', () => {
    localStorage.setItem('label', '');
    expect(loadLabel()).toBe('Redacted');
    localStorage.setItem('label', 'Privileged');
    expect(loadLabel()).toBe('Privileged');
  });

  it.each([
    ['only a prefix keeps every other default', '{"prefix":"ACME"}', { ...BATES_DEFAULTS, prefix: 'ACME' }],
    ['text that is not JSON gives the defaults', '{"prefix":', BATES_DEFAULTS],
    ['JSON that is not an object gives the defaults', '[1,2]', BATES_DEFAULTS],
    ['null gives the defaults', 'null', BATES_DEFAULTS],
    [
      'values of the wrong type and unknown members stay',
      '{"digits":"lots","extra":true}',
      { ...BATES_DEFAULTS, digits: 'lots', extra: true }
    ]
  ])('a stored bates: %s', (_name, stored, expected) => {
    localStorage.setItem('bates', stored);
    expect(loadPrefs('bates', BATES_DEFAULTS)).toEqual(expected);
  });

  it('returns a copy, never the shared defaults', () => {
    const prefs = loadPrefs('bates', BATES_DEFAULTS);
    prefs.prefix = 'X';
    expect(BATES_DEFAULTS.prefix).toBe('DOC');
  });

  it.each([
    ['not JSON', '["a"', []],
    ['not an array', '{"a":1}', []],
    [
      'padded, built-in, repeated and non-text entries',
      JSON.stringify(['  Client   confidential ', 'PII', 'Client confidential', 5]),
      ['Client confidential']
    ]
  ])('stored customLabels %s', (_name, stored, expected) => {
    localStorage.setItem('customLabels', stored);
    expect(loadCustomLabels()).toEqual(expected);
  });
});
