import { beforeEach, describe, expect, it, vi } from 'vitest';
import { UiStore } from '../store.svelte';
import { FrameState, ZOOM_MAX, ZOOM_MIN } from './frame.svelte';

function frameWithDocs(n: number) {
  const ui = new UiStore();
  for (let i = 0; i < n; i++) {
    ui.docs.push({
      path: `/d${i}.pdf`,
      name: `d${i}.pdf`,
      bytes: 1,
      pages: [{ w: 1, h: 1 }],
      scanned: false,
      marks: [],
      request: '',
      description: ''
    });
  }
  const pick = vi.fn(async () => [] as string[]);
  return { frame: new FrameState(ui, pick), ui, pick };
}

beforeEach(() => localStorage.clear());

describe('frame actions', () => {
  it('zooms in steps of 0.1 within 0.4 and 3, rounded to two decimals', async () => {
    const { frame } = frameWithDocs(0);
    for (let i = 0; i < 3; i++) await frame.run({ kind: 'zoom', step: 1 });
    expect(frame.zoom).toBe(1.3);
    for (let i = 0; i < 40; i++) await frame.run({ kind: 'zoom', step: 1 });
    expect(frame.zoom).toBe(ZOOM_MAX);
    for (let i = 0; i < 40; i++) await frame.run({ kind: 'zoom', step: -1 });
    expect(frame.zoom).toBe(ZOOM_MIN);
  });

  it('steps between documents without leaving the list, and does nothing without one', async () => {
    const { frame, ui } = frameWithDocs(2);
    await frame.run({ kind: 'go-doc', by: -1 });
    expect(ui.current).toBe(0);
    await frame.run({ kind: 'go-doc', by: 1 });
    await frame.run({ kind: 'go-doc', by: 1 });
    expect(ui.current).toBe(1);
    const empty = frameWithDocs(0);
    await empty.frame.run({ kind: 'go-doc', by: 1 });
    expect(empty.ui.current).toBe(0);
  });

  it('moves the current document with Alt+arrows', async () => {
    const { frame, ui } = frameWithDocs(3);
    ui.current = 1;
    await frame.run({ kind: 'move-doc', by: -1 });
    expect(ui.docs.map((d) => d.path)).toEqual(['/d1.pdf', '/d0.pdf', '/d2.pdf']);
    expect(ui.current).toBe(0);
  });

  it('opens Produce only with documents listed', async () => {
    const empty = frameWithDocs(0);
    await empty.frame.run({ kind: 'produce' });
    expect(empty.frame.dialog).toBeNull();
    const { frame } = frameWithDocs(1);
    await frame.run({ kind: 'produce' });
    expect(frame.dialog).toBe('produce');
  });

  it('mod+F shows the Redact tab and then focuses the terms box', async () => {
    const { frame } = frameWithDocs(1);
    frame.tab = 'bates';
    const terms = document.createElement('textarea');
    terms.id = 'terms';
    document.body.append(terms);
    await frame.run({ kind: 'find' });
    expect(frame.tab).toBe('find');
    expect(document.activeElement).toBe(terms);
    terms.remove();
  });

  it('the add-files action adds the picked files and shows a failing pick', async () => {
    const { frame, ui, pick } = frameWithDocs(0);
    const add = vi.spyOn(ui, 'add').mockResolvedValue();
    pick.mockResolvedValueOnce(['/x.pdf']).mockRejectedValueOnce('dialog refused');
    await frame.addFiles();
    expect(add).toHaveBeenCalledWith(['/x.pdf']);
    await frame.addFiles();
    expect(ui.error).toBe('dialog refused');
  });
});
