import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameState } from '../frame/frame.svelte';
import type { Doc, Hit } from '../records';
import { makeStore } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import FindPanel from './FindPanel.svelte';

beforeEach(() => localStorage.clear());

const OFFERED = ['ssn', 'email', 'phone', 'card', 'account', 'ein', 'dob', 'date', 'address'];

function doc(path: string, scanned = false): Doc {
  return {
    path,
    name: path.slice(1),
    bytes: 1,
    pages: [{ w: 612, h: 792 }],
    scanned,
    marks: [],
    request: '',
    description: ''
  };
}

function hit(kind: string, text: string, conf: number | null): Hit {
  return { page: 0, kind, text, rects: [{ x: 0.1, y: 0.1, w: 0.1, h: 0.02 }], conf };
}

function setup(hits: Hit[] | (() => Promise<Hit[]>), docs: Doc[] = [doc('/a.pdf')]) {
  const scan = vi.fn(typeof hits === 'function' ? hits : async () => hits);
  const ui = makeStore({ scan });
  ui.docs.push(...docs);
  const frame = new FrameState(ui, async () => []);
  frame.offeredKinds = OFFERED;
  mountView(FindPanel, frame);
  return { ui, frame, scan };
}

async function find() {
  await fireEvent.click(screen.getByRole('button', { name: 'Find in this file' }));
  await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Find in this file' })).toBeEnabled());
  flushSync();
}

describe('find panel', () => {
  it('offers the kinds in order with the default choice and edits the list', async () => {
    const { ui } = setup([]);
    const boxes = screen.getAllByRole('checkbox');
    expect(boxes.map((b) => b.parentElement!.textContent!.trim())).toEqual([
      'SSNs',
      'Email addresses',
      'Phone numbers',
      'Card numbers',
      'Account numbers',
      'Employer IDs',
      'Dates of birth',
      'All dates',
      'Street addresses'
    ]);
    expect(
      boxes.filter((b) => !(b as HTMLInputElement).checked).map((b) => b.parentElement!.textContent!.trim())
    ).toEqual(['Employer IDs', 'All dates']);
    await fireEvent.click(screen.getByLabelText('All dates'));
    await fireEvent.click(screen.getByLabelText('SSNs'));
    expect(ui.kinds).toEqual(['email', 'phone', 'card', 'account', 'dob', 'address', 'date']);
    const terms = document.getElementById('terms') as HTMLTextAreaElement;
    expect(terms.placeholder.split('\n')).toHaveLength(3);
    expect(terms.placeholder.split('\n')[2]).toBe('re:Case No\\. \\d+');
  });

  it('lists hits by group with search terms first and bands of confidence', async () => {
    const { ui } = setup([hit('phone', '555-0100', 0.6), hit('term', 'Smith', 0.85), hit('ssn', '123-45-6789', 0.59)]);
    await find();
    const names = [...document.querySelectorAll('.group-name')].map((e) => e.textContent);
    expect(names).toEqual(['Search terms', 'SSNs', 'Phone numbers']);
    expect(screen.getByText(/found ·/).textContent).toBe('3 found · 1 to redact');
    const row = screen.getByRole('checkbox', { name: 'Redact 123-45-6789' }).parentElement!;
    expect(within(row).getByTitle('Detection confidence').textContent).toBe('Low');
    await fireEvent.click(within(row).getByRole('button'));
    expect(ui.selected).toBe(ui.doc!.marks.find((m) => m.text === '123-45-6789')!.id);
    expect(ui.reveal?.page).toBe(0);
  });

  it('switches a group by its header and a row by its box', async () => {
    const { ui } = setup([hit('ssn', 'a', 0.9), hit('ssn', 'b', 0.5)]);
    await find();
    const header = document.querySelector('[data-kind="ssn"] .group-head input') as HTMLInputElement;
    expect(header.checked).toBe(false);
    await fireEvent.click(header);
    expect(ui.doc!.marks.every((m) => m.on)).toBe(true);
    await fireEvent.click(screen.getByRole('checkbox', { name: 'Redact a' }));
    expect(ui.doc!.marks[0].on).toBe(false);
    expect(screen.getByText(/found ·/).textContent).toBe('2 found · 1 to redact');
  });

  it('replaces earlier automatic marks on a rescan and keeps drawn ones', async () => {
    const { ui } = setup([hit('ssn', 'a', 0.9)]);
    ui.addMark(0, [{ x: 0.5, y: 0.5, w: 0.1, h: 0.1 }], 'manual');
    await find();
    const first = ui.doc!.marks.find((m) => m.source === 'auto')!;
    await fireEvent.click(screen.getByRole('checkbox', { name: 'Redact a' }));
    await find();
    const marks = ui.doc!.marks;
    expect(marks.map((m) => m.source)).toEqual(['manual', 'auto']);
    expect(marks[1].on).toBe(true);
    expect(marks[1].id).not.toBe(first.id);
    ui.undo();
    expect(ui.doc!.marks[1]).toMatchObject({ id: first.id, on: false });
  });

  it.each([
    [false, 'Nothing found with these settings. You can still draw boxes or click words.'],
    [
      true,
      'This file is a scan with no text layer, so nothing can be read automatically. Draw boxes over what needs hiding.'
    ]
  ])('after an empty scan of a file scanned=%s notes why', async (scanned, note) => {
    setup([], [doc('/a.pdf', scanned)]);
    expect(screen.queryByText(/found ·/)).toBeNull();
    await find();
    expect(screen.getByText(note)).toBeInTheDocument();
    expect(screen.getByText(/found ·/).textContent).toBe('0 found · 0 to redact');
    expect(screen.queryByRole('button', { name: 'Redact all' })).toBeNull();
  });

  it('disables both buttons while a scan runs, keeping the focus, and offers all files', async () => {
    let finish!: (hits: Hit[]) => void;
    const { ui, scan } = setup(() => new Promise((r) => (finish = r)), [doc('/a.pdf'), doc('/b.pdf')]);
    const find = screen.getByRole('button', { name: 'Find in this file' });
    find.focus();
    await fireEvent.click(find);
    const busy = screen.getByRole('button', { name: 'Scanning…' });
    expect(busy).toBe(find);
    expect(busy).toHaveAttribute('aria-disabled', 'true');
    expect(busy).toHaveAttribute('aria-busy', 'true');
    expect(document.activeElement).toBe(busy);
    const all = screen.getByRole('button', { name: 'All 2 files' });
    expect(all).toHaveAttribute('aria-disabled', 'true');
    // Pressed while busy, neither starts another scan.
    await fireEvent.click(busy);
    await fireEvent.click(all);
    expect(scan).toHaveBeenCalledTimes(1);
    finish([]);
    await vi.waitFor(() => expect(ui.scanning).toBe(false));
    expect(find).toHaveAttribute('aria-disabled', 'false');
    expect(find).toHaveAttribute('aria-busy', 'false');
    expect(document.activeElement).toBe(find);
  });
});
