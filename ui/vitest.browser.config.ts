import { defineConfig } from 'vitest/config';

// Browser tests drive Chromium against the built page served by `vite preview`.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: 30000,
    hookTimeout: 60000,
    fileParallelism: false
  }
});
