import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameState } from '../frame/frame.svelte';
import { UiStore } from '../store.svelte';
import { installShell, makeDoc, makeFrame, removeShell } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import FileList from './FileList.svelte';
import type { Doc } from '../records';

beforeEach(() => {
  localStorage.clear();
  installShell();
});
afterEach(removeShell);

function mount(docs: Doc[]) {
  const frame = makeFrame(docs);
  const { container } = mountView(FileList, frame);
  const rows = () => [...container.querySelectorAll<HTMLElement>('li.row:not(.opening)')];
  const rangeOf = (i: number) => rows()[i].querySelector('[data-testid=range]')!.parentElement!.textContent!.trim();
  return { frame, ui: frame.ui, container, rows, rangeOf };
}

describe('header and ranges', () => {
  it('one document of one page: singular file, plural pages, a single label', () => {
    const { container, rangeOf } = mount([makeDoc('/a/one.pdf', 1)]);
    expect(container.querySelector('.head')!.textContent).toContain('1 file · 1 pages');
    expect(rangeOf(0)).toBe('DOC000001');
  });

  it('numbers run on across documents and follow moves, removals and the start', () => {
    const { container, ui, rangeOf } = mount([makeDoc('/a/x.pdf', 3), makeDoc('/a/y.pdf', 5)]);
    expect(container.querySelector('.head')!.textContent).toContain('2 files · 8 pages');
    expect(rangeOf(0)).toBe('DOC000001 – DOC000003');
    expect(rangeOf(1)).toBe('DOC000004 – DOC000008');
    ui.move(1, 0);
    flushSync();
    expect(rangeOf(0)).toBe('DOC000001 – DOC000005');
    expect(rangeOf(1)).toBe('DOC000006 – DOC000008');
    ui.bates.start = 100;
    ui.bates.suffix = '-C';
    flushSync();
    expect(rangeOf(1)).toBe('DOC000105-C – DOC000107-C');
    ui.remove(0);
    flushSync();
    expect(rangeOf(0)).toBe('DOC000100-C – DOC000102-C');
  });

  it('with stamping off the rows show their page counts', () => {
    const { ui, rangeOf } = mount([makeDoc('/a/x.pdf', 3), makeDoc('/a/y.pdf', 1)]);
    ui.bates.enabled = false;
    flushSync();
    expect(rangeOf(0)).toBe('3 pages');
    expect(rangeOf(1)).toBe('1 pages');
  });
});

describe('rows', () => {
  it('shows a request only on rows that are not current, trimmed, and never one of spaces', () => {
    const { ui, rangeOf } = mount([
      makeDoc('/a/x.pdf', 1, { request: '  RFP 3 ' }),
      makeDoc('/a/y.pdf', 1, { request: '   ' }),
      makeDoc('/a/z.pdf', 1, { request: 'RFP 9' })
    ]);
    expect(rangeOf(0)).toBe('DOC000001');
    expect(rangeOf(1)).toBe('DOC000002');
    expect(rangeOf(2)).toBe('DOC000003 · RFP 9');
    ui.current = 2;
    flushSync();
    expect(rangeOf(0)).toBe('DOC000001 · RFP 3');
    expect(rangeOf(2)).toBe('DOC000003');
  });

  it('the pill counts marks that are on', () => {
    const rect = [{ x: 0, y: 0, w: 0.1, h: 0.1 }];
    const mark = (id: number, on: boolean) => ({ id, page: 0, rects: rect, label: 'PII', source: 'auto' as const, on });
    const { rows } = mount([
      makeDoc('/a/x.pdf', 1, { marks: [mark(1, true), mark(2, false), mark(3, true)] }),
      makeDoc('/a/y.pdf', 1, { marks: [mark(4, false)] })
    ]);
    expect(within(rows()[0]).getByTitle('2 redactions')).toHaveTextContent('2');
    expect(rows()[1].querySelector('.pill')).toBeNull();
  });

  it('pressing a row makes it current; its fields edit that document as typed', async () => {
    const { ui, rows } = mount([makeDoc('/a/x.pdf', 1), makeDoc('/a/y.pdf', 1)]);
    expect(screen.getAllByLabelText('Responsive to request')).toHaveLength(1);
    await fireEvent.click(within(rows()[1]).getByTitle('/a/y.pdf'));
    expect(ui.current).toBe(1);
    const request = within(rows()[1]).getByLabelText('Responsive to request') as HTMLInputElement;
    expect(request.maxLength).toBe(80);
    expect(request.placeholder).toBe('e.g. RFP 3, 7');
    await fireEvent.input(request, { target: { value: ' RFP 3, 7 ' } });
    const description = within(rows()[1]).getByLabelText('Description') as HTMLInputElement;
    expect(description.maxLength).toBe(200);
    await fireEvent.input(description, { target: { value: 'Emails' } });
    expect(ui.docs[1].request).toBe(' RFP 3, 7 ');
    expect(ui.docs[1].description).toBe('Emails');
    expect(ui.job().docs[1]).toMatchObject({ request: 'RFP 3, 7', description: 'Emails' });
  });

  it('move buttons are disabled at the ends; moving the current document keeps it current', async () => {
    const { ui, rows } = mount([makeDoc('/a/x.pdf', 1), makeDoc('/a/y.pdf', 1), makeDoc('/a/z.pdf', 1)]);
    // Disabled for assistive technology but still focusable, so a row that reaches an end
    // keeps the keyboard focus on the button just pressed.
    expect(within(rows()[0]).getByLabelText('Move up')).toHaveAttribute('aria-disabled', 'true');
    expect(within(rows()[0]).getByLabelText('Move down')).toHaveAttribute('aria-disabled', 'false');
    expect(within(rows()[2]).getByLabelText('Move down')).toHaveAttribute('aria-disabled', 'true');
    await fireEvent.click(within(rows()[0]).getByLabelText('Move up'));
    expect(ui.docs.map((d) => d.name)).toEqual(['x.pdf', 'y.pdf', 'z.pdf']);
    await fireEvent.click(within(rows()[0]).getByLabelText('Move down'));
    expect(ui.docs.map((d) => d.name)).toEqual(['y.pdf', 'x.pdf', 'z.pdf']);
    expect(ui.current).toBe(1);
    await fireEvent.click(within(rows()[1]).getByLabelText('Remove from production'));
    expect(ui.docs.map((d) => d.name)).toEqual(['y.pdf', 'z.pdf']);
  });

  it.each([
    ['Move down', 0, 1],
    ['Move down', 1, 2],
    ['Move up', 2, 1],
    ['Move up', 1, 0]
  ])('%s on row %i keeps the focus on that button of the moved row, now row %i', async (button, from, to) => {
    const { ui, rows } = mount([makeDoc('/a/x.pdf', 1), makeDoc('/a/y.pdf', 1), makeDoc('/a/z.pdf', 1)]);
    const moved = ui.docs[from].name;
    const pressed = within(rows()[from]).getByLabelText(button);
    pressed.focus();
    await fireEvent.click(pressed);
    await vi.waitFor(() => expect(document.activeElement).toBe(within(rows()[to]).getByLabelText(button)));
    expect(ui.docs[to].name).toBe(moved);
  });

  it.each([
    ['the middle row', 1, 'z.pdf'],
    ['the last row', 2, 'y.pdf']
  ])('removing %s moves the focus to the row in its place or above', async (_, i, focused) => {
    const { rows } = mount([makeDoc('/a/x.pdf', 1), makeDoc('/a/y.pdf', 1), makeDoc('/a/z.pdf', 1)]);
    const remove = within(rows()[i]).getByLabelText('Remove from production');
    remove.focus();
    await fireEvent.click(remove);
    await vi.waitFor(() => expect(document.activeElement).toHaveTextContent(focused));
    expect(document.activeElement).toHaveClass('main');
  });

  it('shows the opening row while files are opening', () => {
    const { ui, container } = mount([]);
    const opening = () => container.querySelector('.opening')?.textContent?.trim();
    expect(opening()).toBeUndefined();
    ui.loading = 1;
    flushSync();
    expect(opening()).toBe('Opening 1 file…');
    ui.loading = 3;
    flushSync();
    expect(opening()).toBe('Opening 3 files…');
  });

  it('"Add PDFs" picks PDF files with the shell and adds them', async () => {
    const shell = installShell({
      'plugin:dialog|open': ['/a/new.pdf'],
      doc_info: ({ path }: Record<string, unknown>) => ({
        path,
        name: 'new.pdf',
        bytes: 1,
        pages: [{ w: 1, h: 1 }],
        scanned: false
      })
    });
    const frame = new FrameState(new UiStore());
    mountView(FileList, frame);
    await fireEvent.click(screen.getByRole('button', { name: /Add PDFs/ }));
    await vi.waitFor(() => expect(frame.ui.docs.map((d) => d.path)).toEqual(['/a/new.pdf']));
    expect(shell.calls('plugin:dialog|open')[0]).toMatchObject({
      multiple: true,
      filters: [{ name: 'PDF', extensions: ['pdf'] }]
    });
  });
});
