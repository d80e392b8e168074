// Bates numbers as the page previews them, from the settings exactly as typed.

import type { BatesSettings, PageSize } from './records';

// A preview label padded to an absurd width (a typo of many digits) would build a string
// large enough to stall the page; the production itself never pads beyond 12.
const MAX_PREVIEW_PAD = 64;

/** The stored value read as a number; an empty field reads as 0. */
export function typedNumber(value: unknown): number {
  const n = Number(value ?? 0);
  return Number.isNaN(n) ? 0 : n;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

export function firstNumber(
  bates: BatesSettings,
  docs: readonly { pages: readonly PageSize[] }[],
  index: number
): number {
  let n = typedNumber(bates.start);
  for (let i = 0; i < index && i < docs.length; i++) n += docs[i].pages.length;
  return n;
}

export function batesLabel(bates: BatesSettings, n: number): string {
  const value = Number.isFinite(n) ? Math.floor(n) : 0;
  // An empty field reads as 0, so it pads nothing.
  const digits = Number(bates.digits ?? 0);
  const width = Number.isFinite(digits) ? digits : 0;
  const number = String(value).padStart(Math.min(Math.max(0, width), MAX_PREVIEW_PAD), '0');
  return `${text(bates.prefix)}${number}${text(bates.suffix)}`;
}
