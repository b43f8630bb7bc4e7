#include "app/windowed/render/confetti.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app/windowed/render/finish_arch.hpp"
#include "app/windowed/render/view_helpers.hpp"
#include "platform/game_object.hpp"

namespace rl {

using view_helpers::noise;

namespace {

constexpr Colour kPaper[] = {{0.95f, 0.15f, 0.2f, 1},  {1.0f, 0.82f, 0.1f, 1},
                             {0.15f, 0.45f, 0.95f, 1}, {0.2f, 0.8f, 0.35f, 1},
                             {0.97f, 0.97f, 0.97f, 1}, {0.95f, 0.45f, 0.8f, 1}};
constexpr float kDrag = 1.3f;     // per second: how fast the air slows a thrown bit of paper
constexpr float kSink = 1.4f;     // units per second a bit of paper falls at, at most
constexpr float kGround = 0.02f;  // where pieces come to lie

// One bit of paper thrown from `from` at `velocity`, `t` seconds later: it slows in the air to
// its sinking speed, flutters side to side, spins, and lies flat where it lands.
void paper(const Vec3& from, const Vec3& velocity, float t, std::uint32_t n, DrawList& out) {
  if (t < 0.0f) return;
  const float slowed = (1.0f - std::exp(-kDrag * t)) / kDrag;
  Vec3 at = from + velocity * slowed + Vec3(0.0f, -kSink, 0.0f) * (t - slowed);
  const float flutter = 0.35f * std::sin(t * (5.0f + 3.0f * noise(n)) + 6.0f * noise(n + 1));
  at += Vec3(flutter, 0.0f, 0.6f * flutter * noise(n + 2));
  const Colour& colour = kPaper[(n >> 3) % std::size(kPaper)];
  glm::mat4 m(1.0f);
  if (at.y <= kGround) {
    // Landed: flat on the ground, turned its own way.
    at.y = kGround;
    m = glm::rotate(glm::translate(m, at), 3.0f * noise(n + 3), Vec3(0, 1, 0));
  } else {
    const Vec3 axis = glm::normalize(Vec3(noise(n + 4), noise(n + 5) + 0.01f, noise(n + 6)));
    m = glm::rotate(glm::translate(m, at), t * (7.0f + 5.0f * noise(n + 7)), axis);
  }
  out.add(Shape::box, glm::scale(m, Vec3(0.16f, 0.012f, 0.1f)), colour);
}

}  // namespace

void add_finish_confetti(const GameObject& line, const Vec3& contact, float since,
                         std::uint32_t seed, DrawList& out) {
  if (since < 0.0f) return;
  const float width = finish_line_width(line);
  const Quat rotation = line.rotation();
  const Vec3 right = rotation * kRight, ahead = rotation * kForward;
  const Vec3 base = line.position();
  // Two cannons at the posts' feet throw across the field toward its middle.
  for (int i = 0; i < 140; ++i) {
    const auto n = seed + static_cast<std::uint32_t>(i) * 11u;
    const float side = i % 2 ? 1.0f : -1.0f;
    const Vec3 from = base + right * (side * (width * 0.5f + kFinishPost * 0.5f)) +
                      Vec3(0.0f, 1.0f + 0.5f * std::abs(noise(n)), 0.0f);
    const Vec3 v = -right * (side * (8.0f + 14.0f * std::abs(noise(n + 1)))) +
                   Vec3(0.0f, 9.0f + 8.0f * std::abs(noise(n + 2)), 0.0f) +
                   ahead * (3.0f * noise(n + 3));
    paper(from, v, since - 0.05f * static_cast<float>((i / 2) % 6), n + 17u, out);
  }
  // And a fountain out of the line where it was touched.
  for (int i = 0; i < 70; ++i) {
    const auto n = seed + 7919u + static_cast<std::uint32_t>(i) * 13u;
    const Vec3 from{contact.x + 1.5f * noise(n), base.y + 0.1f, base.z};
    const Vec3 v = right * (4.0f * noise(n + 1)) + ahead * (3.0f * noise(n + 2)) +
                   Vec3(0.0f, 6.0f + 6.0f * std::abs(noise(n + 3)), 0.0f);
    paper(from, v, since - 0.02f * static_cast<float>(i % 5), n + 29u, out);
  }
}

void add_confetti_rain(const Vec3& centre, float radius, double time, std::uint32_t seed,
                       DrawList& out) {
  // Each piece falls from 7 units up over its own period, then starts again somewhere else.
  for (int i = 0; i < 120; ++i) {
    const auto n = seed + static_cast<std::uint32_t>(i) * 17u;
    const float period = 7.0f / kSink;
    const float start = period * std::abs(noise(n));
    const float cycle = static_cast<float>(std::fmod(time + start, static_cast<double>(period)));
    const auto round = static_cast<std::uint32_t>((time + start) / period);
    const auto m = n + round * 101u;
    const Vec3 from = centre + Vec3(radius * noise(m + 1), 7.0f, radius * noise(m + 2));
    paper(from, Vec3(0.0f), cycle, m + 3u, out);
  }
}

void add_fireworks(const Vec3& centre, const Vec3& eye, double time, std::uint32_t seed,
                   DrawList& out) {
  Vec3 away = centre - eye;
  away.y = 0.0f;
  away = glm::length(away) > 1e-3f ? glm::normalize(away) : kForward;
  const Vec3 across{away.z, 0.0f, -away.x};
  // A shell every 1.4 s, each bursting into sparks that fly out, fall and fade over 1.8 s.
  constexpr double kEvery = 1.4;
  constexpr float kLast = 1.8f;
  const glm::vec4 glow{static_cast<float>(Surface::glow), 0, 0, 0};
  const auto now = static_cast<long long>(time / kEvery);
  for (long long shell = now - 1; shell <= now; ++shell) {
    if (shell < 0) continue;
    const float t = static_cast<float>(time - static_cast<double>(shell) * kEvery);
    if (t > kLast) continue;
    const auto n = seed + static_cast<std::uint32_t>(shell) * 131u;
    const Vec3 burst = centre + away * (14.0f + 4.0f * noise(n)) + across * (9.0f * noise(n + 1)) +
                       Vec3(0.0f, 8.0f + 2.5f * noise(n + 2), 0.0f);
    const Colour& colour = kPaper[(n >> 2) % std::size(kPaper)];
    const float fade = 1.0f - t / kLast;
    for (int i = 0; i < 48; ++i) {
      const auto k = n + static_cast<std::uint32_t>(i) * 7u;
      const Vec3 dir =
          glm::normalize(Vec3(noise(k), noise(k + 1), noise(k + 2)) + Vec3(0, 0.001f, 0));
      const float speed = 7.0f + 2.0f * noise(k + 3);
      const Vec3 at = burst + dir * speed * (1.0f - std::exp(-2.0f * t)) / 2.0f +
                      Vec3(0.0f, -1.2f * t * t, 0.0f);
      const glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
      out.add(Shape::sphere, glm::scale(m, Vec3(0.22f * fade + 0.05f)),
              {colour.r, colour.g, colour.b, 1.0f}, glow);
    }
  }
}

}  // namespace rl
