// The sound effects. Index: helpers; Engine; Skid; Crash; MetalHit; Shutter; Coin.

#include "tools/soundgen/Effects.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace whirlix::soundgen {

namespace {

// ---- helpers ---------------------------------------------------------------------------------
// The loops' sinusoids make a whole number of `cycles` in `length` samples. The phase is
// reduced in integers, so it comes back to exactly 0 at sample `length` however long the loop.
double LoopSine(std::size_t n, std::size_t length, std::uint64_t cycles, double phase = 0.0) {
  double turn = static_cast<double>((cycles * n) % length) / static_cast<double>(length);
  return std::sin(TwoPi * turn + phase);
}

double LoopCosine(std::size_t n, std::size_t length, std::uint64_t cycles) {
  return LoopSine(n, length, cycles, std::numbers::pi / 2.0);
}

void ScaleToRms(Signal& signal, double rms) {
  double sum = 0.0;
  for (double x : signal) sum += x * x;
  if (sum == 0.0) return;
  double scale = rms / std::sqrt(sum / static_cast<double>(signal.size()));
  for (double& x : signal) x *= scale;
}

// Noise of `length` samples through `filter`, scaled to unit RMS, for a one-shot.
Signal FilteredNoise(std::size_t length, Random& random, Biquad filter) {
  Signal noise(length);
  for (double& x : noise) x = random.Bipolar();
  Filter(noise, filter);
  ScaleToRms(noise, 1.0);
  return noise;
}

// A decaying sine (a partial of a struck body): `hz`, `gain`, `decay` seconds.
struct Partial {
  double hz, gain, decay;
};

void AddPartials(Signal& out, std::size_t at, std::initializer_list<Partial> partials,
                 double attack, double gain = 1.0) {
  for (const Partial& p : partials) {
    for (std::size_t n = at; n < out.size(); ++n) {
      double t = Time(n - at);
      out[n] += gain * p.gain * Strike(t, attack, p.decay) * std::sin(TwoPi * p.hz * t);
    }
  }
}

// A gentle saturation, for grit, scaled so full scale stays full scale.
void Saturate(Signal& signal, double drive) {
  Normalize(signal, 0.0);
  for (double& x : signal) x = std::tanh(drive * x) / std::tanh(drive);
}

}  // namespace

// ---- Engine ----------------------------------------------------------------------------------
// 1.5 s holds whole periods of 80 Hz (120), of the 40 Hz lope (60) and of the wobble (8 and 19).
Signal MakeEngine() {
  const std::size_t length = Samples(1.5);
  constexpr std::uint64_t Firing = 120;  // cycles of 80 Hz per loop
  Random random(0xE9619E);

  // The firing note and its harmonics up to about 2 kHz, falling off and slightly uneven.
  Signal note(length, 0.0);
  for (std::uint64_t k = 1; k <= 24; ++k) {
    double gain = random.Between(0.6, 1.2) / std::pow(static_cast<double>(k), 1.2);
    double phase = random.Between(0.0, TwoPi);
    for (std::size_t n = 0; n < length; ++n)
      note[n] += gain * LoopSine(n, length, Firing * k, phase);
  }
  // The lope: half orders of the firing note, as an engine with uneven cylinders has.
  for (auto [cycles, gain] : {std::pair{Firing / 2, 0.35}, std::pair{Firing * 3 / 2, 0.12}}) {
    for (std::size_t n = 0; n < length; ++n) note[n] += gain * LoopSine(n, length, cycles);
  }
  for (std::size_t n = 0; n < length; ++n) {
    note[n] *= 1.0 + 0.10 * LoopSine(n, length, 8) + 0.05 * LoopSine(n, length, 19, 1.1);
  }
  ScaleToRms(note, 1.0);

  // Combustion noise, pulsing with each firing.
  Signal combustion = LoopNoise(length, 0xC0B);
  FilterLoop(combustion, Biquad::BandPass(700.0, 0.8));
  for (std::size_t n = 0; n < length; ++n) {
    combustion[n] *= std::pow(0.5 + 0.5 * LoopCosine(n, length, Firing), 3.0);
  }
  ScaleToRms(combustion, 0.25);

  // A low rumble.
  Signal rumble = LoopNoise(length, 0x2B1E);
  FilterLoop(rumble, Biquad::LowPass(120.0));
  FilterLoop(rumble, Biquad::LowPass(120.0));
  ScaleToRms(rumble, 0.3);

  Signal engine(length);
  for (std::size_t n = 0; n < length; ++n) engine[n] = note[n] + combustion[n] + rumble[n];
  Saturate(engine, 1.6);
  FilterLoop(engine, Biquad::LowPass(2200.0));
  Normalize(engine, -1.0);
  return engine;
}

// ---- Skid ------------------------------------------------------------------------------------
// 1 s holds whole periods of the 1100 Hz squeal, of its vibratos (6 and 17 Hz) and of the
// chatter (3, 13 and 31 Hz).
Signal MakeSkid() {
  const std::size_t length = Samples(1.0);

  Signal hiss = LoopNoise(length, 0x5C1D);
  FilterLoop(hiss, Biquad::BandPass(2600.0, 1.0));
  FilterLoop(hiss, Biquad::BandPass(2600.0, 1.0));
  ScaleToRms(hiss, 1.0);
  Signal rubber = LoopNoise(length, 0x7AB);
  FilterLoop(rubber, Biquad::BandPass(900.0, 1.5));
  ScaleToRms(rubber, 0.4);

  // The squeal: 1100 Hz wavering by ±35 Hz at 6 Hz and ±12 Hz at 17 Hz. Its phase is the
  // integral of that frequency, in closed form so it is periodic exactly.
  constexpr std::uint64_t Squeal = 1100;
  constexpr double Depth1 = 35.0, Rate1 = 6.0, Depth2 = 12.0, Rate2 = 17.0;
  Signal squeal(length);
  for (std::size_t n = 0; n < length; ++n) {
    double phase =
        TwoPi * static_cast<double>((Squeal * n) % length) / static_cast<double>(length) -
        Depth1 / Rate1 * LoopCosine(n, length, 6) - Depth2 / Rate2 * LoopCosine(n, length, 17);
    double level = 0.75 + 0.25 * LoopSine(n, length, 3, 0.5);
    squeal[n] =
        level * (std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase));
  }
  ScaleToRms(squeal, 0.8);

  Signal skid(length);
  for (std::size_t n = 0; n < length; ++n) {
    double chatter = 1.0 + 0.25 * LoopSine(n, length, 13) + 0.15 * LoopSine(n, length, 31, 1.3);
    skid[n] = chatter * (hiss[n] + rubber[n]) + squeal[n];
  }
  Normalize(skid, -1.0);
  return skid;
}

// ---- Crash -----------------------------------------------------------------------------------
Signal MakeCrash() {
  const std::size_t length = Samples(1.2);
  Random random(0xC4A5);
  Signal crash(length, 0.0);

  // The thump: a sine falling from about 140 Hz to 42 Hz.
  double phase = 0.0;
  for (std::size_t n = 0; n < length; ++n) {
    double t = Time(n);
    phase += (42.0 + 95.0 * std::exp(-t / 0.06)) / SampleRate;
    crash[n] += 1.0 * Strike(t, 0.001, 0.32) * std::sin(TwoPi * phase);
  }
  // The burst and the heavier body noise under it.
  Signal burst = FilteredNoise(length, random, Biquad::LowPass(5000.0));
  Signal body = FilteredNoise(length, random, Biquad::LowPass(700.0));
  for (std::size_t n = 0; n < length; ++n) {
    double t = Time(n);
    crash[n] += 0.5 * Strike(t, 0.0015, 0.15) * burst[n] + 0.5 * Strike(t, 0.004, 0.4) * body[n];
  }
  // Debris: short bursts of band-passed noise, thick at first and thinning out.
  for (int grain = 0; grain < 28; ++grain) {
    double u = random.Unit();
    double start = 0.01 + 0.6 * u * u;
    double duration = random.Between(0.004, 0.03);
    double hz = random.Between(1200.0, 5500.0);
    double gain = 0.45 * std::exp(-start / 0.3) * random.Between(0.5, 1.0);
    Signal noise = FilteredNoise(Samples(duration * 4.0), random, Biquad::BandPass(hz, 3.0));
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] *= Strike(Time(i), 0.0005, duration);
    AddAt(crash, Samples(start), noise, gain);
  }
  // Bent panels ringing briefly.
  for (int panel = 0; panel < 5; ++panel) {
    Partial ring{random.Between(300.0, 1800.0), 0.25, random.Between(0.05, 0.15)};
    AddPartials(crash, Samples(random.Between(0.0, 0.1)), {ring}, 0.001);
  }

  Saturate(crash, 2.0);
  FadeOut(crash, 0.15);
  Normalize(crash, -1.0);
  return crash;
}

// ---- MetalHit --------------------------------------------------------------------------------
// A free bar's partials (1, 2.756, 5.404, 8.933, 13.34 × the fundamental) with a sheet's ring
// between them; each sounds as a pair 1.6 Hz apart, for the slow beating of real metal.
Signal MakeMetalHit() {
  const std::size_t length = Samples(0.8);
  constexpr double Base = 415.0;
  Random random(0x3E7A1);
  Signal hit(length, 0.0);

  std::initializer_list<Partial> ring = {{Base * 1.0, 1.0, 0.32},    {Base * 2.756, 0.7, 0.24},
                                         {Base * 5.404, 0.45, 0.14}, {Base * 8.933, 0.3, 0.08},
                                         {Base * 13.34, 0.15, 0.05}, {Base * 1.51, 0.35, 0.22},
                                         {Base * 3.87, 0.3, 0.16},   {Base * 6.93, 0.2, 0.09}};
  for (const Partial& p : ring) {
    AddPartials(hit, 0, {{p.hz - 0.8, p.gain / 2, p.decay}, {p.hz + 0.8, p.gain / 2, p.decay}},
                0.001);
  }
  // The impact: a bright tick and a dull thud.
  Signal tick = FilteredNoise(length, random, Biquad::HighPass(2500.0));
  for (std::size_t n = 0; n < length; ++n) hit[n] += 0.5 * Strike(Time(n), 0.0003, 0.006) * tick[n];
  AddPartials(hit, 0, {{110.0, 0.3, 0.03}}, 0.001);

  FadeOut(hit, 0.15);
  Normalize(hit, -1.0);
  return hit;
}

// ---- Shutter ---------------------------------------------------------------------------------
Signal MakeShutter() {
  const std::size_t length = Samples(0.3);
  constexpr double Open = 0.02, Close = 0.10;  // the two clicks, 80 ms apart
  Random random(0x5407);
  Signal shutter(length, 0.0);

  // A click: a tick of noise and the short ring of the parts it sets moving.
  auto click = [&](double at, std::initializer_list<Partial> ring, double gain) {
    Signal tick = FilteredNoise(Samples(0.01), random, Biquad::HighPass(1500.0));
    for (std::size_t i = 0; i < tick.size(); ++i) tick[i] *= Strike(Time(i), 0.0002, 0.0015);
    AddAt(shutter, Samples(at), tick, 0.6 * gain);
    AddPartials(shutter, Samples(at), ring, 0.0003, gain);
  };
  click(Open, {{2900.0, 0.6, 0.006}, {5200.0, 0.3, 0.003}, {1250.0, 0.4, 0.010}}, 1.0);
  click(Close, {{2300.0, 0.7, 0.008}, {4400.0, 0.35, 0.004}, {900.0, 0.5, 0.014}}, 1.2);

  // The blades' rustle between the clicks.
  Signal rustle = FilteredNoise(length, random, Biquad::BandPass(3500.0, 0.8));
  constexpr double RustleEnd = Close + 0.03;
  for (std::size_t n = 0; n < length; ++n) {
    double t = Time(n);
    if (t <= Open || t >= RustleEnd) continue;
    double s = std::sin(std::numbers::pi * (t - Open) / (RustleEnd - Open));
    shutter[n] += 0.08 * s * s * rustle[n];
  }

  FadeOut(shutter, 0.05);
  Normalize(shutter, -1.0);
  return shutter;
}

// ---- Coin ------------------------------------------------------------------------------------
// Two bell tones, B5 then E6 85 ms later: a strong fundamental with faint, faster-dying upper
// partials (one of them inharmonic, for a metallic shimmer).
Signal MakeCoin() {
  const std::size_t length = Samples(0.5);
  Signal coin(length, 0.0);
  auto bell = [&](double at, double midiNote, double decay) {
    double hz = NoteHz(midiNote);
    AddPartials(coin, Samples(at),
                {{hz, 1.0, decay},
                 {hz * 2.0, 0.22, decay * 0.5},
                 {hz * 3.0, 0.08, decay * 0.35},
                 {hz * 4.16, 0.05, decay * 0.25}},
                0.002);
  };
  bell(0.0, 83, 0.10);    // B5
  bell(0.085, 88, 0.16);  // E6
  FadeOut(coin, 0.1);
  Normalize(coin, -1.0);
  return coin;
}

}  // namespace whirlix::soundgen
