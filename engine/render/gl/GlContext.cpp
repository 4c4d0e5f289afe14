/*
 * Opens a hidden window on SDL's video subsystem and ties an OpenGL context to it. The object owns
 * both, plus the subsystem reference taken for them. CreateHidden stores each handle once it
 * exists, so an early return leaves the destructor only what was made.
 */
#include "engine/render/gl/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>

namespace engine {

std::unique_ptr<GlContext> GlContext::CreateHidden(int width, int height, std::string& error) {
  // Mesa's software rasteriser frees and takes back large blocks every frame; with glibc's
  // default heap trimming that runs about three times slower.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video is not available: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<GlContext> made(new GlContext());
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("Whirlix", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    error = std::string("no GL window: ") + SDL_GetError();
    // No window is stored yet, so the destructor would skip this quit; SDL counts the inits, and
    // each needs its own.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  made->window = window;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  made->context = context;
  SDL_GL_MakeCurrent(window, context);
  return made;
}

GlContext::~GlContext() {
  // The context goes before its window. A stored window also stands for the subsystem reference,
  // released last.
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  if (window) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void GlContext::MakeCurrent() {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}

void GlContext::Present() {
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
}

std::string GlContext::RendererName() const {
  const GLubyte* name = glGetString(GL_RENDERER);
  // glGetString can return null, from which a std::string must not be built.
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace engine
