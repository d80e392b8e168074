// Names of keys and of the file manager as the user's platform writes them.

export interface PlatformLabels {
  mod: string;
  alt: string;
  fileManager: string;
}

export function platformLabels(userAgent: string): PlatformLabels {
  if (userAgent.includes('Macintosh') || userAgent.includes('Mac OS X')) {
    return { mod: '⌘', alt: '⌥', fileManager: 'Finder' };
  }
  return { mod: 'Ctrl', alt: 'Alt', fileManager: userAgent.includes('Windows') ? 'Explorer' : 'Files' };
}

export const platform: PlatformLabels = platformLabels(typeof navigator === 'undefined' ? '' : navigator.userAgent);

/** A key hint with the modifier, e.g. "Ctrl O". */
export function modKey(key: string, labels: PlatformLabels = platform): string {
  return `${labels.mod} ${key}`;
}
