/*
 * Checks quaternion, angle, vector and scalar helpers against small tables of hand-worked cases. A
 * typical test builds a local table, runs the helper on its rows and passes the row's label or
 * inputs to the assertion, so a failure names the case that broke. Rotations are mostly compared
 * by where they send vectors or by the angle between them, because a quaternion and its negation
 * turn things alike. The tests share no mutable state and can run in any order, but they do lean
 * on each other's subjects: a fault in angle_axis, angle or normalized shows up in several of them
 * at once.
 */
#include "platform/math.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace rl {
namespace {

// Zero stands for a missing direction in the degenerate rows; the other three are the opposites of
// kRight (+x), kUp (+y) and kForward (+z).
constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};
constexpr Vec3 kLeft{-1.0f, 0.0f, 0.0f};
constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};
constexpr Vec3 kBack{0.0f, 0.0f, -1.0f};

// The tolerance is absolute and per component. The default suits vectors of about unit length, so
// a caller comparing larger numbers, such as degrees, must pass a wider one.
void expect_near(const Vec3& actual, const Vec3& expected, const char* what, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Same rotation, either sign of the quaternion.
void expect_same_rotation(const Quat& actual, const Quat& expected, const char* what) {
  // Two perpendicular directions pin a rotation down completely; forward alone would miss any roll
  // about it. Since q and -q send a vector to the same place, the sign drops out.
  expect_near(actual * kForward, expected * kForward, what);
  expect_near(actual * kUp, expected * kUp, what);
  EXPECT_NEAR(glm::length(actual), 1.0f, 1e-5f) << what;
}

TEST(Math, QuaternionConstruction) {
  // Four different values catch swapped components. The order here is x, y, z, w, while glm's own
  // quaternion constructor takes w first by default.
  const Quat q = make_quat(1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(q.x, 1.0f);
  EXPECT_EQ(q.y, 2.0f);
  EXPECT_EQ(q.z, 3.0f);
  EXPECT_EQ(q.w, 4.0f);
  expect_same_rotation(identity_rotation(), make_quat(0.0f, 0.0f, 0.0f, 1.0f), "identity");
}

// The world's handedness: positive about up turns forward toward right, about right turns forward
// down, about forward turns up toward left; Euler order is z, then x, then y.
TEST(Math, RotationConventions) {
  struct Case {
    const char* what;
    Quat q;
    Vec3 v, expected;
  };
  // The last three rows fix the Euler order by using two angles at once. For {90, 90, 0}, x first
  // tips up to forward and y then turns forward to right; with y first, up would stay put and end
  // at forward instead.
  const Case cases[] = {
      {"yaw 90", angle_axis(90.0f, kUp), kForward, kRight},
      {"yaw -90", angle_axis(-90.0f, kUp), kForward, kLeft},
      {"yaw 180", angle_axis(180.0f, kUp), kRight, kLeft},
      {"pitch 90", angle_axis(90.0f, kRight), kForward, kDown},
      {"roll 90", angle_axis(90.0f, kForward), kUp, kLeft},
      {"unnormalised axis", angle_axis(90.0f, {0.0f, 5.0f, 0.0f}), kForward, kRight},
      {"zero axis", angle_axis(90.0f, kZero), kForward, kForward},
      {"euler yaw", euler({0.0f, 90.0f, 0.0f}), kForward, kRight},
      {"euler pitch", euler({90.0f, 0.0f, 0.0f}), kForward, kDown},
      {"euler roll", euler({0.0f, 0.0f, 90.0f}), kUp, kLeft},
      {"euler x before y", euler({90.0f, 90.0f, 0.0f}), kUp, kRight},
      {"euler z before y", euler({0.0f, 90.0f, 90.0f}), kUp, kForward},
      {"euler z before x", euler({90.0f, 0.0f, 90.0f}), kUp, kLeft},
  };
  for (const Case& c : cases) expect_near(c.q * c.v, c.expected, c.what);
}

TEST(Math, EulerAnglesRoundTrip) {
  struct Case {
    Vec3 in, out;  // out is the canonical triple euler_angles() gives back
  };
  // Pitch comes back within 90 degrees of level, then all three angles are wrapped into 0 to 360,
  // so -30 reads 330. In the last row pitch is vertical, where y and z turn about the same line:
  // 30 - 40 = -10, reported as y = 350 with z = 0.
  const Case cases[] = {
      {{10.0f, 20.0f, 30.0f}, {10.0f, 20.0f, 30.0f}},
      {{-30.0f, 45.0f, -10.0f}, {330.0f, 45.0f, 350.0f}},
      {{0.0f, 180.0f, 0.0f}, {0.0f, 180.0f, 0.0f}},
      {{0.0f, -90.0f, 0.0f}, {0.0f, 270.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{90.0f, 30.0f, 0.0f}, {90.0f, 30.0f, 0.0f}},  // straight down: all turn lands in y
      {{-90.0f, 0.0f, 0.0f}, {270.0f, 0.0f, 0.0f}},
      {{120.0f, 0.0f, 0.0f}, {60.0f, 180.0f, 180.0f}},  // pitch past vertical flips y and z
      {{90.0f, 30.0f, 40.0f}, {90.0f, 350.0f, 0.0f}},   // gimbal: y and z merge (y - z)
  };
  for (const Case& c : cases) {
    const Vec3 out = euler_angles(euler(c.in));
    // Near 350 neighbouring floats are about 3e-5 apart, so the default tolerance of 1e-5 would
    // demand an exact match.
    expect_near(out, c.out, "euler_angles", 2e-3f);
    for (int i = 0; i < 3; ++i) {
      // The range is half open: a full turn must read 0, not 360. The tolerance above would let a
      // tiny negative angle pass for 0, so the bounds are checked separately.
      EXPECT_GE(out[i], 0.0f);
      EXPECT_LT(out[i], 360.0f);
    }
    // Rotations are compared here, not triples, because different triples can name one rotation,
    // as {120, 0, 0} and {60, 180, 180} do.
    expect_same_rotation(euler(out), euler(c.in), "euler(euler_angles(q)) == q");
  }
}

TEST(Math, LookRotation) {
  // Either non-zero component of {1, 1, 0} at unit length, about 0.7071.
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vec3 forward, up;
    Vec3 expected_forward, expected_up;
  };
  // Forward decides the direction and up only the roll about it. When the two are parallel, up
  // cannot settle the roll, and the expected result is the one reached by pitching from level:
  // looking up leaves the top facing back, looking down leaves it facing forward. A zero forward
  // or zero up must still give a unit rotation, with kForward and kUp standing in.
  const Case cases[] = {
      {"ahead", kForward, kUp, kForward, kUp},
      {"right", kRight, kUp, kRight, kUp},
      {"straight back", kBack, kUp, kBack, kUp},
      {"scaled forward", {0.0f, 0.0f, 5.0f}, kUp, kForward, kUp},
      {"zero forward", kZero, kUp, kForward, kUp},
      {"slanted up is made square", kForward, {1.0f, 1.0f, 0.0f}, kForward, {h, h, 0.0f}},
      {"up below", kForward, kDown, kForward, kDown},
      {"looking straight up", kUp, kUp, kUp, kBack},
      {"looking straight down", kDown, kUp, kDown, kForward},
      {"zero up", kRight, kZero, kRight, kUp},
  };
  for (const Case& c : cases) {
    const Quat q = look_rotation(c.forward, c.up);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f) << c.what;
    expect_near(q * kForward, c.expected_forward, c.what);
    expect_near(q * kUp, c.expected_up, c.what);
  }
  expect_same_rotation(look_rotation(kRight), angle_axis(90.0f, kUp), "default up");
}

TEST(Math, FromToRotation) {
  struct Case {
    const char* what;
    Vec3 from, to;
    float degrees;
  };
  // Inputs need not be unit length, and a zero vector on either side gives no turn. The nearly
  // opposite row lies atan(1e-4), about 0.0057 degrees, short of a half-turn, hence 179.994.
  const Case cases[] = {
      {"quarter turn", kForward, kRight, 90.0f},
      {"same", kForward, kForward, 0.0f},
      {"scaled", {0.0f, 0.0f, 3.0f}, {0.0f, 2.0f, 0.0f}, 90.0f},
      {"opposite level", kForward, kBack, 180.0f},
      {"opposite vertical", kUp, kDown, 180.0f},
      {"opposite slanted", {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, 180.0f},
      {"nearly opposite", kForward, {1e-4f, 0.0f, -1.0f}, 179.994f},
      {"zero from", kZero, kRight, 0.0f},
      {"zero to", kRight, kZero, 0.0f},
  };
  for (const Case& c : cases) {
    const Quat q = from_to_rotation(c.from, c.to);
    EXPECT_NEAR(angle(identity_rotation(), q), c.degrees, 1e-2f) << c.what;
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f) << c.what;
    // Rows with no turn are skipped because the zero-vector ones have no direction to land on: the
    // identity leaves kRight as it is, while the normalised zero target is zero.
    if (c.degrees != 0.0f) expect_near(q * normalized(c.from), normalized(c.to), c.what);
    // The exact comparison is sound because the value is a literal from the table; it picks the
    // exactly opposite rows and leaves out 179.994. Those have many valid axes, so none in
    // particular is expected.
    if (c.degrees == 180.0f) {
      // The half-turn's axis is perpendicular to `from`.
      EXPECT_NEAR(glm::dot(Vec3(q.x, q.y, q.z), c.from), 0.0f, 1e-5f) << c.what;
    }
  }
  // A level half-turn goes about up, so it stays upright.
  expect_near(from_to_rotation(kForward, kBack) * kUp, kUp, "level half-turn keeps up");
}

TEST(Math, RotateTowards) {
  const Quat from = identity_rotation();
  const Quat to = angle_axis(90.0f, kUp);
  struct Case {
    const char* what;
    Quat target;
    float step, moved;  // moved: degrees from `from` afterwards
  };
  // The step is held between zero and the remaining angle, so a negative step does not back away
  // from the target. The negated target is the same orientation and must be approached by the
  // short way, 30 degrees along the 90.
  const Case cases[] = {
      {"partial", to, 30.0f, 30.0f},
      {"exact", to, 90.0f, 90.0f},
      {"overshoot", to, 120.0f, 90.0f},
      {"zero step", to, 0.0f, 0.0f},
      {"negative step", to, -30.0f, 0.0f},
      {"other sign of target", -to, 30.0f, 30.0f},
      {"half-turn", angle_axis(180.0f, kUp), 90.0f, 90.0f},
  };
  for (const Case& c : cases) {
    const Quat q = rotate_towards(from, c.target, c.step);
    EXPECT_NEAR(angle(from, q), c.moved, 1e-2f) << c.what;
    // The angle moved alone would accept a turn about the wrong axis. Requiring the rest to shrink
    // by the same amount, 90 - 30 = 60 in the first row, keeps the result on the shortest arc.
    EXPECT_NEAR(angle(q, c.target), angle(from, c.target) - c.moved, 1e-2f) << c.what;
  }
  // Landing is exact, not merely close.
  const Quat landed = rotate_towards(from, to, 100.0f);
  // Comparing components also demands the target's own sign, which the angle checks above cannot
  // tell from its negation.
  EXPECT_EQ(landed.x, to.x);
  EXPECT_EQ(landed.y, to.y);
  EXPECT_EQ(landed.z, to.z);
  EXPECT_EQ(landed.w, to.w);
}

TEST(Math, QuaternionAngle) {
  struct Case {
    const char* what;
    Quat a, b;
    float degrees;
  };
  const Quat yaw = angle_axis(40.0f, kUp);
  // The result is the shortest turn, so 270 reads 360 - 270 = 90. The tiny row rules out a plain
  // float arccosine of the dot product: the cosine of half of 0.01 degrees rounds to 1, which
  // would read as 0.
  const Case cases[] = {
      {"same", yaw, yaw, 0.0f},
      {"negated", yaw, -yaw, 0.0f},
      {"quarter", identity_rotation(), angle_axis(90.0f, kRight), 90.0f},
      {"relative", yaw, angle_axis(-50.0f, kUp), 90.0f},
      {"half", identity_rotation(), angle_axis(180.0f, kForward), 180.0f},
      {"long way round reads short", identity_rotation(), angle_axis(270.0f, kUp), 90.0f},
      {"tiny", identity_rotation(), angle_axis(0.01f, kUp), 0.01f},
  };
  for (const Case& c : cases) EXPECT_NEAR(angle(c.a, c.b), c.degrees, 1e-3f) << c.what;
}

TEST(Math, VectorAngles) {
  struct Case {
    const char* what;
    Vec3 a, b, axis;
    float unsigned_degrees, signed_degrees;
  };
  // The sign follows the turn from a to b about the axis, so swapping the vectors or reversing the
  // axis flips it. Exactly opposite vectors give no side to choose, and +180 is expected. A vector
  // as short as 1e-6 counts as zero and yields 0, although its direction here is perpendicular to
  // a.
  const Case cases[] = {
      {"forward to right about up", kForward, kRight, kUp, 90.0f, 90.0f},
      {"right to forward about up", kRight, kForward, kUp, 90.0f, -90.0f},
      {"about down flips sign", kForward, kRight, kDown, 90.0f, -90.0f},
      {"forward to down about right", kForward, kDown, kRight, 90.0f, 90.0f},
      {"diagonal", kForward, {1.0f, 0.0f, 1.0f}, kUp, 45.0f, 45.0f},
      {"back left", kForward, {-1.0f, 0.0f, -1.0f}, kUp, 135.0f, -135.0f},
      {"opposite", kForward, kBack, kUp, 180.0f, 180.0f},
      {"parallel scaled", kForward, {0.0f, 0.0f, 3.0f}, kUp, 0.0f, 0.0f},
      {"tiny apart", kForward, {1e-4f, 0.0f, 1.0f}, kUp, 0.0057296f, 0.0057296f},
      {"zero a", kZero, kRight, kUp, 0.0f, 0.0f},
      {"near-zero b", kForward, {0.0f, 1e-6f, 0.0f}, kUp, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle(c.a, c.b), c.unsigned_degrees, 1e-4f) << c.what;
    EXPECT_NEAR(signed_angle(c.a, c.b, c.axis), c.signed_degrees, 1e-4f) << c.what;
  }
  // signed_angle reads back what angle_axis turned, about any axis.
  for (const Vec3& axis : {kUp, kRight, kForward, Vec3{1.0f, 2.0f, -3.0f}}) {
    // The vector must be perpendicular to the axis: any part along the axis stays still under the
    // turn, and the angle between start and end would then be smaller than the degrees turned.
    const Vec3 v = normalized(project_on_plane({0.3f, -0.7f, 0.5f}, axis));
    for (float degrees : {-170.0f, -90.0f, -5.0f, 5.0f, 90.0f, 170.0f}) {
      EXPECT_NEAR(signed_angle(v, angle_axis(degrees, axis) * v, axis), degrees, 1e-3f);
    }
  }
}

TEST(Math, DeltaAngle) {
  struct Case {
    float current, target, expected;
  };
  // The result lies above -180 and up to and including 180, so a half-turn reads +180 from either
  // side. Whole turns drop out first: from -1000 to 1000 is 2000, less six turns (2160), which
  // gives -160.
  const Case cases[] = {
      {0.0f, 180.0f, 180.0f},  {0.0f, -180.0f, 180.0f},      {180.0f, 0.0f, 180.0f},
      {0.0f, 540.0f, 180.0f},  {0.0f, -540.0f, 180.0f},      {0.0f, 190.0f, -170.0f},
      {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f},       {-170.0f, 170.0f, -20.0f},
      {0.0f, 179.5f, 179.5f},  {0.0f, -179.5f, -179.5f},     {720.0f, 0.0f, 0.0f},
      {30.0f, 30.0f, 0.0f},    {-1000.0f, 1000.0f, -160.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(delta_angle(c.current, c.target), c.expected, 1e-3f)
        << c.current << " -> " << c.target;
  }
}

TEST(Math, ScalarSteps) {
  struct Case {
    const char* what;
    float got, expected;
  };
  // Steps never pass the target and a negative step stays put; both lerps clamp to their ends.
  // Reversed ranges work too: (2.5 - 10) / (0 - 10) = 0.75. An empty range has no width to divide
  // by and gives 0 whatever the value.
  const Case cases[] = {
      {"move partial", move_towards(0.0f, 10.0f, 3.0f), 3.0f},
      {"move down", move_towards(10.0f, 0.0f, 3.0f), 7.0f},
      {"move lands", move_towards(0.0f, 10.0f, 12.0f), 10.0f},
      {"move exact", move_towards(0.0f, 10.0f, 10.0f), 10.0f},
      {"move already there", move_towards(5.0f, 5.0f, 1.0f), 5.0f},
      {"move negative step", move_towards(0.0f, 10.0f, -1.0f), 0.0f},
      {"lerp middle", lerp_clamped(0.0f, 10.0f, 0.5f), 5.0f},
      {"lerp reversed", lerp_clamped(10.0f, 0.0f, 0.25f), 7.5f},
      {"lerp below", lerp_clamped(0.0f, 10.0f, -1.0f), 0.0f},
      {"lerp above", lerp_clamped(0.0f, 10.0f, 2.0f), 10.0f},
      {"inverse middle", inverse_lerp(0.0f, 10.0f, 5.0f), 0.5f},
      {"inverse reversed", inverse_lerp(10.0f, 0.0f, 2.5f), 0.75f},
      {"inverse below", inverse_lerp(0.0f, 10.0f, -5.0f), 0.0f},
      {"inverse above", inverse_lerp(0.0f, 10.0f, 20.0f), 1.0f},
      {"inverse empty range", inverse_lerp(3.0f, 3.0f, 3.0f), 0.0f},
      {"inverse empty range off", inverse_lerp(3.0f, 3.0f, 100.0f), 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
}

TEST(Math, VectorHelpers) {
  struct Case {
    const char* what;
    Vec3 got, expected;
  };
  // The plane's normal may have any length. In the slanted row kRight has dot product 1 with {1,
  // 1, 0}, whose squared length is 2, so half the normal is taken away, leaving {0.5, -0.5, 0}.
  // The short rows bracket the length below which normalising gives zero: 2e-5 is still scaled up,
  // 9e-6 is not.
  const Case cases[] = {
      {"project flat", project_on_plane({1.0f, 2.0f, 3.0f}, kUp), {1.0f, 0.0f, 3.0f}},
      {"project long normal",
       project_on_plane({1.0f, 2.0f, 3.0f}, {0.0f, 5.0f, 0.0f}),
       {1.0f, 0.0f, 3.0f}},
      {"project slanted", project_on_plane(kRight, {1.0f, 1.0f, 0.0f}), {0.5f, -0.5f, 0.0f}},
      {"project along normal", project_on_plane({2.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}), kZero},
      {"project zero normal", project_on_plane({1.0f, 2.0f, 3.0f}, kZero), {1.0f, 2.0f, 3.0f}},
      {"normalise", normalized(Vec3{3.0f, 4.0f, 0.0f}), {0.6f, 0.8f, 0.0f}},
      {"normalise short", normalized(Vec3{0.0f, 0.0f, 2e-5f}), kForward},
      {"normalise too short", normalized(Vec3{0.0f, 0.0f, 9e-6f}), kZero},
      {"normalise zero", normalized(kZero), kZero},
  };
  for (const Case& c : cases) expect_near(c.got, c.expected, c.what);
  EXPECT_EQ(normalized(Vec2{3.0f, 4.0f}), Vec2(0.6f, 0.8f));
  EXPECT_EQ(normalized(Vec2{9e-6f, 0.0f}), Vec2(0.0f));
}

TEST(Math, Approximately) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    float a, b;
    bool expected;
  };
  // The tolerance grows with the larger magnitude: a gap of 0.5 is accepted at a million, yet
  // 1e-30 differs from 0. Beside zero only a floor of a few denormal steps remains, with 7 inside
  // and 8 already outside.
  const Case cases[] = {
      {1.0f, 1.0f, true},    {1.0f, 1.0000001f, true},  {1.0f, 1.00001f, false},
      {-1.0f, 1.0f, false},  {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false},
      {0.0f, 0.0f, true},    {0.0f, tiny * 7.0f, true}, {0.0f, tiny * 8.0f, false},
      {0.0f, 1e-30f, false}, {-0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Both orders are tried, since the answer must not depend on which argument comes first.
    EXPECT_EQ(approximately(c.b, c.a), c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Math, HeadingDegrees) {
  struct Case {
    Vec3 direction;
    float degrees;
  };
  // Only x and z count, so {1, 7, -1} heads 135 despite its height. The negative zeros matter
  // because atan2 reads their sign: atan2(-0, -1) is -180 and atan2(-0, -0) is also -180, where
  // 180 and 0 are expected.
  const Case cases[] = {
      {kForward, 0.0f},
      {kRight, 90.0f},
      {kLeft, -90.0f},
      {kBack, 180.0f},
      {{-0.0f, 0.0f, -1.0f}, 180.0f},
      {{1.0f, 0.0f, 1.0f}, 45.0f},
      {{1.0f, 7.0f, -1.0f}, 135.0f},
      {kUp, 0.0f},
      {kZero, 0.0f},
      {{-0.0f, 0.0f, -0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(heading_degrees(c.direction), c.degrees, 1e-4f)
        << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
  }
  // Heading agrees with yaw: turning forward by d degrees about up heads it at d.
  for (float d : {-135.0f, -30.0f, 60.0f, 179.0f}) {
    EXPECT_NEAR(heading_degrees(angle_axis(d, kUp) * kForward), d, 1e-3f);
  }
}

}  // namespace
}  // namespace rl
