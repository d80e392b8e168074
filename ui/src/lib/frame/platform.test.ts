import { expect, it } from 'vitest';
import { modKey, platformLabels } from './platform';

it.each([
  ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', '⌘', '⌥', 'Finder'],
  ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Ctrl', 'Alt', 'Explorer'],
  ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'Ctrl', 'Alt', 'Files']
])('labels for %s', (ua, mod, alt, fileManager) => {
  const labels = platformLabels(ua);
  expect(labels).toEqual({ mod, alt, fileManager });
  expect(modKey('O', labels)).toBe(`${mod} O`);
});
