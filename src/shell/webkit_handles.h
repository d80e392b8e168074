#pragma once
// Owning handles for WebKit's reference-counted structures and cairo surfaces, which are not
// GObjects (WebKit's GObjects use ObjectPtr). Kept apart from glib_handles.h so that the parts
// of the shell built without WebKit need only GLib.

#include <memory>

#include <cairo.h>
#include <webkit2/webkit2.h>

#include "shell/glib_handles.h"

namespace qm::shell {

namespace handles {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
struct ApplicationInfoUnref {
  void operator()(WebKitApplicationInfo* info) const { webkit_application_info_unref(info); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

}  // namespace handles

using UserScriptPtr = std::unique_ptr<WebKitUserScript, handles::UserScriptUnref>;
using ApplicationInfoPtr = std::unique_ptr<WebKitApplicationInfo, handles::ApplicationInfoUnref>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, handles::SurfaceDestroy>;

}  // namespace qm::shell
