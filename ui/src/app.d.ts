// See https://svelte.dev/docs/kit/types#app.d.ts
declare global {
  namespace App {}

  interface ImportMetaEnv {
    /** "on" when the page is built for an application that has a usage-count endpoint. */
    readonly VITE_USAGE_COUNTS?: string;
  }
}

export {};
