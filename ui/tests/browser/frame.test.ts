import { describe, expect, it } from 'vitest';
import { screenshotPath, servedPage, type FakeAnswer } from './harness';

const SETTINGS: FakeAnswer = {
  ok: { kinds: ['ssn', 'email', 'phone'], telemetry: true, version: '0.1.7' }
};
const BASE_ANSWERS: Record<string, FakeAnswer> = {
  settings: SETTINGS,
  output_root: { ok: '/home/u/Documents/Quillmark' },
  history: { ok: [] },
  track: { ok: null }
};

const served = servedPage();

describe('the frame in Chromium', () => {
  it.each([
    ['dark', 'light', 'dark', '#121110'],
    ['light', 'dark', 'light', '#f4f2ec'],
    ['system', 'dark', 'dark', '#121110'],
    ['system', 'light', 'light', '#f4f2ec']
  ] as const)('stored theme %s with system %s shows the %s palette', async (stored, system, scheme, background) => {
    const page = await served.open({
      answers: BASE_ANSWERS,
      colorScheme: system,
      storage: { theme: stored }
    });
    await page.waitForFunction((s) => document.documentElement.dataset.theme === s, scheme);
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const hex = `#${bg
      .match(/\d+/g)!
      .slice(0, 3)
      .map((n) => Number(n).toString(16).padStart(2, '0'))
      .join('')}`;
    expect(hex).toBe(background);
    await expect(page.getByText('Quillmark', { exact: true }).isVisible()).resolves.toBe(true);
    await page.screenshot({ path: screenshotPath(`frame-${stored}-on-${system}.png`) });
    await page.context().close();
  });
});

function docInfo(path: string, pages: number) {
  return {
    ok: {
      path,
      name: path.split('/').pop(),
      bytes: 1000,
      pages: Array.from({ length: pages }, () => ({ w: 612, h: 792 })),
      scanned: false
    }
  };
}

describe('the frame with the fake shell', () => {
  it('settings fills the version and the start calls go out at once', async () => {
    const page = await served.open({ answers: BASE_ANSWERS });
    await page.waitForFunction(() => document.querySelector('.app')?.getAttribute('data-version') === '0.1.7');
    const cmds = await page.evaluate(() =>
      (window as unknown as { __fakeCalls: { cmd: string }[] }).__fakeCalls.map((c) => c.cmd)
    );
    expect(cmds).toEqual(expect.arrayContaining(['settings', 'output_root', 'history']));
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.context().close();
  });

  it('shows a native error text unchanged in the toast', async () => {
    const native = 'Could not open "a&b.pdf": <not a PDF> (os error 2)';
    const page = await served.open({
      answers: {
        ...BASE_ANSWERS,
        'plugin:dialog|open': { ok: ['/docs/a&b.pdf'] },
        doc_info: { byPath: { '/docs/a&b.pdf': { err: native } } }
      }
    });
    await page.keyboard.press('Control+o');
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.innerText()).toBe(native);
    await page.screenshot({ path: screenshotPath('toast.png') });
    await page.getByRole('button', { name: 'Dismiss' }).click();
    expect(await alert.count()).toBe(0);
    await page.context().close();
  });

  it('dropped PDFs open the work screen; narrow windows float the file list over a veil', async () => {
    const page = await served.open(
      {
        answers: {
          ...BASE_ANSWERS,
          doc_info: { byPath: { '/in/one.pdf': docInfo('/in/one.pdf', 3), '/in/two.PDF': docInfo('/in/two.PDF', 5) } }
        }
      },
      { width: 999, height: 700 }
    );
    await page.evaluate(() => {
      const shell = (window as unknown as { __QUILLMARK__: { __dispatch(e: string, p: unknown): void } }).__QUILLMARK__;
      shell.__dispatch('drag-drop', { type: 'enter', paths: ['/in/one.pdf'], position: { x: 1, y: 1 } });
      shell.__dispatch('drag-drop', {
        type: 'drop',
        paths: ['/in/one.pdf', '/in/notes.txt', '/in/two.PDF'],
        position: { x: 1, y: 1 }
      });
    });
    await page.getByRole('button', { name: 'Toggle file list' }).waitFor();
    const opened = await page.evaluate(() =>
      (window as unknown as { __fakeCalls: { cmd: string; args: { path?: string } }[] }).__fakeCalls
        .filter((c) => c.cmd === 'doc_info')
        .map((c) => c.args.path)
    );
    expect(opened).toEqual(['/in/one.pdf', '/in/two.PDF']);
    expect(await page.locator('.files').count()).toBe(0);
    await page.getByRole('button', { name: 'Toggle file list' }).click();
    await page.getByRole('button', { name: 'Close file list' }).waitFor();
    await page.screenshot({ path: screenshotPath('narrow-file-list.png') });
    await page.setViewportSize({ width: 1280, height: 820 });
    await page.waitForFunction(() => !document.querySelector('.veil') && !!document.querySelector('.files'));
    // The page total shows beside Produce only in a wide window.
    await page.getByRole('button', { name: 'Produce 8 pp' }).waitFor();
    await page.screenshot({ path: screenshotPath('work-screen.png') });
    await page.context().close();
  });
});
