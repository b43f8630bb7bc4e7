#pragma once
// Confetti and fireworks, drawn from a clock alone (no state kept between frames): paper bits
// that fly, slow in the air, flutter down and lie where they land; sparks that burst from a
// shell, fall and fade. The scene view fires a burst from both posts of the finish arch at the
// red line's contact, rains confetti over the win scenes and lights the last one's night sky.
// Every piece's path is worked out from the seconds since it began, so a capture at a given time
// is the same on every run.

#include <cstdint>

#include "app/windowed/render/draw_list.hpp"
#include "platform/math.hpp"

namespace rl {

class GameObject;

// Seconds a burst's pieces keep falling before they lie still.
inline constexpr float kConfettiFall = 6.0f;

// The burst at the red line's contact, `since` seconds after it: fired inward from the feet of
// the arch over `line` (the red line's object) and up from the line where the player touched it
// (`contact`); nothing before it.
void add_finish_confetti(const GameObject& line, const Vec3& contact, float since,
                         std::uint32_t seed, DrawList& out);

// Confetti falling for ever over a circle of `radius` round `centre`, at game time `time`.
void add_confetti_rain(const Vec3& centre, float radius, double time, std::uint32_t seed,
                       DrawList& out);

// Shells bursting one after another in the sky beyond `centre` as seen from `eye`, at game
// time `time`.
void add_fireworks(const Vec3& centre, const Vec3& eye, double time, std::uint32_t seed,
                   DrawList& out);

}  // namespace rl
