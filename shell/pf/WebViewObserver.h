#pragma once

#include <lua/WebViewObserver.h>

namespace pf {

/// What a web view reports back (page loads, link clicks, calls from JavaScript). The interface is declared
/// by the scripting bridge, whose web-view script module implements it and which may not depend on the
/// shell; this is its name among the platform services.
using WebViewObserver = lua::WebViewObserver;

}  // namespace pf
