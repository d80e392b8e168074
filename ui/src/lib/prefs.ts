// The interface preferences kept in the web view's local storage.

import { normalizeReasons } from './reasons';

export type PrefKey = 'label' | 'customLabels' | 'bates' | 'output' | 'theme';

// Local storage can be missing or refuse access (a locked-down profile, a full quota); the
// preferences then behave as on a first start and writes are dropped, rather than breaking
// the page.
function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readPref(key: PrefKey): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writePref(key: PrefKey, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Preferences are a convenience; losing one write must not interrupt the user's work.
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The stored object laid over the defaults: stored members replace the default of the same
 * name whatever their type, members without a default stay. Nothing is validated here; the
 * production job applies the limits.
 */
export function loadPrefs<T extends object>(key: PrefKey, defaults: Readonly<T>): T {
  const raw = readPref(key);
  let stored: unknown = {};
  if (raw !== null) {
    try {
      stored = JSON.parse(raw);
    } catch {
      return { ...defaults };
    }
  }
  return isPlainObject(stored) ? ({ ...defaults, ...stored } as T) : { ...defaults };
}

export function loadLabel(): string {
  const stored = readPref('label');
  return stored === null || stored === '' ? 'Redacted' : stored;
}

export function loadCustomLabels(): string[] {
  const raw = readPref('customLabels');
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return normalizeReasons(parsed.filter((v): v is string => typeof v === 'string').join('\n'));
}
