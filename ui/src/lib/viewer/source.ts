// What the viewer asks of the native side; the tests hand in their own.

import { api } from '../api';

export type PageSource = Pick<typeof api, 'pageImage' | 'pageWords'>;

export const nativeSource: PageSource = api;
