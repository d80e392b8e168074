#pragma once
// The command channel between the page and the native side.
//
// What the page sees (the front end is written against exactly this):
// - The page is served from app://localhost/. Before any page script runs, the shell injects
//   one frozen global, `window.__QUILLMARK__` (page_bridge.cpp); its absence means the page is
//   not inside the desktop app.
// - `__QUILLMARK__.invoke(cmd, args)` POSTs to ipc://localhost/<encodeURIComponent(cmd)>: a
//   JSON body ("{}" when no args), or raw bytes as "application/octet-stream" when args is an
//   ArrayBuffer or typed array. The answer is status 200 with "application/json" (resolved
//   parsed) or "application/octet-stream" (resolved as an ArrayBuffer), or an error status
//   whose body is the error text, which the promise rejects with as a plain string.
// - Only requests whose Origin is exactly app://localhost run anything; responses name that
//   origin in Access-Control-Allow-Origin, never "*".
// - Names with the prefix "plugin:" are the shell's own operations ("plugin:dialog|open",
//   "plugin:opener|open_url", "plugin:event|listen", ...); they pass the capability check
//   first. Every other name goes to the application's command dispatcher; a name it does not
//   know answers "Command {} not found".
// - Events: `__QUILLMARK__.listen(event, handler)` subscribes (through "plugin:event|listen")
//   and resolves with the unsubscribe function. The shell delivers an event by evaluating
//   `window.__QUILLMARK__.__dispatch(event, payload)` in the page, on the main thread. Events:
//   "produce-progress" and "drag-drop" ({type: enter|over|leave|drop, paths, position}).
//
// Answers may come from any thread; they are handed to the main loop before WebKit is touched.

#include <webkit2/webkit2.h>

#include "app/command.h"
#include "shell/glib_handles.h"

namespace qm::shell {

// The reply channel of one ipc:// request. Any thread may answer.
class IpcReply : public ReplySink {
 public:
  explicit IpcReply(WebKitURISchemeRequest* request);  // takes a reference
  ~IpcReply() override;

  void json(std::string text) override;
  void bytes(Bytes data) override;
  void error(std::string text) override;

  // Finishes a request on the main thread with a status, type and body.
  static void finish(WebKitURISchemeRequest* request, int status, const char* content_type, Bytes body);

 private:
  void answer(int status, const char* content_type, Bytes body);
  ObjectPtr<WebKitURISchemeRequest> request_;
};

}  // namespace qm::shell
