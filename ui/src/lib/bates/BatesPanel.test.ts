import { fireEvent, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, makeDoc, makeFrame, removeShell, type FakeShell } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import BatesPanel from './BatesPanel.svelte';
import type { Doc } from '../records';

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  shell = installShell({
    'plugin:dialog|open': '/chosen/folder',
    set_output_root: ({ path }: Record<string, unknown>) => (path === '' ? '/home/u/Documents/Quillmark' : path)
  });
});
afterEach(removeShell);

function mount(docs: Doc[] = []) {
  const frame = makeFrame(docs);
  const { container } = mountView(BatesPanel, frame);
  const range = () => container.querySelector('[data-testid=bates-range]') as HTMLElement;
  return { ui: frame.ui, container, range };
}

const rangeText = (el: HTMLElement) => [...el.querySelectorAll('span')].map((s) => s.textContent).join(' ');

describe('the range line', () => {
  it('with no documents shows start to start', () => {
    const { range } = mount();
    expect(rangeText(range())).toBe('DOC000001 → DOC000001');
  });

  it('runs over every page, from the typed start; an empty start counts as 0', async () => {
    const { range } = mount([makeDoc('/a.pdf', 3), makeDoc('/b.pdf', 9)]);
    expect(rangeText(range())).toBe('DOC000001 → DOC000012');
    const start = screen.getByLabelText('Start at') as HTMLInputElement;
    await fireEvent.input(start, { target: { value: '' } });
    expect(rangeText(range())).toBe('DOC000000 → DOC000011');
    await fireEvent.input(screen.getByLabelText('Prefix'), { target: { value: 'ACME-' } });
    await fireEvent.input(screen.getByLabelText('Digits'), { target: { value: '3' } });
    expect(rangeText(range())).toBe('ACME-000 → ACME-011');
  });

  it('keeps a typed value outside the field limits for the preview; the job limits it', async () => {
    const { ui, range } = mount([makeDoc('/a.pdf', 1)]);
    await fireEvent.input(screen.getByLabelText('Digits'), { target: { value: '20' } });
    expect(ui.bates.digits).toBe(20);
    expect(rangeText(range())).toBe(`DOC${'1'.padStart(20, '0')} → DOC${'1'.padStart(20, '0')}`);
    expect(ui.job().bates.digits).toBe(12);
  });
});

describe('stamping off', () => {
  it('disables and dims the numbering fields and the range line, not the output section', async () => {
    const { ui, container, range } = mount([makeDoc('/a.pdf', 2)]);
    const numbering = [
      'Prefix',
      'Suffix',
      'Start at',
      'Digits',
      'Text size (pt)',
      'Margin (pt)',
      'Legend on the opposite side'
    ];
    for (const name of numbering) expect(screen.getByLabelText(name)).toBeEnabled();
    await fireEvent.click(screen.getByLabelText('Stamp Bates numbers'));
    expect(ui.bates.enabled).toBe(false);
    expect(container.querySelector('fieldset')).toBeDisabled();
    for (const name of numbering) expect(screen.getByLabelText(name)).toBeDisabled();
    for (const radio of screen.getAllByRole('radio')) expect(radio).toBeDisabled();
    expect(range()).toHaveClass('dim');
    expect(screen.getByLabelText('Name files by Bates range')).toBeEnabled();
    expect(screen.getByLabelText('Quality of redacted pages')).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Change…' })).toBeEnabled();
  });
});

describe('fields', () => {
  it('the position sketch sets the code; names are those of the table', async () => {
    const { ui } = mount();
    const group = screen.getByRole('radiogroup', { name: 'Stamp position' });
    const radios = [...group.querySelectorAll('[role=radio]')];
    expect(radios.map((r) => r.getAttribute('aria-label'))).toEqual([
      'Top left',
      'Top centre',
      'Top right',
      'Bottom left',
      'Bottom centre',
      'Bottom right'
    ]);
    expect(screen.getByRole('radio', { name: 'Bottom right' })).toHaveAttribute('aria-checked', 'true');
    await fireEvent.click(screen.getByRole('radio', { name: 'Top centre' }));
    expect(ui.bates.position).toBe('tc');
    expect(screen.getByRole('radio', { name: 'Top centre' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('radio', { name: 'Bottom right' })).toHaveAttribute('aria-checked', 'false');
  });

  it('the quality list offers the three choices and stores a number', async () => {
    const { ui } = mount();
    const select = screen.getByLabelText('Quality of redacted pages') as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual([
      'Standard · 150 dpi (smallest files)',
      'High · 200 dpi',
      'Archival · 300 dpi'
    ]);
    expect(select.selectedOptions[0].textContent).toBe('High · 200 dpi');
    await fireEvent.change(select, { target: { value: '300' } });
    expect(ui.output.dpi).toBe(300);
  });
});

describe('saving the settings', () => {
  it('writes both keys when shown and after every change', async () => {
    const { ui } = mount();
    expect(JSON.parse(localStorage.getItem('bates')!)).toMatchObject({ prefix: 'DOC', start: 1 });
    expect(JSON.parse(localStorage.getItem('output')!)).toEqual({ nameByBates: true, dpi: 200 });
    await fireEvent.input(screen.getByLabelText('Legend on the opposite side'), { target: { value: 'CONFIDENTIAL' } });
    expect(JSON.parse(localStorage.getItem('bates')!).legend).toBe('CONFIDENTIAL');
    await fireEvent.click(screen.getByLabelText('Name files by Bates range'));
    expect(ui.output.nameByBates).toBe(false);
    expect(JSON.parse(localStorage.getItem('output')!).nameByBates).toBe(false);
    ui.bates.start = null;
    flushSync();
    expect(JSON.parse(localStorage.getItem('bates')!).start).toBeNull();
  });
});

describe('the output-folder control', () => {
  it('"Open" waits for the folder; Change… and Default set it through the native side', async () => {
    const { ui } = mount();
    expect(screen.getByTestId('output-root')).toHaveTextContent('…');
    expect(screen.getByRole('button', { name: 'Open' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Default' })).toHaveAttribute('title', 'Use Documents\\Quillmark');

    await fireEvent.click(screen.getByRole('button', { name: 'Change…' }));
    await vi.waitFor(() => expect(ui.outputRoot).toBe('/chosen/folder'));
    expect(screen.getByTestId('output-root')).toHaveTextContent('/chosen/folder');
    expect(shell.calls('plugin:dialog|open')[0]).toMatchObject({ directory: true });

    await fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(shell.calls('plugin:opener|open_path')).toEqual([{ path: '/chosen/folder' }]);

    await fireEvent.click(screen.getByRole('button', { name: 'Default' }));
    await vi.waitFor(() => expect(ui.outputRoot).toBe('/home/u/Documents/Quillmark'));
    expect(shell.calls('set_output_root')).toEqual([{ path: '/chosen/folder' }, { path: '' }]);
  });
});
