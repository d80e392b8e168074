import '@testing-library/jest-dom/vitest';

// jsdom has no modal dialogs: enough of HTMLDialogElement for the views that open one.
const dialogProto: HTMLDialogElement = HTMLDialogElement.prototype;
if (typeof (dialogProto as Partial<HTMLDialogElement>).showModal !== 'function') {
  Object.defineProperty(dialogProto, 'open', {
    get(this: HTMLDialogElement) {
      return this.hasAttribute('open');
    },
    set(this: HTMLDialogElement, on: boolean) {
      this.toggleAttribute('open', on);
    }
  });
  dialogProto.showModal = function (this: HTMLDialogElement) {
    this.open = true;
  };
  dialogProto.close = function (this: HTMLDialogElement) {
    if (!this.open) return;
    this.open = false;
    this.dispatchEvent(new Event('close'));
  };
}
