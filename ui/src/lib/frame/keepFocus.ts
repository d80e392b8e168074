// When the control holding the keyboard focus is taken off the page (a stage of a dialog ends,
// a screen gives way to another), the browser drops the focus to the page body and the
// keyboard user loses their place. This puts it back somewhere sensible: into the open dialog,
// else onto the heading of the screen shown. Views that know a better place (the moved row's
// button, the dialog's next step) move the focus themselves first; this runs only after them.

/** Where the focus goes when it was dropped: the open dialog, else the screen's heading. */
export function fallbackTarget(doc: Document = document): HTMLElement | null {
  return doc.querySelector<HTMLElement>('dialog[open]') ?? doc.querySelector<HTMLElement>('main h1[tabindex]');
}

function dropped(doc: Document): boolean {
  return doc.activeElement === null || doc.activeElement === doc.body;
}

/** Watches the page until the returned function is called. */
export function keepFocus(doc: Document = document): () => void {
  let holder: Element | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const onFocusIn = (e: FocusEvent) => {
    holder = e.target instanceof Element ? e.target : null;
  };
  const observer = new MutationObserver(() => {
    if (!holder || holder.isConnected || !dropped(doc)) return;
    holder = null;
    clearTimeout(timer);
    // Later than the views' own focus moves, which follow the same change of the page.
    timer = setTimeout(() => {
      if (dropped(doc)) fallbackTarget(doc)?.focus();
    }, 0);
  });

  doc.addEventListener('focusin', onFocusIn);
  observer.observe(doc.body, { childList: true, subtree: true });
  return () => {
    doc.removeEventListener('focusin', onFocusIn);
    observer.disconnect();
    clearTimeout(timer);
  };
}
