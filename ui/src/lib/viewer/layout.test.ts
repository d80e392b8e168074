import { describe, expect, it } from 'vitest';
import { chipPlacement, imageWidth, isBigEnough, labelFits, pageWidth, span, stampPlacement } from './layout';

describe('page width', () => {
  it.each([
    [400, 1, 352],
    [400, 0.4, 200],
    [2000, 1, 980],
    [2000, 3, 2940],
    [1000, 0.5, 476],
    [0, 1, 200]
  ])('an area of %i px at zoom %f gives %i px', (area, zoom, width) => {
    expect(pageWidth(area, zoom)).toBe(width);
  });
});

describe('image width', () => {
  it.each([
    [352, 2, 800],
    [704, 2, 1600],
    [2940, 2, 3200],
    [400, 1, 400],
    [401, 1, 800],
    [200, 1, 400],
    [352, 1.25, 800]
  ])('a page of %i px at ratio %f asks %i px', (w, ratio, asked) => {
    expect(imageWidth(w, ratio)).toBe(asked);
  });
});

describe('marks', () => {
  it('shows a label only in a box more than 11 px high and 40 px wide', () => {
    expect(labelFits({ x: 0, y: 0, w: 0.5, h: 11 / 400 }, 400, 400)).toBe(false);
    expect(labelFits({ x: 0, y: 0, w: 0.5, h: 12 / 400 }, 400, 400)).toBe(true);
    expect(labelFits({ x: 0, y: 0, w: 40 / 400, h: 0.5 }, 400, 400)).toBe(false);
  });

  it('spans the same rectangle whichever way the drag goes', () => {
    const a = { x: 0.6, y: 0.2 };
    const b = { x: 0.1, y: 0.5 };
    expect(span(a, b)).toEqual(span(b, a));
    expect(span(a, b)).toEqual({ x: 0.1, y: 0.2, w: 0.5, h: expect.closeTo(0.3) });
  });

  it('takes a drag of 4 px or less in either direction for a slip', () => {
    expect(isBigEnough({ x: 0, y: 0, w: 4 / 100, h: 0.5 }, 100, 100)).toBe(false);
    expect(isBigEnough({ x: 0, y: 0, w: 0.5, h: 4 / 100 }, 100, 100)).toBe(false);
    expect(isBigEnough({ x: 0, y: 0, w: 5 / 100, h: 5 / 100 }, 100, 100)).toBe(true);
  });
});

describe('selection chip', () => {
  it.each([
    [
      { x: 0.1, y: 0.1, w: 0.2, h: 0.05 },
      { left: '10%', right: null, top: 'calc(15% + 6px)', bottom: null }
    ],
    [
      { x: 0.6, y: 0.1, w: 0.2, h: 0.05 },
      { left: null, right: '20%', top: 'calc(15% + 6px)', bottom: null }
    ],
    [
      { x: 0.1, y: 0.84, w: 0.2, h: 0.02 },
      { left: '10%', right: null, top: null, bottom: 'calc(16% + 6px)' }
    ]
  ])('stands clear of the page edges for %o', (rect, css) => {
    const got = chipPlacement(rect);
    expect(got.left).toBe(css.left);
    expect(got.right).toBe(css.right);
    if (css.top) expect(got.top).toMatch(/^calc\(15\.0*\d*% \+ 6px\)$/);
    else expect(got.top).toBeNull();
    if (css.bottom) expect(got.bottom).toMatch(/^calc\(16\.0*\d*% \+ 6px\)$/);
    else expect(got.bottom).toBeNull();
  });
});

describe('Bates stamp', () => {
  it.each([
    ['tc', { top: '9px', left: '50%' }, { top: '9px', left: '9px' }],
    ['bl', { bottom: '9px', left: '9px' }, { bottom: '9px', right: '9px' }],
    ['br', { bottom: '9px', right: '9px' }, { bottom: '9px', left: '9px' }]
  ])('at %s puts the legend on the other side', (position, stamp, legend) => {
    const got = stampPlacement(position, 18, 0.5);
    expect(got.stamp).toMatchObject(stamp);
    expect(got.legend).toEqual(legend);
  });
});
