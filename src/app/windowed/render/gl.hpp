#pragma once
// The OpenGL API: libepoxy on the desktop (it resolves whatever the driver offers), WebGL 2
// (OpenGL ES 3.0) through Emscripten's own headers in the browser.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
