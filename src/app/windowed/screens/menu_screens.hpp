#pragma once
// The front end's own screens over the game: the on-screen pause button of a level (touch and
// mouse), the pause menu (resume, settings, menu, and quit where the program can quit), the
// settings screen (volume, sound, fullscreen where the window or page can have it, vibration
// where the device can vibrate, the controls of the input in use explained, and stored settings
// that could not be read, with a way to reset them), the menu scene's settings and quit buttons,
// and what the menu says once Start was pressed. Every button and text keeps to the least sizes
// for a thumb and an eye (thumb_sizes.hpp). Plain data and a DrawList, no SDL: the desktop and
// the web front ends share it. They lay it out once a frame (layout()), send it the pointer
// (at()) or the focus keys (move_focus(), focused()), carry out the action it returns and draw it
// (build()) after the scene view.

#include <cstddef>
#include <string>
#include <vector>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/screens/hud_layout.hpp"
#include "app/windowed/screens/thumb_sizes.hpp"
#include "platform/math.hpp"

namespace rl {

enum class MenuAction {
  none,
  pause,        // the pause button: open the pause menu
  resume,       // close the pause menu
  settings,     // open the settings screen
  back,         // leave the settings screen
  to_menu,      // go back to the menu scene
  quit,         // end the program (desktop builds)
  volume_down,  // one tenth down
  volume_up,
  mute,            // toggle
  fullscreen,      // toggle
  vibration,       // toggle
  reset_settings,  // the stored settings could not be read: back to the defaults, stored
  ghosts,          // toggle: the best run's ghost beside the player
  share_run,       // a win scene: the link to the run just won
  play_level,      // a replay: stop watching and play its level
};

// What the screens need to know of the frame.
struct MenuContext {
  Vec2 screen{1280.0f, 720.0f};  // pixels
  SafeInsets safe;
  bool in_level = false;  // a level runs: the pause button shows (while it can be used)
  bool playing = false;   // the level is still being played (not caught, no panel up)
  bool on_menu = false;   // the menu scene: its settings (and quit) buttons show
  bool covered = false;   // a video advert covers the game: nothing of this shows
  bool can_quit = false;  // a desktop build: quit is offered
  bool starting = false;  // Start was pressed and the first level is on its way
  float start_in = 0.0f;  // seconds until it loads (game time)
  Vec2 start_min{0.0f}, start_max{0.0f};  // the start button on screen, drawn pressed
  int won_level = 0;                      // a win scene: the level just won (0: none)
  float won_left = 0.0f;                  // its countdown when the red line was reached
  float volume = 0.8f;                    // 0..1
  bool muted = false;
  bool fullscreen = false;         // as the window or the page has it now
  bool can_fullscreen = true;      // the window or the page can go fullscreen
  bool vibration = true;           // the setting
  bool can_vibrate = false;        // the device can vibrate: the setting shows
  bool touch = false;              // the player plays by touch: the controls help says how
  float pixel_scale = 1.0f;        // drawable pixels per window unit (thumb_sizes.hpp)
  std::string settings_problem{};  // why the stored settings could not be read ("": they could)
  bool ghosts = true;
  // A win scene whose level run was recorded: "Share run" shows (and says so once it has).
  bool can_share = false;
  std::string shared{};  // what sharing did ("Link copied"); empty before
  // A replay of a shared run plays: its banner with the time the run had left, and a way out.
  bool replay = false;
  float replay_left = 0.0f;
};

class MenuScreens {
 public:
  enum class Screen { none, pause, settings };

  MenuScreens();
  Screen screen() const { return screen_; }
  // A pause or settings screen is up: the game is held and takes no input.
  bool open() const { return screen_ != Screen::none; }
  void open_pause();
  void close();

  // Places this frame's buttons.
  void layout(const MenuContext& context);
  // The action of the button under `point` (pixels), none when the point hits none of them.
  MenuAction at(const Vec2& point) const;
  // Focus among the buttons shown (keyboard and gamepad); -1 before the first move.
  void move_focus(int step);
  MenuAction focused() const;
  int focus() const { return focus_; }
  void set_focus(int index) { focus_ = index; }
  // The buttons of the current screen (the menu scene's extras when no screen is up).
  std::size_t buttons() const { return items_.size(); }
  // Opens and closes screens for an action; returns the action for the front end to carry out.
  MenuAction apply(MenuAction action);

  void build(DrawList& out);

  // A button of these screens: what it does, its text, where it is (pixels).
  struct Item {
    MenuAction action = MenuAction::none;
    std::string label;
    Vec2 min{0.0f}, max{0.0f};
  };
  const std::vector<Item>& items() const { return items_; }
  const Item& pause_button() const { return pause_; }  // action none while hidden

 private:
  // A button of `size` pixels (already raised to a thumb's size) centred on `centre`.
  void add(MenuAction action, std::string_view label, const Vec2& centre, const Vec2& size);
  void layout_settings(const Vec2& mid);
  void button(const Item& item, bool focused, DrawList& out) const;
  void build_settings(const Vec2& mid, DrawList& out);
  // A text of `size` pixels (raised to what an eye can read), its lines no wider than `width`:
  // the lines go to lines_, the line height is returned.
  float wrap(std::string_view text, float size, float width, std::size_t max_lines);

  Screen screen_ = Screen::none;
  MenuContext context_;
  ThumbSizes thumb_;
  float scale_ = 1.0f;
  Vec2 panel_{0.0f};  // the pause and settings screens' panel, pixels
  float row_step_ = 0.0f;
  float words_top_ = 0.0f;          // where the settings screen's right column of words starts
  std::vector<std::string> lines_;  // wrapped lines, reused
  std::vector<Item> items_;         // the current screen's buttons, focus order
  Item pause_;                      // the pause button (action none when hidden)
  int focus_ = -1;
  std::string line_;  // reused formatting buffer
};

}  // namespace rl
