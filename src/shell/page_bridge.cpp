/*
 * Builds the page-side half of the command channel. The first part is a script, created once, that
 * defines a frozen bridge object: invoke POSTs each command to the ipc scheme, and listen stores a
 * handler locally and then registers it with the shell. The second part produces the script the
 * shell evaluates to hand one event to those handlers. Events go from the shell through
 * event_dispatch_script to __dispatch, then to the handlers stored by listen. A handler whose
 * listen call fails is removed again, so the page never keeps a subscription the shell lacks.
 */
#include "shell/page_bridge.h"

#include "core/json_write.h"

namespace qm::shell {

const std::string& bridge_script() {
  // The script returns early if the bridge already exists or the page is outside the app origin.
  // invoke sends ArrayBuffers and typed views as raw octets, and anything else as JSON, with
  // undefined becoming {}. A failed fetch or a non-ok status throws the error text. Only a JSON
  // Content-Type is parsed; any other answer comes back as an ArrayBuffer. dispatch walks a copy
  // of the handlers, so a handler that unsubscribes during dispatch does not disturb the loop.
  static const std::string script = R"JS((() => {
  'use strict';
  if (window.__QUILLMARK__ || location.origin !== 'app://localhost') return;
  const listeners = new Map();
  let nextId = 1;

  async function invoke(cmd, args) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let response;
    try {
      response = await fetch('ipc://localhost/' + encodeURIComponent(cmd), {
        method: 'POST',
        headers: { 'Content-Type': raw ? 'application/octet-stream' : 'application/json' },
        body: raw ? args : JSON.stringify(args === undefined ? {} : args),
      });
    } catch (e) {
      throw String((e && e.message) || e);
    }
    if (!response.ok) throw await response.text();
    const type = response.headers.get('Content-Type') || '';
    if (type.startsWith('application/json')) return JSON.parse(await response.text());
    return await response.arrayBuffer();
  }

  async function listen(event, handler) {
    const id = nextId++;
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Map()));
    set.set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, id });
    } catch (e) {
      set.delete(id);
      throw e;
    }
    let active = true;
    return async () => {
      if (!active) return;
      active = false;
      set.delete(id);
      try { await invoke('plugin:event|unlisten', { event, id }); } catch (e) { /* page is going away */ }
    };
  }

  function dispatch(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set.values()]) {
      try { handler(payload); } catch (e) { console.error(e); }
    }
  }

  Object.defineProperty(window, '__QUILLMARK__', {
    value: Object.freeze({ invoke, listen, __dispatch: dispatch }),
    writable: false, configurable: false, enumerable: false,
  });

  // Web, mail and telephone links asked to open elsewhere go to the system, not the web view.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!link) return;
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(link.href, location.href); } catch (err) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch((err) => console.error(err));
  });
})();
)JS";
  return script;
}

std::string event_dispatch_script(std::string_view event, std::string_view payload_json) {
  std::string name;
  // The name becomes a JSON string literal, so quotes or backslashes in it cannot break the
  // script. The payload is spliced in as given and must already be valid JSON text.
  json::write_string(name, event);
  return "window.__QUILLMARK__ && window.__QUILLMARK__.__dispatch(" + name + ", " + std::string(payload_json) + ");";
}

}  // namespace qm::shell
