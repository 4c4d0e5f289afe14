/*
 * Each tap turns one child of "Cameras" off and the next one on; currCamera carries the position
 * from tap to tap.
 */
#include "game/driving/ButtonCamera.h"

#include <stdexcept>

#include "engine/core/World.h"

namespace whirlix {

void ButtonCamera::OnTapReleased() {
  engine::GameObject* cameras = World().Find("Cameras");
  if (!cameras || cameras->Transform().ChildCount() == 0) {
    throw std::logic_error("ButtonCamera: the scene has no object \"Cameras\" with cameras");
  }
  engine::Transform& group = cameras->Transform();
  group.GetChild(currCamera).GameObject().SetActive(false);
  // Wraps past the last child: with 3 cameras, index 2 is followed by 0.
  currCamera = (currCamera + 1) % group.ChildCount();
  group.GetChild(currCamera).GameObject().SetActive(true);
}

}  // namespace whirlix
