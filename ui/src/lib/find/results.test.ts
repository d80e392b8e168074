import { describe, expect, it } from 'vitest';
import type { Mark } from '../records';
import { confidenceBand, groupMarks } from './results';

describe('confidence band', () => {
  it.each([
    [0.85, 'High', 'hi'],
    [0.75, 'Medium', 'mid'],
    [0.74, 'Medium', 'mid'],
    [0.6, 'Medium', 'mid'],
    [0.59, 'Low', 'lo'],
    [null, 'Low', 'lo'],
    [undefined, 'Low', 'lo']
  ])('%s is %s', (conf, name, cls) => {
    expect(confidenceBand(conf)).toEqual({ name, cls });
  });
});

function auto(id: number, kind: string, source: Mark['source'] = 'auto'): Mark {
  return { id, page: 0, rects: [], label: 'PII', source, kind, on: true };
}

describe('groups', () => {
  it('puts search terms first, then the offered order, keeping mark order inside', () => {
    const offered = ['ssn', 'email', 'phone'];
    const marks = [
      auto(1, 'phone'),
      auto(2, 'ssn'),
      auto(3, 'term'),
      auto(4, 'phone'),
      auto(5, 'email'),
      auto(6, 'ssn', 'manual')
    ];
    const groups = groupMarks(marks, offered);
    expect(groups.map((g) => g.kind)).toEqual(['term', 'ssn', 'email', 'phone']);
    expect(groups[3].marks.map((m) => m.id)).toEqual([1, 4]);
    expect(groups[1].marks.map((m) => m.id)).toEqual([2]);
  });

  it('keeps first-seen order among kinds not offered', () => {
    expect(groupMarks([auto(1, 'x'), auto(2, 'term'), auto(3, 'ssn')], ['ssn']).map((g) => g.kind)).toEqual([
      'x',
      'term',
      'ssn'
    ]);
  });
});
