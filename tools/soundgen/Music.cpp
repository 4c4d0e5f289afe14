// The music loop. Index: timing; the score; instruments; drums; effects; the mix.

#include "tools/soundgen/Music.h"

#include <array>
#include <vector>

namespace whirlix::soundgen {

namespace {

// ---- timing ----------------------------------------------------------------------------------
// At 125 BPM a sixteenth note is exactly 5292 samples, so every note starts on a whole sample
// and the loop is exactly 16 bars long.
constexpr std::size_t Sixteenth = SampleRate * 60 / 125 / 4;
constexpr std::size_t Beat = 4 * Sixteenth;
constexpr std::size_t BarLength = 16 * Sixteenth;
constexpr int Bars = 16;
constexpr std::size_t LoopLength = Bars * BarLength;
constexpr double SixteenthSeconds = static_cast<double>(Sixteenth) / SampleRate;

std::size_t At(int bar, int sixteenth) {
  return static_cast<std::size_t>(bar) * BarLength +
         static_cast<std::size_t>(sixteenth) * Sixteenth;
}

// ---- the score -------------------------------------------------------------------------------
struct Chord {
  int bass;                // MIDI note of the bass's root
  std::array<int, 3> pad;  // the pad's voicing, around middle C
};
constexpr Chord C{36, {60, 64, 67}}, G{43, {59, 62, 67}}, Am{45, {57, 60, 64}}, F{41, {57, 60, 65}},
    Em{40, {55, 59, 64}};
// I–V–vi–IV twice, a turn through IV–V–iii–vi, and back round by IV–V–I–V to the top.
constexpr std::array<Chord, Bars> Progression = {C, G, Am, F,  C, G, Am, F,
                                                 F, G, Em, Am, F, G, C,  G};

struct Note {
  int bar, at, length, pitch;  // start and length in sixteenths, MIDI pitch
};
// The lead enters at the fifth bar.
const std::vector<Note> Melody = {
    {4, 0, 2, 76},   {4, 2, 2, 79},   {4, 4, 3, 84},   {4, 8, 2, 83},   {4, 10, 2, 79},
    {4, 12, 4, 76},  {5, 0, 2, 74},   {5, 2, 2, 79},   {5, 4, 3, 83},   {5, 8, 2, 81},
    {5, 10, 2, 79},  {5, 12, 4, 74},  {6, 0, 2, 72},   {6, 2, 2, 76},   {6, 4, 3, 81},
    {6, 8, 2, 79},   {6, 10, 2, 76},  {6, 12, 2, 72},  {6, 14, 2, 74},  {7, 0, 2, 72},
    {7, 2, 2, 77},   {7, 4, 4, 81},   {7, 8, 2, 79},   {7, 10, 2, 77},  {7, 12, 2, 76},
    {7, 14, 2, 74},  {8, 0, 6, 81},   {8, 6, 2, 79},   {8, 8, 2, 77},   {8, 10, 2, 81},
    {8, 12, 4, 84},  {9, 0, 6, 83},   {9, 6, 2, 81},   {9, 8, 2, 79},   {9, 10, 2, 83},
    {9, 12, 4, 86},  {10, 0, 4, 83},  {10, 4, 2, 79},  {10, 6, 2, 76},  {10, 8, 4, 79},
    {10, 12, 4, 83}, {11, 0, 6, 84},  {11, 6, 2, 83},  {11, 8, 4, 81},  {11, 12, 4, 76},
    {12, 0, 2, 81},  {12, 2, 2, 84},  {12, 4, 2, 81},  {12, 6, 2, 77},  {12, 8, 2, 79},
    {12, 10, 2, 81}, {12, 12, 4, 84}, {13, 0, 2, 83},  {13, 2, 2, 86},  {13, 4, 2, 83},
    {13, 6, 2, 79},  {13, 8, 2, 81},  {13, 10, 2, 83}, {13, 12, 4, 86}, {14, 0, 4, 84},
    {14, 4, 2, 79},  {14, 6, 2, 76},  {14, 8, 2, 79},  {14, 10, 2, 84}, {14, 12, 2, 86},
    {14, 14, 2, 84}, {15, 0, 6, 83},  {15, 6, 2, 81},  {15, 8, 2, 79},  {15, 10, 2, 77},
    {15, 12, 4, 74}};

// ---- instruments -----------------------------------------------------------------------------
// Each renders one note from its start to the end of its release.

// Sine body and a filtered saw for bite; a little punch at the start.
Signal Bass(int pitch, double gate) {
  double hz = NoteHz(pitch), step = hz / SampleRate, phase = 0.0;
  Biquad tone = Biquad::LowPass(500.0, 0.9);
  Signal note(Samples(gate + 0.2));
  for (std::size_t n = 0; n < note.size(); ++n) {
    double t = Time(n);
    double level = Gate(t, 0.004, gate, 0.03) * (0.75 + 0.25 * std::exp(-t / 0.08));
    note[n] = level * (0.8 * std::sin(TwoPi * phase) + 0.5 * tone.Process(Saw(phase, step)));
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
  return note;
}

// Two saws 14 cents apart through a soft low-pass, swelling in and out.
Signal Pad(int pitch, double gate) {
  double hz = NoteHz(pitch);
  std::array<double, 2> steps = {hz * std::exp2(-7.0 / 1200) / SampleRate,
                                 hz * std::exp2(7.0 / 1200) / SampleRate};
  std::array<double, 2> phases = {0.0, 0.37};
  Biquad tone = Biquad::LowPass(1400.0, 0.7);
  Signal note(Samples(gate + 1.8));
  for (std::size_t n = 0; n < note.size(); ++n) {
    double sum = 0.0;
    for (std::size_t v = 0; v < 2; ++v) {
      sum += Saw(phases[v], steps[v]);
      phases[v] += steps[v];
      if (phases[v] >= 1.0) phases[v] -= 1.0;
    }
    note[n] = Gate(Time(n), 0.12, gate, 0.35) * tone.Process(0.5 * sum);
  }
  return note;
}

// A soft plucked bell: a sine with a quieter octave, dying away quickly.
Signal Pluck(int pitch) {
  double hz = NoteHz(pitch);
  Signal note(Samples(0.6));
  for (std::size_t n = 0; n < note.size(); ++n) {
    double t = Time(n);
    note[n] =
        Strike(t, 0.002, 0.12) * (std::sin(TwoPi * hz * t) + 0.25 * std::sin(TwoPi * 2.0 * hz * t));
  }
  return note;
}

// Saw and square through a low-pass, with a vibrato that comes in as the note is held.
Signal Lead(int pitch, double gate) {
  double hz = NoteHz(pitch), phase = 0.0;
  Biquad tone = Biquad::LowPass(2600.0, 0.8);
  Signal note(Samples(gate + 0.6));
  for (std::size_t n = 0; n < note.size(); ++n) {
    double t = Time(n);
    double depth = 0.15 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));  // semitones
    double step = hz * std::exp2(depth / 12.0 * std::sin(TwoPi * 5.5 * t)) / SampleRate;
    double level = Gate(t, 0.01, gate, 0.1) * (0.7 + 0.3 * std::exp(-t / 0.15));
    note[n] = level * tone.Process(0.55 * Saw(phase, step) + 0.45 * Square(phase, step));
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
  return note;
}

// ---- drums -----------------------------------------------------------------------------------
Signal Kick() {
  Signal kick(Samples(0.45));
  Random random(0x41C);
  Biquad click = Biquad::LowPass(3500.0);
  double phase = 0.0;
  for (std::size_t n = 0; n < kick.size(); ++n) {
    double t = Time(n);
    phase += (48.0 + 110.0 * std::exp(-t / 0.035)) / SampleRate;
    kick[n] = Strike(t, 0.0015, 0.22) * std::sin(TwoPi * phase) +
              0.15 * Strike(t, 0.0005, 0.003) * click.Process(random.Bipolar());
  }
  return kick;
}

Signal Snare() {
  Signal snare(Samples(0.45));
  Random random(0x5A4E);
  Biquad low = Biquad::HighPass(1200.0), high = Biquad::LowPass(8000.0);
  for (std::size_t n = 0; n < snare.size(); ++n) {
    double t = Time(n);
    double body = 0.5 * std::sin(TwoPi * 190.0 * t) + 0.25 * std::sin(TwoPi * 330.0 * t);
    double rattle = 1.6 * high.Process(low.Process(random.Bipolar()));
    snare[n] = Strike(t, 0.001, 0.06) * body + Strike(t, 0.001, 0.11) * rattle;
  }
  return snare;
}

// Metallic noise: a hat (`decay` 25 ms closed, 150 ms open) or, with a long decay, a cymbal.
Signal Cymbal(double hz, double decay, double seconds, std::uint64_t seed) {
  Signal cymbal(Samples(seconds));
  Random random(seed);
  // Above `hz` and below 12 kHz: bright, without the fizz at the very top.
  Biquad air = Biquad::HighPass(hz), soft = Biquad::LowPass(12000.0);
  for (std::size_t n = 0; n < cymbal.size(); ++n) {
    cymbal[n] = Strike(Time(n), 0.0008, decay) * 1.5 * soft.Process(air.Process(random.Bipolar()));
  }
  FadeOut(cymbal, 0.02);
  return cymbal;
}

Signal Drums() {
  Signal drums(LoopLength, 0.0);
  Signal kick = Kick(), snare = Snare();
  Signal closedHat = Cymbal(7000.0, 0.025, 0.15, 0xC4A7);
  Signal openHat = Cymbal(6500.0, 0.15, 0.6, 0x09E4);
  Signal crash = Cymbal(4000.0, 0.7, 2.5, 0xC2A5);
  for (int bar = 0; bar < Bars; ++bar) {
    for (int s = 0; s < 16; ++s) {
      std::size_t at = At(bar, s);
      if (s % 4 == 0) AddLooped(drums, at, kick, 0.8);
      if (s == 4 || s == 12) AddLooped(drums, at, snare, 0.45);
      if (s % 4 == 2) {
        bool open = s == 14 && bar % 2 == 1;
        AddLooped(drums, at, open ? openHat : closedHat, open ? 0.12 : 0.18);
      } else if (s % 2 == 1) {
        AddLooped(drums, at, closedHat, 0.07);
      }
    }
  }
  // A snare roll into the top of the loop, and a cymbal where each half begins.
  for (int s = 8; s < 16; ++s) AddLooped(drums, At(Bars - 1, s), snare, 0.2 + 0.04 * (s - 8));
  for (int bar : {0, 8}) AddLooped(drums, At(bar, 0), crash, 0.15);
  return drums;
}

// ---- effects ---------------------------------------------------------------------------------
// A small Schroeder reverb: four damped combs in parallel, then two all-passes.
class Reverb {
 public:
  double operator()(double x) {
    double sum = 0.0;
    for (Comb& comb : combs) sum += comb.Process(x);
    double y = sum / static_cast<double>(combs.size());
    for (AllPass& pass : passes) y = pass.Process(y);
    return y;
  }

 private:
  struct Comb {
    explicit Comb(std::size_t length) : line(length, 0.0) {}
    double Process(double x) {
      double y = line[index];
      damped = 0.7 * y + 0.3 * damped;
      line[index] = x + 0.8 * damped;
      if (++index == line.size()) index = 0;
      return y;
    }
    std::vector<double> line;
    std::size_t index = 0;
    double damped = 0.0;
  };
  struct AllPass {
    explicit AllPass(std::size_t length) : line(length, 0.0) {}
    double Process(double x) {
      double delayed = line[index];
      line[index] = x + 0.5 * delayed;
      if (++index == line.size()) index = 0;
      return delayed - x;
    }
    std::vector<double> line;
    std::size_t index = 0;
  };
  std::array<Comb, 4> combs{Comb(1557), Comb(1617), Comb(1491), Comb(1422)};
  std::array<AllPass, 2> passes{AllPass(556), AllPass(225)};
};

// Echoes of the lead a dotted eighth apart, each darker and quieter; answers the echoes only.
class Echo {
 public:
  double operator()(double x) {
    double echo = line[index];
    line[index] = x + 0.35 * tone.Process(echo);
    if (++index == line.size()) index = 0;
    return echo;
  }

 private:
  std::vector<double> line = std::vector<double>(3 * Sixteenth, 0.0);
  std::size_t index = 0;
  Biquad tone = Biquad::LowPass(3000.0);
};

// The pad and the bass dip under each kick and swell back: the track's pulse.
double Pump(std::size_t n, double depth) {
  return 1.0 - depth * Strike(Time(n % Beat), 0.005, 0.1);
}

}  // namespace

// ---- the mix ---------------------------------------------------------------------------------
Signal MakeMusic() {
  Signal bass(LoopLength, 0.0), pad(LoopLength, 0.0), arp(LoopLength, 0.0), lead(LoopLength, 0.0);
  for (int bar = 0; bar < Bars; ++bar) {
    const Chord& chord = Progression[static_cast<std::size_t>(bar)];
    for (int eighth = 0; eighth < 8; ++eighth) {
      int pitch = chord.bass + (eighth % 2 == 1 ? 12 : 0);
      if (bar == Bars - 1 && eighth >= 6) pitch = chord.bass + (eighth == 6 ? 2 : 4);  // walk up
      AddLooped(bass, At(bar, 2 * eighth), Bass(pitch, 1.8 * SixteenthSeconds), 1.0);
    }
    for (int pitch : chord.pad)
      AddLooped(pad, At(bar, 0), Pad(pitch, 16 * SixteenthSeconds - 0.05), 1.0);
    // The arpeggio climbs the chord an octave up; it steps back when the lead comes in.
    std::array<int, 4> climb = {chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12,
                                chord.pad[0] + 24};
    for (int s = 0; s < 16; ++s) {
      AddLooped(arp, At(bar, s), Pluck(climb[static_cast<std::size_t>(s % 4)]),
                bar < 4 ? 1.0 : 0.6);
    }
  }
  for (const Note& note : Melody) {
    AddLooped(lead, At(note.bar, note.at), Lead(note.pitch, (note.length - 0.2) * SixteenthSeconds),
              1.0);
  }

  Signal drums = Drums();
  Signal sends(LoopLength);
  for (std::size_t n = 0; n < LoopLength; ++n)
    sends[n] = 0.25 * pad[n] + 0.3 * arp[n] + 0.3 * lead[n];
  Signal reverb = ProcessLoop(sends, Reverb());
  Signal echoes = ProcessLoop(lead, Echo());

  Signal mix(LoopLength);
  for (std::size_t n = 0; n < LoopLength; ++n) {
    mix[n] = drums[n] + 0.5 * Pump(n, 0.2) * bass[n] +
             Pump(n, 0.35) * (0.14 * pad[n] + 0.12 * arp[n]) + 0.7 * lead[n] + 0.2 * echoes[n] +
             0.2 * reverb[n];
  }
  FilterLoop(mix, Biquad::HighPass(25.0));
  Normalize(mix, -1.0);
  return mix;
}

}  // namespace whirlix::soundgen
