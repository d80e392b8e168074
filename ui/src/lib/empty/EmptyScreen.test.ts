import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFile, makeReport, removeShell, type Answer } from '../testing/fakeShell';
import { mountWithHistory } from '../testing/mountWithHistory';
import EmptyScreen from './EmptyScreen.svelte';
import type { Report } from '../records';

beforeEach(() => localStorage.clear());
afterEach(removeShell);

function mount(history: Report[] = [], answers: Record<string, Answer> = {}) {
  return mountWithHistory(EmptyScreen, history, answers);
}

function production(n: number, files = [makeFile(`/out/P${n}/a.pdf`)]): Report {
  return makeReport(`/out/P${n}`, files, { created: `2026-12-1${n} 10:00` });
}

describe('the empty screen', () => {
  it('shows its heading, drop zone and, with no production, the three feature tiles', async () => {
    await mount();
    expect(screen.getByRole('heading', { name: 'Prepare a document production' })).toBeInTheDocument();
    expect(
      screen.getByText('Bates-stamp, redact and scrub PDFs on this computer. Nothing is uploaded.')
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Drop PDFs here/ })).toHaveTextContent(
      'or click to choose files · Ctrl O'
    );
    expect(screen.getByText('Bates numbering').nextElementSibling).toHaveTextContent(
      'Across every file, in order, named by range.'
    );
    expect(screen.getByText('True redaction').nextElementSibling).toHaveTextContent(
      'Text under a box is removed, not hidden.'
    );
    expect(screen.getByText('Metadata scrub').nextElementSibling).toHaveTextContent(
      'Authors, comments and attachments stripped.'
    );
    expect(screen.queryByText('Recent productions')).toBeNull();
  });

  it('the drop zone says "Drop to add" while files are dragged over the window', async () => {
    const { frame } = await mount();
    frame.dragging = true;
    flushSync();
    expect(screen.getByRole('button', { name: /Drop to add/ })).toHaveClass('dragging');
  });

  it('with five productions lists the four newest and links to all 5', async () => {
    const history = [5, 4, 3, 2, 1].map((n) => production(n));
    const { frame, shell } = await mount(history, {
      'plugin:opener|open_path': () => {
        throw 'gone';
      }
    });
    const box = screen.getByRole('region', { name: 'Recent productions' });
    const rows = within(box).getAllByRole('button', { name: /^2026/ });
    expect(rows.map((r) => r.title)).toEqual(['Open /out/P5', 'Open /out/P4', 'Open /out/P3', 'Open /out/P2']);
    expect(screen.queryByText('Bates numbering')).toBeNull();

    await fireEvent.click(rows[0]);
    await vi.waitFor(() => expect(shell.calls('plugin:opener|open_path')).toEqual([{ path: '/out/P5' }]));
    expect(frame.ui.error).toBeNull();

    await fireEvent.click(within(box).getByRole('button', { name: 'All 5 →' }));
    expect(frame.dialog).toBe('history');
  });

  it('writes a single-page range twice and a production without files with no range', async () => {
    await mount([
      production(2, [makeFile('/out/P2/a.pdf', { first: 'DOC000007', last: 'DOC000007', pages: 1 })]),
      makeReport('/out/P1', [], { pages: 0 })
    ]);
    const ranges = [...document.querySelectorAll('.recent-row .range')].map((r) => r.textContent);
    expect(ranges).toEqual(['DOC000007 – DOC000007', '']);
    expect(screen.getByTitle('Open /out/P2')).toHaveTextContent('1 pp');
  });

  it('names the output folder and links to it and to the Productions dialog', async () => {
    const { frame, shell } = await mount();
    const line = screen.getByText(/Productions are saved in/);
    expect(line.textContent!.replace(/\s+/g, ' ').trim()).toBe(
      'Productions are saved in /home/u/Documents/Quillmark · change'
    );
    await fireEvent.click(within(line).getByTitle('Open folder'));
    expect(shell.calls('plugin:opener|open_path')).toEqual([{ path: '/home/u/Documents/Quillmark' }]);
    await fireEvent.click(within(line).getByRole('button', { name: 'change' }));
    expect(frame.dialog).toBe('history');
  });

  it('a build without a usage-count endpoint has no privacy line', async () => {
    vi.stubEnv('VITE_USAGE_COUNTS', '');
    await mount();
    expect(screen.queryByText(/usage counts/i)).toBeNull();
    expect(screen.queryByText(/Google Analytics/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Turn off' })).toBeNull();
  });

  it('the privacy line of a build with an endpoint turns usage counts off and on', async () => {
    vi.stubEnv('VITE_USAGE_COUNTS', 'on');
    const { frame, shell } = await mount();
    expect(
      screen.getByText(
        /Anonymous usage counts \(via Google Analytics\) help improve Quillmark\. File names and contents are never sent\./
      )
    ).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Turn off' }));
    expect(frame.telemetry).toBe(false);
    expect(screen.getByText(/Usage counts are off\./)).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Turn on' }));
    expect(frame.telemetry).toBe(true);
    expect(shell.calls('set_settings')).toEqual([{ telemetry: false }, { telemetry: true }]);
  });
});

describe('"Try it on a sample document"', () => {
  const SAMPLE = '/tmp/Quillmark sample.pdf';
  const info = {
    path: SAMPLE,
    name: 'Quillmark sample.pdf',
    bytes: 9000,
    pages: [
      { w: 612, h: 792 },
      { w: 612, h: 792 }
    ],
    scanned: false
  };

  it('writes the sample, lists it as current, shows the Redact tab and scans it', async () => {
    const hit = { page: 0, kind: 'ssn', text: '123-45-6789', rects: [{ x: 0.1, y: 0.1, w: 0.2, h: 0.02 }], conf: 0.95 };
    const { frame, ui, shell } = await mount([], { sample_pdf: SAMPLE, doc_info: info, scan: [hit] });
    frame.tab = 'bates';
    ui.terms = 'Jane Roe\n';
    await fireEvent.click(screen.getByRole('button', { name: 'Try it on a sample document' }));
    await vi.waitFor(() => expect(ui.docs[0]?.scannedAt).toBeDefined());
    const order = shell
      .calls()
      .map((c) => c.cmd)
      .filter((c) => ['sample_pdf', 'doc_info', 'scan'].includes(String(c)));
    expect(order).toEqual(['sample_pdf', 'doc_info', 'scan']);
    expect(shell.calls('scan')[0]).toEqual({ path: SAMPLE, kinds: ui.kinds, terms: ['Jane Roe'] });
    expect(ui.current).toBe(0);
    expect(frame.tab).toBe('find');
    expect(ui.docs[0].marks).toHaveLength(1);
  });

  it('a failure to write the sample goes to the toast and nothing else happens', async () => {
    const { ui, shell, frame } = await mount([], {
      sample_pdf: () => {
        throw 'No space left on device (os error 28)';
      }
    });
    frame.tab = 'bates';
    await fireEvent.click(screen.getByRole('button', { name: 'Try it on a sample document' }));
    await vi.waitFor(() => expect(ui.error).toBe('No space left on device (os error 28)'));
    expect(shell.calls('doc_info')).toEqual([]);
    expect(shell.calls('scan')).toEqual([]);
    expect(frame.tab).toBe('bates');
  });

  it('a failed scan leaves the sample listed and shows its error', async () => {
    const { ui } = await mount([], {
      sample_pdf: SAMPLE,
      doc_info: info,
      scan: () => {
        throw 'scan failed';
      }
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Try it on a sample document' }));
    await vi.waitFor(() => expect(ui.error).toBe('scan failed'));
    expect(ui.docs.map((d) => d.path)).toEqual([SAMPLE]);
  });
});
