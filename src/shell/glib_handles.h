#pragma once
// Owning handles for the GLib and GIO objects the shell makes or receives with a reference of
// its own ("transfer full"). A handle drops that one reference when it goes out of scope;
// `.get()` lends the object to a call that takes its own reference, and `.release()` hands the
// reference to a call that takes it over ("transfer full" parameters). Objects the shell only
// borrows ("transfer none" returns) are never put in a handle.

#include <memory>
#include <string>

#include <glib-object.h>
#include <glib.h>

namespace qm::shell {

namespace handles {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct StrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
// A list whose elements are strings owned by the list (as file choosers return them).
struct StringSListFree {
  void operator()(GSList* list) const { g_slist_free_full(list, g_free); }
};

}  // namespace handles

// Any GObject-derived type: GFile, GInputStream, GDBusConnection, GdkPixbuf, and the WebKit
// objects (WebKitURISchemeRequest, WebKitURISchemeResponse, WebKitUserContentManager, ...).
template <class T>
using ObjectPtr = std::unique_ptr<T, handles::ObjectUnref>;

using CharPtr = std::unique_ptr<gchar, handles::Free>;
using StrvPtr = std::unique_ptr<gchar*, handles::StrvFree>;
using ErrorPtr = std::unique_ptr<GError, handles::ErrorFree>;
using VariantPtr = std::unique_ptr<GVariant, handles::VariantUnref>;
using BytesPtr = std::unique_ptr<GBytes, handles::BytesUnref>;
using StringSListPtr = std::unique_ptr<GSList, handles::StringSListFree>;

// Turns a string-returning call's owned result into a std::string ("" for null).
inline std::string take_string(gchar* owned) {
  CharPtr held(owned);
  return held ? std::string(held.get()) : std::string();
}

}  // namespace qm::shell
