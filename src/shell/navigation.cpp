// The web view never leaves the app: navigations to anything but the app's own origin are
// refused, and no new windows are opened (links meant for the system go through the bridge's
// click handling to the opener).

#include <string_view>

#include "shell/app_config.h"
#include "shell/shell.h"

namespace qm::shell {

namespace {

bool is_app_address(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri == kAppOrigin || uri.substr(0, prefix.size()) == prefix;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_app_address(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses: WebKit's own handling
  }
}

}  // namespace

void install_navigation_policy(Shell& shell) {
  g_signal_connect(shell.view(), "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view(), "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
}

}  // namespace qm::shell
