#include "app/windowed/screens/menu_screens.hpp"

#include <algorithm>
#include <cmath>

#include "levels/countdown.hpp"
#include "platform/ui/ui_layout.hpp"

namespace rl {

namespace {

constexpr Colour kPanel{0.05f, 0.05f, 0.08f, 0.9f};
constexpr Colour kYellow{0.95f, 0.85f, 0.2f, 1.0f};
constexpr Colour kGrey{0.32f, 0.34f, 0.4f, 1.0f};
constexpr Colour kRed{0.75f, 0.2f, 0.2f, 1.0f};
constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// How the game is played, for the settings screen.
constexpr const char* kControls[] = {
    "Move: WASD or the arrows, a gamepad's left stick, or the stick on the screen",
    "Jump: Space, the gamepad's A, or the Jump button",
    "Pause: Esc, the gamepad's Start, or the pause button at the top",
    "Mute: M        Fullscreen: F11 or Alt+Enter",
    "Menus: the arrows or the d-pad choose, Enter or A presses",
};

Colour colour_of(MenuAction a) {
  switch (a) {
    case MenuAction::quit:
      return kRed;
    case MenuAction::resume:
    case MenuAction::back:
      return kYellow;
    default:
      return kGrey;
  }
}

}  // namespace

MenuScreens::MenuScreens() {
  items_.reserve(8);
  line_.reserve(64);
}

void MenuScreens::open_pause() {
  screen_ = Screen::pause;
  focus_ = 0;
}

void MenuScreens::close() {
  screen_ = Screen::none;
  focus_ = -1;
}

void MenuScreens::add(MenuAction action, std::string_view label, const Vec2& centre,
                      const Vec2& size) {
  Item& it = items_.emplace_back();
  it.action = action;
  it.label.assign(label);
  it.min = centre - size * (0.5f * scale_);
  it.max = centre + size * (0.5f * scale_);
}

void MenuScreens::layout(const MenuContext& c) {
  context_ = c;
  scale_ = std::min(c.screen.x / kUiCanvas.x, c.screen.y / kUiCanvas.y);
  const float s = scale_;
  const Vec2 mid = c.screen * 0.5f;
  // The pause menu of a level that is no longer there closes by itself.
  if (screen_ == Screen::pause && !c.in_level) close();
  items_.clear();

  // The pause button: at the top, left of the watch signal, while the level is being played.
  pause_ = Item{};
  if (c.in_level && c.playing && !c.covered && !open()) {
    const HudLayout hud = HudLayout::for_screen(c.screen, c.safe);
    const float side = 72.0f * s;
    pause_.action = MenuAction::pause;
    pause_.max = {hud.signal.min.x - 14.0f * s, hud.signal.min.y + side};
    pause_.min = {pause_.max.x - side, hud.signal.min.y};
  }
  if (c.covered) return;

  const Vec2 wide{380.0f, 80.0f};
  switch (screen_) {
    case Screen::pause: {
      float y = mid.y - 150.0f * s;
      add(MenuAction::resume, "Resume", {mid.x, y}, wide);
      add(MenuAction::settings, "Settings", {mid.x, y += 100.0f * s}, wide);
      add(MenuAction::to_menu, "Menu", {mid.x, y += 100.0f * s}, wide);
      if (c.can_quit) add(MenuAction::quit, "Quit", {mid.x, y += 100.0f * s}, wide);
      break;
    }
    case Screen::settings: {
      const float y = mid.y - 170.0f * s;
      add(MenuAction::volume_down, "-", {mid.x + 40.0f * s, y}, {80.0f, 64.0f});
      add(MenuAction::volume_up, "+", {mid.x + 260.0f * s, y}, {80.0f, 64.0f});
      add(MenuAction::mute, c.muted ? "Off" : "On", {mid.x + 150.0f * s, y + 74.0f * s},
          {300.0f, 64.0f});
      add(MenuAction::fullscreen, c.fullscreen ? "On" : "Off", {mid.x + 150.0f * s, y + 148.0f * s},
          {300.0f, 64.0f});
      add(MenuAction::ghosts, c.ghosts ? "On" : "Off", {mid.x + 150.0f * s, y + 222.0f * s},
          {300.0f, 64.0f});
      add(MenuAction::back, "Back", {mid.x, mid.y + 270.0f * s}, {300.0f, 66.0f});
      break;
    }
    case Screen::none:
      // A win scene: the run just won, to share, in the top right corner (the scene's own
      // buttons are below its title, the result line above it).
      if (c.won_level > 0 && c.can_share)
        add(MenuAction::share_run, c.shared.empty() ? "Share run" : c.shared,
            {c.screen.x - c.safe.right - 170.0f * s, 50.0f * s}, {290.0f, 64.0f});
      // A replay: the way out of watching, into playing the level, at the bottom under its
      // banner, where the touch controls would be (a replay has none).
      if (c.replay)
        add(MenuAction::play_level, "Play this level",
            {mid.x, c.screen.y - c.safe.bottom - 60.0f * s}, {340.0f, 64.0f});
      // The menu scene's own extras, below its start button.
      if (c.on_menu) {
        const float y = mid.y + 240.0f * s;
        if (c.can_quit) {
          add(MenuAction::settings, "Settings", {mid.x - 125.0f * s, y}, {230.0f, 72.0f});
          add(MenuAction::quit, "Quit", {mid.x + 125.0f * s, y}, {230.0f, 72.0f});
        } else {
          add(MenuAction::settings, "Settings", {mid.x, y}, {230.0f, 72.0f});
        }
      }
      break;
  }
  if (focus_ >= static_cast<int>(items_.size())) focus_ = static_cast<int>(items_.size()) - 1;
}

MenuAction MenuScreens::at(const Vec2& p) const {
  auto hit = [&p](const Item& it) {
    return p.x >= it.min.x && p.x <= it.max.x && p.y >= it.min.y && p.y <= it.max.y;
  };
  if (pause_.action != MenuAction::none && hit(pause_)) return pause_.action;
  for (const Item& it : items_)
    if (hit(it)) return it.action;
  return MenuAction::none;
}

void MenuScreens::move_focus(int step) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  focus_ = focus_ < 0 ? (step > 0 ? 0 : n - 1) : ((focus_ + step) % n + n) % n;
}

MenuAction MenuScreens::focused() const {
  if (focus_ < 0 || focus_ >= static_cast<int>(items_.size())) return MenuAction::none;
  return items_[static_cast<std::size_t>(focus_)].action;
}

MenuAction MenuScreens::apply(MenuAction a) {
  switch (a) {
    case MenuAction::pause:
      open_pause();
      break;
    case MenuAction::resume:
    case MenuAction::to_menu:
      close();
      break;
    case MenuAction::settings:
      screen_ = Screen::settings;
      focus_ = 0;
      break;
    case MenuAction::back:
      // Back to the pause menu inside a level, else to the menu scene's own buttons.
      if (context_.in_level) {
        screen_ = Screen::pause;
        focus_ = 1;
      } else {
        close();
      }
      break;
    default:
      break;
  }
  return a;
}

void MenuScreens::button(const Item& it, bool focused, DrawList& out) const {
  const float s = scale_;
  const Vec2 size = it.max - it.min;
  const float r = std::min(size.y * 0.3f, 18.0f * s);
  if (focused) {
    const float g = 5.0f * s;
    out.rect(it.min.x - g, it.min.y - g, size.x + 2 * g, size.y + 2 * g, kYellow, r + g);
  }
  const Colour c = colour_of(it.action);
  out.rect(it.min.x, it.min.y + 4 * s, size.x, size.y, {0, 0, 0, 0.35f}, r);
  out.rect(it.min.x, it.min.y, size.x, size.y, c, r);
  const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const Colour ink = lum > 0.6f ? Colour{0.1f, 0.1f, 0.12f, 1} : kWhite;
  const float px = std::min(36.0f * s, size.y * 0.5f);
  out.text(it.label, (it.min.x + it.max.x) * 0.5f, (it.min.y + it.max.y) * 0.5f - px * 0.58f, px,
           ink, Align::centre);
}

void MenuScreens::build(DrawList& out) {
  const MenuContext& c = context_;
  if (c.covered) return;
  const float s = scale_;
  const Vec2 mid = c.screen * 0.5f;

  if (pause_.action != MenuAction::none) {
    // The pause sign's two bars on a dark round plate that reads over sky and field.
    const Vec2 size = pause_.max - pause_.min;
    out.rect(pause_.min.x, pause_.min.y, size.x, size.y, {0.05f, 0.05f, 0.08f, 0.6f},
             size.y * 0.5f);
    const float bar_w = size.x * 0.14f, bar_h = size.y * 0.46f;
    const float top = pause_.min.y + (size.y - bar_h) * 0.5f;
    out.rect(pause_.min.x + size.x * 0.3f, top, bar_w, bar_h, kWhite, 2 * s);
    out.rect(pause_.max.x - size.x * 0.3f - bar_w, top, bar_w, bar_h, kWhite, 2 * s);
  }

  if (screen_ == Screen::none) {
    if (c.replay) {
      // Whose run this is, over the level it plays.
      line_.assign("Replay of a run - ")
          .append(CountdownText(c.replay_left).view())
          .append(" left");
      const float y = c.screen.y - c.safe.bottom - 160.0f * s;
      out.rect(mid.x - 330 * s, y, 660 * s, 54 * s, {0.05f, 0.05f, 0.08f, 0.72f}, 14 * s);
      out.text(line_, mid.x, y + 8 * s, 34 * s, kYellow, Align::centre);
    }
    if (c.won_level > 0) {
      // The result of the level just won, above the win scene's title.
      line_.assign("Level ").append(std::to_string(c.won_level)).append(" cleared with ");
      line_.append(CountdownText(c.won_left).view()).append(" left");
      out.rect(mid.x - 300 * s, 22 * s, 600 * s, 56 * s, {0.05f, 0.05f, 0.08f, 0.7f}, 16 * s);
      out.text(line_, mid.x, 30 * s, 36 * s, kWhite, Align::centre);
    }
    if (c.on_menu && c.starting) {
      // Start was pressed: say so at once, also while the advert is not ready yet.
      const int secs = static_cast<int>(std::ceil(std::max(0.0f, c.start_in)));
      line_.assign("Get ready! Level 1 starts in ");
      line_.append(std::to_string(secs)).append(secs == 1 ? " second" : " seconds");
      // The start button, pressed in: darker, lower, and saying so.
      const Vec2 size = c.start_max - c.start_min;
      if (size.x > 0.0f) {
        const float r = std::min(size.y * 0.3f, 18.0f * s);
        out.rect(c.start_min.x, c.start_min.y, size.x, size.y, {0.55f, 0.48f, 0.1f, 1.0f}, r);
        out.text("Starting...", mid.x, c.start_min.y + size.y * 0.5f - 36.0f * s * 0.58f + 3 * s,
                 36 * s, {0.1f, 0.1f, 0.12f, 1}, Align::centre);
      }
      const float y = mid.y + 130.0f * s;
      out.rect(mid.x - 340 * s, y - 8 * s, 680 * s, 54 * s, {0.05f, 0.05f, 0.08f, 0.75f}, 14 * s);
      out.text(line_, mid.x, y, 34 * s, kYellow, Align::centre);
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
      button(items_[i], static_cast<int>(i) == focus_, out);
    return;
  }

  out.rect(0, 0, c.screen.x, c.screen.y, {0, 0, 0, 0.55f});
  const float pw = 840.0f * s, ph = 660.0f * s;
  out.rect(mid.x - pw * 0.5f, mid.y - ph * 0.5f, pw, ph, kPanel, 24 * s);
  const bool pause = screen_ == Screen::pause;
  out.text(pause ? "Paused" : "Settings", mid.x, mid.y - ph * 0.5f + 22 * s, 56 * s, kWhite,
           Align::centre);
  if (!pause) {
    const float left = mid.x - 360.0f * s;
    const float y = mid.y - 170.0f * s;
    out.text("Volume", left, y - 20 * s, 34 * s, kWhite);
    line_.assign(std::to_string(static_cast<int>(std::lround(c.volume * 100.0f)))).append("%");
    out.text(line_, mid.x + 150.0f * s, y - 20 * s, 34 * s, kWhite, Align::centre);
    out.text("Sound", left, y + 54 * s, 34 * s, kWhite);
    out.text("Fullscreen", left, y + 128 * s, 34 * s, kWhite);
    out.text("Ghost run", left, y + 202 * s, 34 * s, kWhite);
    out.text("Controls", left, y + 266 * s, 28 * s, kYellow);
    float ty = y + 300 * s;
    for (const char* l : kControls) {
      out.text(l, left, ty, 21 * s, {0.9f, 0.9f, 0.92f, 1});
      ty += 27 * s;
    }
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    button(items_[i], static_cast<int>(i) == focus_, out);
}

}  // namespace rl
