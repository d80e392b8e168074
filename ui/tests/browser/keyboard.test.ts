// The whole journey from the keyboard alone: where the focus is after each step, and what the
// status region has said.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { answers, EARLIER, HITS } from './fixtures';
import { emit, release, servedPage } from './harness';

const served = servedPage();

interface Focused {
  tag: string;
  name: string;
  inDialog: boolean;
}

/** The focused element: its tag, its label or text, and whether it is inside a dialog. */
function focused(page: Page): Promise<Focused> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      tag: el?.tagName.toLowerCase() ?? '',
      name: (el?.getAttribute('aria-label') ?? el?.textContent ?? '').replace(/\s+/g, ' ').trim(),
      inDialog: !!el?.closest('dialog')
    };
  });
}

/** Presses Tab until the focused element has the name; fails after a full round. */
async function tabTo(page: Page, name: string | RegExp, shift = false): Promise<void> {
  for (let i = 0; i < 60; i++) {
    const now = await focused(page);
    if (typeof name === 'string' ? now.name === name : name.test(now.name)) return;
    await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`Tab never reached ${name}`);
}

async function statusSays(page: Page, text: string): Promise<void> {
  const region = page.getByRole('status');
  await expect.poll(() => region.innerText(), { timeout: 10000 }).toBe(text);
  // One region only, wherever it is.
  expect(await region.count()).toBe(1);
}

describe('keyboard only', () => {
  it('sample, find, toggle a hit, produce, done and close keep the focus and announce each result', async () => {
    const page = await served.open({
      answers: answers({ scan: { held: true }, produce: { held: true } })
    });
    const status = page.getByRole('status');
    expect(await status.innerText()).toBe('');

    // 1. The sample: once it is listed, the focus is on the work screen's heading, not lost.
    await tabTo(page, 'Try it on a sample document');
    await page.keyboard.press('Enter');
    await statusSays(page, '1 file · 2 pages');
    await expect.poll(() => focused(page)).toEqual({ tag: 'h1', name: 'Quillmark sample.pdf', inDialog: false });
    expect(await page.locator('h1').count()).toBe(1);
    await release(page, 'scan', HITS);
    await statusSays(page, '8 found · 8 to redact');

    // 2. Find again: the button stays focused while busy, and the result is said again.
    await tabTo(page, 'Find in this file');
    await page.keyboard.press('Enter');
    const busy = page.getByRole('button', { name: 'Scanning…' });
    await busy.waitFor();
    expect(await busy.getAttribute('aria-busy')).toBe('true');
    expect(await focused(page)).toEqual({ tag: 'button', name: 'Scanning…', inDialog: false });
    await page.evaluate(() => {
      // Said again even though the words are the same: the region shows a fresh message.
      (window as unknown as { __statusBefore: Node | null }).__statusBefore =
        document.querySelector('[role=status] span');
    });
    await release(page, 'scan', HITS);
    await page.getByRole('button', { name: 'Find in this file' }).waitFor();
    await statusSays(page, '8 found · 8 to redact');
    expect(
      await page.evaluate(
        () =>
          document.querySelector('[role=status] span') !==
          (window as unknown as { __statusBefore: Node | null }).__statusBefore
      )
    ).toBe(true);
    expect(await focused(page)).toEqual({ tag: 'button', name: 'Find in this file', inDialog: false });

    // 3. Toggle a hit with Space.
    const hit = page.getByRole('checkbox', { name: `Redact ${HITS[0].text}` });
    await tabTo(page, `Redact ${HITS[0].text}`);
    await page.keyboard.press('Space');
    expect(await hit.isChecked()).toBe(false);
    expect(await page.locator('.find .counts').innerText()).toBe('8 found · 7 to redact');

    // 4. Produce: the focus enters the dialog and cannot leave it; nothing behind it reacts.
    await page.keyboard.press('Control+Enter');
    await page.getByRole('dialog', { name: 'Produce documents' }).waitFor();
    await expect.poll(() => focused(page)).toMatchObject({ inDialog: true });
    // Past its last control the focus may go to the browser's own controls (the page body
    // here), never to the page behind.
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press('Tab');
      const now = await focused(page);
      expect(now.inDialog || now.tag === 'body', JSON.stringify(now)).toBe(true);
    }
    await tabTo(page, 'Produce');
    await page.keyboard.press('Enter');
    await page.getByRole('progressbar', { name: 'Production progress' }).waitFor();
    expect(await focused(page)).toMatchObject({ tag: 'dialog', inDialog: true });
    await emit(page, 'produce-progress', { file: 0, files: 1, page: 1, pages: 2 });
    await statusSays(page, 'File 1 of 1 · page 1 of 2');
    // The next page follows at once: too soon to be said.
    await emit(page, 'produce-progress', { file: 0, files: 1, page: 2, pages: 2 });
    await page.getByText('File 1 of 1 · page 2 of 2', { exact: true }).waitFor();
    expect(await status.innerText()).toBe('File 1 of 1 · page 1 of 2');
    // Keys meant for the page behind reach nothing there.
    for (const key of ['Space', 'Enter', 'Escape', 'Tab', 'Space']) await page.keyboard.press(key);
    expect(await hit.isChecked()).toBe(false);
    expect(await page.getByRole('dialog').count()).toBe(1);
    await release(page, 'produce', EARLIER);

    // 5. Done: announced, and the focus waits on "Done"; it closes back to where the user was.
    await statusSays(page, 'Production ready');
    await expect.poll(() => focused(page)).toEqual({ tag: 'button', name: 'Done', inDialog: true });
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    await expect.poll(() => focused(page)).toEqual({ tag: 'input', name: `Redact ${HITS[0].text}`, inDialog: false });

    // 6. Close: a dialog opened from the top bar closes with Escape back to its button.
    await tabTo(page, 'Productions', true);
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'Productions' }).waitFor();
    await expect.poll(() => focused(page)).toMatchObject({ inDialog: true });
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await focused(page)).toEqual({ tag: 'button', name: 'Productions', inDialog: false });
    expect(await page.getByRole('status').count()).toBe(1);
    await page.context().close();
  });

  it('removing the last file leaves the focus on the empty screen heading', async () => {
    const page = await served.open({ answers: answers() });
    await page.getByRole('button', { name: 'Try it on a sample document' }).click();
    await page.locator('.find .counts', { hasText: '8 found' }).waitFor();
    await page.getByRole('button', { name: 'Remove from production' }).focus();
    await page.keyboard.press('Enter');
    await expect
      .poll(() => focused(page))
      .toEqual({ tag: 'h1', name: 'Prepare a document production', inDialog: false });
    expect(await page.getByRole('main').count()).toBe(1);
    await page.context().close();
  });

  it('a message shown while a dialog is open can be read and dismissed', async () => {
    const page = await served.open({
      answers: answers({
        history: { ok: [EARLIER] },
        'plugin:opener|open_path': { err: 'No such file or directory (os error 2)' }
      })
    });
    await page.getByRole('button', { name: 'Productions', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Productions' });
    await dialog.getByRole('button', { name: 'Open folder' }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.innerText()).toContain("Couldn't open Production 2026-12-16.");
    // The toast is part of the dialog while it is open, so it is not inert.
    expect(await alert.evaluate((el) => !!el.closest('dialog'))).toBe(true);
    await page.getByRole('button', { name: 'Dismiss' }).click();
    expect(await alert.count()).toBe(0);
    expect(await dialog.count()).toBe(1);
    await page.context().close();
  });
});
