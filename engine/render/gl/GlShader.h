#pragma once
// Shader programs for the renderer's passes. The sources are written without a #version line,
// in the subset GLSL 3.30 core and GLSL ES 3.00 share; BuildProgram puts the right header in
// front (desktop GL here, GL ES on Android and in the browser), so every pass runs on both
// without a second copy.

#include <cstddef>

#include "engine/render/gl/Gl.h"

namespace engine::gl {

// Compiles and links the two stages. Throws std::runtime_error naming `what` and carrying the
// driver's log when either does not compile or the program does not link.
GLuint BuildProgram(const char* what, const char* vertexSource, const char* fragmentSource);

// A new 2D texture, bound to the active unit, with those filters and its edges clamped (the
// renderer's textures never repeat); its storage is the caller's to make.
GLuint MakeClampedTexture(GLint minFilter, GLint magFilter);

// Enables vertex attribute `location` of the bound vertex array and points it at `components`
// floats, `offset` bytes into each `stride`-byte vertex of the bound array buffer.
void FloatAttribute(GLuint location, GLint components, GLsizei stride, std::size_t offset);

}  // namespace engine::gl
