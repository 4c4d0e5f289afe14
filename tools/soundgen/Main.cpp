// whirlix_soundgen: synthesises the game's sounds and music into an asset folder.
//
//   whirlix_soundgen OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/Audio/Sounds/{Engine,Skid,Crash,MetalHit,Shutter,Coin}.wav and
// OUTPUT_FOLDER/Audio/Musics/Music.wav. Every clip comes from fixed seeds, so a run writes the
// same bytes as the one before. docs/sounds.md describes the clips and their levels.

#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"
#include "tools/soundgen/Synth.h"
#include "tools/soundgen/Wav.h"

namespace {

struct Clip {
  const char* path;  // below the output folder
  whirlix::soundgen::Signal (*make)();
  // The clip's peak, dBFS: its level in the game's mix, where every source plays at volume 1.
  double peakDb;
};

// The mix. The music is the reference; the engine hum sits about 6 dB under it (RMS), the skid a
// little under it, and the one-shots stand clear above it (their loudest 10 ms 3 to 9 dB over
// the music's RMS). Together they leave headroom: the music, the engine, a full skid and a
// crash, a coin and a shutter landing at once stay about 1.5 dB under full scale (docs/audio.md
// has the figures). Raising one of these means finding the room for it in the others.
constexpr Clip Clips[] = {
    {"Audio/Sounds/Engine.wav", whirlix::soundgen::MakeEngine, -18.0},
    {"Audio/Sounds/Skid.wav", whirlix::soundgen::MakeSkid, -10.0},
    {"Audio/Sounds/Crash.wav", whirlix::soundgen::MakeCrash, -7.0},
    {"Audio/Sounds/MetalHit.wav", whirlix::soundgen::MakeMetalHit, -7.0},
    {"Audio/Sounds/Shutter.wav", whirlix::soundgen::MakeShutter, -4.0},
    {"Audio/Sounds/Coin.wav", whirlix::soundgen::MakeCoin, -8.0},
    {"Audio/Musics/Music.wav", whirlix::soundgen::MakeMusic, -4.0},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: whirlix_soundgen OUTPUT_FOLDER\n";
    return 2;
  }
  std::filesystem::path output = argv[1];
  try {
    for (const Clip& clip : Clips) {
      whirlix::soundgen::Signal signal = clip.make();
      whirlix::soundgen::Normalize(signal, clip.peakDb);
      whirlix::soundgen::WriteWav(output / clip.path, signal);
    }
  } catch (const std::exception& error) {
    std::cerr << "whirlix_soundgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
