import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameState } from '../frame/frame.svelte';
import type { Doc, Mark, Word } from '../records';
import { UiStore } from '../store.svelte';
import { mountView } from '../testing/mountView';
import Viewer from './Viewer.svelte';

let area = 400;

beforeEach(() => {
  area = 400;
  localStorage.clear();
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', {
    configurable: true,
    get() {
      return this.classList.contains('scroller') ? area : 0;
    }
  });
  Object.defineProperty(window, 'devicePixelRatio', { configurable: true, value: 2 });
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
});

function doc(pages = 1): Doc {
  return {
    path: '/a.pdf',
    name: 'a.pdf',
    bytes: 1,
    pages: Array.from({ length: pages }, () => ({ w: 600, h: 800 })),
    scanned: false,
    marks: [],
    request: '',
    description: ''
  };
}

// A manual mark over the page's top-left quarter, with the fields a test cares about changed.
function mark(fields: Partial<Mark> = {}): Mark {
  return {
    id: 1,
    page: 0,
    rects: [{ x: 0, y: 0, w: 0.5, h: 0.5 }],
    label: 'PII',
    source: 'manual',
    on: true,
    ...fields
  };
}

function setup(options: { marks?: Mark[]; words?: Word[]; pages?: number } = {}) {
  const ui = new UiStore();
  ui.bates.enabled = false;
  ui.docs.push({ ...doc(options.pages), marks: options.marks ?? [] });
  const frame = new FrameState(ui, async () => []);
  let n = 0;
  const source = {
    pageImage: vi.fn(async (_p: string, _i: number, w: number) => `blob:${w}:${++n}`),
    pageWords: vi.fn(async () => options.words ?? [])
  };
  mountView(Viewer, frame, { source });
  flushSync();
  const page = screen.getByRole('group', { name: 'Page 1' });
  // The page stands at the window's origin, 352 px wide (600 x 800 pt: 469.33 px high).
  page.getBoundingClientRect = () =>
    ({ left: 0, top: 0, width: 352, height: (352 * 800) / 600, right: 352, bottom: 469 }) as DOMRect;
  return { ui, frame, source, page };
}

async function settle() {
  await Promise.resolve();
  await Promise.resolve();
  flushSync();
}

describe('page images', () => {
  it('asks sharper images as the page grows and never a smaller one', async () => {
    const { frame, source, page } = setup();
    await settle();
    expect(page.style.width).toBe('352px');
    expect(source.pageImage.mock.calls).toEqual([['/a.pdf', 0, 800]]);
    expect(page.querySelector('img')?.getAttribute('src')).toBe('blob:800:1');

    frame.zoom = 2;
    flushSync();
    await settle();
    expect(page.style.width).toBe('704px');
    expect(source.pageImage.mock.calls.at(-1)).toEqual(['/a.pdf', 0, 1600]);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:800:1');

    frame.zoom = 1;
    flushSync();
    await settle();
    expect(source.pageImage).toHaveBeenCalledTimes(2);
    expect(page.querySelector('img')?.getAttribute('src')).toBe('blob:1600:2');
  });

  it('shows the placeholder and the error when the image fails', async () => {
    const { ui, source } = setup();
    source.pageImage.mockRejectedValue(new Error('render failed'));
    ui.docs[0] = { ...doc(), path: '/b.pdf' };
    flushSync();
    await settle();
    const page = screen.getByRole('group', { name: 'Page 1' });
    expect(page.querySelector('.placeholder')).not.toBeNull();
    expect(ui.error).toBe('render failed');
  });

  it('stamps the numbers that continue from the documents before this one', () => {
    const ui = new UiStore();
    ui.bates.enabled = true;
    ui.docs.push({ ...doc(3), path: '/first.pdf' }, { ...doc(2), path: '/second.pdf' });
    ui.current = 1;
    const frame = new FrameState(ui, async () => []);
    const source = { pageImage: vi.fn(async () => 'blob:x'), pageWords: vi.fn(async () => []) };
    mountView(Viewer, frame, { source });
    flushSync();
    const stamps = [...document.querySelectorAll('.page .stamp:not(.legend)')].map((s) => s.textContent);
    expect(stamps).toEqual(['DOC000004', 'DOC000005']);
  });

  it('shows a caption under each page', () => {
    setup({ pages: 2 });
    expect(screen.getByText('Page 2 of 2')).toBeInTheDocument();
  });
});

describe('box tool', () => {
  it.each([
    [10, 10, 14, 60, 0],
    [10, 10, 60, 14, 0],
    [10, 10, 15, 15, 1],
    [60, 60, 10, 10, 1]
  ])('a drag from (%i,%i) to (%i,%i) makes %i marks', (x0, y0, x1, y1, made) => {
    const { ui, page } = setup();
    fireEvent.pointerDown(page, { button: 0, clientX: x0, clientY: y0, pointerId: 1 });
    fireEvent.pointerMove(page, { clientX: x1, clientY: y1, pointerId: 1 });
    fireEvent.pointerUp(page, { clientX: x1, clientY: y1, pointerId: 1 });
    flushSync();
    expect(ui.doc!.marks).toHaveLength(made);
    if (made) {
      const r = ui.doc!.marks[0].rects[0];
      expect(r.x * 352).toBeCloseTo(Math.min(x0, x1));
      expect(r.w * 352).toBeCloseTo(Math.abs(x1 - x0));
      expect(ui.doc!.marks[0]).toMatchObject({ source: 'manual', on: true });
      expect(ui.selected).toBe(ui.doc!.marks[0].id);
    }
    expect(page.querySelector('.draft')).toBeNull();
  });

  it('a drag the system cancels makes no mark', () => {
    const { ui, page } = setup();
    fireEvent.pointerDown(page, { button: 0, clientX: 10, clientY: 10, pointerId: 1 });
    fireEvent.pointerMove(page, { clientX: 60, clientY: 60, pointerId: 1 });
    fireEvent.pointerCancel(page, { pointerId: 1 });
    flushSync();
    expect(ui.doc!.marks).toHaveLength(0);
    expect(page.querySelector('.draft')).toBeNull();
  });

  it('pressing a mark selects it without drawing', () => {
    const { ui } = setup({ marks: [mark({ id: 99 })] });
    fireEvent.pointerDown(document.querySelector('.mark')!, { button: 0, clientX: 5, clientY: 5 });
    flushSync();
    expect(ui.selected).toBe(99);
    expect(ui.doc!.marks).toHaveLength(1);
  });
});

describe('word tool', () => {
  it('fetches the words once and marks the word under the pointer', async () => {
    const word: Word = { t: 'Smith', r: { x: 0.1, y: 0.1, w: 0.2, h: 0.05 } };
    const { ui, source, page } = setup({ words: [word] });
    ui.tool = 'word';
    flushSync();
    fireEvent.pointerEnter(page);
    await settle();
    fireEvent.pointerLeave(page);
    fireEvent.pointerEnter(page);
    expect(source.pageWords).toHaveBeenCalledTimes(1);

    fireEvent.pointerMove(page, { clientX: 0.2 * 352, clientY: 0.12 * 469.33 });
    flushSync();
    expect(page.querySelector('.hovered')).not.toBeNull();
    fireEvent.pointerDown(page, { button: 0, clientX: 0.2 * 352, clientY: 0.12 * 469.33 });
    fireEvent.pointerDown(page, { button: 0, clientX: 0.9 * 352, clientY: 0.9 * 469.33 });
    flushSync();
    expect(ui.doc!.marks).toHaveLength(1);
    expect(ui.doc!.marks[0]).toMatchObject({ source: 'word', text: 'Smith', rects: [word.r] });
  });

  it.each([
    ['chosen while the pointer is over the page', true, 1],
    ['chosen while the pointer is elsewhere', false, 0]
  ])('the word tool %s: fetched at once %s', async (_, inside, calls) => {
    const word: Word = { t: 'Smith', r: { x: 0.1, y: 0.1, w: 0.2, h: 0.05 } };
    const { ui, source, page } = setup({ words: [word] });
    if (inside) fireEvent.pointerEnter(page);
    await settle();
    expect(source.pageWords).not.toHaveBeenCalled();
    ui.tool = 'word';
    flushSync();
    await settle();
    expect(source.pageWords).toHaveBeenCalledTimes(calls);
    if (!inside) return;
    // Without leaving the page, a click picks the word.
    fireEvent.pointerMove(page, { clientX: 0.2 * 352, clientY: 0.12 * 469.33 });
    fireEvent.pointerDown(page, { button: 0, clientX: 0.2 * 352, clientY: 0.12 * 469.33 });
    flushSync();
    expect(ui.doc!.marks).toMatchObject([{ source: 'word', text: 'Smith' }]);
    // Switching tools back and forth asks no more.
    ui.tool = 'box';
    flushSync();
    ui.tool = 'word';
    flushSync();
    await settle();
    expect(source.pageWords).toHaveBeenCalledTimes(1);
  });
});

describe('marks', () => {
  it('labels only a first box that fits', () => {
    const h11 = 10.99 / 469.33;
    const marks: Mark[] = [
      mark({ id: 1, rects: [{ x: 0, y: 0, w: 0.5, h: h11 }], label: 'Tiny' }),
      mark({
        id: 2,
        rects: [
          { x: 0, y: 0.2, w: 0.5, h: 0.05 },
          { x: 0, y: 0.3, w: 0.5, h: 0.05 }
        ],
        label: 'Two',
        source: 'auto',
        text: 'x y'
      })
    ];
    const { page } = setup({ marks });
    expect(within(page).queryByText('Tiny')).toBeNull();
    expect(within(page).getAllByText('Two')).toHaveLength(1);
    const boxes = page.querySelectorAll('.mark');
    expect(boxes[1]).toHaveAttribute('title', 'Two: x y');
    // Pointer-only: none is offered to assistive technology as a control.
    for (const box of boxes) expect(box).toHaveAttribute('aria-hidden', 'true');
    expect(within(page).queryAllByRole('button')).toHaveLength(0);
  });

  it('offers "Redact" for a switched-off automatic mark and sets its chip above a low box', () => {
    const low = mark({
      id: 5,
      rects: [{ x: 0.1, y: 0.85, w: 0.2, h: 0.05 }],
      source: 'auto',
      kind: 'ssn',
      text: '1',
      conf: 0.5,
      on: false
    });
    const { ui, page } = setup({ marks: [low] });
    ui.selected = 5;
    flushSync();
    expect(page.querySelector('.mark.off')).not.toBeNull();
    const chip = screen.getByRole('toolbar');
    expect(chip.style.bottom).toContain('6px');
    expect(chip.style.top).toBe('');
    fireEvent.click(within(chip).getByRole('button', { name: 'Redact' }));
    flushSync();
    expect(ui.doc!.marks[0].on).toBe(true);
    fireEvent.click(within(chip).getByRole('button', { name: 'Delete redaction' }));
    flushSync();
    expect(ui.doc!.marks).toHaveLength(0);
    expect(screen.queryByRole('toolbar')).toBeNull();
  });
});

describe('reveal', () => {
  it('centres the requested page, again when another document is shown', async () => {
    const scroll = vi.fn();
    Element.prototype.scrollIntoView = scroll;
    const { ui } = setup({ pages: 3 });
    ui.docs.push({ ...doc(3), path: '/b.pdf', name: 'b.pdf' });
    ui.show({ id: 1, page: 2, rects: [], label: 'PII', source: 'auto', on: true });
    flushSync();
    await settle();
    expect(scroll).toHaveBeenCalledTimes(1);
    expect(scroll.mock.contexts[0]).toBe(screen.getByRole('group', { name: 'Page 3' }));
    expect(scroll.mock.calls[0][0]).toEqual({ behavior: 'smooth', block: 'center' });
    ui.current = 1;
    flushSync();
    await settle();
    expect(scroll).toHaveBeenCalledTimes(2);
  });
});
