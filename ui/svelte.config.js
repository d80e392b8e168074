import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

// The application's build puts the page into a folder of its own build tree (QM_UI_OUT), so
// that a page built for another configuration never stands in for it. Without one, build/
// holds only pages without usage counts: the application's build may embed it as it is.
const out = process.env.QM_UI_OUT || (process.env.VITE_USAGE_COUNTS === 'on' ? 'build-usage-counts' : 'build');

/** @type {import('@sveltejs/kit').Config} */
const config = {
  preprocess: vitePreprocess(),
  kit: {
    // One page, no server: every unknown path is answered with index.html by the shell.
    adapter: adapter({ pages: out, assets: out, fallback: undefined, strict: true }),
    // A fixed version keeps two builds byte-identical, so the script hashes the native build
    // puts into the content-security policy stay stable.
    version: { name: '1700000000000', pollInterval: 0 },
    // The shell serves the page at the root of its own origin.
    paths: { relative: false },
    output: { bundleStrategy: 'split' }
  }
};

export default config;
