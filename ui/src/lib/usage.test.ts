import { expect, it } from 'vitest';
import { bucket } from './usage';

it.each([
  [0, 1],
  [1, 1],
  [2, 10],
  [10, 10],
  [11, 50],
  [50, 50],
  [51, 200],
  [200, 200],
  [201, 1000],
  [5000, 1000]
])('bucket(%i) is %i', (n, expected) => {
  expect(bucket(n)).toBe(expected);
});
