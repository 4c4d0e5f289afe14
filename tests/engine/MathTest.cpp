// Tests for the maths module: the rotation conventions the rest of the engine leans on, then the
// vector, scalar, curve and colour helpers.
//
// Index: helpers; quaternion conventions; vectors; Mathf; AnimationCurve; Color.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
namespace {

// ---- helpers ---------------------------------------------------------------------------------
// After a few float operations on unit vectors, 1e-5 is well above rounding and far below any
// wrong answer.
constexpr float Tolerance = 1e-5f;

// Compares what a rotation does to the three axes, so q and -q count as equal.
void ExpectSameRotation(Quaternion actual, Quaternion expected, const std::string& context,
                        float tolerance = Tolerance) {
  // A rotation is linear, so agreeing on three perpendicular axes means agreeing on every vector.
  // Comparing the four components instead would fail for q against -q, which turn vectors alike.
  for (Vector3 axis : {Vector3::Right(), Vector3::Up(), Vector3::Forward()}) {
    EXPECT_LT(Vector3::Distance(actual * axis, expected * axis), tolerance)
        << context << ": " << actual << " vs " << expected << " on axis " << axis;
  }
}

// ---- quaternion conventions ------------------------------------------------------------------
TEST(QuaternionTest, AngleAxisTurnsByTheLeftHandRule) {
  // With Up as y and Forward as z, a positive turn about Up takes forward to right. The 120 degree
  // turn about (1, 1, 1) passes the axes round in a ring, right to up to forward to right, so a
  // turn of the wrong sign would give forward instead of up. The {0, 2, 0} and zero axes pin that
  // the length of the axis does not change the angle, and that no axis means no turn.
  struct Case {
    const char* name;
    float degrees;
    Vector3 axis;
    Vector3 input;
    Vector3 expected;
  } cases[] = {
      {"heading right", 90, Vector3::Up(), Vector3::Forward(), Vector3::Right()},
      {"heading on to back", 90, Vector3::Up(), Vector3::Right(), Vector3::Back()},
      {"heading left", -90, Vector3::Up(), Vector3::Forward(), Vector3::Left()},
      {"turn round", 180, Vector3::Up(), Vector3::Forward(), Vector3::Back()},
      {"pitch noses down", 90, Vector3::Right(), Vector3::Forward(), Vector3::Down()},
      {"pitch lifts up to forward", 90, Vector3::Right(), Vector3::Up(), Vector3::Forward()},
      {"roll", 90, Vector3::Forward(), Vector3::Right(), Vector3::Up()},
      {"axis need not be unit", 90, {0, 2, 0}, Vector3::Forward(), Vector3::Right()},
      {"zero axis is identity", 90, Vector3::Zero(), Vector3::Forward(), Vector3::Forward()},
      {"diagonal axis cycles the axes", 120, {1, 1, 1}, Vector3::Right(), Vector3::Up()},
  };
  for (const Case& c : cases) {
    Vector3 actual = Quaternion::AngleAxis(c.degrees, c.axis) * c.input;
    EXPECT_LT(Vector3::Distance(actual, c.expected), Tolerance)
        << "case " << c.name << ": got " << actual;
  }
}

// The two right-angle cases use the same two turns in both orders and must land on different axes,
// so a swapped product cannot pass both.
TEST(QuaternionTest, ProductAppliesTheRightFactorFirst) {
  Quaternion yaw = Quaternion::AngleAxis(90, Vector3::Up());
  Quaternion pitch = Quaternion::AngleAxis(90, Vector3::Right());
  // An angle and axis with no symmetry, so that a wrong sign or a swapped term in the product has
  // no right angle to hide behind. Its case takes the expected vector from two separate rotations
  // rather than from a known answer.
  Quaternion odd = Quaternion::AngleAxis(37, Vector3{1, -2, 0.5f});
  struct Case {
    const char* name;
    Quaternion a, b;
    Vector3 input;
    Vector3 expected;  // a * (b * input)
  } cases[] = {
      // Pitching forward points down, and heading leaves down alone.
      {"yaw * pitch", yaw, pitch, Vector3::Forward(), Vector3::Down()},
      // Heading takes forward to right, and pitching leaves right alone.
      {"pitch * yaw", pitch, yaw, Vector3::Forward(), Vector3::Right()},
      {"odd * yaw", odd, yaw, {0.3f, -1, 2}, odd * (yaw * Vector3{0.3f, -1, 2})},
  };
  for (const Case& c : cases) {
    Vector3 actual = (c.a * c.b) * c.input;
    EXPECT_LT(Vector3::Distance(actual, c.expected), Tolerance)
        << "case " << c.name << ": got " << actual;
  }
}

TEST(QuaternionTest, EulerAppliesRollThenPitchThenHeading) {
  // Each case gives a different answer under any other order of the three turns.
  struct Case {
    // Components are pitch about Right, heading about Up and roll about Forward, in degrees. For
    // {90, 90, 0} on up, pitch first takes up to forward and heading then takes that to right;
    // heading first would leave up alone, and pitch would then stop at forward.
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
  } cases[] = {
      {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
      {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},
      {{0, 0, 90}, Vector3::Right(), Vector3::Up()},
      {{90, 90, 0}, Vector3::Forward(), Vector3::Down()},
      {{90, 90, 0}, Vector3::Up(), Vector3::Right()},
      {{0, 90, 90}, Vector3::Right(), Vector3::Up()},
      {{90, 0, 90}, Vector3::Right(), Vector3::Forward()},
  };
  for (const Case& c : cases) {
    Vector3 actual = Quaternion::Euler(c.euler) * c.input;
    EXPECT_LT(Vector3::Distance(actual, c.expected), Tolerance)
        << "case euler " << c.euler << " on " << c.input << ": got " << actual;
  }
}

TEST(QuaternionTest, EulerAnglesGiveBackTheRotation) {
  struct Case {
    // The input may lie outside one turn or be negative: 400 comes back as 40, -720 as 0 and -30
    // as 330. Several inputs can describe one rotation, so the table names the one set of angles
    // that must come back.
    Vector3 euler;
    Vector3 expected;  // Each in [0, 360).
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-30, 45, 170}, {330, 45, 170}},
      {{0, -90, 0}, {0, 270, 0}},
      {{400, 0, -720}, {40, 0, 0}},
      {{89, 10, 20}, {89, 10, 20}},
      {{89.8f, 10, 20}, {89.8f, 10, 20}},
      {{-60, 200, 300}, {300, 200, 300}},
      // Pitch past 90 comes back as the same rotation with pitch 180 - x, turned round.
      {{120, 0, 0}, {60, 180, 180}},
      // At a pitch of +-90 only heading - roll is defined; roll comes back as 0.
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 0, 0}, {270, 0, 0}},
  };
  // Near a pitch of 90 the answers drift by a few thousandths of a degree, hence the looser
  // tolerances here.
  for (const Case& c : cases) {
    Vector3 actual = Quaternion::Euler(c.euler).EulerAngles();
    for (int i = 0; i < 3; ++i) {
      // The range needs its own checks, because the wrapped comparison below would take -30 for
      // 330.
      EXPECT_GE(actual[i], 0.0f) << "case " << c.euler << " axis " << i << ": got " << actual;
      EXPECT_LT(actual[i], 360.0f) << "case " << c.euler << " axis " << i << ": got " << actual;
      // The difference is taken round the circle, so an answer of 359.995 where 0 is expected
      // counts as 0.005 off and not as a whole turn.
      EXPECT_NEAR(Mathf::DeltaAngle(actual[i], c.expected[i]), 0.0f, 0.01f)
          << "case " << c.euler << " axis " << i << ": got " << actual;
    }
    // The helper reports failures from its own lines with only "round trip" as context, so the
    // trace supplies the angles of the case.
    SCOPED_TRACE(testing::Message() << "case " << c.euler);
    // Rebuilding from the returned angles shows that they describe the same rotation even where
    // they differ from the input, as when {90, 30, 20} comes back as {90, 10, 0}.
    ExpectSameRotation(Quaternion::Euler(actual), Quaternion::Euler(c.euler), "round trip", 1e-4f);
  }
}

TEST(QuaternionTest, AngleBetweenRotations) {
  Quaternion q = Quaternion::Euler(20, 40, 60);
  struct Case {
    const char* name;
    // A rotation and its negation differ in all four components yet must be 0 degrees apart, so
    // the sign of their dot product must not count. Likewise 270 degrees one way is 90 the other,
    // which keeps the result within 0 to 180.
    Quaternion a, b;
    float expected;
  } cases[] = {
      {"tiny turn stays visible", Quaternion::Identity(),
       Quaternion::AngleAxis(0.01f, Vector3::Up()), 0.01f},
      {"q and -q are one rotation", q, {-q.x, -q.y, -q.z, -q.w}, 0},
      {"quarter turn after q", q, q * Quaternion::AngleAxis(90, Vector3::Right()), 90},
      {"half turn", Quaternion::Identity(), Quaternion::AngleAxis(180, Vector3{1, 2, 3}), 180},
      {"past half is the other way round", Quaternion::Identity(),
       Quaternion::AngleAxis(270, Vector3::Up()), 90},
  };
  for (const Case& c : cases) {
    // The tolerance is a tenth of the smallest expected angle, so an answer of 0 fails the tiny
    // turn. The cosine of its half angle, 0.005 degrees, is about 1 - 4e-9, which a float rounds
    // to 1; an arc cosine of that alone would lose the turn.
    EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.expected, 1e-3f) << "case " << c.name;
  }
}

TEST(QuaternionTest, InverseUndoesTheRotation) {
  struct Case {
    Quaternion q;
    Vector3 input;
  } cases[] = {
      {Quaternion::AngleAxis(90, Vector3::Up()), Vector3::Right()},
      {Quaternion::Euler(30, -70, 110), {1, 2, 3}},
      {Quaternion::Identity(), {-4, 0, 1}},
      {Quaternion::AngleAxis(179, Vector3{1, 1, 0}), {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Quaternion inverse = Quaternion::Inverse(c.q);
    // Rotates first and undoes it second, so the input itself is the expected value and no case
    // needs a precomputed answer.
    Vector3 back = inverse * (c.q * c.input);
    EXPECT_LT(Vector3::Distance(back, c.input), Tolerance) << "case " << c.q << ": got " << back;
    // Both orders are checked, since the product of rotations depends on order and the inverse
    // must cancel from either side.
    ExpectSameRotation(inverse * c.q, Quaternion::Identity(), "inverse * q");
    ExpectSameRotation(c.q * inverse, Quaternion::Identity(), "q * inverse");
  }
  // Undoing a turn to the right takes right back to forward.
  Vector3 undone = Quaternion::Inverse(Quaternion::AngleAxis(90, Vector3::Up())) * Vector3::Right();
  EXPECT_LT(Vector3::Distance(undone, Vector3::Forward()), Tolerance) << undone;
}

TEST(QuaternionTest, LookRotationAimsForwardWithRightFromCrossOfUpAndForward) {
  // The cases between them reach every branch of the matrix-to-quaternion conversion.
  struct Case {
    // Neither vector need be of unit length, and `up` need not be perpendicular to `forward`. The
    // expected right axis is written out so that the formula in the loop is checked too, not only
    // the rotation.
    Vector3 forward;
    Vector3 up;
    Vector3 expectedRight;
  } cases[] = {
      {Vector3::Forward(), Vector3::Up(), Vector3::Right()},
      {Vector3::Right(), Vector3::Up(), Vector3::Back()},
      {Vector3::Back(), Vector3::Up(), Vector3::Left()},
      {Vector3::Back(), Vector3::Down(), Vector3::Right()},
      {Vector3::Forward(), Vector3::Down(), Vector3::Left()},
      {{1, 1, 1}, Vector3::Up(), Vector3{1, 0, -1}.Normalized()},
      {{0, 0, 5}, {0, 3, 0}, Vector3::Right()},
      // `up` need only lean the right way: it is straightened against forward.
      {{3, 0, 0}, {1, 1, 0}, Vector3::Back()},
  };
  for (const Case& c : cases) {
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    Vector3 forward = c.forward.Normalized();
    // The order of the cross product sets the handedness: up x forward gives right, while forward
    // x up would give left.
    Vector3 right = Vector3::Cross(c.up, forward).Normalized();
    // Checks the table against the formula before the rotation is looked at, so a wrong table
    // entry shows up as such.
    EXPECT_LT(Vector3::Distance(right, c.expectedRight), Tolerance) << "case " << c.forward;
    EXPECT_LT(Vector3::Distance(q * Vector3::Forward(), forward), Tolerance)
        << "case " << c.forward << " up " << c.up << ": forward " << q * Vector3::Forward();
    EXPECT_LT(Vector3::Distance(q * Vector3::Right(), c.expectedRight), Tolerance)
        << "case " << c.forward << " up " << c.up << ": right " << q * Vector3::Right();
    // The third axis is compared with forward x right and not with `c.up`, which may lean. For
    // forward {3, 0, 0} and up {1, 1, 0}, right is back, and forward x right gives exactly (0, 1,
    // 0).
    EXPECT_LT(Vector3::Distance(q * Vector3::Up(), Vector3::Cross(forward, right)), Tolerance)
        << "case " << c.forward << " up " << c.up << ": up " << q * Vector3::Up();
  }
  // Forward along up leaves no right axis: it still looks the right way.
  Vector3 lookingUp = Quaternion::LookRotation(Vector3::Up(), Vector3::Up()) * Vector3::Forward();
  // Only the forward direction is checked here, since these arguments do not settle the roll about
  // it.
  EXPECT_LT(Vector3::Distance(lookingUp, Vector3::Up()), Tolerance) << lookingUp;
  // A zero forward gives no direction to look in, and the answer must then be no turn at all.
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity(), "zero");
}

TEST(QuaternionTest, FromToRotationIsTheSmallestTurn) {
  struct Case {
    const char* name;
    // Only the directions matter. Exactly opposite vectors are the hard cases: every axis
    // perpendicular to them gives a valid half turn, so the vectors alone do not say which to use.
    Vector3 from, to;
    bool keepsUp;  // A level reversal should be a turn about Up, not a flip.
  } cases[] = {
      {"quarter turn", Vector3::Forward(), Vector3::Right(), true},
      {"up to forward", Vector3::Up(), Vector3::Forward(), false},
      {"skew", {1, 2, 3}, {-2, 0.5f, 1}, false},
      {"lengths ignored", {0, 0, 3}, {2, 0, 0}, true},
      {"same direction", {1, 1, 0}, {2, 2, 0}, false},
      {"reverse forward", Vector3::Forward(), Vector3::Back(), true},
      {"reverse right", Vector3::Right(), Vector3::Left(), true},
      {"reverse level diagonal", {1, 0, 1}, {-1, 0, -1}, true},
      {"reverse up", Vector3::Up(), Vector3::Down(), false},
      {"reverse almost up", {0.001f, 1, 0}, {-0.001f, -1, 0}, false},
  };
  for (const Case& c : cases) {
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    // A rotation keeps length, so both sides are brought to unit length first; {0, 0, 3} could
    // otherwise never land on {2, 0, 0}.
    Vector3 turned = q * c.from.Normalized();
    EXPECT_LT(Vector3::Distance(turned, c.to.Normalized()), Tolerance)
        << "case " << c.name << ": got " << turned;
    float degrees = 0;
    Vector3 axis;
    q.ToAngleAxis(degrees, axis);
    // Landing on the target is not enough, because a further twist about the target direction
    // would land there too. Such a twist makes the whole turn larger than the angle between the
    // vectors, so equality here rules it out.
    EXPECT_NEAR(degrees, Vector3::Angle(c.from, c.to), 0.01f) << "case " << c.name;
    // For a level reversal the angle is 180 about any valid axis, so only the fate of Up tells a
    // turn on the spot from a flip onto the back.
    if (c.keepsUp) {
      EXPECT_LT(Vector3::Distance(q * Vector3::Up(), Vector3::Up()), Tolerance)
          << "case " << c.name << ": up went to " << q * Vector3::Up();
    }
  }
}

TEST(QuaternionTest, RotatesAboutAPivot) {
  // Pins the pivot idiom: move the pivot to the origin, rotate, move back. In the first case the
  // offset (1, 0, 0) turns by 90 degrees to (0, 0, -1), and adding the pivot (1, 0, 1) gives (1,
  // 0, 0). Its quaternion is written out as sin 45 and cos 45, which also fixes the component
  // order x, y, z, w.
  struct Case {
    Vector3 point, pivot;
    Quaternion q;
    Vector3 expected;
  } cases[] = {
      {{2, 0, 1}, {1, 0, 1}, {0, 0.7071068f, 0, 0.7071068f}, {1, 0, 0}},
      {{1, 0, 1}, Vector3::Zero(), Quaternion::AngleAxis(180, Vector3::Up()), {-1, 0, -1}},
      {{0, 5, 0}, {0, 4, 0}, Quaternion::AngleAxis(90, Vector3::Right()), {0, 4, 1}},
  };
  for (const Case& c : cases) {
    Vector3 actual = c.pivot + c.q * (c.point - c.pivot);
    EXPECT_LT(Vector3::Distance(actual, c.expected), Tolerance)
        << "case " << c.point << " about " << c.pivot << ": got " << actual;
  }
}

// ---- vectors ---------------------------------------------------------------------------------
TEST(Vector3Test, CrossIsLeftHanded) {
  // The first three cases run through the axes in a ring; the fourth swaps the factors of the
  // first and must change sign.
  struct Case {
    Vector3 a, b, expected;
  } cases[] = {
      {Vector3::Up(), Vector3::Forward(), Vector3::Right()},
      {Vector3::Forward(), Vector3::Right(), Vector3::Up()},
      {Vector3::Right(), Vector3::Up(), Vector3::Forward()},
      {Vector3::Forward(), Vector3::Up(), Vector3::Left()},
      {{2, 0, 0}, {0, 3, 0}, {0, 0, 6}},
  };
  for (const Case& c : cases) {
    // The inputs are small whole numbers, so the products carry no rounding and need no tolerance.
    EXPECT_EQ(Vector3::Cross(c.a, c.b), c.expected) << "case " << c.a << " x " << c.b;
  }
  // The signed angle agrees with the turn direction of rotations.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90);
}

TEST(Vector3Test, NormalizedAndLerp) {
  // A vector too short to have a reliable direction must come back as zero, not be divided by its
  // tiny length: 1e-7 counts as too short, and scaling it up to (1, 0, 0) would miss the expected
  // value by a full unit.
  struct NormalizeCase {
    Vector3 v, expected;
  } normalizeCases[] = {
      {Vector3::Zero(), Vector3::Zero()},
      {{1e-7f, 0, 0}, Vector3::Zero()},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -5, 0}, Vector3::Down()},
  };
  for (const NormalizeCase& c : normalizeCases) {
    EXPECT_LT(Vector3::Distance(c.v.Normalized(), c.expected), Tolerance) << "case " << c.v;
  }

  Vector3 from{0, 0, 0}, to{2, 4, -6};
  // Outside 0 to 1 the two functions part: at t = 2 the clamped one stays at `to`, while the other
  // runs on to twice the way. Each t is exact in binary, so the results can be compared for
  // equality.
  struct LerpCase {
    float t;
    Vector3 clamped, unclamped;
  } lerpCases[] = {
      {-1, from, {-2, -4, 6}},
      {0.5f, {1, 2, -3}, {1, 2, -3}},
      {2, to, {4, 8, -12}},
  };
  for (const LerpCase& c : lerpCases) {
    EXPECT_EQ(Vector3::Lerp(from, to, c.t), c.clamped) << "case t=" << c.t;
    EXPECT_EQ(Vector3::LerpUnclamped(from, to, c.t), c.unclamped) << "case t=" << c.t;
  }
}

// ---- Mathf -----------------------------------------------------------------------------------
TEST(MathfTest, RepeatAndPingPong) {
  // Repeat covers [0, length) and never reaches the length, so 1 over 1 gives 0, where PingPong
  // gives 1. PingPong has a period of twice the length and comes back down in the second half: 370
  // over 360 is 720 - 370 = 350. Negative input keeps the same pattern, so Repeat of -0.25 over 1
  // is 0.75.
  struct Case {
    float t, length, repeat, pingPong;
  } cases[] = {
      {0, 1, 0, 0},        {0.5f, 1, 0.5f, 0.5f},     {1, 1, 0, 1},          {1.5f, 1, 0.5f, 0.5f},
      {2, 1, 0, 0},        {-0.25f, 1, 0.75f, 0.25f}, {5.5f, 2, 1.5f, 1.5f}, {-3, 3, 0, 3},
      {370, 360, 10, 350}, {3.5f, 2, 1.5f, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, Tolerance)
        << "case Repeat(" << c.t << ", " << c.length << ")";
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, Tolerance)
        << "case PingPong(" << c.t << ", " << c.length << ")";
  }
}

TEST(MathfTest, DeltaAngleIsTheShortestTurn) {
  // The result is target minus current, wrapped. A half turn could go either way and must come out
  // as +180, even for a target of -180, while 190 is past the half and becomes -170.
  struct Case {
    float current, target, expected;  // Expected in (-180, 180].
  } cases[] = {
      {350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {0, -180, 180},
      {0, 190, -170}, {720, 45, 45},  {30, 30, 0},   {-90, 90, 180},
  };
  for (const Case& c : cases) {
    // Floats near 360 are about 3e-5 apart, so the file's usual tolerance would be finer than a
    // single step there.
    EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.expected, 1e-4f)
        << "case DeltaAngle(" << c.current << ", " << c.target << ")";
  }
}

TEST(MathfTest, MoveTowardsNeverOvershoots) {
  // A step longer than the distance left ends on the target itself: from 0 towards 2 by 3 gives 2.
  // The step takes its sign from the direction, so -2 towards -5 by 1 gives -3.
  struct Case {
    float current, target, maxDelta, expected;
  } cases[] = {
      {0, 10, 3, 3}, {0, 2, 3, 2},    {10, 0, 4, 6},
      {5, 5, 1, 5},  {-2, -5, 1, -3}, {0, 10, -1, -1},  // A negative step backs away.
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected)
        << "case MoveTowards(" << c.current << ", " << c.target << ", " << c.maxDelta << ")";
  }
}

// ---- AnimationCurve --------------------------------------------------------------------------
AnimationCurve Curve(std::vector<Keyframe> keys, WrapMode pre, WrapMode post) {
  // Both wrap modes are set on every curve built here, so no case leans on what the constructor
  // chooses.
  AnimationCurve curve(std::move(keys));
  curve.SetPreWrapMode(pre);
  curve.SetPostWrapMode(post);
  return curve;
}

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndWraps) {
  using enum WrapMode;
  // Keys given as time and value alone have flat tangents, so a segment follows 3u^2 - 2u^3
  // between its two values, with u running from 0 to 1. At 0.0625 in the first segment u is 0.25,
  // which gives 0.1875 - 0.03125 = 0.15625.
  AnimationCurve sine = Curve({{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, -1}, {1, 0}}, Loop, Loop);
  AnimationCurve cosine = Curve({{0, 1}, {0.25f, 0}, {0.5f, -1}, {0.75f, 0}, {1, 1}}, Loop, Loop);
  // Keys away from 0 with a range of 2, to catch wrapping that assumes 0..1.
  AnimationCurve ramp = Curve({{1, 0}, {3, 2}}, Loop, PingPong);
  AnimationCurve held = Curve({{1, 5}, {2, 7}}, Clamp, Clamp);
  // Tangents that match the slope of 1 per second make a straight line, but only when they are
  // scaled by the two-second span.
  AnimationCurve line = Curve({{0, 0, 1, 1}, {2, 2, 1, 1}}, Clamp, Clamp);
  // Only the first key's outTangent and the second key's inTangent shape the segment.
  AnimationCurve leaving = Curve({{0, 0, 9, 4}, {1, 0, 0, -9}}, Clamp, Clamp);
  // The tangents of 9 and -9 sit on the outer sides of the keys and must have no effect. At the
  // middle a tangent weighs one eighth, positive for the first key's and negative for the
  // second's, so a tangent of 4 gives 0.5 when leaving and -0.5 when arriving.
  AnimationCurve arriving = Curve({{0, 0, 9, 0}, {1, 0, 4, -9}}, Clamp, Clamp);
  // Given out of order; keys at one time make a step.
  AnimationCurve step = Curve({{2, 5}, {0, 0}, {1, 0}, {1, 5}}, Clamp, Clamp);

  // Wrapping is relative to the first key. The ramp starts at 1 and spans 2, so time 0.5 loops to
  // 2.5, and time 3.5 ping-pongs to 2.5 as well; u is 0.75 there, hence 2 * 0.84375. For the
  // straight line at 0.5, the scaled tangents add 0.1875 to 0.3125 to make 0.5; unscaled they
  // would add half as much.
  struct Case {
    const char* name;
    // A reference, so the curves above must be declared before this table and outlive it.
    const AnimationCurve& curve;
    float time, expected;
  } cases[] = {
      {"sine key 0", sine, 0, 0},
      {"sine key 0.25", sine, 0.25f, 1},
      {"sine key 0.5", sine, 0.5f, 0},
      {"sine key 0.75", sine, 0.75f, -1},
      {"sine key 1", sine, 1, 0},
      {"sine mid rise", sine, 0.125f, 0.5f},
      {"sine mid fall", sine, 0.375f, 0.5f},
      {"sine quarter segment", sine, 0.0625f, 0.15625f},
      {"sine loops after", sine, 1.25f, 1},
      {"sine loops before", sine, -0.25f, -1},
      {"sine loops far", sine, 10.125f, 0.5f},
      {"cosine quarter segment", cosine, 0.0625f, 0.84375f},
      {"ramp inside", ramp, 1.5f, 0.3125f},
      {"ramp loops before", ramp, 0.5f, 2 * 0.84375f},
      {"ramp ping-pongs after", ramp, 3.5f, 2 * 0.84375f},
      {"ramp ping-pongs back to start", ramp, 5, 0},
      {"held before", held, -3, 5},
      {"held after", held, 9, 7},
      {"line scales tangents by span", line, 0.5f, 0.5f},
      {"line middle", line, 1.5f, 1.5f},
      {"first out tangent", leaving, 0.5f, 0.5f},
      {"second in tangent", arriving, 0.5f, -0.5f},
      {"step before", step, 0.999f, 0},
      {"step at", step, 1, 5},
      {"step after", step, 1.5f, 5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, Tolerance)
        << "case " << c.name << " at " << c.time;
  }
}

TEST(AnimationCurveTest, DegenerateCurvesAndKeyOrder) {
  // With no keys there is nothing to interpolate, and the value is 0 rather than an error.
  EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
  AnimationCurve single({{2, 4}});
  single.SetPostWrapMode(WrapMode::Loop);
  // A single key leaves a time range of no length, which looping cannot wrap by, so its value must
  // hold at every time.
  for (float time : {-10.0f, 2.0f, 7.5f}) EXPECT_EQ(single.Evaluate(time), 4.0f) << "case " << time;

  AnimationCurve curve({{3, 30}, {1, 10}});
  // The constructor has sorted its keys to 1 and 3, and AddKey returns the index at which the new
  // one landed, here between them. Adding a key shifts those after it, so an index returned
  // earlier may no longer fit.
  EXPECT_EQ(curve.AddKey({2, 20}), 1);
  EXPECT_EQ(curve.AddKey({0, 0}), 0);
  EXPECT_EQ(curve.AddKey({2, 25}), 3);  // After the key already at that time.
  std::vector<float> times;
  for (const Keyframe& key : curve.Keys()) times.push_back(key.time);
  EXPECT_EQ(times, (std::vector<float>{0, 1, 2, 2, 3}));
  // Halfway from the later key at 2 to the key at 3 is (25 + 30) / 2 = 27.5. Starting from the
  // earlier key at that time would give 25.
  EXPECT_NEAR(curve.Evaluate(2.5f), 27.5f, Tolerance);
}

// ---- Color -----------------------------------------------------------------------------------
TEST(ColorTest, FromHexReadsBothLengthsAndRejectsTheRest) {
  // An empty optional means the text must be refused. The sign and "0x" cases have the right
  // length and are there because number parsers such as strtol accept those prefixes. Six digits
  // imply full alpha; each pair is a byte over 255, so 33 is 51 / 255 = 0.2.
  struct Case {
    const char* text;
    std::optional<Color> expected;
  } cases[] = {
      {"#FF0000", Color::Red()},
      {"#00ff00", Color::Green()},
      {"#336699", Color{0.2f, 0.4f, 0.6f}},
      {"#0000FF80", Color{0, 0, 1, 128 / 255.0f}},
      {"#FFFFFF00", Color{1, 1, 1, 0}},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"FF0000", std::nullopt},
      {"#FF000", std::nullopt},
      {"#FF00000", std::nullopt},
      {"#FF0000FF0", std::nullopt},
      {"#GG0000", std::nullopt},
      {"#+F0000", std::nullopt},
      {"#0x0000", std::nullopt},
      {" #FF0000", std::nullopt},
      {"#FF 000", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Color> actual = Color::FromHex(c.text);
    // An assertion that ends the test, because the lines below read both optionals and need both
    // to hold a value.
    ASSERT_EQ(actual.has_value(), c.expected.has_value()) << "case \"" << c.text << "\"";
    if (!actual) continue;
    EXPECT_NEAR(actual->r, c.expected->r, 1e-6f) << "case " << c.text;
    EXPECT_NEAR(actual->g, c.expected->g, 1e-6f) << "case " << c.text;
    EXPECT_NEAR(actual->b, c.expected->b, 1e-6f) << "case " << c.text;
    EXPECT_NEAR(actual->a, c.expected->a, 1e-6f) << "case " << c.text;
    // ToHex writes all eight digits, so six-digit input makes its round trip through the longer
    // form. Rounding to the nearest byte is what brings 128 / 255 back as 80.
    EXPECT_EQ(Color::FromHex(actual->ToHex()), actual) << "case " << c.text << " round trip";
  }
}

TEST(ColorTest, ToHexAndArithmetic) {
  // For {2, -1, 0.5, 1}, red clamps to FF and green to 00, while blue is 127.5 and rounds up to
  // 128, written 80. Cutting off the fraction would give 7F.
  struct Case {
    Color color;
    const char* expected;
  } cases[] = {
      {Color::Red(), "#FF0000FF"},
      {Color::Clear(), "#00000000"},
      {Color{2, -1, 0.5f, 1}, "#FF0080FF"},  // Clamped, then rounded to the nearest step.
  };
  for (const Case& c : cases) EXPECT_EQ(c.color.ToHex(), c.expected) << "case " << c.color;

  Color dimmed = Color::White() * 0.3f;  // Alpha scales too.
  EXPECT_FLOAT_EQ(dimmed.r, 0.3f);
  EXPECT_FLOAT_EQ(dimmed.g, 0.3f);
  EXPECT_FLOAT_EQ(dimmed.b, 0.3f);
  EXPECT_FLOAT_EQ(dimmed.a, 0.3f);
  // The fraction is clamped, so 2 gives plain white; running on past the end would give components
  // of 2.
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2), Color::White());
  // Alpha is interpolated like the other channels and stays at 1 here because both ends are
  // opaque.
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
}

}  // namespace
}  // namespace engine
