#include "support/Drivers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "game/profile/UserData.h"
#include "game/app/Global.h"

namespace whirlix::testing {
namespace {

constexpr float Pi = 3.14159265f;

void HoldKeys(CarScene& scene, int key) {
  engine::Input& input = scene.game.engine.Input();
  input.SetKey(engine::KeyCode::LeftArrow, key < 0);
  input.SetKey(engine::KeyCode::RightArrow, key > 0);
}

// Degrees the platform must still turn to bring platform point `p` to the car at (0, 0, -r):
// the platform turns +z towards +x, so points ahead of the car lie at positive x.
float DegreesAhead(engine::Vector3 p) {
  float angle = std::atan2(p.x, -p.z) * 180 / Pi;  // 0 at the car's line, positive ahead
  return angle;
}

// The radial half-extent of a collider whose object sits at `p`.
float RadialHalfExtent(const engine::Collider& collider, engine::Vector3 p) {
  const engine::Transform& transform = collider.Transform();
  engine::Vector3 scale = transform.LossyScale();
  engine::Vector3 out = engine::Vector3{p.x, 0, p.z}.Normalized();
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
    engine::Vector3 half = engine::Vector3::Scale(box->size, scale) * 0.5f;
    return std::fabs(engine::Vector3::Dot(transform.Right() * half.x, out)) +
           std::fabs(engine::Vector3::Dot(transform.Forward() * half.z, out));
  }
  if (const auto* cylinder = dynamic_cast<const engine::CylinderCollider*>(&collider)) {
    return cylinder->radius * std::max(scale.x, scale.z);
  }
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
    return sphere->radius * std::max({scale.x, scale.y, scale.z});
  }
  return 0.02f;
}

}  // namespace

void RandomDriver::Drive(CarScene& scene) {
  if (--framesLeft <= 0) {
    if (key != 0) {
      key = 0;
      framesLeft = std::uniform_int_distribution<int>(6, 60)(random);  // rest 0.1-1 s
    } else {
      key = std::bernoulli_distribution(0.5)(random) ? -1 : 1;
      framesLeft = std::uniform_int_distribution<int>(3, 30)(random);  // hold 0.05-0.5 s
    }
  }
  HoldKeys(scene, key);
}

Sight Look(CarScene& scene) {
  Sight sight;
  sight.time = static_cast<float>(scene.game.engine.Time().TimeSinceStart());
  engine::Vector3 car = scene.Car().Transform().Position();
  sight.carRadius = Radius(car);
  engine::Vector3 out = engine::Vector3{car.x, 0, car.z}.Normalized();
  sight.carSlide = engine::Vector3::Dot(scene.Body().Velocity(), out);
  sight.spin = scene.Platform().Speed();
  // Deadly obstacles, and the harmless drums too: a driver keeps clear of both.
  std::vector<engine::GameObject*> obstacles = scene.game.World().FindGameObjectsWithTag("Obstacle");
  for (engine::GameObject* drum : scene.game.World().FindGameObjectsWithTag("MetalMade")) obstacles.push_back(drum);
  for (engine::GameObject* object : obstacles) {
    engine::Vector3 p = object->Transform().Position();
    const auto* collider = object->GetComponent<engine::Collider>();
    if (!collider) continue;
    float r = Radius(p);
    if (r < 0.05f) {  // the infield: a ring that is always beside the car
      float reach = RadialHalfExtent(*collider, {0, 0, 1});
      sight.blockers.push_back({0, 0, reach});
      continue;
    }
    float ahead = DegreesAhead(p);
    if (ahead < -25 || ahead > ReactiveDriver::ViewDegrees) continue;
    float half = RadialHalfExtent(*collider, p);
    sight.blockers.push_back({ahead, r - half, r + half});
  }
  return sight;
}

float ReactiveDriver::TargetRadius(const Sight& now, float carRadius, float carHalfWidth,
                                   float reach) {
  // Lanes across the platform, and time in slices from now to the end of the view: a lane is
  // blocked in a slice while an obstacle over it passes the car. Working back from the end of
  // the view, a lane is safe in a slice when it is free and a safe lane of the next slice lies
  // within the car's sideways reach. The driver heads for the nearest lane that is safe.
  constexpr float Inner = 0.28f, LaneWidth = 0.005f, Slice = 0.02f, Margin = 0.012f;
  const int lanes = static_cast<int>((Player::RimRadius - 0.03f - Inner) / LaneWidth);
  const float spin = std::max(now.spin, 1.0f);
  const int slices = std::clamp(static_cast<int>(ViewDegrees / spin / Slice), 2, 200);
  std::vector<char> blocked(static_cast<std::size_t>(lanes * slices), 0);
  auto cell = [&](int slice, int lane) -> char& {
    return blocked[static_cast<std::size_t>(slice * lanes + lane)];
  };
  const float carHalfDegrees = 0.06f / std::max(carRadius, 0.3f) * 180 / Pi;
  for (const auto& b : now.blockers) {
    bool infield = b.ahead == 0 && b.inner == 0;
    float from = infield ? -1e9f : (b.ahead - carHalfDegrees - 1.5f) / spin;
    float to = infield ? 1e9f : (b.ahead + carHalfDegrees + 1.5f) / spin;
    int laneLo = std::max(0, static_cast<int>((b.inner - carHalfWidth - Margin - Inner) / LaneWidth));
    int laneHi = std::min(lanes - 1, static_cast<int>((b.outer + carHalfWidth + Margin - Inner) / LaneWidth) + 1);
    int sliceLo = std::max(0, static_cast<int>(std::floor(from / Slice)));
    int sliceHi = std::min(slices - 1, static_cast<int>(std::ceil(to / Slice)));
    for (int t = sliceLo; t <= sliceHi; ++t) {
      for (int lane = laneLo; lane <= laneHi; ++lane) cell(t, lane) = 1;
    }
  }
  const int step = std::max(1, static_cast<int>(reach * Slice / LaneWidth));
  // last[t][lane]: the last slice a car in that lane at slice t can reach without meeting
  // anything, worked back from the end of the view (slices beyond it count as free).
  std::vector<int> last(static_cast<std::size_t>(lanes * slices), 0);
  auto lastAt = [&](int slice, int lane) -> int& {
    return last[static_cast<std::size_t>(slice * lanes + lane)];
  };
  for (int lane = 0; lane < lanes; ++lane) {
    lastAt(slices - 1, lane) = cell(slices - 1, lane) ? slices - 2 : slices;
  }
  for (int t = slices - 2; t >= 0; --t) {
    for (int lane = 0; lane < lanes; ++lane) {
      if (cell(t, lane)) {
        lastAt(t, lane) = t - 1;
        continue;
      }
      int best = t;
      for (int d = -step; d <= step; ++d) {
        int other = lane + d;
        if (other >= 0 && other < lanes) best = std::max(best, lastAt(t + 1, other));
      }
      lastAt(t, lane) = best;
    }
  }
  const int here = std::clamp(static_cast<int>((carRadius - Inner) / LaneWidth), 0, lanes - 1);
  // The next time the car's own lane is blocked: by then it must be in a lane that lasts, and
  // it heads there now rather than at the last moment.
  int due = -1;
  for (int t = 0; t < slices && due < 0; ++t) {
    if (cell(t, here)) due = t;
  }
  if (due < 0) {
    committed = -1;
    return carRadius;
  }
  const int within = std::max(1, step * due);
  int best = here, bestLast = -2, lo = here, hi = here;
  // A lane already chosen is kept while it lasts as long as any: no changing of minds midway.
  if (committed >= 0 && std::abs(committed - here) <= within) {
    best = committed;
    bestLast = lastAt(due, committed);
  }
  for (int lane = std::max(0, here - within); lane <= std::min(lanes - 1, here + within); ++lane) {
    int lasts = lastAt(due, lane);
    if (lasts > bestLast ||
        (lasts == bestLast && best != committed && std::abs(lane - here) < std::abs(best - here))) {
      bestLast = lasts;
      best = lane;
    }
  }
  // The middle of the lanes that last as long there, within a few lanes, not their very edge.
  lo = hi = best;
  while (lo > 0 && lastAt(due, lo - 1) == bestLast && best - lo < 5) --lo;
  while (hi < lanes - 1 && lastAt(due, hi + 1) == bestLast && hi - best < 5) ++hi;
  int aim = best == committed ? committed : (lo + hi) / 2;
  committed = aim;
  // Never into something beside the car on the way: the straight path to the aim must be free
  // for the next few slices, or the car holds its lane for now.
  for (int k = 1; k < std::min(slices, 12); ++k) {
    int lane = here + std::clamp(aim - here, -step * k, step * k);
    if (cell(k, lane)) return carRadius;
  }
  return Inner + LaneWidth * (static_cast<float>(aim) + 0.5f);
}

void ReactiveDriver::Drive(CarScene& scene) {
  Sight current = Look(scene);
  seen.push_back(current);
  while (seen.size() > 1 && seen[1].time <= current.time - reaction) seen.pop_front();
  const Sight& old = seen.front();
  // Where things are now, as far as the driver can tell: the platform turned on at the speed it
  // had, and the car moved as the keys held since then make it move (a driver knows the feel of
  // the car: a steady slide of `fullSlide` while a key is held, taken up and let go at `grip`).
  Sight guess = old;
  const float late = current.time - old.time;
  for (auto& b : guess.blockers) {
    if (!(b.ahead == 0 && b.inner == 0)) b.ahead -= old.spin * late;
  }
  Player& car = scene.Car();
  const float mass = scene.Body().Mass();
  const float kept = 1 / (1 + car.grip * 0.02f);
  const float fullSlide = car.turnImpulse / mass * kept / std::max(1 - kept, 0.01f) * 0.9f;
  const float response = std::max(car.grip * 0.6f, 1.0f);
  float radius = old.carRadius, slide = old.carSlide;
  for (const auto& [time, key] : keys) {
    if (time < old.time) continue;
    slide += (static_cast<float>(key) * fullSlide - slide) * std::min(response / 60.0f, 1.0f);
    radius += slide / 60.0f;
  }
  const float halfWidth = car.GameObject().RequireComponent<engine::BoxCollider>().size.x * 0.5f *
                          car.Transform().LossyScale().x;
  const float target = TargetRadius(guess, radius, halfWidth, fullSlide * 0.6f);
  const float stop = radius + slide / std::max(car.grip, 1.0f);
  constexpr float Tolerance = 0.01f;
  int key = 0;
  if (stop > target + Tolerance) key = -1;       // towards the centre
  else if (stop < target - Tolerance) key = 1;   // away from it
  keys.push_back({current.time, key});
  while (!keys.empty() && keys.front().first < old.time - 0.1f) keys.pop_front();
  if (trace) {
    std::fprintf(stderr, "t %.2f r %.3f est %.3f slide %.2f target %.3f key %d\n", current.time,
                 current.carRadius, radius, slide, target, key);
  }
  HoldKeys(scene, key);
}

RunResult PlayRun(CarScene& scene, Driver& driver, int playFrame, float limitSeconds) {
  scene.game.RunFrames(playFrame);
  scene.TapPlay();
  for (int i = 0; i < 10 && scene.Steer().AiEnabled(); ++i) scene.game.RunFrames(1);
  if (scene.Steer().AiEnabled()) throw std::runtime_error("the tap on PLAY began no run");
  const double start = scene.game.engine.Time().TimeSinceStart();
  const int startCoins = scene.game.Get("/Global").RequireComponent<Global>().UserData()->Coins();
  RunResult result;
  const int limitFrames = static_cast<int>(limitSeconds * 60);
  for (int frame = 0; frame < limitFrames && !scene.Car().IsDead(); ++frame) {
    driver.Drive(scene);
    scene.game.RunFrames(1);
  }
  result.crashed = scene.Car().IsDead();
  result.seconds = static_cast<float>(scene.game.engine.Time().TimeSinceStart() - start);
  result.tickets = scene.Hud().Score();
  result.coins = scene.game.Get("/Global").RequireComponent<Global>().UserData()->Coins() - startCoins;
  HoldKeys(scene, 0);
  return result;
}

}  // namespace whirlix::testing
