#pragma once
// The building blocks the sound generator makes every clip from: a seeded noise source, RBJ
// biquad filters, band-limited oscillators, envelopes and the finishing steps (fades, peak
// normalisation).
//
// Signals are mono sequences of doubles at SampleRate, nominally in [-1, 1]. A "loop" signal is
// one period of a periodic signal: sample size()-1 is followed by sample 0, so the helpers that
// end in Loop (LoopNoise, FilterLoop, ProcessLoop) treat the buffer as circular and leave
// nothing that would click at the join.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace whirlix::soundgen {

using Signal = std::vector<double>;

constexpr int SampleRate = 44100;
constexpr double TwoPi = 2.0 * std::numbers::pi;

// Samples in `seconds`, rounded to the nearest sample.
std::size_t Samples(double seconds);
// Seconds at sample `n`.
inline double Time(std::size_t n) {
  return static_cast<double>(n) / SampleRate;
}
// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midiNote);

// SplitMix64: tiny, fast and fully specified, so a seed gives the same noise on every build
// (the standard library's distributions are not specified bit for bit).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t Next();
  // Uniform in [0, 1).
  double Unit();
  // Uniform in [-1, 1).
  double Bipolar() { return 2.0 * Unit() - 1.0; }
  // Uniform in [low, high).
  double Between(double low, double high) { return low + (high - low) * Unit(); }

 private:
  std::uint64_t state;
};

// White noise of `length` samples. Played as a loop it is periodic by construction; filter it
// with FilterLoop to keep it so.
Signal LoopNoise(std::size_t length, std::uint64_t seed);

// A second-order IIR filter (the RBJ audio-EQ cookbook forms), direct form I.
class Biquad {
 public:
  static Biquad LowPass(double hz, double q = std::numbers::sqrt2 / 2.0);
  static Biquad HighPass(double hz, double q = std::numbers::sqrt2 / 2.0);
  // Constant 0 dB peak gain at `hz`.
  static Biquad BandPass(double hz, double q);

  double Process(double x);
  void Reset() { x1 = x2 = y1 = y2 = 0.0; }

 private:
  Biquad(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0, b1, b2, a1, a2;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Filters a one-shot signal in place, starting from silence.
void Filter(Signal& signal, Biquad filter);
// Filters a loop in place: a first pass over the buffer warms the filter up, so the second
// pass, which is kept, is the filter's periodic steady state and joins its own start.
void FilterLoop(Signal& loop, Biquad filter);

// Runs a stateful per-sample processor (double(double), holding delay lines and the like) over
// a loop twice and keeps the second pass, as FilterLoop does for one filter. The processor's
// memory must fade well within one pass (echoes and reverb tails shorter than the loop).
template <class Processor>
Signal ProcessLoop(const Signal& loop, Processor&& step) {
  Signal out(loop.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t n = 0; n < loop.size(); ++n) {
      double y = step(loop[n]);
      if (pass == 1) out[n] = y;
    }
  }
  return out;
}

// Band-limited oscillators (PolyBLEP): `phase` in cycles, [0, 1); `step` the phase increment
// per sample (Hz / SampleRate).
double Saw(double phase, double step);
double Square(double phase, double step);

// Attack-decay envelopes, 0 before `t` = 0: a raised-cosine rise over `attack` seconds, then an
// exponential fall with time constant `decay` seconds (from the start of the sound).
double Strike(double t, double attack, double decay);
// A gate envelope for a held note: raised-cosine rise over `attack`, level 1 until `length`,
// then an exponential release with time constant `release`.
double Gate(double t, double attack, double length, double release);

// Multiplies the last `seconds` by a raised-cosine fall to exact silence.
void FadeOut(Signal& signal, double seconds);
// Adds `source` × `gain` into `target` from sample `at`, wrapping past the end (a loop's
// release tails continue at its start).
void AddLooped(Signal& target, std::size_t at, const Signal& source, double gain);
// Adds `source` × `gain` into `target` from sample `at`, dropping what passes the end.
void AddAt(Signal& target, std::size_t at, const Signal& source, double gain);
// Scales the signal so its largest magnitude is `peakDb` dBFS (full scale = 1).
void Normalize(Signal& signal, double peakDb);

}  // namespace whirlix::soundgen
