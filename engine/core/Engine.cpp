#include "engine/core/Engine.h"

#include <fstream>
#include <map>

#include "engine/assets/SceneLoader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Worker.h"
#include "engine/render/TextMesh.h"
#include "engine/storage/FileOps.h"
#include "engine/storage/PlayerPrefs.h"

namespace engine {

Engine::Engine(EngineSettings engineSettings)
    : settings(std::move(engineSettings)), application(*this) {
  RegisterEngineComponents();
  if (settings.assetRoots.empty()) settings.assetRoots = Resources::DefaultRoots();
  resources = std::make_unique<engine::Resources>(settings.assetRoots, layers);
  if (resources->Resolve("config/layers.json")) {
    std::string file = "config/layers.json";
    try {
      layers = Layers::FromJson(ParseAssetJson(resources->ReadText(file), file));
    } catch (const AssetError&) {
      throw;
    } catch (const std::exception& error) {
      throw AssetError(file + ": " + error.what());
    }
  }
  LoadConfig();
  if (!settings.dataDir.empty()) {
    const std::filesystem::path profile = settings.dataDir / "prefs.json";
    // No dump or screenshot a script names may land on the profile or the files beside it.
    for (const char* suffix : {"", ".bak", ".tmp"}) ProtectFromOutput(profile.string() + suffix);
    // The games database too, before the games service first opens it (it protects a database
    // it opens elsewhere itself), and the files SQLite keeps beside it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      ProtectFromOutput((settings.dataDir / "games.db").string() + suffix);
    prefs = std::make_unique<SettingsStore>(profile);
    prefs->Load();
    PlayerPrefs::Use(prefs.get());
  }
  input.SetScreenSize(settings.screenWidth, settings.screenHeight);
  ApplySafeInsets();
  world = std::make_unique<engine::World>(this);
}

void Engine::LoadConfig() {
  std::string file = "config/game.json";
  if (auto path = resources->Resolve(file)) {
    try {
      config = Config::FromJson(ParseAssetJson(resources->ReadText(file), file));
    } catch (const AssetError&) {
      throw;
    } catch (const std::exception& error) {
      throw AssetError(file + ": " + error.what());
    }
  }
  config.ApplyEnvironment();
  for (const auto& [key, value] : settings.configOverrides) {
    if (!config.Set(key, value)) {
      Log::Warning("config", "--set " + key + ": not a key of config/game.json");
    }
  }
}

void Engine::ApplySafeInsets() {
  // A desktop or headless run plays a phone's notch and home bar from the configuration; a
  // platform that knows the screen's own insets (a browser) reports them as they change.
  const std::string text = config.GetString("screen.safe_insets", "0,0,0,0");
  if (std::optional<ScreenInsets> insets = ParseInsets(text)) {
    input.SetSafeInsets(*insets);
  } else {
    Log::Warning("config", "screen.safe_insets: \"" + text +
                               "\" is not TOP,RIGHT,BOTTOM,LEFT in pixels; using none");
  }
}

Engine::~Engine() {
  // Tasks hold frames that may refer to components; end them before the world goes.
  tasks.Clear();
  world.reset();
  modules.clear();
  if (prefs) PlayerPrefs::Use(nullptr);
}

void Engine::SetPlatform(std::unique_ptr<engine::Platform> value) { platform = std::move(value); }

EngineModule& Engine::AddModule(std::unique_ptr<EngineModule> module) {
  modules.push_back(std::move(module));
  return *modules.back();
}

// ---- scenes ----------------------------------------------------------------------------------

void Engine::LoadScene(std::string name) { sceneRequest = std::move(name); }

void Engine::LoadSceneNow(const std::string& name) {
  std::string file = "scenes/" + name + ".json";
  // Read and parse first: a missing or unreadable scene leaves the current one in place.
  nlohmann::json document = ParseAssetJson(resources->ReadText(file), file);
  world->UnloadSceneObjects();
  Log::Info("scene", "loading \"" + name + "\"");
  sceneName = name;
  try {
    BuildScene(document, file, *world, *resources, layers);
  } catch (...) {
    // Nothing of the bad file stays: no scene is loaded, only the objects kept across loads.
    sceneName.clear();
    throw;
  }
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->SceneLoaded(*this);
}

void Engine::ApplySceneLoad() {
  if (!sceneRequest) return;
  std::string name = std::move(*sceneRequest);
  sceneRequest.reset();
  LoadSceneNow(name);
}

// ---- running ---------------------------------------------------------------------------------

void Engine::RunFrame() {
  input.BeginFrame();
  if (platform) platform->PollEvents(*this);
  bool fixed = !platform || platform->FixedFrames();
  float duration = fixed ? Time::HeadlessDeltaTime : platform->FrameDuration(*this);
  time.realDeltaTime = std::clamp(duration, 0.0f, Time::MaxDeltaTime);
  frameDrawn = false;
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->InputPolled(*this);
  if (Paused()) {
    RunPausedFrame();
    return;
  }
  time.deltaTime = std::clamp(duration, 0.0f, Time::MaxDeltaTime);

  events.SetNow(time.time);
  tasks.SetNow(time.time);
  tasks.SetFrame(time.frameCount);
  events.Deliver(time.time);
  world->RunPendingStarts();
  RunPhysicsSteps();
  DeliverTaps();
  world->RunUpdates();
  // Waits are measured against the end of this frame: a task waiting one second resumes in
  // the frame during which that second is complete.
  tasks.SetNow(time.time + time.deltaTime);
  tasks.ResumeDue();
  RenderIfVisible();
  world->RemoveDestroyed();
  ApplySceneLoad();
  // Without threads, the work handed to a worker lane runs here (engine/core/Worker.h).
  RunWorkBetweenFrames();
  if (platform) platform->EndFrame(*this);

  time.time += time.deltaTime;
  CountFrame();
}

void Engine::RenderIfVisible() {
  if (platform && !platform->Visible()) return;
  frameDrawn = true;
  redrawRequested = false;
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->Render(*this);
}

void Engine::CountFrame() {
  ++time.frameCount;
  // A dump asked for during a frame describes the world once that frame is complete, as a
  // dump at exit after as many frames does.
  for (const auto& file : dumpRequests) WriteDump(file);
  dumpRequests.clear();
}

void Engine::RunPausedFrame() {
  // No game time passes while the application is paused, as on a phone sent to the
  // background: no service completions, starts, physics steps, taps, updates or task resumes,
  // and the clocks stand still, so resuming goes on from the very same state. Frames are still
  // counted (scripts address them), the picture stays on screen while the window shows, and
  // dumps are still written.
  time.deltaTime = 0;
  taps.clear();
  if (redrawRequested || !platform || !platform->KeepsStillPicture()) RenderIfVisible();
  // Work handed over goes on while paused, as a thread's would; its answers wait for the resume.
  RunWorkBetweenFrames();
  if (platform) platform->EndFrame(*this);
  CountFrame();
}

void Engine::RunPhysicsSteps() {
  // The physics clock follows the frame clock in whole steps; the remainder carries over.
  physicsClock += time.deltaTime;
  while (physicsClock >= Time::FixedDeltaTime - 1e-7) {
    physicsClock -= Time::FixedDeltaTime;
    time.inFixedStep = true;
    try {
      world->RunFixedUpdates();
      for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->PhysicsStep(*this, Time::FixedDeltaTime);
    } catch (...) {
      time.inFixedStep = false;
      throw;
    }
    time.inFixedStep = false;
  }
}

void Engine::QueueTap(GameObject& target) { taps.emplace_back(&target); }

void Engine::DeliverTaps() {
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->RouteTaps(*this);
  std::vector<Ref<GameObject>> due;
  due.swap(taps);
  for (const Ref<GameObject>& ref : due) {
    GameObject* target = ref.Get();
    if (!target || !target->ActiveInHierarchy()) continue;
    std::vector<Ref<Component>> receivers;
    for (const auto& component : target->Components()) receivers.emplace_back(component.get());
    for (const Ref<Component>& receiver : receivers) {
      if (Component* component = receiver.Get(); component && component->Started() &&
                                                 component->IsActiveAndEnabled()) {
        component->OnTapReleased();
      }
    }
  }
}

void Engine::Run(std::optional<long long> maxFrames) {
  while (!quitRequested && (!maxFrames || time.frameCount < *maxFrames)) RunFrame();
  Shutdown();
}

void Engine::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  world->BroadcastQuit();
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->Shutdown(*this);
}

void Engine::SetPaused(bool value) {
  const bool wasPaused = Paused();
  applicationPaused = value;
  ApplyPause(wasPaused);
}

void Engine::SetGamePaused(bool value) {
  const bool wasPaused = Paused();
  gamePaused = value;
  ApplyPause(wasPaused);
}

void Engine::ApplyPause(bool wasPaused) {
  const bool paused = Paused();
  if (paused == wasPaused) return;
  world->BroadcastPause(paused);
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->ApplicationPaused(*this, paused);
}

// ---- state dump ------------------------------------------------------------------------------

void Engine::AddDumpWriter(std::function<void(nlohmann::ordered_json&)> writer) {
  dumpWriters.push_back(std::move(writer));
}

nlohmann::ordered_json Engine::DumpState() {
  nlohmann::ordered_json dump;
  dump["frame"] = time.frameCount;
  dump["time"] = time.time;
  dump["scene"] = sceneName;
  for (auto& writer : dumpWriters) writer(dump);
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->Dump(*this, dump);

  // Paths as Find("/...") takes them; a later object of the same path is listed as "PATH#2".
  nlohmann::ordered_json objects = nlohmann::ordered_json::object();
  std::map<std::string, int> seen;
  world->ForEachObject([&](GameObject& object) {
    std::string path = object.Path();
    if (int count = ++seen[path]; count > 1) path += "#" + std::to_string(count);
    nlohmann::ordered_json entry;
    entry["active"] = object.ActiveSelf();
    entry["components"] = nlohmann::ordered_json::array();
    for (const auto& component : object.Components()) {
      entry["components"].push_back(component->ClassName());
    }
    if (auto* text = object.GetComponent<TextMesh>()) entry["text"] = text->Text();
    // World units, after every parent's placement (what a renderer or collider sees).
    Vector3 position = object.Transform().Position();
    entry["position"] = {position.x, position.y, position.z};
    objects[path] = std::move(entry);
  });
  dump["objects"] = std::move(objects);
  dump["log"] = Log::Recent(200);
  return dump;
}

bool Engine::WriteDump(const std::filesystem::path& file) {
  std::string text = DumpState().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // A FIFO, a device or the profile is refused, never waited on or written over.
  if (std::string error = WriteOutputFile(file, text); !error.empty()) {
    Log::Error("dump", "state dump: " + error);
    return false;
  }
  return true;
}

void Engine::RequestDump(std::filesystem::path file) { dumpRequests.push_back(std::move(file)); }

}  // namespace engine
