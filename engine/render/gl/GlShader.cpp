/*
 * Turns shader source text into linked GL programs and wraps two bits of setup, for textures and
 * vertex attributes. A failed compile or link deletes the GL objects made so far and throws, so a
 * caller gets either a usable program or an exception.
 */
#include "engine/render/gl/GlShader.h"

#include <stdexcept>
#include <string>

namespace engine::gl {
namespace {

#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
// GLSL ES gives fragment shaders no default float precision; without this line their unqualified
// floats would not compile.
constexpr const char* Header = "#version 300 es\nprecision mediump float;\n";
#else
constexpr const char* Header = "#version 330 core\n";
#endif

GLuint CompileStage(const char* what, GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  // GL joins the strings in order, which keeps #version ahead of all other code, as GLSL requires.
  const char* parts[2] = {Header, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string(what) + ": shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(const char* what, const char* vertexSource, const char* fragmentSource) {
  GLuint vertex = CompileStage(what, GL_VERTEX_SHADER, vertexSource);
  GLuint fragment = 0;
  // GL names are plain integers that no destructor frees, so the vertex shader is deleted by hand
  // before rethrowing.
  try {
    fragment = CompileStage(what, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vertex);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked here; GL frees them when the program is deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string(what) + ": shader program does not link: " + log);
  }
  return program;
}

GLuint MakeClampedTexture(GLint minFilter, GLint magFilter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// The vertex array records the buffer bound at this call, so the caller may unbind it afterwards.
// TextPass's colour, after five floats, has offset 20.
void FloatAttribute(GLuint location, GLint components, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
}

}  // namespace engine::gl
