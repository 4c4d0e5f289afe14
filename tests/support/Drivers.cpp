#include "support/Drivers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "engine/assets/Resources.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/app/GameSetup.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "game/profile/SecurePlayerPrefs.h"
#include "game/profile/UserData.h"
#include "support/CarScene.h"
#include "support/Program.h"

namespace whirlix::testing {
namespace fs = std::filesystem;
namespace {

constexpr float Pi = 3.14159265f;
constexpr int FramesPerSecond = 60;
constexpr const char* PlayPath = "/Ui/Menu/Play";

// Degrees the platform must still turn to bring world point `p` to the car's line (the car
// sits at (0, 0, -r)): the platform turns +z towards +x, so points ahead lie at positive x.
float DegreesAhead(engine::Vector3 p) { return std::atan2(p.x, -p.z) * 180 / Pi; }

// A collider's half extents along the platform's radius at `p` and across it.
std::pair<float, float> HalfExtents(const engine::Collider& collider, engine::Vector3 p) {
  const engine::Transform& transform = collider.Transform();
  engine::Vector3 scale = transform.LossyScale();
  engine::Vector3 out = engine::Vector3{p.x, 0, p.z}.Normalized();
  engine::Vector3 across{-out.z, 0, out.x};
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
    engine::Vector3 half = engine::Vector3::Scale(box->size, scale) * 0.5f;
    auto along = [&](engine::Vector3 axis) {
      return std::fabs(engine::Vector3::Dot(transform.Right() * half.x, axis)) +
             std::fabs(engine::Vector3::Dot(transform.Forward() * half.z, axis));
    };
    return {along(out), along(across)};
  }
  if (const auto* cylinder = dynamic_cast<const engine::CylinderCollider*>(&collider)) {
    float r = cylinder->radius * std::max(scale.x, scale.z);
    return {r, r};
  }
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
    float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
    return {r, r};
  }
  return {0.02f, 0.02f};
}

// The chase camera: the first active camera under "Cameras".
const engine::Camera* ChaseCamera(engine::World& world) {
  engine::GameObject* cameras = world.Find("Cameras");
  if (!cameras) return nullptr;
  for (engine::Transform* child : cameras->Transform().Children()) {
    engine::GameObject& object = child->GameObject();
    if (!object.ActiveInHierarchy()) continue;
    if (const auto* camera = object.GetComponent<engine::Camera>()) return camera;
  }
  return nullptr;
}

Player* CarOf(engine::World& world) {
  engine::GameObject* global = world.Find("/Global");
  Global* root = global ? global->GetComponent<Global>() : nullptr;
  return root ? root->Player() : nullptr;
}

bool RunBegun(engine::World& world) {
  engine::GameObject* steering = world.Find("/Steering");
  Steering* steer = steering ? steering->GetComponent<Steering>() : nullptr;
  return steer && !steer->AiEnabled();
}

int CoinsOf(engine::World& world) {
  engine::GameObject* global = world.Find("/Global");
  Global* root = global ? global->GetComponent<Global>() : nullptr;
  return root && root->UserData() ? root->UserData()->Coins() : 0;
}

int TicketsOf(engine::World& world) {
  engine::GameObject* ui = world.Find("/Ui");
  Ui* hud = ui ? ui->GetComponent<Ui>() : nullptr;
  return hud ? hud->Score() : 0;
}

// Least-squares line through (t, v): the value at `at` and the slope.
std::pair<float, float> FitLine(const std::vector<std::pair<double, float>>& points, double at) {
  if (points.empty()) return {0, 0};
  if (points.size() == 1) return {points[0].second, 0};
  double st = 0, sv = 0;
  for (const auto& [t, v] : points) st += t, sv += v;
  const double n = static_cast<double>(points.size()), mt = st / n, mv = sv / n;
  double stt = 0, stv = 0;
  for (const auto& [t, v] : points) stt += (t - mt) * (t - mt), stv += (t - mt) * (v - mv);
  const double slope = stt > 0 ? stv / stt : 0;
  return {static_cast<float>(mv + slope * (at - mt)), static_cast<float>(slope)};
}

// What the driver plans against: the obstacles ahead in the platform's polar terms.
struct Blocker {
  float ahead;         // degrees the platform must turn to bring it to the car
  float halfDegrees;   // half its extent across, in degrees at its radius
  float inner, outer;  // the radii it covers
};

// Lanes across the platform and time in slices from now to the end of what is in view: a lane
// is blocked in a slice while an obstacle over it passes the car. Working back from the end of
// the view, a lane is safe in a slice when it is free and a safe lane of the next slice lies
// within the car's sideways reach. Answers the radius to make for.
float TargetRadius(const std::vector<Blocker>& blockers, float spin, float viewDegrees,
                   float carRadius, float carHalfWidth, float reach, float infield, int& committed) {
  // A player tells positions apart to about 2 cm of the deck, and keeps 2 cm clear of things.
  constexpr float Inner = 0.28f, LaneWidth = 0.02f, Slice = 0.05f, Margin = 0.02f;
  const int lanes = static_cast<int>((Player::RimRadius - 0.04f - Inner) / LaneWidth);
  spin = std::max(spin, 5.0f);
  const int slices = std::clamp(static_cast<int>(viewDegrees / spin / Slice), 2, 80);
  std::vector<char> blocked(static_cast<std::size_t>(lanes * slices), 0);
  auto cell = [&](int slice, int lane) -> char& {
    return blocked[static_cast<std::size_t>(slice * lanes + lane)];
  };
  auto laneOf = [&](float radius) { return static_cast<int>(std::floor((radius - Inner) / LaneWidth)); };
  const float carHalfDegrees = 0.07f / std::max(carRadius, 0.3f) * 180 / Pi;
  for (const Blocker& b : blockers) {
    float from = (b.ahead - b.halfDegrees - carHalfDegrees - 2) / spin;
    float to = (b.ahead + b.halfDegrees + carHalfDegrees + 2) / spin;
    int laneLo = std::max(0, laneOf(b.inner - carHalfWidth - Margin));
    int laneHi = std::min(lanes - 1, laneOf(b.outer + carHalfWidth + Margin));
    int sliceLo = std::max(0, static_cast<int>(std::floor(from / Slice)));
    int sliceHi = std::min(slices - 1, static_cast<int>(std::ceil(to / Slice)));
    for (int t = sliceLo; t <= sliceHi; ++t) {
      for (int lane = laneLo; lane <= laneHi; ++lane) cell(t, lane) = 1;
    }
  }
  // The infield's kerb is always beside the car.
  const int kerbLanes = std::min(lanes, laneOf(infield + carHalfWidth + Margin) + 1);
  for (int t = 0; t < slices; ++t) {
    for (int lane = 0; lane < kerbLanes; ++lane) cell(t, lane) = 1;
  }
  const int step = std::max(1, static_cast<int>(std::round(reach * Slice / LaneWidth)));
  // last[t][lane]: the last slice a car in that lane at slice t reaches without meeting
  // anything, worked back from the end of the view (beyond it counts as free).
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
  const int here = std::clamp(laneOf(carRadius), 0, lanes - 1);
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
  const int within = std::max(1, step * std::max(due, 1));
  int best = here, bestLast = -2;
  // A lane already chosen is kept while it lasts as long as any: no changing of minds midway.
  if (committed >= 0 && std::abs(committed - here) <= within) {
    best = committed;
    // A player does not change their mind for a gap that is barely better.
    bestLast = lastAt(due, committed) + 2;
  }
  for (int lane = std::max(0, here - within); lane <= std::min(lanes - 1, here + within); ++lane) {
    int lasts = lastAt(due, lane);
    if (lasts > bestLast ||
        (lasts == bestLast && best != committed && std::abs(lane - here) < std::abs(best - here))) {
      bestLast = lasts;
      best = lane;
    }
  }
  // The middle of the lanes that last as long there, not their very edge.
  int lo = best, hi = best;
  while (lo > 0 && lastAt(due, lo - 1) == bestLast && best - lo < 2) --lo;
  while (hi < lanes - 1 && lastAt(due, hi + 1) == bestLast && hi - best < 2) ++hi;
  const int aim = best == committed ? committed : (lo + hi) / 2;
  committed = aim;
  return Inner + LaneWidth * (static_cast<float>(aim) + 0.5f);
}

}  // namespace

int RandomDriver::Key(engine::Engine&, long long frame) {
  if (frame >= until) {
    if (key != 0 || until == 0) {
      key = 0;
      until = frame + std::uniform_int_distribution<int>(6, 60)(random);  // rests 0.1-1 s
    } else {
      key = std::bernoulli_distribution(0.5)(random) ? -1 : 1;
      until = frame + std::uniform_int_distribution<int>(6, 18)(random);  // presses 100-300 ms
    }
  }
  return key;
}

HumanDriver::HumanDriver(const HumanLimits& limits, unsigned seed, int screenWidth, int screenHeight)
    : limits(limits),
      random(seed),
      width(screenWidth),
      height(screenHeight),
      trace(std::getenv("WHIRLIX_BOT_TRACE") != nullptr) {}

Glimpse HumanDriver::Look(engine::Engine& engine) {
  engine::World& world = engine.World();
  Glimpse glimpse;
  glimpse.time = engine.Time().TimeSinceStart();
  std::normal_distribution<float> jitter(0, limits.noise * Player::RimRadius);
  const engine::Camera* camera = ChaseCamera(world);
  auto shows = [&](engine::Vector3 p) {
    if (!camera) return false;
    engine::Vector3 s = camera->WorldToScreenPoint(p, width, height);
    return s.z > camera->nearClipPlane && s.x >= 0 && s.x <= static_cast<float>(width) && s.y >= 0 &&
           s.y <= static_cast<float>(height);
  };
  auto noisy = [&](engine::Vector3 p) { return engine::Vector3{p.x + jitter(random), p.y, p.z + jitter(random)}; };
  if (Player* car = CarOf(world)) {
    engine::Vector3 p = car->Transform().Position();
    glimpse.carSeen = shows(p);
    glimpse.car = noisy(p);
  }
  // The platform's turn, judged from the deck's marks near the car: a mark 0.7 out, seen with
  // the same noise as everything else.
  if (engine::GameObject* platform = world.FindWithTag("Platform")) {
    engine::Vector3 mark = platform->Transform().Rotation() * engine::Vector3{0, 0, -0.7f};
    glimpse.platformAngle = DegreesAhead(noisy(mark));
  }
  std::vector<engine::GameObject*> objects = world.FindGameObjectsWithTag("Obstacle");
  for (engine::GameObject* drum : world.FindGameObjectsWithTag("MetalMade")) objects.push_back(drum);
  for (engine::GameObject* object : objects) {
    if (!object->ActiveInHierarchy()) continue;
    const auto* collider = object->GetComponent<engine::Collider>();
    if (!collider) continue;
    engine::Vector3 p = object->Transform().Position();
    if (Radius(p) < 0.05f) {  // the infield's kerb ring round the centre
      float reach = HalfExtents(*collider, {0, 0, 1}).first;
      if (shows({0, p.y, -reach})) glimpse.infield = reach + jitter(random);
      continue;
    }
    if (!shows(p)) continue;
    auto [radial, across] = HalfExtents(*collider, p);
    glimpse.things.push_back({object, noisy(p), radial, across});
  }
  return glimpse;
}

int HumanDriver::Plan(engine::Engine& engine, double now) {
  // What was on screen a reaction time ago is the newest thing the driver knows.
  std::size_t newest = seen.size();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].time <= now - limits.reactionSeconds + 1e-6) newest = i;
  }
  if (newest == seen.size()) return 0;
  const Glimpse& late = seen[newest];
  if (late.infield > 0) infield = late.infield;
  // Speeds from what it saw over the frames before: the platform's turn over half a second,
  // the car's drift outwards over a quarter.
  std::vector<std::pair<double, float>> angles, radii;
  float unwrap = 0, previous = 0;
  for (std::size_t i = 0; i <= newest; ++i) {
    const Glimpse& g = seen[i];
    if (i > 0) {
      float step = g.platformAngle - previous;
      if (step > 180) unwrap -= 360;
      if (step < -180) unwrap += 360;
    }
    previous = g.platformAngle;
    if (g.time >= late.time - 0.5) angles.push_back({g.time, g.platformAngle + unwrap});
    if (g.carSeen && g.time >= late.time - 0.25) radii.push_back({g.time, Radius(g.car)});
  }
  const float spin = -FitLine(angles, late.time).second;  // degrees per second, points come closer
  auto [radius, slide] = FitLine(radii, late.time);
  if (radii.empty()) return 0;
  // Where things are now, as far as the driver can tell: the platform turned on at the speed it
  // had, and its car moved as the keys it held since then make it move (a player knows the feel
  // of the car: a steady slide while a key is held, taken up and let go at the car's grip).
  Player* car = CarOf(engine.World());
  if (!car) return 0;
  const float mass = car->GameObject().RequireComponent<engine::Rigidbody>().Mass();
  const float kept = 1 / (1 + car->grip * 0.02f);
  const float fullSlide = car->turnImpulse / mass * kept / std::max(1 - kept, 0.01f) * 0.9f;
  const float response = std::max(car->grip * 0.6f, 1.0f);
  for (const auto& [time, key] : keysHeld) {
    if (time < late.time) continue;
    slide += (static_cast<float>(key) * fullSlide - slide) * std::min(response / 60.0f, 1.0f);
    radius += slide / 60.0f;
  }
  const float lateness = static_cast<float>(now - late.time);
  std::vector<Blocker> blockers;
  float farthest = 30;
  for (const Glimpse::Thing& thing : late.things) {
    // Where it is, judged from the last third of a second of looking at it, not one glance:
    // its radius and its place along the track, turned back to the moment of the late glimpse.
    float r = 0, ahead = 0;
    int looks = 0;
    for (std::size_t i = 0; i <= newest; ++i) {
      const Glimpse& g = seen[i];
      if (g.time < late.time - 0.33) continue;
      for (const Glimpse::Thing& other : g.things) {
        if (other.id != thing.id) continue;
        r += Radius(other.position);
        ahead += DegreesAhead(other.position) - spin * static_cast<float>(late.time - g.time);
        ++looks;
      }
    }
    r /= static_cast<float>(looks);
    ahead = ahead / static_cast<float>(looks) - spin * lateness;
    if (ahead < -30 || ahead > 180) continue;
    farthest = std::max(farthest, ahead);
    blockers.push_back({ahead, thing.tangentHalf / std::max(r, 0.1f) * 180 / Pi, r - thing.radialHalf,
                        r + thing.radialHalf});
  }
  const float halfWidth = car->GameObject().RequireComponent<engine::BoxCollider>().size.x * 0.5f *
                          car->Transform().LossyScale().x;
  const float target = TargetRadius(blockers, spin, farthest + 10, radius, halfWidth, fullSlide * 0.6f,
                                    infield, committed);
  const float stop = radius + slide / std::max(car->grip, 1.0f);
  // Steering starts when the car is clearly off its aim and stops once it is near it.
  const float start = 0.03f, enough = 0.01f;
  const float off = stop - target;
  int key = 0;
  if (off > start || (held < 0 && off > enough)) key = -1;      // towards the centre
  else if (off < -start || (held > 0 && off < -enough)) key = 1;  // out towards the rim
  if (trace) {
    std::fprintf(stderr, "t %.2f saw %.2f: r %.3f slide %.2f spin %.1f things %zu infield %.2f -> est %.3f target %.3f want %d\n",
                 now, late.time, Radius(late.car), slide, spin, late.things.size(), infield, radius, target, key);
  }
  return key;
}

int HumanDriver::Hands(int wanted, long long frame) {
  while (!changes.empty() && changes.front() <= frame - FramesPerSecond) changes.pop_front();
  const long long minHold = static_cast<long long>(std::ceil(limits.minHoldSeconds * FramesPerSecond - 1e-3));
  if (wanted == held || frame - heldSince < minHold ||
      static_cast<int>(changes.size()) >= limits.changesPerSecond) {
    return held;
  }
  held = wanted;
  heldSince = frame;
  changes.push_back(frame);
  return held;
}

int HumanDriver::Key(engine::Engine& engine, long long frame) {
  const double now = engine.Time().TimeSinceStart();
  seen.push_back(Look(engine));
  while (seen.size() > 2 && seen[1].time < now - limits.reactionSeconds - 0.6) seen.pop_front();
  const int key = Hands(Plan(engine, now), frame);
  keysHeld.push_back({now, key});
  while (keysHeld.size() > 1 && keysHeld.front().first < now - limits.reactionSeconds - 0.2) keysHeld.pop_front();
  if (trace) std::fprintf(stderr, "frame %lld key %d\n", frame, key);
  return key;
}

std::unique_ptr<Driver> MakeDriver(const std::string& name, unsigned seed, int screenWidth,
                                   int screenHeight) {
  if (name == "idle") return std::make_unique<IdleDriver>();
  if (name == "random") return std::make_unique<RandomDriver>(seed);
  for (const HumanLimits& limits : {Novice, Casual, Skilled}) {
    if (name == limits.name) return std::make_unique<HumanDriver>(limits, seed, screenWidth, screenHeight);
  }
  // "probe-MS-NOISE-HOLDMS-CHANGES": a driver of any limits, to look at the model itself.
  if (name.rfind("probe-", 0) == 0) {
    static std::string label = name;
    float ms = 0, noise = 0, hold = 0;
    int rate = 0;
    if (std::sscanf(name.c_str(), "probe-%f-%f-%f-%d", &ms, &noise, &hold, &rate) != 4) {
      throw std::invalid_argument("probe-MS-NOISE-HOLDMS-CHANGES, got \"" + name + "\"");
    }
    return std::make_unique<HumanDriver>(HumanLimits{label.c_str(), ms / 1000, hold / 1000, rate, noise}, seed,
                                         screenWidth, screenHeight);
  }
  throw std::invalid_argument("unknown driver \"" + name + "\" (idle, random, novice, casual, skilled)");
}

namespace {

// The program's headless platform, with the driver's hands instead of a script file: fixed
// 1/60 s frames; a tap pressed in one frame and released in the next; keys applied as a
// script's keydown and keyup lines are, and written down as such.
class LivePlatform final : public engine::Platform {
 public:
  LivePlatform(Driver& driver, long long tapFrame) : driver(driver), tapFrame(tapFrame) {}

  void PollEvents(engine::Engine& engine) override {
    engine::Input& input = engine.Input();
    for (engine::Vector2 point : tapsToRelease) input.SetPointer(point, false);
    tapsToRelease.clear();
    const long long frame = engine.Time().FrameCount();
    if (frame == tapFrame) Tap(engine, frame);
    if (frame > tapFrame && !driving && RunBegun(engine.World())) driving = true;
    if (!driving) return;
    const int key = driver.Key(engine, frame);
    if (key == held) return;
    if (held != 0) Keys(engine, frame, held, false);
    if (key != 0) Keys(engine, frame, key, true);
    held = key;
  }
  float FrameDuration(engine::Engine&) override { return engine::Time::HeadlessDeltaTime; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return true; }

  std::ostringstream script;
  bool driving = false;

 private:
  void Tap(engine::Engine& engine, long long frame) {
    engine::GameObject* target = engine.World().Find(PlayPath);
    engine::TapRouter* router = engine.GetModule<engine::TapRouter>();
    std::optional<engine::Vector2> point = target && router ? router->TapPointOf(engine, *target) : std::nullopt;
    if (!point) throw std::runtime_error("no PLAY control to tap at frame " + std::to_string(frame));
    engine.Input().ReportDevice(engine::InputDevice::Mouse);
    engine.Input().SetPointer(*point, true);
    tapsToRelease.push_back(*point);
    script << frame << " tap " << PlayPath << "\n";
  }
  void Keys(engine::Engine& engine, long long frame, int key, bool down) {
    if (down) engine.Input().ReportDevice(engine::InputDevice::Keyboard);
    engine.Input().SetKey(key < 0 ? engine::KeyCode::LeftArrow : engine::KeyCode::RightArrow, down);
    script << frame << (down ? " keydown " : " keyup ") << (key < 0 ? "Left" : "Right") << "\n";
  }

  Driver& driver;
  long long tapFrame;
  std::vector<engine::Vector2> tapsToRelease;
  int held = 0;
};

engine::LaunchOptions Headless(const fs::path& dataDir, int width, int height) {
  engine::LaunchOptions options;
  options.headless = true;
  options.dataDir = dataDir;
  options.windowWidth = width;
  options.windowHeight = height;
  options.windowSizeGiven = true;
  return options;
}

std::unique_ptr<engine::Engine> ProgramEngine(const fs::path& dataDir, int width, int height) {
  Global::ForgetCreatedForTests();
  engine::Log::Clear();
  return MakeGameEngine(Headless(dataDir, width, height), dataDir, engine::Resources::DefaultRoots());
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace

void WriteProfile(const fs::path& dataDir, int car, int width, int height) {
  const std::string name = CarScene::CarName(car);
  fs::create_directories(dataDir);
  auto engine = ProgramEngine(dataDir, width, height);
  auto password = [&](const char* key) {
    return engine->Config().GetString(std::string("profile.") + key);
  };
  SecurePlayerPrefs::SetInt("SelectedCar", car, password("KeySelectedCar"));
  SecurePlayerPrefs::SetBool(name, false, password("KeyCarLock"));
  engine::PlayerPrefs::Save();
}

PlayedRun PlayProgramRun(const RunPlan& plan, Driver& driver, const fs::path& profile, const fs::path& work) {
  const fs::path dataDir = work / "played";
  CopyFolder(profile, dataDir);
  auto engine = ProgramEngine(dataDir, plan.width, plan.height);
  auto owned = std::make_unique<LivePlatform>(driver, plan.playFrame);
  LivePlatform& platform = *owned;
  engine->SetPlatform(std::move(owned));
  engine->LoadSceneNow("Splash");
  PlayedRun played;
  RunResult& result = played.result;
  result.tapFrame = plan.playFrame;
  const long long limitFrame = plan.playFrame + static_cast<long long>(plan.limitSeconds * FramesPerSecond);
  int startCoins = 0;
  for (long long frame = 0;; ++frame) {
    if (frame == plan.playFrame) startCoins = CoinsOf(engine->World());
    engine->RunFrame();
    if (frame > plan.playFrame + 30 && !platform.driving) {
      throw std::runtime_error("the tap on PLAY at frame " + std::to_string(plan.playFrame) + " began no run");
    }
    Player* car = CarOf(engine->World());
    result.crashed = platform.driving && car && car->IsDead();
    if (result.crashed || frame >= limitFrame) {
      result.endFrame = frame;
      break;
    }
  }
  result.seconds = static_cast<float>(result.endFrame + 1 - result.tapFrame) / FramesPerSecond;
  result.tickets = TicketsOf(engine->World());
  result.coins = CoinsOf(engine->World()) - startCoins;
  // The replay's evidence: the profile before the tap, the frame before the end and the end.
  platform.script << result.tapFrame - 1 << " dump start.json\n"
                  << result.endFrame - 1 << " dump before.json\n"
                  << result.endFrame << " dump end.json\n"
                  << result.endFrame + 1 << " quit\n";
  played.script = platform.script.str();
  return played;
}

RunResult ReplayRun(const RunPlan& plan, const PlayedRun& played, const fs::path& profile, const fs::path& work) {
  const fs::path dataDir = work / "replayed", scripts = work / "replay";
  CopyFolder(profile, dataDir);
  fs::create_directories(scripts);
  WriteFile(scripts / "run.txt", played.script);
  Finished finished = RunWhirlix(work / "program",
                                 {"--headless", "--data-dir", dataDir.string(), "--window",
                                  std::to_string(plan.width) + "x" + std::to_string(plan.height), "--script",
                                  (scripts / "run.txt").string(), "--dump-state", (scripts / "exit.json").string()});
  if (finished.exitCode != 0) throw std::runtime_error("the replay failed: " + finished.Describe());
  nlohmann::json start = ReadDump(scripts / "start.json"), before = ReadDump(scripts / "before.json"),
                 end = ReadDump(scripts / "end.json");
  RunResult result;
  result.tapFrame = played.result.tapFrame;
  result.endFrame = played.result.endFrame;
  const bool aliveBefore = !before["car"]["crashed"].get<bool>();
  result.crashed = aliveBefore && end["car"]["crashed"].get<bool>();
  if (!aliveBefore) result.endFrame = -1;  // crashed earlier than in process
  result.seconds = played.result.seconds;
  result.tickets = end["ui"]["score"].get<int>();
  result.coins = end["profile"]["Coins"].get<int>() - start["profile"]["Coins"].get<int>();
  if (end["garage"]["model"].get<std::string>() != CarScene::CarName(plan.car)) result.endFrame = -2;
  return result;
}

KeyTiming MeasureKeys(const std::string& script) {
  KeyTiming timing;
  std::istringstream in(script);
  std::vector<long long> changeFrames;
  int down = 0;  // keys held
  long long lastFrame = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long frame = 0;
    std::string command;
    if (!(words >> frame >> command)) continue;
    if (command != "keydown" && command != "keyup") continue;
    down += command == "keydown" ? 1 : -1;
    // A switch (keyup and keydown on one frame) is one change.
    if (frame != lastFrame) changeFrames.push_back(frame);
    lastFrame = frame;
  }
  timing.changes = static_cast<int>(changeFrames.size());
  for (std::size_t i = 1; i < changeFrames.size(); ++i) {
    timing.shortestState = std::min(timing.shortestState, static_cast<int>(changeFrames[i] - changeFrames[i - 1]));
  }
  for (std::size_t i = 0, j = 0; i < changeFrames.size(); ++i) {
    while (changeFrames[j] <= changeFrames[i] - FramesPerSecond) ++j;
    timing.mostChangesInASecond = std::max(timing.mostChangesInASecond, static_cast<int>(i - j + 1));
  }
  return timing;
}

RunResult PlayRun(CarScene& scene, Driver& driver, int playFrame, float limitSeconds) {
  scene.game.RunFrames(playFrame);
  scene.TapPlay();
  for (int i = 0; i < 10 && scene.Steer().AiEnabled(); ++i) scene.game.RunFrames(1);
  if (scene.Steer().AiEnabled()) throw std::runtime_error("the tap on PLAY began no run");
  engine::Engine& engine = scene.game.engine;
  const double start = engine.Time().TimeSinceStart();
  const int startCoins = CoinsOf(engine.World());
  RunResult result;
  const int limitFrames = static_cast<int>(limitSeconds * FramesPerSecond);
  for (int frame = 0; frame < limitFrames && !scene.Car().IsDead(); ++frame) {
    int key = driver.Key(engine, engine.Time().FrameCount());
    engine.Input().SetKey(engine::KeyCode::LeftArrow, key < 0);
    engine.Input().SetKey(engine::KeyCode::RightArrow, key > 0);
    scene.game.RunFrames(1);
  }
  result.crashed = scene.Car().IsDead();
  result.seconds = static_cast<float>(engine.Time().TimeSinceStart() - start);
  result.tickets = scene.Hud().Score();
  result.coins = CoinsOf(engine.World()) - startCoins;
  engine.Input().SetKey(engine::KeyCode::LeftArrow, false);
  engine.Input().SetKey(engine::KeyCode::RightArrow, false);
  return result;
}

}  // namespace whirlix::testing
