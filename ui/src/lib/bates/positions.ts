// The stamp positions in the order the page sketch shows them, and the quality choices.

export const STAMP_POSITIONS = [
  { code: 'tl', name: 'Top left' },
  { code: 'tc', name: 'Top centre' },
  { code: 'tr', name: 'Top right' },
  { code: 'bl', name: 'Bottom left' },
  { code: 'bc', name: 'Bottom centre' },
  { code: 'br', name: 'Bottom right' }
] as const;

export const QUALITIES = [
  { dpi: 150, text: 'Standard · 150 dpi (smallest files)' },
  { dpi: 200, text: 'High · 200 dpi' },
  { dpi: 300, text: 'Archival · 300 dpi' }
] as const;
