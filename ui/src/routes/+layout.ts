// One page rendered in the web view only: no server rendering, one prerendered shell.
export const ssr = false;
export const prerender = true;
