#pragma once
// libepoxy's place in the web build: WebGL2 is GLES 3.0, its functions need no loader.
#include <GLES3/gl3.h>

static inline bool epoxy_is_desktop_gl(void) { return false; }
static inline int epoxy_gl_version(void) { return 30; }
