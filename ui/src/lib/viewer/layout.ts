// The viewer's geometry: page width, image widths, label fit and chip placement.

import type { Rect } from '../records';

export const PAGE_PADDING = 24;
export const MAX_PAGE_WIDTH = 980;
export const MIN_PAGE_WIDTH = 200;
export const IMAGE_STEP = 400;
export const MAX_IMAGE_WIDTH = 3200;
/** A drag this small or smaller in either direction is a slip, not a box. */
export const MIN_DRAG_PX = 4;

/** The common page width in CSS pixels for a scroll area `area` px wide. */
export function pageWidth(area: number, zoom: number): number {
  return Math.max(MIN_PAGE_WIDTH, Math.floor(Math.min(MAX_PAGE_WIDTH, area - 2 * PAGE_PADDING) * zoom));
}

/** The pixel width of the image to ask for: whole steps, so small changes reuse an image. */
export function imageWidth(width: number, ratio: number): number {
  const steps = Math.max(1, Math.ceil((width * ratio) / IMAGE_STEP));
  return Math.min(MAX_IMAGE_WIDTH, steps * IMAGE_STEP);
}

/** Whether the label fits in a mark's first box at this page size. */
export function labelFits(rect: Rect, width: number, height: number): boolean {
  return rect.h * height > 11 && rect.w * width > 40;
}

/** The rectangle spanned by two points, in any drag direction. */
export function span(a: { x: number; y: number }, b: { x: number; y: number }): Rect {
  return {
    x: Math.min(a.x, b.x),
    y: Math.min(a.y, b.y),
    w: Math.abs(a.x - b.x),
    h: Math.abs(a.y - b.y)
  };
}

export function isBigEnough(draft: Rect, width: number, height: number): boolean {
  return draft.w * width > MIN_DRAG_PX && draft.h * height > MIN_DRAG_PX;
}

export function contains(r: Rect, x: number, y: number): boolean {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

function percent(fraction: number): string {
  return `${fraction * 100}%`;
}

/** Where the selection chip stands, as CSS of the page box: it keeps clear of the page edges. */
export function chipPlacement(r: Rect): Record<'left' | 'right' | 'top' | 'bottom', string | null> {
  const onRight = r.x + r.w / 2 > 0.5;
  const above = r.y + r.h > 0.85;
  return {
    left: onRight ? null : percent(r.x),
    right: onRight ? percent(1 - r.x - r.w) : null,
    top: above ? null : `calc(${percent(r.y + r.h)} + 6px)`,
    bottom: above ? `calc(${percent(1 - r.y)} + 6px)` : null
  };
}

/** Where the Bates stamp and the legend stand on a page scaled by `scale`. */
export function stampPlacement(
  position: string,
  margin: number,
  scale: number
): { stamp: Record<string, string>; legend: Record<string, string> } {
  const m = `${margin * scale}px`;
  const vertical: Record<string, string> = position.startsWith('t') ? { top: m } : { bottom: m };
  const h = position.charAt(1);
  const stamp: Record<string, string> = { ...vertical };
  if (h === 'l') stamp.left = m;
  else if (h === 'r') stamp.right = m;
  else {
    stamp.left = '50%';
    stamp.transform = 'translateX(-50%)';
  }
  const legend: Record<string, string> = { ...vertical };
  if (h === 'l') legend.right = m;
  else legend.left = m;
  return { stamp, legend };
}

export function styleOf(css: Record<string, string | null>): string {
  return Object.entries(css)
    .filter(([, v]) => v !== null)
    .map(([k, v]) => `${k}:${v}`)
    .join(';');
}
