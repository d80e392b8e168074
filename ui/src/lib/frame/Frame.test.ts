import { fireEvent, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from '../api';
import type { Doc } from '../records';
import { UiStore } from '../store.svelte';
import { mountView } from '../testing/mountView';
import Frame from './Frame.svelte';

/** A window whose width and colour scheme the test sets; media queries follow them. */
const media = {
  width: 1280,
  dark: true,
  lists: new Set<{ query: string; fire: () => void }>()
};

function evaluate(query: string): boolean {
  const max = query.match(/\(max-width:\s*(\d+)px\)/);
  if (max) return media.width <= Number(max[1]);
  if (query.includes('prefers-color-scheme: dark')) return media.dark;
  return false;
}

function resize(width: number) {
  media.width = width;
  for (const l of media.lists) l.fire();
  flushSync();
}

beforeEach(() => {
  media.width = 1280;
  media.dark = true;
  media.lists.clear();
  window.matchMedia = vi.fn((query: string) => {
    const handlers = new Set<() => void>();
    // Like a real media query list, a change is reported only when the answer flips.
    let last = evaluate(query);
    const list = {
      media: query,
      get matches() {
        return evaluate(query);
      },
      addEventListener: (_: string, h: () => void) => handlers.add(h),
      removeEventListener: (_: string, h: () => void) => handlers.delete(h)
    };
    media.lists.add({
      query,
      fire: () => {
        if (evaluate(query) === last) return;
        last = evaluate(query);
        handlers.forEach((h) => h());
      }
    });
    return list as unknown as MediaQueryList;
  });
  localStorage.clear();
});

afterEach(() => {
  delete window.__QUILLMARK__;
  vi.useRealTimers();
});

function bridge(answers: Record<string, unknown> = {}) {
  const invoke = vi.fn(async (cmd: string) => {
    if (cmd in answers) return answers[cmd];
    if (cmd === 'settings') return { kinds: ['ssn'], telemetry: false, version: '0.1.7' };
    if (cmd === 'output_root') return '/out';
    if (cmd === 'history') return [];
    if (cmd === 'plugin:dialog|open') return null;
    throw `Command ${cmd} not found`;
  });
  window.__QUILLMARK__ = {
    invoke,
    listen: vi.fn(async () => async () => {})
  } satisfies ShellBridge;
  return invoke;
}

function doc(path: string): Doc {
  return {
    path,
    name: path.slice(1),
    bytes: 1,
    pages: [{ w: 612, h: 792 }],
    scanned: false,
    marks: [],
    request: '',
    description: ''
  };
}

function mount(docs = 0) {
  const invoke = bridge();
  const ui = new UiStore();
  for (let i = 0; i < docs; i++) ui.docs.push(doc(`/d${i}.pdf`));
  const { container } = mountView(Frame, ui);
  flushSync();
  const app = container.querySelector('.app') as HTMLElement;
  return { ui, app, invoke, container };
}

const key = (k: string, init: KeyboardEventInit = {}, target: EventTarget = window) => {
  const e = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(e);
  flushSync();
  return e;
};

describe('start', () => {
  it('asks settings and the output folder; the version comes from settings', async () => {
    const { app, invoke, ui } = mount();
    await vi.waitFor(() => expect(app.dataset.version).toBe('0.1.7'));
    const cmds = invoke.mock.calls.map((c) => c[0]);
    expect(cmds).toEqual(expect.arrayContaining(['settings', 'output_root', 'history']));
    await vi.waitFor(() => expect(ui.outputRoot).toBe('/out'));
    expect(ui.error).toBeNull();
  });

  it('outside the shell the toast shows the desktop-app text', async () => {
    const ui = new UiStore();
    mountView(Frame, ui);
    expect(await screen.findByRole('alert')).toHaveTextContent('Quillmark must run as the desktop app.');
  });

  it.each([
    [null, true, 'dark'],
    [null, false, 'light'],
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    ['sepia', true, 'light']
  ])('stored theme %s with a dark system %s gives %s', (stored, dark, scheme) => {
    if (stored) localStorage.setItem('theme', stored);
    media.dark = dark;
    mount();
    expect(document.documentElement.dataset.theme).toBe(scheme);
    expect(localStorage.getItem('theme')).toBe(stored ?? 'system');
  });
});

describe('narrow mode', () => {
  it('at 1000 px the file list is a column without a veil', () => {
    media.width = 1000;
    const { container } = mount(1);
    expect(container.querySelector('.files')).not.toBeNull();
    expect(container.querySelector('.files.floating')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Close file list' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Toggle file list' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('at 999 px the list starts hidden and opens floating over a veil that closes it', async () => {
    media.width = 999;
    const { container } = mount(1);
    expect(container.querySelector('.files')).toBeNull();
    const toggle = screen.getByRole('button', { name: 'Toggle file list' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    await fireEvent.click(toggle);
    expect(container.querySelector('.files.floating')).not.toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Close file list' }));
    expect(container.querySelector('.files')).toBeNull();
  });

  it('crossing the width resets the list to that width, whatever the toggle said', async () => {
    media.width = 900;
    const { container } = mount(1);
    await fireEvent.click(screen.getByRole('button', { name: 'Toggle file list' }));
    resize(1200);
    expect(container.querySelector('.files:not(.floating)')).not.toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Toggle file list' }));
    expect(container.querySelector('.files')).toBeNull();
    resize(1000);
    expect(container.querySelector('.files')).toBeNull();
    resize(999);
    expect(container.querySelector('.files')).toBeNull();
    resize(1100);
    expect(container.querySelector('.files')).not.toBeNull();
  });
});

describe('keyboard', () => {
  it('a plain key typed in a field stays in the field', () => {
    const { ui, container } = mount(1);
    const field = document.createElement('textarea');
    container.append(field);
    key('w');
    expect(ui.tool).toBe('word');
    const e = key('b', {}, field);
    expect(ui.tool).toBe('word');
    expect(e.defaultPrevented).toBe(false);
  });

  it('mod+O in a field still opens the file dialog', async () => {
    const { invoke, container } = mount(0);
    const field = document.createElement('input');
    container.append(field);
    const e = key('o', { ctrlKey: true }, field);
    expect(e.defaultPrevented).toBe(true);
    await vi.waitFor(() =>
      expect(invoke).toHaveBeenCalledWith('plugin:dialog|open', expect.objectContaining({ multiple: true }))
    );
  });

  it('with a dialog open, mod+F, zoom and plain keys do nothing', () => {
    const { ui, app } = mount(2);
    key('Enter', { metaKey: true });
    expect(app.dataset.dialog).toBe('produce');
    const tab = () => screen.getByRole('tab', { selected: true }).textContent;
    key('2');
    key('f', { ctrlKey: true });
    key('=', { ctrlKey: true });
    key(']');
    key('?');
    key('b');
    expect(app.dataset.dialog).toBe('produce');
    expect(tab()).toContain('Redact');
    expect(ui.current).toBe(0);
    const e = key('=', { ctrlKey: true });
    expect(e.defaultPrevented).toBe(false);
  });

  it('Shift does not matter: ? opens the shortcuts, a capital B chooses the box tool', () => {
    const { ui, app } = mount(1);
    key('W', { shiftKey: true });
    expect(ui.tool).toBe('word');
    key('B', { shiftKey: true });
    expect(ui.tool).toBe('box');
    key('?', { shiftKey: true });
    expect(app.dataset.dialog).toBe('keys');
  });

  it('h opens the productions, and the top bar buttons open their dialogs', async () => {
    const { app } = mount(0);
    key('H', { shiftKey: true });
    expect(app.dataset.dialog).toBe('history');
    for (const [name, dialog] of [
      ['Settings', 'settings'],
      ['Keyboard shortcuts', 'keys'],
      ['Productions', 'history']
    ]) {
      await fireEvent.click(screen.getByRole('button', { name }));
      expect(app.dataset.dialog).toBe(dialog);
    }
  });

  it('mod+Enter without documents does nothing; Delete without a selection is left alone', () => {
    const { app, ui } = mount(0);
    key('Enter', { ctrlKey: true });
    expect(app.dataset.dialog).toBe('');
    const e = key('Delete');
    expect(e.defaultPrevented).toBe(false);
    expect(ui.undoStack).toHaveLength(0);
  });

  it('1 and 2 switch tabs; Delete removes the selected mark; Escape clears the selection', () => {
    const { ui } = mount(1);
    key('2');
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Bates & output');
    key('1');
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent('Redact');
    const a = ui.addMark(0, [{ x: 0, y: 0, w: 1, h: 1 }], 'manual')!;
    ui.addMark(0, [{ x: 0, y: 0, w: 1, h: 1 }], 'manual');
    ui.selected = a;
    key('Backspace');
    expect(ui.doc!.marks).toHaveLength(1);
    ui.selected = ui.doc!.marks[0].id;
    key('Escape');
    expect(ui.selected).toBeNull();
    expect(ui.doc!.marks).toHaveLength(1);
  });
});

describe('error toast', () => {
  it('keeps each new message 7 s, restarting for a newer one but not for the same text', async () => {
    vi.useFakeTimers();
    const { ui } = mount(0);
    await vi.advanceTimersByTimeAsync(0);
    ui.error = null;
    flushSync();

    ui.fail('First');
    flushSync();
    await vi.advanceTimersByTimeAsync(3000);
    ui.fail('Second <b>error</b> & "quoted"');
    flushSync();
    await vi.advanceTimersByTimeAsync(4500);
    expect(screen.getByRole('alert')).toHaveTextContent('Second <b>error</b> & "quoted"');
    await vi.advanceTimersByTimeAsync(2499);
    expect(screen.queryByRole('alert')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    flushSync();
    expect(screen.queryByRole('alert')).toBeNull();

    ui.fail('Same');
    flushSync();
    await vi.advanceTimersByTimeAsync(5000);
    ui.fail('Same');
    flushSync();
    await vi.advanceTimersByTimeAsync(2000);
    flushSync();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('Dismiss clears the message at once', async () => {
    const { ui } = mount(0);
    ui.fail('Could not open x.pdf');
    flushSync();
    await fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(ui.error).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
