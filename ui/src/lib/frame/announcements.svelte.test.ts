import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import type { Hit } from '../records';
import { makeDoc, makeStore } from '../testing/fakeShell';
import { announceResults } from './announcements.svelte';
import { FrameState } from './frame.svelte';

function setup(scan: () => Promise<Hit[]>) {
  const ui = makeStore({ scan: vi.fn(scan), docInfo: vi.fn(async (path: string) => makeDoc(path, 3)) });
  const frame = new FrameState(ui, async () => []);
  const said: string[] = [];
  const announce = frame.announce.bind(frame);
  frame.announce = (text) => {
    said.push(text);
    announce(text);
  };
  const stop = $effect.root(() => announceResults(frame));
  flushSync();
  return { ui, said, stop };
}

const hit = (conf: number): Hit => ({ page: 0, kind: 'ssn', text: '1', rects: [], conf });

describe('announcements', () => {
  it('say the file counts once the files have opened, and each scan result', async () => {
    const { ui, said, stop } = setup(async () => [hit(0.9), hit(0.5)]);
    await ui.add(['/a.pdf', '/b.pdf']);
    flushSync();
    expect(said).toEqual(['2 files · 6 pages']);
    await ui.scan();
    flushSync();
    await ui.scan();
    flushSync();
    expect(said).toEqual(['2 files · 6 pages', '2 found · 1 to redact', '2 found · 1 to redact']);
    stop();
  });

  it('say nothing for a failed scan, whose error the toast shows, not even the older results', async () => {
    let fail = false;
    const { ui, said, stop } = setup(async () => {
      if (fail) throw 'Invalid pattern';
      return [hit(0.9)];
    });
    ui.docs.push(makeDoc('/a.pdf', 1));
    flushSync();
    await ui.scan();
    flushSync();
    fail = true;
    await ui.scan();
    flushSync();
    expect(ui.error).toBe('Invalid pattern');
    expect(said).toEqual(['1 found · 1 to redact']);
    stop();
  });
});
