/*
 * Builds and shapes buffers of samples: noise, filters and oscillators make the raw sound,
 * envelopes scale it sample by sample, and mixing and peak scaling finish it. Filters carry their
 * last two inputs and outputs, so samples must go through them in time order. Oscillators hold no
 * state; the caller advances a phase in cycles and passes the step per sample with it.
 */
#include "tools/soundgen/Synth.h"

#include <algorithm>

namespace whirlix::soundgen {

std::size_t Samples(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * SampleRate));
}

double NoteHz(double midiNote) {
  return 440.0 * std::exp2((midiNote - 69.0) / 12.0);
}

std::uint64_t Random::Next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fill a double's mantissa exactly, so the result can be 0 but stays below 1.
double Random::Unit() {
  return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

// Neighbouring samples are independent, so the step from the last to the first is like any other
// and the loop has no seam.
Signal LoopNoise(std::size_t length, std::uint64_t seed) {
  Random random(seed);
  Signal noise(length);
  for (double& x : noise) x = random.Bipolar();
  return noise;
}

// ---- filters ---------------------------------------------------------------------------------
Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0(b0 / a0), b1(b1 / a0), b2(b2 / a0), a1(a1 / a0), a2(a2 / a0) {}

// Needs `hz` between 0 and half the sample rate. The gain is 1 at 0 Hz, where both coefficient
// sums equal 2 - 2 cosW.
Biquad Biquad::LowPass(double hz, double q) {
  double w = TwoPi * hz / SampleRate, cosW = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return {(1 - cosW) / 2, 1 - cosW, (1 - cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha};
}

Biquad Biquad::HighPass(double hz, double q) {
  double w = TwoPi * hz / SampleRate, cosW = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return {(1 + cosW) / 2, -(1 + cosW), (1 + cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha};
}

Biquad Biquad::BandPass(double hz, double q) {
  double w = TwoPi * hz / SampleRate, cosW = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return {alpha, 0, -alpha, 1 + alpha, -2 * cosW, 1 - alpha};
}

double Biquad::Process(double x) {
  double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

// The filter is a copy, so its state after the run is dropped and the caller's stays as it was.
void Filter(Signal& signal, Biquad filter) {
  for (double& x : signal) x = filter.Process(x);
}

void FilterLoop(Signal& loop, Biquad filter) {
  loop = ProcessLoop(loop, [&filter](double x) { return filter.Process(x); });
}

// ---- oscillators -----------------------------------------------------------------------------
namespace {

// The correction that removes most of the aliasing of a unit step at phase 0.
double PolyBlep(double phase, double step) {
  if (phase < step) {
    double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

double Saw(double phase, double step) {
  return 2.0 * phase - 1.0 - PolyBlep(phase, step);
}

// The rise at phase 0 adds the correction; the fall at 0.5 subtracts it, with the phase shifted
// half a cycle.
double Square(double phase, double step) {
  double value = phase < 0.5 ? 1.0 : -1.0;
  double half = phase + 0.5;
  if (half >= 1.0) half -= 1.0;
  return value + PolyBlep(phase, step) - PolyBlep(half, step);
}

// ---- envelopes -------------------------------------------------------------------------------
namespace {

double Rise(double t, double attack) {
  // Testing this first also keeps a zero attack from dividing by zero.
  if (t >= attack) return 1.0;
  double c = std::cos(std::numbers::pi * t / attack);
  return 0.5 - 0.5 * c;
}

}  // namespace

double Strike(double t, double attack, double decay) {
  if (t <= 0.0) return 0.0;
  return Rise(t, attack) * std::exp(-t / decay);
}

double Gate(double t, double attack, double length, double release) {
  if (t <= 0.0) return 0.0;
  double level = Rise(t, attack);
  // Release scales whatever level the attack has reached, so a note shorter than its attack ends
  // without a jump.
  if (t > length) level *= std::exp(-(t - length) / release);
  return level;
}

// ---- finishing -------------------------------------------------------------------------------
void FadeOut(Signal& signal, double seconds) {
  std::size_t length = std::min(Samples(seconds), signal.size());
  if (length == 0) return;
  std::size_t first = signal.size() - length;
  for (std::size_t i = 0; i < length; ++i) {
    // From 1 at the fade's first sample to exactly 0 at the clip's last one.
    double t = static_cast<double>(i) / static_cast<double>(length > 1 ? length - 1 : 1);
    signal[first + i] *= 0.5 + 0.5 * std::cos(std::numbers::pi * t);
  }
}

// With 10 samples in the target, 4 added at 8 land on 8, 9, 0 and 1. A longer source keeps going
// round.
void AddLooped(Signal& target, std::size_t at, const Signal& source, double gain) {
  if (target.empty()) return;
  std::size_t n = at % target.size();
  for (double x : source) {
    target[n] += gain * x;
    if (++n == target.size()) n = 0;
  }
}

void AddAt(Signal& target, std::size_t at, const Signal& source, double gain) {
  for (std::size_t i = 0; i < source.size() && at + i < target.size(); ++i) {
    target[at + i] += gain * source[i];
  }
}

void Normalize(Signal& signal, double peakDb) {
  double peak = 0.0;
  for (double x : signal) peak = std::max(peak, std::abs(x));
  // Silence has no peak to scale by and stays silent.
  if (peak == 0.0) return;
  double scale = std::pow(10.0, peakDb / 20.0) / peak;
  for (double& x : signal) x *= scale;
}

}  // namespace whirlix::soundgen
