import { fireEvent, screen, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFile, makeReport, removeShell, type Answer } from '../testing/fakeShell';
import { mountWithHistory } from '../testing/mountWithHistory';
import Dialogs from './Dialogs.svelte';
import { historyRange } from './texts';
import type { Report } from '../records';

beforeEach(() => localStorage.clear());
afterEach(removeShell);

const newest = makeReport('/out/Production 3', [
  makeFile('/out/Production 3/DOC000010.pdf', {
    first: 'DOC000010',
    last: 'DOC000010',
    pages: 1,
    redactions: 2,
    request: 'RFP 4'
  })
]);
const older = makeReport('/out/Production 2', [
  makeFile('/out/Production 2/a.pdf', { first: 'DOC000001', last: 'DOC000004', pages: 4 }),
  makeFile('/out/Production 2/b.pdf', { first: 'DOC000005', last: 'DOC000009', pages: 5 })
]);

function mount(history: Report[], answers: Record<string, Answer> = {}) {
  return mountWithHistory(Dialogs, history, answers, (frame) => (frame.dialog = 'history'));
}

describe('the Productions dialog', () => {
  it('with no production says so under the output folder', async () => {
    await mount([]);
    expect(screen.getByRole('dialog')).toHaveAccessibleName('Productions');
    expect(
      screen.getByText('Nothing produced yet. Finished productions appear here with their files and logs.')
    ).toBeInTheDocument();
    expect(screen.getByTestId('output-root')).toHaveTextContent('/home/u/Documents/Quillmark');
  });

  it('opens with the newest expanded; one entry open at a time', async () => {
    await mount([newest, older]);
    const [first, second] = screen
      .getAllByRole('button', { expanded: true })
      .concat(screen.getAllByRole('button', { expanded: false }));
    expect(first).toHaveTextContent('DOC000010');
    expect(first.textContent).toContain('1 file · 1 pp');
    expect(second.textContent).toContain('DOC000001 – DOC000009');
    expect(second.textContent).toContain('2 files · 9 pp');
    expect(screen.getByText('DOC000010.pdf')).toBeInTheDocument();
    expect(screen.getByText('1 pp · 2 redacted · RFP 4')).toBeInTheDocument();

    await fireEvent.click(second);
    expect(second).toHaveAttribute('aria-expanded', 'true');
    expect(first).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByText('DOC000010.pdf')).toBeNull();
    expect(screen.getByText('a.pdf')).toBeInTheDocument();

    await fireEvent.click(second);
    expect(screen.queryAllByRole('button', { expanded: true })).toEqual([]);
  });

  it('"Remove from list" forgets the entry and leaves none expanded', async () => {
    const { shell, ui } = await mount([newest, older], { forget_production: [older] });
    await fireEvent.click(screen.getByRole('button', { name: 'Remove from list' }));
    expect(shell.calls('forget_production')).toEqual([{ folder: '/out/Production 3' }]);
    await vi.waitFor(() => expect(ui.productions).toEqual([older]));
    expect(screen.getAllByRole('button', { expanded: false })).toHaveLength(1);
    expect(screen.queryAllByRole('button', { expanded: true })).toEqual([]);
    expect(screen.queryByRole('button', { name: 'Remove from list' })).toBeNull();
  });

  it('closes with its Close button in the footer', async () => {
    const { frame } = await mount([]);
    const footer = screen.getByRole('dialog').querySelector<HTMLElement>('.foot')!;
    await fireEvent.click(within(footer).getByRole('button', { name: 'Close' }));
    expect(frame.dialog).toBeNull();
  });
});

describe('the report file list', () => {
  it('opens files, logs and the folder; a failure names the file in the toast', async () => {
    const { shell, ui } = await mount([newest], {
      'plugin:opener|open_path': ({ path }: Record<string, unknown>) => {
        if (String(path).endsWith('Redaction log.csv')) throw 'No such file or directory (os error 2)';
        return null;
      }
    });
    await fireEvent.click(screen.getByTitle('Open /out/Production 3/DOC000010.pdf'));
    await fireEvent.click(screen.getByTitle('Bates ranges, SHA-256 hash, request number and description per file'));
    await fireEvent.click(screen.getByRole('button', { name: 'Open folder' }));
    await vi.waitFor(() =>
      expect(shell.calls('plugin:opener|open_path').map((c) => c.path)).toEqual([
        '/out/Production 3/DOC000010.pdf',
        '/out/Production 3/Production log.csv',
        '/out/Production 3'
      ])
    );
    expect(ui.error).toBeNull();
    await fireEvent.click(screen.getByTitle('Every redaction by Bates number and reason'));
    await vi.waitFor(() =>
      expect(ui.error).toBe("Couldn't open Redaction log.csv. It may have been moved or deleted.")
    );
  });

  it('reveals the first produced file; its failure is not shown', async () => {
    const { shell, ui } = await mount([older], {
      'plugin:opener|reveal_item_in_dir': () => {
        throw 'no file manager';
      }
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Show in Files' }));
    await vi.waitFor(() =>
      expect(shell.calls('plugin:opener|reveal_item_in_dir')).toEqual([{ path: '/out/Production 2/a.pdf' }])
    );
    await Promise.resolve();
    expect(ui.error).toBeNull();
  });

  it('offers no reveal for a production without files', async () => {
    await mount([makeReport('/out/empty', [])]);
    expect(screen.getByRole('button', { name: 'Open folder' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /^Show in/ })).toBeNull();
  });
});

it.each([
  [[], ''],
  [[makeFile('/o/a.pdf', { first: 'X1', last: 'X1' })], 'X1'],
  [[makeFile('/o/a.pdf', { first: 'X1', last: 'X3' }), makeFile('/o/b.pdf', { first: 'X4', last: 'X9' })], 'X1 – X9'],
  [[makeFile('/o/a.pdf', { first: '', last: 'X3' })], '']
])('historyRange of %j is %j', (files, range) => {
  expect(historyRange(makeReport('/o', files))).toBe(range);
});
