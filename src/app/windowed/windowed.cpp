#include "app/windowed/windowed.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/autoplay.hpp"
#include "app/input_recording.hpp"
#include "app/setup/setup.hpp"
#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/sound/sdl_audio.hpp"
#include "app/windowed/window/gl_window.hpp"
#include "app/windowed/window/sdl_input.hpp"
#include "levels/level_result.hpp"
#include "levels/menu.hpp"
#include "levels/scene_exit.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/input/input_service.hpp"
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/render/pose_blend.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

bool parse_screenshot_time(const std::string& text, ScreenshotRequest& out) {
  std::string number = text;
  std::string scene;
  if (const auto at = text.rfind('@'); at != std::string::npos) {
    scene = text.substr(0, at);
    number = text.substr(at + 1);
    if (scene.empty()) return false;
  }
  if (number.empty()) return false;
  char* end = nullptr;
  const double t = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !(t >= 0.0) || t > 1e6) return false;
  out.scene = scene;
  out.t = t;
  return true;
}

bool display_available() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(v);
    if (value && *value) return true;
  }
  return false;
}

namespace {

// The front end's state between frames.
struct Session {
  Engine& engine;
  GlWindow& window;
  SdlInput& input;
  SdlAudio& audio;
  Settings& settings;
  ViewState view{};
  bool focus_lost = false;
  bool quit = false;
  std::vector<UiButton*> buttons{};
  InputRecorder* recorder = nullptr;  // when the run is recorded
  MenuScreens menus{};                // pause button, pause menu, settings, the menu's extras
};

Vec2 drawable(const GlWindow& w) {
  int dw = 1, dh = 1;
  w.drawable_size(dw, dh);
  return {static_cast<float>(dw), static_cast<float>(dh)};
}

PointerSpace pointer_space(const GlWindow& w) {
  int ww = 1, wh = 1;
  w.window_size(ww, wh);
  const Vec2 screen = drawable(w);
  return {.pixel_scale = screen.x / static_cast<float>(std::max(1, ww)), .screen = screen};
}

bool inside(const Vec2& p, const Vec2& min, const Vec2& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

void toggle_fullscreen(Session& s) {
  s.window.set_fullscreen(!s.window.fullscreen());
  s.settings.fullscreen = s.window.fullscreen();
}

void toggle_mute(Session& s) {
  s.settings.muted = !s.settings.muted;
  s.audio.set_muted(s.settings.muted);
}

// Carries out what a button of the front end's own screens asks for.
void act(Session& s, MenuAction action) {
  switch (s.menus.apply(action)) {
    case MenuAction::to_menu:
      // Through the level's own way out, as the game-over panel's Menu button goes.
      SceneExit::leave_to_menu(s.engine);
      if (s.recorder) s.recorder->to_menu();
      break;
    case MenuAction::quit:
      s.quit = true;
      break;
    case MenuAction::volume_down:
    case MenuAction::volume_up: {
      const float step = action == MenuAction::volume_up ? 0.1f : -0.1f;
      s.settings.volume =
          std::clamp(std::round((s.settings.volume + step) * 10.0f) / 10.0f, 0.0f, 1.0f);
      s.audio.set_volume(s.settings.volume);
      break;
    }
    case MenuAction::mute:
      toggle_mute(s);
      break;
    case MenuAction::fullscreen:
      toggle_fullscreen(s);
      break;
    default:
      break;
  }
}

// Keyboard and gamepad focus runs over the scene's buttons, then the front end's own (the menu
// scene's settings and quit); with a pause or settings screen up, over that screen's buttons.
void press_focused(Session& s) {
  if (s.menus.open()) {
    act(s, s.menus.focused());
    return;
  }
  SceneView::clickable_buttons(s.engine, s.buttons);
  const int scene_buttons = static_cast<int>(s.buttons.size());
  const int n = scene_buttons + static_cast<int>(s.menus.buttons());
  if (n == 0) return;
  const int i = s.view.focus < 0 ? 0 : s.view.focus % n;
  if (i >= scene_buttons) {
    s.menus.set_focus(i - scene_buttons);
    act(s, s.menus.focused());
    return;
  }
  const Vec2 screen = drawable(s.window);
  const UiRect r = s.buttons[static_cast<std::size_t>(i)]->layout.rect(screen);
  if (auto* ui = s.engine.system<UiService>())
    if (ui->click_at((r.min + r.max) * 0.5f, screen) && s.recorder)
      s.recorder->click_at((r.min + r.max) * 0.5f, screen);
}

void move_focus(Session& s, int step) {
  if (s.menus.open()) {
    s.menus.move_focus(step);
    return;
  }
  SceneView::clickable_buttons(s.engine, s.buttons);
  const int n = static_cast<int>(s.buttons.size() + s.menus.buttons());
  if (n == 0) return;
  s.view.focus = s.view.focus < 0 ? (step > 0 ? 0 : n - 1) : ((s.view.focus + step) % n + n) % n;
}

// Esc or the gamepad's Start: the pause menu in a level, or back out of the settings screen.
void escape(Session& s) {
  if (s.menus.screen() == MenuScreens::Screen::settings)
    act(s, MenuAction::back);
  else if (s.menus.open())
    act(s, MenuAction::resume);
  else if (s.engine.scene_name() !=
           (s.engine.scene_list().empty() ? std::string() : s.engine.scene_list().front()))
    act(s, MenuAction::pause);
}

// A test video on screen takes the pointer and Enter/Esc/A: its skip button closes it, and the
// advert reports what the player did (skipped, or finished when it had played to its end).
bool advert_takes(Session& s, const SDL_Event& e, const PointerSpace& space) {
  AdvertService* ads = s.engine.system<AdvertService>();
  if (!ads || ads->video_placement().empty() || s.menus.open()) return false;
  bool close = false;
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
    const AdvertLayout l = AdvertLayout::for_screen(space.screen);
    close = inside(*space.at(e), l.close_min, l.close_max);
  } else if (e.type == SDL_KEYDOWN) {
    const SDL_Keycode key = e.key.keysym.sym;
    close = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (key == SDLK_ESCAPE || key == SDLK_F11 || key == SDLK_m) return false;
  } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    close = e.cbutton.button == SDL_CONTROLLER_BUTTON_A;
  } else {
    return false;
  }
  if (close) {
    ads->close_video();
    if (s.recorder) s.recorder->close_advert();
  }
  return true;
}

void handle_event(Session& s, const SDL_Event& e) {
  const PointerSpace space = pointer_space(s.window);
  if (advert_takes(s, e, space)) return;
  switch (e.type) {
    case SDL_QUIT:
      s.quit = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.focus_lost = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.focus_lost = false;
      // Hidden (minimised, a phone's other app, a browser's other tab): back to a paused game.
      if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        if (!s.menus.open()) s.menus.open_pause();
      }
      return;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        if (!e.key.repeat) toggle_fullscreen(s);
        return;
      }
      if (key == SDLK_m && !e.key.repeat) {
        toggle_mute(s);
        return;
      }
      if (key == SDLK_ESCAPE && !e.key.repeat) {
        escape(s);
        return;
      }
      if (key == SDLK_UP || key == SDLK_LEFT) move_focus(s, -1);
      if (key == SDLK_DOWN || key == SDLK_RIGHT || key == SDLK_TAB) move_focus(s, +1);
      if (s.menus.open()) {
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) && !e.key.repeat)
          press_focused(s);
        return;
      }
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !e.key.repeat) press_focused(s);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const auto b = e.cbutton.button;
      if (b == SDL_CONTROLLER_BUTTON_START) {
        escape(s);
        return;
      }
      if (b == SDL_CONTROLLER_BUTTON_B && s.menus.open()) {
        escape(s);
        return;
      }
      if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_LEFT)
        move_focus(s, -1);
      if (b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        move_focus(s, +1);
      if (b == SDL_CONTROLLER_BUTTON_A && (s.menus.open() || s.view.focus >= 0)) press_focused(s);
      if (s.menus.open()) return;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
      if (const MenuAction a = s.menus.at(*space.at(e)); a != MenuAction::none) {
        act(s, a);
        return;
      }
      if (s.menus.open()) return;
      break;
    default:
      break;
  }
  s.input.handle(e, space, s.engine.system<UiService>());
}

// SDL from SDL_Init to SDL_Quit: set up before the window and quit after everything else, on
// every path out of a run.
struct SdlScope {
  bool ok = false;
  SdlScope() {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    ok = SDL_Init(0) == 0;
    if (!ok) std::cerr << "redlight: " << SDL_GetError() << "\n";
  }
  ~SdlScope() { SDL_Quit(); }
  SdlScope(const SdlScope&) = delete;
  SdlScope& operator=(const SdlScope&) = delete;
};

EngineConfig engine_config(const HeadlessOptions& game) {
  EngineConfig config;
  config.seed = game.seed;
  return config;
}

}  // namespace

// Everything a run holds, in the order it is set up; members are torn down in reverse, so the
// window goes before SDL is quit, and the engine last.
struct WindowedGame::Parts {
  Parts(const HeadlessOptions& g, const WindowedOptions& o)
      : game(g), options(o), engine(engine_config(g)) {}

  HeadlessOptions game;
  WindowedOptions options;
  Engine engine;
  std::filesystem::path settings_path;
  Settings settings;
  std::optional<SdlScope> sdl;
  std::optional<GlWindow> window;
  std::optional<TextCache> text;
  std::optional<GlRenderer> renderer;
  std::optional<SdlAudio> audio;
  std::optional<SdlInput> input;
  std::optional<SceneView> view;
  DrawList list;
  std::optional<InputScriptDriver> script;  // plays instead of the player when given
  std::optional<Autoplay> autoplay;         // plays instead of the player with --autoplay
  std::optional<InputRecorder> recorder;    // with --record-input
  std::optional<Session> session;

  InputService* input_service = nullptr;
  std::vector<bool> shot_taken;
  int status = 0;
  long long frames = 0;
  bool was_paused = false;
  bool was_quiet = false;
  std::chrono::steady_clock::time_point last;
  FrameCost cost;

  bool open_window();
  bool start_game();
  void pause_when_asked();
  float next_dt();
  void advance(float dt);
  void draw();
  void take_screenshots();
};

bool WindowedGame::Parts::open_window() {
  // Frames are drawn from poses blended between fixed steps (presentation only).
  engine.add_system<PoseBlend>();
  settings_path = options.settings_file.empty() ? Settings::default_path()
                                                : std::filesystem::path(options.settings_file);
  settings = Settings::load(settings_path, engine.log());
  sdl.emplace();
  if (!sdl->ok) return false;
  try {
    window.emplace(GlWindowConfig{.width = options.width,
                                  .height = options.height,
                                  .fullscreen = options.fullscreen || settings.fullscreen,
                                  .vsync = !options.fixed_step});
    text.emplace(engine.log());
    renderer.emplace(window->gles(), *text);
  } catch (const std::exception& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return false;
  }
  audio.emplace(engine.log());
  audio->set_volume(settings.volume);
  audio->set_muted(settings.muted);
  input.emplace();
  view.emplace(&*text);
  return true;
}

bool WindowedGame::Parts::start_game() {
  // The same start as headless: a faulty input script is refused before anything runs; a
  // script, when given, plays instead of the keyboard, controllers and pointer.
  if (!rl::start_game(engine, game, script)) return false;
  // The autoplay player plays instead of the keyboard, as it does headless.
  if (game.autoplay) autoplay.emplace(engine, stdout);
  if (!game.record_input.empty()) {
    recorder.emplace(recording_header(game, engine.scene_name()), input_script_json(game.input));
    input->on_click_at = [this](const Vec2& point, const Vec2& screen) {
      recorder->click_at(point, screen);
    };
  }
  session.emplace(Session{.engine = engine,
                          .window = *window,
                          .input = *input,
                          .audio = *audio,
                          .settings = settings,
                          .recorder = recorder ? &*recorder : nullptr});
  shot_taken.assign(options.screenshots.size(), false);
  input_service = engine.system<InputService>();
  last = std::chrono::steady_clock::now();
  return true;
}

// The pause overlay or a lost focus hold the game: its sound pauses and the player lets go.
void WindowedGame::Parts::pause_when_asked() {
  const bool paused = session->menus.open() || session->focus_lost;
  // Under a video advert the game goes quiet too; its frames still run (the advert's clock).
  const bool quiet = paused || engine.scene_held();
  if (quiet != was_quiet) audio->set_paused(quiet);
  was_quiet = quiet;
  if (paused == was_paused) return;
  if (paused) input->release();
  was_paused = paused;
}

float WindowedGame::Parts::next_dt() {
  const auto now = std::chrono::steady_clock::now();
  float dt = static_cast<float>(game.dt);
  if (!options.fixed_step)
    dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
  last = now;
  return dt;
}

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// The game's step: whoever plays feeds the input library, then the engine runs one frame.
void WindowedGame::Parts::advance(float dt) {
  const Clock::time_point fed = Clock::now();
  if (autoplay)
    autoplay->before_frame();
  else if (script)
    script->before_frame(dt);
  else if (input_service)
    input->feed(*input_service, dt);
  if (recorder) recorder->frame(dt, script || autoplay ? nullptr : input_service);
  const Clock::time_point stepping = Clock::now();
  engine.frame(dt);
  const Clock::time_point stepped = Clock::now();
  cost.input = seconds_between(fed, stepping);
  cost.engine = seconds_between(stepping, stepped);
  if (autoplay) {
    autoplay->after_frame();
    // A capture run ends with the game; a person watching keeps the last scene on screen.
    if (autoplay->finished() && options.fixed_step) session->quit = true;
  }
  if (game.seconds_given && is_due(game.seconds, engine.time())) session->quit = true;
  audio->sync(engine);
  cost.after = seconds_between(stepped, Clock::now());
}

void WindowedGame::Parts::draw() {
  ViewState& v = session->view;
  const Vec2 screen = drawable(*window);
  v.muted = settings.muted;
  v.touch_controls = input_service && input_service->on_screen_controls() &&
                     engine.system<UiService>() != nullptr &&
                     engine.find_first<FreeLookRig>() != nullptr;
  v.stick_held = input->stick_held();
  v.stick_base = input->stick_base();
  v.stick_knob = input->stick_knob();
  v.attack_held = input->attack_held();
  v.jump_held = input->jump_held();
  if (session->menus.open()) v.touch_controls = false;
  view->build(engine, v, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
  MenuScreens& menus = session->menus;
  MenuContext c{.screen = screen, .safe = safe_insets(screen)};
  const LevelGlance& glance = view->glance();
  c.in_level = glance.in_level;
  c.playing = !glance.caught && !glance.game_over;
  c.on_menu = !engine.scene_list().empty() && engine.scene_name() == engine.scene_list().front();
  const auto* ads = engine.system<AdvertService>();
  c.covered = ads && !ads->video_placement().empty();
  c.can_quit = true;  // the desktop build
  if (const Menu* m = engine.find_first<Menu>(); m && m->start_due() >= 0.0) {
    c.starting = true;
    c.start_in = static_cast<float>(m->start_due() - engine.time());
    if (const GameObject* b = engine.find_object("StartButton"))
      if (const auto* ui = b->get_component<UiButton>()) {
        const UiRect r = ui->layout.rect(screen);
        c.start_min = r.min;
        c.start_max = r.max;
      }
  }
  if (engine.scene_name().starts_with("Win") && g_last_win.level > 0) {
    c.won_level = g_last_win.level;
    c.won_left = g_last_win.countdown;
  }
  c.volume = settings.volume;
  c.muted = settings.muted;
  c.fullscreen = window->fullscreen();
  menus.layout(c);
  if (!menus.open()) {
    // The keyboard focus past the scene's buttons lands on the front end's own.
    SceneView::clickable_buttons(engine, session->buttons);
    const int past = v.focus - static_cast<int>(session->buttons.size());
    menus.set_focus(v.focus >= 0 && past >= 0 ? past : -1);
  }
  menus.build(list);
  renderer->draw(list);
  // Every drawn frame's camera, as drawn: the pacing of what the player sees can be read off it.
  const auto* placement = engine.system<CameraPlacement>();
  if (placement && placement->trace_camera() && engine.trace().on() && view->drawn_camera().valid)
    engine.trace()
        .event("view")
        .field("position", view->drawn_camera().position)
        .field("look_at", view->drawn_camera().look_at);
}

// Saves the frame just drawn for every capture whose scene time has come (before the swap).
void WindowedGame::Parts::take_screenshots() {
  for (std::size_t i = 0; i < options.screenshots.size(); ++i) {
    const ScreenshotRequest& shot = options.screenshots[i];
    if (shot_taken[i]) continue;
    if (!shot.scene.empty() && shot.scene != engine.scene_name()) continue;
    if (!is_due(shot.t, engine.scene_time())) continue;
    shot_taken[i] = true;
    if (!renderer->save_png(shot.file, list.width, list.height)) {
      std::cerr << "redlight: cannot write the screenshot " << shot.file << "\n";
      status = 1;
    } else {
      engine.log().info("screenshot " + shot.file + " at " + engine.scene_name() + " " +
                        std::to_string(engine.scene_time()) + " s (" +
                        std::to_string(renderer->stats().draw_calls) + " draw calls)");
    }
  }
}

WindowedGame::WindowedGame(std::unique_ptr<Parts> parts) : p_(std::move(parts)) {}
WindowedGame::~WindowedGame() = default;

std::unique_ptr<WindowedGame> WindowedGame::start(const HeadlessOptions& game,
                                                  const WindowedOptions& options) {
  auto parts = std::make_unique<Parts>(game, options);
  if (!prepare_engine(parts->engine, game)) return nullptr;
  if (!parts->open_window() || !parts->start_game()) return nullptr;
  return std::unique_ptr<WindowedGame>(new WindowedGame(std::move(parts)));
}

bool WindowedGame::frame(bool draw) {
  Parts& p = *p_;
  const Clock::time_point begun = Clock::now();
  if (p.recorder) p.recorder->begin_frame(p.input_service);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(*p.session, e);
  p.pause_when_asked();
  const float dt = p.next_dt();
  p.cost = {.events = seconds_between(begun, Clock::now())};
  if (!p.was_paused) p.advance(dt);
  if (draw) {
    p.draw();
    p.take_screenshots();
    p.window->swap();
    p.text->end_frame();
  }
  ++p.frames;
  return !p.session->quit && (p.options.frames < 0 || p.frames < p.options.frames);
}

const WindowedGame::FrameCost& WindowedGame::last_frame_cost() const {
  return p_->cost;
}

const std::string& WindowedGame::scene() const {
  return p_->engine.scene_name();
}

bool WindowedGame::paused() const {
  return p_->was_paused;
}

void WindowedGame::tappables(std::vector<Tappable>& out) {
  Session& s = *p_->session;
  const Vec2 screen = drawable(s.window);
  out.clear();
  auto add = [&out](const std::string& name, const Vec2& min, const Vec2& max) {
    out.push_back({name, min.x, min.y, max.x, max.y});
  };
  auto menu_name = [](MenuAction a) -> std::string {
    switch (a) {
      case MenuAction::pause:
        return "pause";
      case MenuAction::resume:
        return "resume";
      case MenuAction::settings:
        return "settings";
      case MenuAction::back:
        return "back";
      case MenuAction::to_menu:
        return "to-menu";
      case MenuAction::quit:
        return "quit";
      case MenuAction::volume_down:
        return "volume-down";
      case MenuAction::volume_up:
        return "volume-up";
      case MenuAction::mute:
        return "mute";
      case MenuAction::fullscreen:
        return "fullscreen";
      case MenuAction::none:
        break;
    }
    return "";
  };
  for (const auto& item : s.menus.items()) add(menu_name(item.action), item.min, item.max);
  if (s.menus.open()) return;
  if (const auto& p = s.menus.pause_button(); p.action != MenuAction::none)
    add(menu_name(p.action), p.min, p.max);
  if (auto* ads = s.engine.system<AdvertService>(); ads && !ads->video_placement().empty()) {
    const AdvertLayout l = AdvertLayout::for_screen(screen);
    add("advert-close", l.close_min, l.close_max);
    return;
  }
  SceneView::clickable_buttons(s.engine, s.buttons);
  for (UiButton* b : s.buttons) {
    const UiRect r = b->layout.rect(screen);
    add(b->object().name(), r.min, r.max);
  }
}

void WindowedGame::save_settings() {
  Parts& p = *p_;
  // Fullscreen is the player's setting when they toggled it (the toggle records it), not when
  // --fullscreen asked for one run in it.
  p.settings.volume = p.audio->volume();
  p.settings.save(p.settings_path, p.engine.log());
}

int WindowedGame::finish() {
  Parts& p = *p_;
  for (std::size_t i = 0; i < p.options.screenshots.size(); ++i) {
    if (!p.shot_taken[i]) {
      std::cerr << "redlight: the screenshot " << p.options.screenshots[i].file
                << " was never taken (its scene time did not come)\n";
      p.status = 1;
    }
  }
  save_settings();
  if (p.recorder) {
    std::string error;
    if (!p.recorder->save(p.game.record_input, error)) {
      std::cerr << "redlight: " << printable(error) << "\n";
      p.status = 1;
    }
  }
  return finish_run(p.engine, p.game, p.status);
}

int run_windowed(const HeadlessOptions& game, const WindowedOptions& options) {
  const std::unique_ptr<WindowedGame> run = WindowedGame::start(game, options);
  if (!run) return 1;
  while (run->frame()) {
  }
  return run->finish();
}

}  // namespace rl
