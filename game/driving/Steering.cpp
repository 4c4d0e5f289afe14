/*
 * Each frame Update reads touches, pad and keys into one pending direction, and the next
 * FixedUpdate turns that into a 10-degree change of the steering angle, which HandOver passes to
 * the car as a fraction of full lock. With no input the angle eases back to zero. While the
 * autopilot is on, FixedUpdate ignores the direction and steers by comparing the car's distance
 * from the platform's centre with that of the checkpoint ahead. Start must run first, since it
 * finds the platform and the global object and fills the checkpoint list the other methods index.
 */
#include "game/driving/Steering.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

namespace {

bool AnyHeld(const engine::Input& input, const std::vector<engine::KeyCode>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](engine::KeyCode key) { return input.GetKey(key); });
}

}  // namespace

void Steering::Start() {
  keys = SteeringKeys::From(Engine().Config());
  global = &RequireAt<Global>(World(), "/Global", "Steering");
  origRotation = Transform().Rotation();
  platform = World().FindWithTag("Platform");
  if (!platform) throw std::logic_error("Steering: the scene has no object tagged \"Platform\"");
  if (checkPoints.empty()) throw std::logic_error("object \"" + GameObject().Path() + "\": Steering has no checkPoints");
  aiPoints = NegativeList<engine::Ref<engine::GameObject>>(checkPoints);
  ui = World().Find("/Ui");
}

void Steering::HoldInputForRun() {
  direction = Direction::None;
  angle = 0;
  waitingForRun = true;
}

bool Steering::SteeringInputHeld() const {
  const engine::Input& input = Engine().Input();
  return input.TouchCount() > 0 || input.PadLeft() || input.PadRight() ||
         AnyHeld(input, keys.left) || AnyHeld(input, keys.right);
}

bool Steering::RunScreenUp() const {
  engine::GameObject* screens = ui.Get();
  if (!screens) return true;
  return ShownScreen(screens->RequireComponent<engine::Animator>()) == Screen::Run;
}

void Steering::EaseBack() {
  // The factor is capped at 1 so that a long frame cannot swing the angle past zero. At a frame
  // time of 0.02 s the factor is 0.2 and 30 degrees become 24; from 0.1 s on the angle drops
  // straight to 0.
  angle = engine::Mathf::Lerp(angle, 0, std::min(10 * Engine().Time().DeltaTime(), 1.0f));
}

void Steering::Update() {
  const engine::Input& input = Engine().Input();
  if (waitingForRun && !aiEnabled && RunScreenUp() && !SteeringInputHeld()) waitingForRun = false;
  if (aiEnabled || waitingForRun) {
    direction = Direction::None;
    EaseBack();
  } else if (input.TouchCount() > 0) {
    float half = input.ScreenWidth() * 0.5f;
    // With several touches the last one in the list decides, and a touch at a negative x is
    // ignored.
    for (const engine::Touch& touch : input.Touches()) {
      if (touch.position.x >= 0 && touch.position.x < half) {
        direction = Direction::Left;
      } else if (touch.position.x >= half) {
        direction = Direction::Right;
      }
    }
  } else if (input.PadLeft() != input.PadRight()) {
    // A pad steers whatever keys are bound; it wins over the arrow keys it also produces, which
    // may be bound the other way round.
    direction = input.PadLeft() ? Direction::Left : Direction::Right;
  } else if (!input.AnyKey()) {
    // The direction is left pending here, so a short tap released before the next physics step
    // still turns once.
    EaseBack();
  } else if (AnyHeld(input, keys.left)) {
    direction = Direction::Left;
  } else if (AnyHeld(input, keys.right)) {
    direction = Direction::Right;
  }
  engine::Transform& transform = Transform();
  transform.SetLocalRotation(engine::Quaternion::AngleAxis(angle, transform.Up()) * origRotation);
}

void Steering::FixedUpdate() {
  if (!aiEnabled) {
    if (direction == Direction::Left) TurnLeft();
    if (direction == Direction::Right) TurnRight();
    // Clearing the direction gives one turn per Update that set it: when several physics steps
    // follow one frame, only the first turns.
    direction = Direction::None;
    return;
  }
  Player* car = global->Player();
  if (!car || aiPoints.Length() == 0) return;
  engine::GameObject& target = *aiPoints[GetClosestCheckPointInFrontOf(car->GameObject())];
  engine::Vector3 centre = platform->Transform().Position();
  // Negative means the checkpoint lies nearer the centre than the car. With radii 2.0 and 2.1 the
  // difference is -0.1, beyond the dead band of 0.04, so the car turns left.
  float difference = engine::Vector3::Distance(centre, target.Transform().Position()) -
                     engine::Vector3::Distance(centre, car->Transform().Position());
  if (difference < -AiDeadBand) {
    TurnLeft();
  } else if (difference > AiDeadBand) {
    TurnRight();
  }
}

void Steering::TurnLeft() {
  angle = std::max(angle - StepDegrees, -MaxAngle);
  HandOver();
}

void Steering::TurnRight() {
  angle = std::min(angle + StepDegrees, MaxAngle);
  HandOver();
}

void Steering::HandOver() {
  // One step from straight hands over 10 / 45, about 0.22, or about 0.16 under the autopilot.
  if (Player* car = global->Player()) car->Turn(angle / MaxAngle * (aiEnabled ? AiScale : 1.0f));
}

int Steering::GetClosestCheckPoint(const engine::GameObject& from) const {
  float best = std::numeric_limits<float>::infinity();
  int closest = 0;
  engine::Vector3 position = from.Transform().Position();
  for (int i = 0; i < aiPoints.Length(); ++i) {
    float distance = engine::Vector3::Distance(aiPoints[i]->Transform().Position(), position);
    if (distance < best) {
      best = distance;
      closest = i;
    }
  }
  return closest;
}

int Steering::GetClosestCheckPointInFrontOf(const engine::GameObject& from) const {
  int closest = GetClosestCheckPoint(from);
  engine::Vector3 toward = (aiPoints[closest]->Transform().Position() - from.Transform().Position()).Normalized();
  // A negative dot product means the nearest checkpoint is already behind, so the next in order is
  // taken. After the last one this returns Length(), an index the caller relies on NegativeList to
  // accept.
  return engine::Vector3::Dot(from.Transform().Forward(), toward) < 0 ? closest + 1 : closest;
}

void Steering::PositionPlayer() {
  Player* car = global->Player();
  if (!car) return;
  engine::GameObject& checkpoint = *aiPoints[GetClosestCheckPoint(car->GameObject())];
  float d = engine::Vector3::Distance(checkpoint.Transform().Position(), platform->Transform().Position());
  // This sets the height to 0, so PositionPlayersY has to follow to lift the car onto the ground.
  car->Transform().SetPosition({0, 0, -d});
  PositionPlayersY();
}

void Steering::PositionPlayersY() {
  Player* car = global->Player();
  if (!car) return;
  engine::Transform& transform = car->Transform();
  const auto& box = car->GameObject().RequireComponent<engine::BoxCollider>();
  engine::Vector3 position = transform.Position();
  // Half the scaled box height, taking the box as centred on the object: size 2 at scale 0.5 gives
  // 0.5.
  transform.SetPosition({position.x, box.size.y * 0.5f * transform.LocalScale().y, position.z});
}

}  // namespace whirlix
