import { fireEvent, screen, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShell, makeFrame, removeShell, type FakeShell } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import Dialogs from './Dialogs.svelte';

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  shell = installShell();
});
afterEach(removeShell);

function mount(customLabels: string[] = []) {
  localStorage.setItem('customLabels', JSON.stringify(customLabels));
  const frame = makeFrame();
  frame.version = '0.1.7';
  frame.dialog = 'settings';
  mountView(Dialogs, frame);
  const box = () => screen.getByRole('textbox', { name: 'Your redaction reasons' }) as HTMLTextAreaElement;
  return { frame, ui: frame.ui, box };
}

function reopen(frame: ReturnType<typeof makeFrame>) {
  frame.dialog = null;
  flushSync();
  frame.dialog = 'settings';
  flushSync();
}

describe('the reasons box', () => {
  it('shows the stored list, one a line, with the placeholder', () => {
    const { box } = mount(['Privacy Act (k)(2)', 'Client confidential']);
    expect(box().value).toBe('Privacy Act (k)(2)\nClient confidential');
    expect(box().placeholder).toBe(
      'One per line, for example:\nPrivacy Act (k)(2)\nState FOIA 7(1)(c)\nClient confidential'
    );
  });

  it('stores the cleaned list on blur and keeps the text as typed until reopened', async () => {
    const { frame, ui, box } = mount();
    const long = 'A'.repeat(45);
    const typed = `  ${long}\nPII\n Sealed   exhibit \n`;
    await fireEvent.input(box(), { target: { value: typed } });
    expect(ui.customLabels).toEqual([]);
    await fireEvent.blur(box());
    expect(ui.customLabels).toEqual(['A'.repeat(40), 'Sealed exhibit']);
    expect(JSON.parse(localStorage.getItem('customLabels')!)).toEqual(['A'.repeat(40), 'Sealed exhibit']);
    expect(box().value).toBe(typed);
    reopen(frame);
    expect(box().value).toBe(`${'A'.repeat(40)}\nSealed exhibit`);
  });

  it('a built-in reason adds nothing', async () => {
    const { ui, box } = mount();
    await fireEvent.input(box(), { target: { value: 'PII' } });
    await fireEvent.blur(box());
    expect(ui.customLabels).toEqual([]);
  });

  it('Escape while typing closes the dialog and drops the edit', async () => {
    const { frame, ui, box } = mount(['Kept']);
    box().focus();
    await fireEvent.input(box(), { target: { value: 'Kept\nDropped' } });
    const el = box();
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(frame.dialog).toBeNull();
    // A web view may report the box losing the focus as it leaves the page: still dropped.
    el.dispatchEvent(new FocusEvent('blur'));
    flushSync();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(ui.customLabels).toEqual(['Kept']);
    expect(JSON.parse(localStorage.getItem('customLabels')!)).toEqual(['Kept']);
  });
});

describe('appearance, privacy and version', () => {
  it('the theme control changes the frame theme at once', async () => {
    const { frame } = mount();
    const group = screen.getByRole('radiogroup', { name: 'Theme' });
    expect(
      within(group)
        .getAllByRole('radio')
        .map((r) => r.textContent!.trim())
    ).toEqual(['System', 'Dark', 'Light']);
    expect(within(group).getByRole('radio', { name: 'System' })).toHaveAttribute('aria-checked', 'true');
    await fireEvent.click(within(group).getByRole('radio', { name: 'Light' }));
    expect(frame.theme).toBe('light');
    expect(within(group).getByRole('radio', { name: 'Light' })).toHaveAttribute('aria-checked', 'true');
  });

  it('a build without a usage-count endpoint has no Privacy section', () => {
    vi.stubEnv('VITE_USAGE_COUNTS', '');
    mount();
    expect(screen.queryByText('Privacy')).toBeNull();
    expect(screen.queryByLabelText('Send anonymous usage counts')).toBeNull();
    expect(screen.queryByText(/Google Analytics/)).toBeNull();
    expect(screen.getByText('Your redaction reasons', { selector: 'h3' })).toBeInTheDocument();
    expect(screen.getByText('Quillmark 0.1.7')).toBeInTheDocument();
  });

  it('the usage-count switch of a build with an endpoint shows and changes the frame value and tells the native side', async () => {
    vi.stubEnv('VITE_USAGE_COUNTS', 'on');
    const { frame } = mount();
    const toggle = screen.getByLabelText('Send anonymous usage counts') as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    await fireEvent.click(toggle);
    expect(frame.telemetry).toBe(false);
    expect(shell.calls('set_settings')).toEqual([{ telemetry: false }]);
    frame.telemetry = true;
    flushSync();
    expect(toggle.checked).toBe(true);
  });

  it('a build with an endpoint shows the privacy note and the version line', () => {
    vi.stubEnv('VITE_USAGE_COUNTS', 'on');
    mount();
    expect(screen.getByText('Privacy', { selector: 'h3' })).toBeInTheDocument();
    expect(
      screen.getByText(
        'Counts such as "a scan finished" with rounded page numbers. Never file names, paths, text or anything from your documents. Counts go to Google Analytics under a random install ID. Documents are processed only on this computer.'
      )
    ).toBeInTheDocument();
    expect(screen.getByText('Quillmark 0.1.7')).toBeInTheDocument();
  });
});

describe('the Keyboard shortcuts dialog', () => {
  it('lists the twelve keys in order', () => {
    const frame = makeFrame();
    frame.dialog = 'keys';
    mountView(Dialogs, frame);
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    const keys = [...dialog.querySelectorAll('dt')].map((k) => k.textContent);
    const what = [...dialog.querySelectorAll('dd')].map((k) => k.textContent);
    expect(keys).toEqual([
      'Ctrl O',
      'B / W',
      'Del',
      'Ctrl Z',
      'Ctrl F',
      '1 / 2',
      '[ / ]',
      'Alt ↑ / ↓',
      'Ctrl + / \u2212',
      'Ctrl Enter',
      'H',
      '?'
    ]);
    expect(what).toEqual([
      'Add PDFs',
      'Box tool / word tool',
      'Delete selected redaction',
      'Undo',
      'Find names and terms',
      'Redact tab / Bates tab',
      'Previous / next file',
      'Move file up / down',
      'Zoom',
      'Produce',
      'Past productions and where they are saved',
      'This list'
    ]);
  });
});
