import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
  preprocess: vitePreprocess(),
  kit: {
    // One page, no server: every unknown path is answered with index.html by the shell.
    adapter: adapter({ pages: 'build', assets: 'build', fallback: undefined, strict: true }),
    // A fixed version keeps two builds byte-identical, so the script hashes the native build
    // puts into the content-security policy stay stable.
    version: { name: '1700000000000', pollInterval: 0 },
    // The shell serves the page at the root of its own origin.
    paths: { relative: false },
    output: { bundleStrategy: 'split' }
  }
};

export default config;
