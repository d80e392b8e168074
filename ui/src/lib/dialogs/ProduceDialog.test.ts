import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, makeDoc, makeFile, makeFrame, makeReport, removeShell, type Answer } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import Dialogs from './Dialogs.svelte';
import type { Doc, Report } from '../records';

beforeEach(() => localStorage.clear());
afterEach(removeShell);

/** A `produce` whose answer the test releases when it chooses. */
function pendingProduce() {
  let settle!: { resolve: (r: Report) => void; reject: (e: string) => void };
  const answer = () =>
    new Promise<Report>((resolve, reject) => {
      settle = { resolve, reject };
    });
  return { answer, settle: () => settle };
}

function mount(docs: Doc[], answers: Record<string, Answer> = {}) {
  const shell = installShell(answers);
  const frame = makeFrame(docs);
  frame.dialog = 'produce';
  mountView(Dialogs, frame);
  const dialog = () => screen.queryByRole('dialog');
  return { shell, frame, ui: frame.ui, dialog };
}

const escape = () => {
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  flushSync();
};
const pressScrim = async () => fireEvent.pointerDown(document.querySelector('.scrim')!);

describe('confirm', () => {
  it('summarises files, pages, redactions and the Bates range', () => {
    const docs = [makeDoc('/in/a.pdf', 5), makeDoc('/in/b.pdf', 7)];
    docs[0].marks.push({ id: 900, page: 0, rects: [], label: 'PII', source: 'manual', on: true });
    docs[1].marks.push({ id: 901, page: 1, rects: [], label: 'PII', source: 'auto', on: false });
    const { dialog } = mount(docs);
    expect(dialog()).toHaveAccessibleName('Produce documents');
    const cells = [...dialog()!.querySelectorAll('.cell')].map((c) =>
      [...c.children].map((part) => part.textContent).join(' ')
    );
    expect(cells).toEqual(['Files 2', 'Pages 12', 'Redactions 1', 'Bates range DOC000001 – DOC000012']);
    expect(screen.getByText(/Every file is rebuilt: redacted pages become images/)).toBeInTheDocument();
  });

  it('has no Bates range cell while stamping is off', () => {
    localStorage.setItem('bates', JSON.stringify({ enabled: false }));
    const { dialog } = mount([makeDoc('/in/a.pdf', 1)]);
    expect(dialog()!.querySelectorAll('.cell')).toHaveLength(3);
    expect(within(dialog()!).queryByText('Bates range')).toBeNull();
  });

  it.each([
    ['the Close button', async () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['Cancel', async () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', async () => escape()],
    ['a press on the scrim', pressScrim]
  ])('closes with %s', async (_, close) => {
    const { frame, dialog } = mount([makeDoc('/in/a.pdf', 1)]);
    await close();
    expect(frame.dialog).toBeNull();
    expect(dialog()).toBeNull();
  });

  it('a press inside the box does not close it', async () => {
    const { frame } = mount([makeDoc('/in/a.pdf', 1)]);
    await fireEvent.pointerDown(screen.getByRole('dialog').querySelector('.box')!);
    expect(frame.dialog).toBe('produce');
  });
});

describe('running', () => {
  it('cannot be closed, shows progress, and ends its subscription with the call', async () => {
    const produce = pendingProduce();
    const { shell, frame, dialog } = mount([makeDoc('/in/a.pdf', 3)], { produce: produce.answer });
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    expect(within(dialog()!).getByText('Starting…')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    escape();
    await pressScrim();
    expect(frame.dialog).toBe('produce');

    await vi.waitFor(() => expect(shell.listening('produce-progress')).toBe(1));
    shell.emit('produce-progress', { file: 0, files: 1, page: 2, pages: 3 });
    flushSync();
    expect(within(dialog()!).getByText('File 1 of 1 · page 2 of 3')).toBeInTheDocument();
    expect((dialog()!.querySelector('.fill') as HTMLElement).style.width).toMatch(/^66\.66/);

    produce.settle().resolve(makeReport('/out/P1', [makeFile('/out/P1/DOC000001.pdf')]));
    await vi.waitFor(() => expect(dialog()).toHaveAccessibleName('Production ready'));
    expect(shell.listening('produce-progress')).toBe(0);
  });

  it('says the progress at a calm rate, then that the production is ready', async () => {
    const produce = pendingProduce();
    const { shell, frame } = mount([makeDoc('/in/a.pdf', 9)], { produce: produce.answer });
    const said: string[] = [];
    const announce = frame.announce.bind(frame);
    frame.announce = (text) => {
      said.push(text);
      announce(text);
    };
    const now = vi.spyOn(Date, 'now');
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await vi.waitFor(() => expect(shell.listening('produce-progress')).toBe(1));
    for (const [at, page] of [
      [1000, 1],
      [2000, 2],
      [5999, 3],
      [6000, 4],
      [9000, 5],
      [11000, 6]
    ]) {
      now.mockReturnValue(at);
      shell.emit('produce-progress', { file: 0, files: 1, page, pages: 9 });
    }
    produce.settle().resolve(makeReport('/out/P1', [makeFile('/out/P1/DOC000001.pdf')]));
    await vi.waitFor(() => expect(said.at(-1)).toBe('Production ready'));
    expect(said).toEqual([
      'File 1 of 1 · page 1 of 9',
      'File 1 of 1 · page 4 of 9',
      'File 1 of 1 · page 6 of 9',
      'Production ready'
    ]);
    expect(frame.status.text).toBe('Production ready');
  });

  it('sends the job built from the store', async () => {
    const { shell } = mount([makeDoc('/in/a.pdf', 1, { request: ' RFP 1 ' })], {
      produce: () => makeReport('/out/P1', [makeFile('/out/P1/a.pdf')])
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await vi.waitFor(() => expect(shell.calls('produce')).toHaveLength(1));
    const { job } = shell.calls('produce')[0] as { job: Record<string, unknown> };
    expect(job).toMatchObject({
      docs: [{ path: '/in/a.pdf', redactions: [], request: 'RFP 1', description: '' }],
      out_dir: '',
      name_by_bates: true,
      dpi: 200
    });
  });
});

describe('failure', () => {
  it('shows the native text in the dialog, records nothing, and lets Escape close again', async () => {
    const produce = pendingProduce();
    const { shell, ui, frame, dialog } = mount([makeDoc('/in/a.pdf', 2)], { produce: produce.answer });
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await vi.waitFor(() => expect(shell.listening('produce-progress')).toBe(1));
    shell.emit('produce-progress', { file: 0, files: 1, page: 1, pages: 2 });
    produce.settle().reject('Permission denied (os error 13)');
    await vi.waitFor(() =>
      expect(within(dialog()!).getByRole('alert')).toHaveTextContent('Permission denied (os error 13)')
    );
    expect(dialog()).toHaveAccessibleName('Produce documents');
    expect(ui.error).toBeNull();
    expect(ui.productions).toEqual([]);
    expect(shell.calls('track')).toEqual([]);
    expect(shell.listening('produce-progress')).toBe(0);

    // A second attempt starts from the failed attempt's last event.
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    expect(within(dialog()!).getByText('File 1 of 1 · page 1 of 2')).toBeInTheDocument();
    expect(within(dialog()!).queryByRole('alert')).toBeNull();
    produce.settle().reject('again');
    await vi.waitFor(() => expect(within(dialog()!).getByRole('alert')).toHaveTextContent('again'));

    escape();
    expect(frame.dialog).toBeNull();
  });
});

describe('done', () => {
  it('one file of three pages: singular text, its meta, the logs, and the new history entry', async () => {
    const report = makeReport('/out/Production 2026-12-17', [
      makeFile('/out/Production 2026-12-17/DOC000001 - DOC000003.pdf')
    ]);
    const { shell, ui, dialog } = mount([makeDoc('/in/a.pdf', 3)], {
      produce: report,
      history: [makeReport('/out/old', [])]
    });
    await ui.loadOutput();
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await vi.waitFor(() => expect(dialog()).toHaveAccessibleName('Production ready'));
    expect(dialog()!.querySelector('.done')!.textContent).toBe(' 1 file · 3 pages saved. Click a file to open it.');
    const rows = [...dialog()!.querySelectorAll('.list button')];
    expect(rows.map((r) => r.textContent!.replace(/\s+/g, ' ').trim())).toEqual([
      'DOC000001 - DOC000003.pdf 3 pp',
      'Production log.csv CSV',
      'Redaction log.csv CSV'
    ]);
    expect(ui.productions.map((p) => p.folder)).toEqual(['/out/Production 2026-12-17', '/out/old']);
    expect(shell.calls('track')).toEqual([
      { event: 'production_completed', props: { files: 1, pages: 10, redactions: 1 } }
    ]);
    expect(screen.queryByText(/Did Quillmark save you time/)).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(dialog()).toBeNull();
  });

  it.each([
    ['answers false', false],
    ['fails', () => Promise.reject('no')]
  ])('shows no rating prompt when rating_offer %s', async (_, offer) => {
    const { shell, dialog } = mount([makeDoc('/in/a.pdf', 1)], {
      produce: makeReport('/out/P', [makeFile('/out/P/a.pdf')]),
      rating_offer: offer
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await vi.waitFor(() => expect(dialog()).toHaveAccessibleName('Production ready'));
    await vi.waitFor(() => expect(shell.calls('rating_offer')).toHaveLength(1));
    await Promise.resolve();
    flushSync();
    expect(screen.queryByText(/Did Quillmark save you time/)).toBeNull();
    expect(shell.calls('track').map((t) => t.event)).toEqual(['production_completed']);
  });

  it.each([
    ['Rate Quillmark', true],
    ['Not now', false]
  ])('the rating prompt: %s hides it and answers %s', async (button, rate) => {
    const { shell } = mount([makeDoc('/in/a.pdf', 1)], {
      produce: makeReport('/out/P', [makeFile('/out/P/a.pdf')]),
      rating_offer: true
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Produce' }));
    await screen.findByText(
      'Did Quillmark save you time? A rating on the Microsoft Store helps other legal teams find it.'
    );
    expect(shell.calls('track').map((t) => t.event)).toEqual(['production_completed', 'rate_prompt_shown']);
    expect(shell.calls('track')[1]).toEqual({ event: 'rate_prompt_shown' });
    await fireEvent.click(screen.getByRole('button', { name: button }));
    expect(screen.queryByText(/Did Quillmark save you time/)).toBeNull();
    expect(shell.calls('rate_app')).toEqual([{ rate }]);
  });
});
