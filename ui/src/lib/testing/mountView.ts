// Mounting one view for a component test, with the context the page gives it.

import { render } from '@testing-library/svelte';
import type { Component } from 'svelte';
import { FrameState } from '../frame/frame.svelte';
import type { UiStore } from '../store.svelte';
import Host from './Host.svelte';

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- a host takes any view, whatever its props
export type AnyView = Component<any>;

/**
 * Mounts `view` under a frame (and the frame's store), or under a store alone for the views that
 * make their own frame; `props` go to the view.
 */
export function mountView(view: AnyView, under: FrameState | UiStore, props: Record<string, unknown> = {}) {
  const frame = under instanceof FrameState ? under : undefined;
  const ui = frame ? frame.ui : (under as UiStore);
  return render(Host, { props: { ui, frame, view, props } });
}
