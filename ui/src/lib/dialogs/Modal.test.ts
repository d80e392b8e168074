import { screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { installShell, makeFrame, removeShell } from '../testing/fakeShell';
import { mountView } from '../testing/mountView';
import Dialogs from './Dialogs.svelte';

afterEach(removeShell);

function mountWithOpener() {
  installShell();
  const opener = document.createElement('button');
  opener.textContent = 'Opener';
  document.body.append(opener);
  opener.focus();
  const frame = makeFrame();
  mountView(Dialogs, frame);
  return { frame, opener };
}

describe('the modal', () => {
  it('opens as a native modal dialog and gives the focus back to its opener on close', () => {
    const { frame, opener } = mountWithOpener();
    frame.dialog = 'keys';
    flushSync();
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' }) as HTMLDialogElement;
    expect(dialog.tagName).toBe('DIALOG');
    expect(dialog.open).toBe(true);
    screen.getByRole('button', { name: 'Close' }).focus();
    frame.dialog = null;
    flushSync();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it('stays open when the browser closes it on its own', () => {
    const { frame, opener } = mountWithOpener();
    frame.dialog = 'settings';
    flushSync();
    const dialog = screen.getByRole('dialog', { name: 'Settings' }) as HTMLDialogElement;
    const cancel = new Event('cancel', { cancelable: true });
    dialog.dispatchEvent(cancel);
    expect(cancel.defaultPrevented).toBe(true);
    dialog.close();
    expect(dialog.open).toBe(true);
    expect(frame.dialog).toBe('settings');
    opener.remove();
  });
});
