#pragma once
// GlContext: a hidden SDL window with an OpenGL 3.3 core context made current, for drawing
// without showing anything (render tests, tools). On SDL's "offscreen" video driver
// (SDL_VIDEODRIVER=offscreen, set before creating one) it needs no display server.

#include <memory>
#include <string>

namespace engine {

class GlContext {
 public:
  // A window of that size in pixels with its context current; null (and `error` says why)
  // when SDL's video or a 3.3 core context is not available.
  static std::unique_ptr<GlContext> CreateHidden(int width, int height, std::string& error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes this context current on the calling thread again.
  void MakeCurrent();
  // Shows the drawn frame (swaps the window's buffers).
  void Present();
  // The renderer's name as the driver reports it ("llvmpipe ...").
  std::string RendererName() const;

 private:
  GlContext() = default;
  void* window = nullptr;   // SDL_Window
  void* context = nullptr;  // SDL_GLContext
};

}  // namespace engine
