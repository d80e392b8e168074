// The window-wide keyboard map: which rule a key press matches, in order; the first wins.

export type KeyAction =
  | { kind: 'add-files' }
  | { kind: 'produce' }
  | { kind: 'find' }
  | { kind: 'zoom'; step: 1 | -1 }
  | { kind: 'undo' }
  | { kind: 'move-doc'; by: 1 | -1 }
  | { kind: 'tool'; tool: 'box' | 'word' }
  | { kind: 'tab'; tab: 'find' | 'bates' }
  | { kind: 'go-doc'; by: 1 | -1 }
  | { kind: 'dialog'; dialog: 'keys' | 'history' }
  | { kind: 'remove-mark' }
  | { kind: 'deselect' };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

export interface KeyContext {
  dialogOpen: boolean;
  markSelected: boolean;
}

export interface KeyMatch {
  action: KeyAction;
  /** Rules with a modifier or Alt take the key from the web view; plain keys leave it. */
  preventDefault: boolean;
}

export function inField(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  return tag === 'input' || tag === 'textarea' || tag === 'select' || el.isContentEditable === true;
}

const PLAIN: Record<string, KeyAction> = {
  b: { kind: 'tool', tool: 'box' },
  w: { kind: 'tool', tool: 'word' },
  '1': { kind: 'tab', tab: 'find' },
  '2': { kind: 'tab', tab: 'bates' },
  '[': { kind: 'go-doc', by: -1 },
  ']': { kind: 'go-doc', by: 1 },
  '?': { kind: 'dialog', dialog: 'keys' },
  h: { kind: 'dialog', dialog: 'history' }
};

export function matchKey(e: KeyPress, ctx: KeyContext): KeyMatch | null {
  const key = (e.key ?? '').toLowerCase();
  const mod = e.ctrlKey || e.metaKey;
  const field = inField(e.target);
  const free = !ctx.dialogOpen;
  const withMod = (action: KeyAction): KeyMatch => ({ action, preventDefault: true });

  if (mod && key === 'o') return withMod({ kind: 'add-files' });
  if (mod && key === 'enter') return withMod({ kind: 'produce' });
  if (mod && key === 'f' && free) return withMod({ kind: 'find' });
  if (mod && (key === '=' || key === '+') && free) return withMod({ kind: 'zoom', step: 1 });
  if (mod && key === '-' && free) return withMod({ kind: 'zoom', step: -1 });
  if (mod && key === 'z' && free && !field) return withMod({ kind: 'undo' });
  if (e.altKey && key === 'arrowup' && free && !field) return withMod({ kind: 'move-doc', by: -1 });
  if (e.altKey && key === 'arrowdown' && free && !field) return withMod({ kind: 'move-doc', by: 1 });

  if (!free || field || mod || e.altKey) return null;
  if (Object.hasOwn(PLAIN, key)) return { action: PLAIN[key], preventDefault: false };
  if ((key === 'delete' || key === 'backspace') && ctx.markSelected) {
    return { action: { kind: 'remove-mark' }, preventDefault: false };
  }
  if (key === 'escape') return { action: { kind: 'deselect' }, preventDefault: false };
  return null;
}
