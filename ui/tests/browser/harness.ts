// Runs the built page in Chromium, served on the loopback address, with a fake of the desktop
// shell's bridge object injected before any page script.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { createRequire } from 'node:module';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const outputDir = join(uiDir, 'test-output');

export interface Preview {
  url: string;
  stop(): Promise<void>;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml'
};

/**
 * Serves a built page folder (ui/build/ unless told) on a free loopback port, as the shell
 * does: its files, and index.html for every other path. The folder itself is served, not
 * SvelteKit's intermediate output, which any later build overwrites.
 */
export async function startPreview(folder = join(uiDir, 'build')): Promise<Preview> {
  if (!existsSync(join(folder, 'index.html'))) throw new Error(`${folder} holds no built page: run the build first`);
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    let file = normalize(join(folder, path));
    if (!file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile()) file = join(folder, 'index.html');
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise<void>((done, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => done());
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    stop: () => new Promise<void>((done) => server.close(() => done()))
  };
}

/** Builds the page into a folder with the given build-time settings; answers the folder. */
export function buildPage(name: string, env: Record<string, string>): string {
  const folder = join(outputDir, name);
  const done = spawnSync(join(uiDir, 'node_modules/.bin/vite'), ['build', '--logLevel', 'error'], {
    cwd: uiDir,
    // Not the test runner's environment, which would make a development build.
    env: { PATH: process.env.PATH ?? '', HOME: process.env.HOME ?? '', ...env, QM_UI_OUT: folder },
    encoding: 'utf8'
  });
  if (done.status !== 0) throw new Error(`the page did not build:\n${done.stdout}\n${done.stderr}`);
  return folder;
}

export interface BrowserHandle {
  browser: Browser;
  close(): Promise<void>;
}

/** Playwright gives every launch a fresh temporary profile and removes it on close. */
export async function launchChromium(): Promise<BrowserHandle> {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--headless',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic'
    ]
  });
  return {
    browser,
    close: () => browser.close()
  };
}

/**
 * A command's scripted answer: a JSON result, an error text as the shell rejects with, an
 * answer chosen by the `path` argument, or one held back until the test releases it with
 * `release` (so the test can look at the page while the command runs).
 */
export type FakeAnswer = { ok: unknown } | { err: string } | { byPath: Record<string, FakeAnswer> } | { held: true };

export interface FakeBridgeOptions {
  answers: Record<string, FakeAnswer>;
  colorScheme?: 'dark' | 'light';
  storage?: Record<string, string>;
}

/** Opens the page with the fake bridge; calls are recorded in window.__fakeCalls. */
export async function openPage(
  handle: BrowserHandle,
  baseUrl: string,
  options: FakeBridgeOptions,
  viewport = { width: 1280, height: 820 }
): Promise<Page> {
  const context = await handle.browser.newContext({
    viewport,
    colorScheme: options.colorScheme ?? 'dark'
  });
  // Nothing leaves the machine: every request that is not to the preview server is refused.
  await context.route('**/*', (route) =>
    route.request().url().startsWith(baseUrl) ? route.continue() : route.abort()
  );
  await context.addInitScript(
    ({ answers, storage }) => {
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
      const listeners = new Map<string, Set<(payload: unknown) => void>>();
      const calls: { cmd: string; args: unknown }[] = [];
      (window as unknown as { __fakeCalls: typeof calls }).__fakeCalls = calls;
      const held = new Map<string, (answer: unknown) => void>();
      (window as unknown as { __release: (cmd: string, answer: unknown) => boolean }).__release = (cmd, answer) => {
        const done = held.get(cmd);
        held.delete(cmd);
        done?.(answer);
        return done !== undefined;
      };
      const bridge = {
        invoke(cmd: string, args?: unknown) {
          calls.push({ cmd, args: args ?? {} });
          let answer = answers[cmd];
          if (answer && 'byPath' in answer) answer = answer.byPath[(args as { path: string }).path];
          if (!answer) return Promise.reject(`Command ${cmd} not found`);
          if ('err' in answer) return Promise.reject(answer.err);
          if ('held' in answer) return new Promise((done) => held.set(cmd, done));
          return Promise.resolve('ok' in answer ? answer.ok : null);
        },
        listen(event: string, handler: (payload: unknown) => void) {
          if (!listeners.has(event)) listeners.set(event, new Set());
          listeners.get(event)!.add(handler);
          return Promise.resolve(async () => {
            listeners.get(event)?.delete(handler);
          });
        },
        __dispatch(event: string, payload: unknown) {
          for (const h of listeners.get(event) ?? []) h(payload);
        }
      };
      Object.defineProperty(window, '__QUILLMARK__', { value: Object.freeze(bridge) });
    },
    { answers: options.answers, storage: options.storage ?? {} }
  );
  const page = await context.newPage();
  await page.goto(baseUrl);
  await page.waitForSelector('header');
  return page;
}

/**
 * For the tests of one file: serves the built page and starts Chromium before them and stops both
 * after them; `open` opens the served page over a fake bridge.
 */
export function servedPage() {
  let preview: Preview | undefined;
  let handle: BrowserHandle | undefined;
  beforeAll(async () => {
    preview = await startPreview();
    handle = await launchChromium();
  });
  afterAll(async () => {
    await handle?.close();
    await preview?.stop();
  });
  return {
    get chromium(): BrowserHandle {
      return handle!;
    },
    open: (options: FakeBridgeOptions, viewport?: { width: number; height: number }) =>
      openPage(handle!, preview!.url, options, viewport)
  };
}

export function screenshotPath(name: string): string {
  mkdirSync(outputDir, { recursive: true });
  return join(outputDir, name);
}

/** Answers a held command with a JSON result; fails when the command has not been called. */
export async function release(page: Page, cmd: string, answer: unknown): Promise<void> {
  const released = await page.evaluate(
    ([c, a]) =>
      (window as unknown as { __release: (cmd: string, answer: unknown) => boolean }).__release(c as string, a),
    [cmd, answer] as const
  );
  if (!released) throw new Error(`${cmd} was not waiting for an answer`);
}

/** Sends a native event to the page's subscribers. */
export async function emit(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(
    ([e, p]) =>
      (window as unknown as { __QUILLMARK__: { __dispatch(e: string, p: unknown): void } }).__QUILLMARK__.__dispatch(
        e as string,
        p
      ),
    [event, payload] as const
  );
}

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export interface AxeViolation {
  id: string;
  help: string;
  nodes: string[];
}

/**
 * Runs axe-core over the page as it stands, with the WCAG 2.1 A and AA rules and the best
 * practices, and answers what it found. Colour contrast is left out: the palette is fixed by
 * design, not by this code.
 */
export async function audit(page: Page): Promise<AxeViolation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: typeof import('axe-core') }).axe;
    const result = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
      rules: { 'color-contrast': { enabled: false } },
      resultTypes: ['violations']
    });
    return result.violations.map((v) => ({
      id: v.id,
      help: v.help,
      nodes: v.nodes.map((n) => n.html.slice(0, 160))
    }));
  });
}
