// whirlix_soundgen: synthesises the game's sounds and music into an asset folder.
//
//   whirlix_soundgen OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/Audio/Sounds/{Engine,Skid,Crash,MetalHit,Shutter,Coin}.wav and
// OUTPUT_FOLDER/Audio/Musics/Music.wav. Every clip comes from fixed seeds, so a run writes the
// same bytes as the one before. docs/sounds.md describes the clips.

#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"
#include "tools/soundgen/Wav.h"

namespace {

struct Clip {
  const char* path;  // below the output folder
  whirlix::soundgen::Signal (*make)();
};

constexpr Clip Clips[] = {
    {"Audio/Sounds/Engine.wav", whirlix::soundgen::MakeEngine},
    {"Audio/Sounds/Skid.wav", whirlix::soundgen::MakeSkid},
    {"Audio/Sounds/Crash.wav", whirlix::soundgen::MakeCrash},
    {"Audio/Sounds/MetalHit.wav", whirlix::soundgen::MakeMetalHit},
    {"Audio/Sounds/Shutter.wav", whirlix::soundgen::MakeShutter},
    {"Audio/Sounds/Coin.wav", whirlix::soundgen::MakeCoin},
    {"Audio/Musics/Music.wav", whirlix::soundgen::MakeMusic},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: whirlix_soundgen OUTPUT_FOLDER\n";
    return 2;
  }
  std::filesystem::path output = argv[1];
  try {
    for (const Clip& clip : Clips) whirlix::soundgen::WriteWav(output / clip.path, clip.make());
  } catch (const std::exception& error) {
    std::cerr << "whirlix_soundgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
