// The colour theme: the stored setting, and the palette it selects on the root element.

import { readPref, writePref } from '../prefs';

export type ThemeSetting = 'system' | 'dark' | 'light';

export function storedTheme(): string {
  return readPref('theme') ?? 'system';
}

/**
 * Stores the setting and selects the palette. The system scheme is read only here, so a later
 * change of the system's appearance applies at the next start or change of the setting.
 */
export function applyTheme(setting: string, root: HTMLElement = document.documentElement): 'dark' | 'light' {
  writePref('theme', setting);
  const systemDark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  const scheme = setting === 'dark' || (setting === 'system' && systemDark) ? 'dark' : 'light';
  root.setAttribute('data-theme', scheme);
  return scheme;
}
