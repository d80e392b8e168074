// An axe-core audit of every screen and dialog of the built page: nothing but colour contrast
// may be reported.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { answers, EARLIER } from './fixtures';
import { audit, buildPage, openPage, release, servedPage, startPreview } from './harness';

const served = servedPage();

async function expectClean(page: Page) {
  expect(await audit(page)).toEqual([]);
}

/** The work screen after the sample has been opened and scanned. */
async function workScreen(): Promise<Page> {
  const page = await served.open({ answers: answers() });
  await page.getByRole('button', { name: 'Try it on a sample document' }).click();
  await page.locator('.find .counts', { hasText: '8 found' }).waitFor();
  return page;
}

async function openDialog(page: Page, opener: string, title: string) {
  await page.getByRole('button', { name: opener, exact: true }).first().click();
  await page.getByRole('dialog', { name: title }).waitFor();
}

describe('axe finds nothing but contrast', () => {
  it.each([
    ['without productions', []],
    ['with a recent production', [EARLIER]]
  ])('on the empty screen %s', async (_, history) => {
    const page = await served.open({ answers: answers({ history: { ok: history } }) });
    await page.getByRole('button', { name: 'Try it on a sample document' }).waitFor();
    await expectClean(page);
    await page.context().close();
  });

  it('on the work screen with results, a selected mark and either tab', async () => {
    const page = await workScreen();
    await expectClean(page);
    await page.getByRole('button', { name: /987-65-4321/ }).click();
    await page.getByRole('button', { name: 'Delete redaction' }).waitFor();
    await expectClean(page);
    await page.getByRole('tab', { name: /Bates & output/ }).click();
    await page.getByText('Stamp Bates numbers').waitFor();
    await expectClean(page);
    await page.context().close();
  });

  it.each([
    ['Settings', 'Settings'],
    ['Keyboard shortcuts', 'Keyboard shortcuts'],
    ['Productions', 'Productions']
  ])('in the %s dialog', async (opener, title) => {
    const page = await served.open({ answers: answers({ history: { ok: [EARLIER] } }) });
    await openDialog(page, opener, title);
    await expectClean(page);
    await page.context().close();
  });

  it('in the Produce dialog at each stage', async () => {
    const page = await served.open({
      answers: answers({ produce: { held: true } })
    });
    await page.getByRole('button', { name: 'Try it on a sample document' }).click();
    await page.locator('.find .counts', { hasText: '8 found' }).waitFor();
    await openDialog(page, 'Produce 2 pp', 'Produce documents');
    await expectClean(page);
    await page.getByRole('dialog').getByRole('button', { name: 'Produce', exact: true }).click();
    await page.getByRole('progressbar').waitFor();
    await expectClean(page);
    await release(page, 'produce', EARLIER);
    await page.getByRole('dialog', { name: 'Production ready' }).waitFor();
    await expectClean(page);
    await page.context().close();
  });
});

const PRIVACY_LINE =
  'Anonymous usage counts (via Google Analytics) help improve Quillmark. File names and contents are never sent. Turn off';

describe('the privacy texts follow the build', () => {
  it('a build without a usage-count endpoint speaks of no usage counts anywhere', async () => {
    const page = await served.open({ answers: answers() });
    await page.getByRole('button', { name: 'Try it on a sample document' }).waitFor();
    await page.waitForFunction(() => document.querySelector('.app')?.getAttribute('data-version') === '0.1.7');
    expect(await page.getByText(/usage counts/i).count()).toBe(0);
    await openDialog(page, 'Settings', 'Settings');
    expect(await page.getByRole('dialog').getByText('Privacy', { exact: true }).count()).toBe(0);
    expect(await page.getByText(/Google Analytics/).count()).toBe(0);
    await page.context().close();
  });

  it('a build with one shows them as written, and axe finds nothing but contrast', async () => {
    const folder = buildPage('page-with-usage-counts', { VITE_USAGE_COUNTS: 'on' });
    const counted = await startPreview(folder);
    try {
      const page = await openPage(served.chromium, counted.url, { answers: answers() });
      const line = page.locator('p', { hasText: 'Anonymous usage counts' });
      await line.waitFor();
      expect((await line.innerText()).replace(/\s+/g, ' ').trim()).toBe(PRIVACY_LINE);
      await expectClean(page);
      await openDialog(page, 'Settings', 'Settings');
      const dialog = page.getByRole('dialog');
      await dialog.getByText('Privacy', { exact: true }).waitFor();
      expect(await dialog.getByRole('checkbox', { name: 'Send anonymous usage counts' }).isChecked()).toBe(true);
      await expectClean(page);
      await page.context().close();
    } finally {
      await counted.stop();
    }
    // The build of its own takes a while on a busy machine.
  }, 180000);
});
