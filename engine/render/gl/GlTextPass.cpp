#include "engine/render/gl/GlTextPass.h"

#include "engine/render/TextMesh.h"

namespace engine::gl {

struct TextPass::State {};

TextPass::TextPass(const std::filesystem::path&) : state(std::make_unique<State>()) {}
TextPass::~TextPass() = default;
void TextPass::Clear() {}
void TextPass::Add(const TextMesh&) {}
void TextPass::Draw(const Matrix&, std::uint32_t) {}

}  // namespace engine::gl
