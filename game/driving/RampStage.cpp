#include "game/driving/RampStage.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/driving/ChaseCamera.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

float RampStage::DegreesAhead(float x, float z) {
  constexpr float DegreesPerRadian = 57.2957795f;
  // The platform turns +z towards +x, so the points it brings to the car lie at positive x.
  return std::atan2(x, -z) * DegreesPerRadian;
}

void RampStage::Start() {
  global = &RequireAt<Global>(World(), "/Global", "RampStage");
  steering = &RequireTagged(World(), "Steering", "RampStage").RequireComponent<Steering>();
  ui = &RequireAt<Ui>(World(), "/Ui", "RampStage");
  if (engine::GameObject* cameras = World().Find("Cameras")) {
    for (engine::Transform* camera : cameras->Transform().Children()) {
      if (auto* chase = camera->GameObject().GetComponent<ChaseCamera>()) chaseCamera = chase;
    }
  }
  TakeAllOutOfPlay();
}

void RampStage::TakeAllOutOfPlay() {
  const auto& children = Transform().Children();
  placed.assign(children.size(), false);
  for (engine::Transform* child : children) child->GameObject().SetActive(false);
  anyInPlay = false;
}

bool RampStage::InSight(engine::Vector3 at) const {
  const ChaseCamera* chase = chaseCamera.Get();
  if (!chase || !chase->GameObject().ActiveInHierarchy()) return false;
  // The object's footprint and height, about a barrier's or a barrel's: none of it may show.
  constexpr float Reach = 0.05f;
  for (engine::Vector3 offset : {engine::Vector3{0, 0, 0}, {Reach, 0, 0}, {-Reach, 0, 0}, {0, 0, Reach},
                                 {0, 0, -Reach}, {0, 0.08f, 0}}) {
    if (chase->Sees(at + offset)) return true;
  }
  return false;
}

void RampStage::Update() {
  const int tries = global->UserData()->Tries();
  // Behind the menu the track is the first lap's, and every run starts from it.
  if (steering->AiEnabled()) {
    if (anyInPlay) TakeAllOutOfPlay();
    seenTries = tries;
    return;
  }
  if (tries != seenTries) {
    TakeAllOutOfPlay();
    seenTries = tries;
    return;
  }
  const Player* car = global->Player();
  if (!car || car->IsDead() || ui->Score() < tickets) return;
  const auto& children = Transform().Children();
  if (placed.size() != children.size()) placed.resize(children.size(), false);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (placed[i]) continue;
    engine::Vector3 at = children[i]->Position();
    float ahead = DegreesAhead(at.x, at.z);
    if (ahead < hiddenFrom || ahead > hiddenTo || InSight(at)) continue;
    children[i]->GameObject().SetActive(true);
    placed[i] = true;
    anyInPlay = true;
  }
}

}  // namespace whirlix
