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
constexpr Colour kSoftWhite{0.9f, 0.9f, 0.92f, 1.0f};

// How the game is played, for the settings screen: by touch, or with keys and a gamepad. Short
// lines: on a phone's screen the column holds about thirty letters.
constexpr const char* kTouchControls[] = {
    "Move: drag the stick, left",
    "Jump: the big button, right",
    "Attack: the small button",
    "Pause: the button at the top",
};
constexpr const char* kKeyControls[] = {
    "Move: WASD, arrows or stick", "Jump: Space or A",          "Attack: J, left click or X",
    "Pause: Esc or Start",         "Mute: M   Fullscreen: F11", "Menus: arrows, Enter or A",
};

// DejaVu Sans Bold's mean advance is a little over half a line: an estimate for wrapping that
// errs wide, so a wrapped line never runs past its column.
constexpr float kCharWidth = 0.58f;

Colour colour_of(MenuAction a) {
  switch (a) {
    case MenuAction::quit:
    case MenuAction::reset_settings:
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
  items_.reserve(10);
  line_.reserve(64);
  lines_.reserve(8);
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
  it.min = centre - size * 0.5f;
  it.max = centre + size * 0.5f;
}

void MenuScreens::layout(const MenuContext& c) {
  context_ = c;
  thumb_ = ThumbSizes(c.pixel_scale);
  scale_ = std::min(c.screen.x / kUiCanvas.x, c.screen.y / kUiCanvas.y);
  const float s = scale_;
  const Vec2 mid = c.screen * 0.5f;
  // The pause and settings panel, inside the safe area.
  panel_ = {std::min(1180.0f * s, c.screen.x - c.safe.left - c.safe.right - 24.0f * s), 660.0f * s};
  // The pause menu of a level that is no longer there closes by itself.
  if (screen_ == Screen::pause && !c.in_level) close();
  items_.clear();

  // The pause button: at the top, left of the watch signal, while the level is being played.
  pause_ = Item{};
  if (c.in_level && c.playing && !c.covered && !open()) {
    const HudLayout hud = HudLayout::for_screen(c.screen, c.safe, c.pixel_scale);
    const float side = thumb_.target_size(72.0f * s);
    pause_.action = MenuAction::pause;
    pause_.max = {hud.signal.min.x - 14.0f * s, hud.signal.min.y + side};
    pause_.min = {pause_.max.x - side, hud.signal.min.y};
  }
  if (c.covered) return;

  switch (screen_) {
    case Screen::pause: {
      const Vec2 size{380.0f * s, thumb_.target_size(80.0f * s)};
      const float step = std::max(100.0f * s, size.y + 14.0f * s);
      float y = mid.y - 150.0f * s;
      add(MenuAction::resume, "Resume", {mid.x, y}, size);
      add(MenuAction::settings, "Settings", {mid.x, y += step}, size);
      add(MenuAction::to_menu, "Menu", {mid.x, y += step}, size);
      if (c.can_quit) add(MenuAction::quit, "Quit", {mid.x, y += step}, size);
      break;
    }
    case Screen::settings:
      layout_settings(mid);
      break;
    case Screen::none:
      // A win scene: the run just won, to share, in the top right corner (the scene's own
      // buttons are below its title, the result line above it).
      if (c.won_level > 0 && c.can_share)
        add(MenuAction::share_run, c.shared.empty() ? "Share run" : c.shared,
            {c.screen.x - c.safe.right - 170.0f * s, 50.0f * s},
            {290.0f * s, thumb_.target_size(64.0f * s)});
      // A replay: the way out of watching, into playing the level, at the bottom under its
      // banner, where the touch controls would be (a replay has none).
      if (c.replay)
        add(MenuAction::play_level, "Play this level",
            {mid.x, c.screen.y - c.safe.bottom - 60.0f * s},
            {340.0f * s, thumb_.target_size(64.0f * s)});
      // The menu scene's own extras, below its start button.
      if (c.on_menu) {
        const Vec2 size{230.0f * s, thumb_.target_size(72.0f * s)};
        const float y = mid.y + 240.0f * s;
        if (c.can_quit) {
          add(MenuAction::settings, "Settings", {mid.x - 125.0f * s, y}, size);
          add(MenuAction::quit, "Quit", {mid.x + 125.0f * s, y}, size);
        } else {
          add(MenuAction::settings, "Settings", {mid.x, y}, size);
        }
      }
      break;
  }
  if (focus_ >= static_cast<int>(items_.size())) focus_ = static_cast<int>(items_.size()) - 1;
}

// Two columns on the panel: the settings on the left, one row each (a label, then its buttons,
// right-aligned on the column's edge), the controls (or the stored settings' trouble) on the
// right; Back at the bottom.
void MenuScreens::layout_settings(const Vec2& mid) {
  const MenuContext& c = context_;
  const float s = scale_;
  const float h = thumb_.target_size(70.0f * s);
  const float square = thumb_.target_size(80.0f * s);
  const float toggle = std::max(220.0f * s, 1.6f * h);
  // Volume: "-", the value, "+"; the value has room for "100%".
  const float span = 2.0f * square + std::max(140.0f * s, 3.2f * thumb_.text_size(34.0f * s));
  row_step_ = std::max(90.0f * s, h + 14.0f * s);
  const float top = mid.y - panel_.y * 0.5f + 150.0f * s;
  const float back_y = mid.y + panel_.y * 0.5f - 30.0f * s - h * 0.5f;
  const float edge = mid.x - 30.0f * s;                     // the left column's buttons end here
  const float right = mid.x + panel_.x * 0.5f - 40.0f * s;  // and the right column's
  add(MenuAction::volume_down, "-", {edge - span + square * 0.5f, top}, {square, h});
  add(MenuAction::volume_up, "+", {edge - square * 0.5f, top}, {square, h});
  // The toggles under it in the left column while they fit above Back, then at the top of the
  // right column, above its words.
  float left_y = top, right_y = top - row_step_;
  auto toggle_row = [&](MenuAction action, bool on) {
    const bool fits = left_y + row_step_ + h * 0.5f <= back_y - h * 0.5f - 14.0f * s;
    float& y = fits ? left_y : right_y;
    y += row_step_;
    add(action, on ? "On" : "Off", {(fits ? edge : right) - toggle * 0.5f, y}, {toggle, h});
  };
  toggle_row(MenuAction::mute, !c.muted);
  if (c.can_fullscreen) toggle_row(MenuAction::fullscreen, c.fullscreen);
  if (c.can_vibrate) toggle_row(MenuAction::vibration, c.vibration);
  toggle_row(MenuAction::ghosts, c.ghosts);
  words_top_ = right_y >= top ? right_y + h * 0.5f + 14.0f * s : top - h * 0.5f;
  if (c.settings_problem.empty()) {
    add(MenuAction::back, "Back", {mid.x, back_y}, {300.0f * s, h});
    return;
  }
  // The trouble's words fill the right column: its reset stands on Back's row, Back moves left.
  const float width = std::min(right - (mid.x + 30.0f * s), 360.0f * s);
  add(MenuAction::reset_settings, "Reset settings", {mid.x + 30.0f * s + width * 0.5f, back_y},
      {width, h});
  add(MenuAction::back, "Back", {edge - 150.0f * s, back_y}, {300.0f * s, h});
}

float MenuScreens::wrap(std::string_view text, float size, float width, std::size_t max_lines) {
  const float px = thumb_.text_size(size);
  const auto per_line = static_cast<std::size_t>(std::max(8.0f, width / (kCharWidth * px)));
  std::size_t n = 0;
  while (!text.empty() && n < max_lines) {
    std::size_t cut = text.size();
    if (cut > per_line) {
      cut = text.rfind(' ', per_line);
      if (cut == std::string_view::npos || cut == 0) cut = per_line;
    }
    if (n == lines_.size()) lines_.emplace_back();
    lines_[n].assign(text.substr(0, cut));
    // The last line a text may have says that there was more.
    if (n + 1 == max_lines && cut < text.size()) {
      const std::size_t keep = std::min(lines_[n].size(), per_line > 3 ? per_line - 3 : 0);
      lines_[n].resize(keep);
      lines_[n] += "...";
    }
    ++n;
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  lines_.resize(n);
  return px * 1.2f;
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
  const float px = thumb_.text_size(std::min(36.0f * s, size.y * 0.5f));
  out.text(it.label, (it.min.x + it.max.x) * 0.5f, (it.min.y + it.max.y) * 0.5f - px * 0.58f, px,
           ink, Align::centre);
}

void MenuScreens::build(DrawList& out) {
  const MenuContext& c = context_;
  if (c.covered) return;
  const float s = scale_;
  const Vec2 mid = c.screen * 0.5f;
  auto px = [this](float designed) { return thumb_.text_size(designed); };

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
      const float y = c.screen.y - c.safe.bottom - 160.0f * s, size = px(34 * s);
      out.rect(mid.x - 330 * s, y, 660 * s, size + 20 * s, {0.05f, 0.05f, 0.08f, 0.72f}, 14 * s);
      out.text(line_, mid.x, y + 8 * s, size, kYellow, Align::centre);
    }
    if (c.won_level > 0) {
      // The result of the level just won, above the win scene's title.
      line_.assign("Level ").append(std::to_string(c.won_level)).append(" cleared with ");
      line_.append(CountdownText(c.won_left).view()).append(" left");
      const float size = px(36 * s);
      out.rect(mid.x - 300 * s, 22 * s, 600 * s, size + 20 * s, {0.05f, 0.05f, 0.08f, 0.7f},
               16 * s);
      out.text(line_, mid.x, 30 * s, size, kWhite, Align::centre);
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
        const float label = px(36 * s);
        out.rect(c.start_min.x, c.start_min.y, size.x, size.y, {0.55f, 0.48f, 0.1f, 1.0f}, r);
        out.text("Starting...", mid.x, c.start_min.y + size.y * 0.5f - label * 0.58f + 3 * s, label,
                 {0.1f, 0.1f, 0.12f, 1}, Align::centre);
      }
      const float y = mid.y + 130.0f * s, size_px = px(34 * s);
      out.rect(mid.x - 340 * s, y - 8 * s, 680 * s, size_px + 20 * s, {0.05f, 0.05f, 0.08f, 0.75f},
               14 * s);
      out.text(line_, mid.x, y, size_px, kYellow, Align::centre);
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
      button(items_[i], static_cast<int>(i) == focus_, out);
    return;
  }

  out.rect(0, 0, c.screen.x, c.screen.y, {0, 0, 0, 0.55f});
  out.rect(mid.x - panel_.x * 0.5f, mid.y - panel_.y * 0.5f, panel_.x, panel_.y, kPanel, 24 * s);
  const bool pause = screen_ == Screen::pause;
  out.text(pause ? "Paused" : "Settings", mid.x, mid.y - panel_.y * 0.5f + 22 * s, px(56 * s),
           kWhite, Align::centre);
  if (!pause) build_settings(mid, out);
  for (std::size_t i = 0; i < items_.size(); ++i)
    button(items_[i], static_cast<int>(i) == focus_, out);
}

void MenuScreens::build_settings(const Vec2& mid, DrawList& out) {
  const MenuContext& c = context_;
  const float s = scale_;
  const float left = mid.x - panel_.x * 0.5f + 40.0f * s;
  const float label = thumb_.text_size(34.0f * s);
  // Each row's label, level with its buttons.
  // Each row's label, level with its buttons, at the start of their column.
  auto row_label = [&](const char* text, MenuAction action) {
    for (const Item& it : items_)
      if (it.action == action)
        out.text(text, it.min.x > mid.x ? mid.x + 30.0f * s : left,
                 (it.min.y + it.max.y) * 0.5f - label * 0.58f, label, kWhite);
  };
  row_label("Volume", MenuAction::volume_up);
  row_label("Sound", MenuAction::mute);
  row_label("Fullscreen", MenuAction::fullscreen);
  row_label("Vibration", MenuAction::vibration);
  row_label("Ghost run", MenuAction::ghosts);
  for (const Item& it : items_) {
    if (it.action != MenuAction::volume_up) continue;
    const Item& down = items_.front();
    line_.assign(std::to_string(static_cast<int>(std::lround(c.volume * 100.0f)))).append("%");
    out.text(line_, (down.max.x + it.min.x) * 0.5f, (it.min.y + it.max.y) * 0.5f - label * 0.58f,
             label, kWhite, Align::centre);
  }

  // The right column: what went wrong with the stored settings, or how the game is played.
  const float x = mid.x + 30.0f * s;
  const float width = mid.x + panel_.x * 0.5f - 40.0f * s - x;
  float y = words_top_;
  auto lines = [&](float step, float size, const Colour& colour) {
    for (const std::string& l : lines_) {
      out.text(l, x, y, thumb_.text_size(size), colour);
      y += step;
    }
  };
  if (!c.settings_problem.empty()) {
    lines(wrap("Your stored settings could not be read.", 30.0f * s, width, 2), 30.0f * s, kYellow);
    lines(wrap(c.settings_problem, 24.0f * s, width, 4), 24.0f * s, kSoftWhite);
    return;
  }
  lines(wrap("Controls", 30.0f * s, width, 1), 30.0f * s, kYellow);
  y += 6.0f * s;
  const float size = thumb_.text_size(22.0f * s);
  if (c.touch) {
    for (const char* l : kTouchControls) lines(wrap(l, size, width, 2), size, kSoftWhite);
  } else {
    for (const char* l : kKeyControls) lines(wrap(l, size, width, 2), size, kSoftWhite);
  }
}

}  // namespace rl
