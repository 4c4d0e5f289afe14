#pragma once
// The OpenGL API the renderer draws with: OpenGL 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) from Emscripten's headers in the browser. Only engine/render/gl/
// includes this.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gl {

// Whether the current context is one the renderer can draw with. The browser's is WebGL 2
// whenever there is one: the program is linked for WebGL 2 alone.
inline bool HasRequiredVersion() {
#if defined(__EMSCRIPTEN__)
  return true;
#else
  return epoxy_gl_version() >= 33;
#endif
}

// The window depth range: OpenGL 3.3 core lacks glDepthRangef, OpenGL ES has only that.
inline void DepthRange(float nearest, float farthest) {
#if defined(__EMSCRIPTEN__)
  glDepthRangef(nearest, farthest);
#else
  glDepthRange(nearest, farthest);
#endif
}

}  // namespace engine::gl
