// Redaction reasons: the built-in groups, the user's own list and how it is cleaned.

export interface ReasonGroup {
  group: string;
  reasons: string[];
}

const FOIA_EXEMPTIONS = [
  '(b)(1)',
  '(b)(2)',
  '(b)(3)',
  '(b)(4)',
  '(b)(5)',
  '(b)(6)',
  '(b)(7)(A)',
  '(b)(7)(B)',
  '(b)(7)(C)',
  '(b)(7)(D)',
  '(b)(7)(E)',
  '(b)(7)(F)',
  '(b)(8)',
  '(b)(9)'
];

export const REASON_GROUPS: readonly ReasonGroup[] = Object.freeze([
  {
    group: 'General',
    reasons: ['Redacted', 'PII', 'Confidential', 'HIPAA', 'Trade Secret', 'Non-Responsive']
  },
  { group: 'Privilege', reasons: ['Privileged', 'Attorney-Client', 'Attorney Work Product'] },
  { group: 'FOIA', reasons: FOIA_EXEMPTIONS.map((e) => `FOIA ${e}`) }
]);

const BUILT_IN = new Set(REASON_GROUPS.flatMap((g) => g.reasons));

export function isBuiltInReason(reason: string): boolean {
  return BUILT_IN.has(reason);
}

/**
 * The groups a reason list offers. A reason already in use that is neither built in nor the
 * user's own gets a group of its own, so an existing mark's reason is always selectable.
 */
export function reasonGroups(customLabels: readonly string[], value: string): ReasonGroup[] {
  const groups = REASON_GROUPS.map((g) => ({ group: g.group, reasons: [...g.reasons] }));
  if (customLabels.length > 0) groups.push({ group: 'Your reasons', reasons: [...customLabels] });
  if (value !== '' && !BUILT_IN.has(value) && !customLabels.includes(value)) {
    groups.push({ group: 'In use', reasons: [value] });
  }
  return groups;
}

const MAX_REASON_CHARS = 40;
const MAX_REASONS = 50;

/** Cleans the user's reasons text: one reason a line, spaces collapsed, built-ins and repeats skipped. */
export function normalizeReasons(text: string): string[] {
  const taken: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const collapsed = line
      .replace(/\p{White_Space}+/gu, ' ')
      .replace(/^ /, '')
      .replace(/ $/, '');
    // Cut by code points so a reason never ends in half a surrogate pair.
    const reason = Array.from(collapsed).slice(0, MAX_REASON_CHARS).join('');
    if (reason === '' || BUILT_IN.has(reason) || taken.includes(reason)) continue;
    taken.push(reason);
    if (taken.length === MAX_REASONS) break;
  }
  return taken;
}

export const KIND_LABELS: Readonly<Record<string, string>> = Object.freeze({
  ssn: 'SSNs',
  email: 'Email addresses',
  phone: 'Phone numbers',
  card: 'Card numbers',
  account: 'Account numbers',
  ein: 'Employer IDs',
  dob: 'Dates of birth',
  date: 'All dates',
  address: 'Street addresses',
  term: 'Search terms'
});

export function kindLabel(kind: string): string {
  return Object.hasOwn(KIND_LABELS, kind) ? KIND_LABELS[kind] : kind;
}
