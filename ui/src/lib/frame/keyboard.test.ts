import { describe, expect, it } from 'vitest';
import { matchKey, type KeyPress } from './keyboard';

const input = document.createElement('input');
const area = document.createElement('textarea');
const select = document.createElement('select');
const editable = document.createElement('div');
editable.contentEditable = 'true';
Object.defineProperty(editable, 'isContentEditable', { value: true });
const plainTarget = document.createElement('div');

function press(key: string, mods: Partial<KeyPress> = {}): KeyPress {
  return { key, ctrlKey: false, metaKey: false, altKey: false, target: plainTarget, ...mods };
}

const free = { dialogOpen: false, markSelected: false };
const dialog = { dialogOpen: true, markSelected: false };
const selected = { dialogOpen: false, markSelected: true };

describe('keyboard map', () => {
  it.each([
    ['Ctrl+O', press('o', { ctrlKey: true }), free, 'add-files', true],
    ['Cmd+O in a field with a dialog open', press('O', { metaKey: true, target: input }), dialog, 'add-files', true],
    ['Ctrl+Enter with a dialog open', press('Enter', { ctrlKey: true }), dialog, 'produce', true],
    ['Ctrl+F', press('f', { ctrlKey: true }), free, 'find', true],
    ['Ctrl+F in a field', press('f', { ctrlKey: true, target: area }), free, 'find', true],
    ['Ctrl+=', press('=', { ctrlKey: true }), free, 'zoom', true],
    ['Ctrl++', press('+', { ctrlKey: true }), free, 'zoom', true],
    ['Ctrl+-', press('-', { ctrlKey: true }), free, 'zoom', true],
    ['Ctrl+Z', press('z', { ctrlKey: true }), free, 'undo', true],
    ['Alt+ArrowUp', press('ArrowUp', { altKey: true }), free, 'move-doc', true],
    ['Alt+ArrowDown', press('ArrowDown', { altKey: true }), free, 'move-doc', true],
    ['b', press('b'), free, 'tool', false],
    ['Shift+B', press('B'), free, 'tool', false],
    ['W', press('W'), free, 'tool', false],
    ['1', press('1'), free, 'tab', false],
    ['2', press('2'), free, 'tab', false],
    ['[', press('['), free, 'go-doc', false],
    [']', press(']'), free, 'go-doc', false],
    ['? (typed with Shift)', press('?'), free, 'dialog', false],
    ['H', press('H'), free, 'dialog', false],
    ['Delete with a selected mark', press('Delete'), selected, 'remove-mark', false],
    ['Backspace with a selected mark', press('Backspace'), selected, 'remove-mark', false],
    ['Escape', press('Escape'), free, 'deselect', false]
  ])('%s matches', (_name, e, ctx, kind, preventDefault) => {
    const match = matchKey(e, ctx);
    expect(match?.action.kind).toBe(kind);
    expect(match?.preventDefault).toBe(preventDefault);
  });

  it.each([
    ['Ctrl+F with a dialog open', press('f', { ctrlKey: true }), dialog],
    ['Ctrl+= with a dialog open', press('=', { ctrlKey: true }), dialog],
    ['Ctrl+Z in a field', press('z', { ctrlKey: true, target: input }), free],
    ['Ctrl+Z with a dialog open', press('z', { ctrlKey: true }), dialog],
    ['Alt+ArrowUp in a select', press('ArrowUp', { altKey: true, target: select }), free],
    ['b in a text area', press('b', { target: area }), free],
    ['b in an editable element', press('b', { target: editable }), free],
    ['b with a dialog open', press('b'), dialog],
    ['Ctrl+B', press('b', { ctrlKey: true }), free],
    ['Alt+B', press('b', { altKey: true }), free],
    ['? with a dialog open', press('?'), dialog],
    ['Delete without a selected mark', press('Delete'), free],
    ['Escape with a dialog open', press('Escape'), dialog],
    ['an unmapped key', press('q'), free]
  ])('%s is left to the web view', (_name, e, ctx) => {
    expect(matchKey(e, ctx)).toBeNull();
  });

  it('carries the direction of zoom, moves and document steps', () => {
    expect(matchKey(press('-', { metaKey: true }), free)?.action).toEqual({ kind: 'zoom', step: -1 });
    expect(matchKey(press('ArrowUp', { altKey: true }), free)?.action).toEqual({ kind: 'move-doc', by: -1 });
    expect(matchKey(press(']'), free)?.action).toEqual({ kind: 'go-doc', by: 1 });
    expect(matchKey(press('2'), free)?.action).toEqual({ kind: 'tab', tab: 'bates' });
  });
});
