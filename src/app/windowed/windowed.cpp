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
#include "app/windowed/draw_list.hpp"
#include "app/windowed/gl_renderer.hpp"
#include "app/windowed/scene_view.hpp"
#include "app/windowed/sdl_audio.hpp"
#include "app/windowed/sdl_input.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/text_cache.hpp"
#include "app/windowed/window.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/input/input_service.hpp"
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
  Window& window;
  SdlInput& input;
  SdlAudio& audio;
  Settings& settings;
  ViewState view{};
  bool focus_lost = false;
  bool quit = false;
  std::vector<UiButton*> buttons{};
  InputRecorder* recorder = nullptr;  // when the run is recorded
};

Vec2 drawable(const Window& w) {
  int dw = 1, dh = 1;
  w.drawable_size(dw, dh);
  return {static_cast<float>(dw), static_cast<float>(dh)};
}

PointerSpace pointer_space(const Window& w) {
  int ww = 1, wh = 1;
  w.window_size(ww, wh);
  const Vec2 screen = drawable(w);
  return {.pixel_scale = screen.x / static_cast<float>(std::max(1, ww)), .screen = screen};
}

bool inside(const Vec2& p, const Vec2& min, const Vec2& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

void press_focused(Session& s) {
  SceneView::clickable_buttons(s.engine, s.buttons);
  if (s.buttons.empty()) return;
  const int i = s.view.focus < 0 ? 0 : s.view.focus % static_cast<int>(s.buttons.size());
  const Vec2 screen = drawable(s.window);
  const UiRect r = s.buttons[static_cast<std::size_t>(i)]->layout.rect(screen);
  if (auto* ui = s.engine.system<UiService>())
    if (ui->click_at((r.min + r.max) * 0.5f, screen) && s.recorder)
      s.recorder->click_at((r.min + r.max) * 0.5f, screen);
}

void move_focus(Session& s, int step) {
  SceneView::clickable_buttons(s.engine, s.buttons);
  const int n = static_cast<int>(s.buttons.size());
  if (n == 0) return;
  s.view.focus = s.view.focus < 0 ? (step > 0 ? 0 : n - 1) : ((s.view.focus + step) % n + n) % n;
}

void pause_choose(Session& s, int choice) {
  if (choice == 0) s.view.paused = false;
  if (choice == 1) s.quit = true;
}

// A test video on screen takes the pointer and Enter/Esc/A: its skip button closes it, and the
// advert reports what the player did (skipped, or finished when it had played to its end).
bool advert_takes(Session& s, const SDL_Event& e, const PointerSpace& space) {
  AdvertService* ads = s.engine.system<AdvertService>();
  if (!ads || ads->video_placement().empty() || s.view.paused) return false;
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
        s.view.paused = true;
        s.view.pause_focus = 0;
      }
      return;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
        if (!e.key.repeat) {
          s.window.set_fullscreen(!s.window.fullscreen());
          s.settings.fullscreen = s.window.fullscreen();
        }
        return;
      }
      if (key == SDLK_m && !e.key.repeat) {
        s.settings.muted = !s.settings.muted;
        s.audio.set_muted(s.settings.muted);
        return;
      }
      if (key == SDLK_ESCAPE && !e.key.repeat) {
        s.view.paused = !s.view.paused;
        s.view.pause_focus = 0;
        return;
      }
      if (s.view.paused) {
        if (key == SDLK_UP || key == SDLK_DOWN) s.view.pause_focus ^= 1;
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE)
          pause_choose(s, s.view.pause_focus);
        return;
      }
      if (key == SDLK_UP || key == SDLK_LEFT) move_focus(s, -1);
      if (key == SDLK_DOWN || key == SDLK_RIGHT || key == SDLK_TAB) move_focus(s, +1);
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !e.key.repeat) press_focused(s);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const auto b = e.cbutton.button;
      if (b == SDL_CONTROLLER_BUTTON_START) {
        s.view.paused = !s.view.paused;
        return;
      }
      if (s.view.paused) {
        if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_DOWN)
          s.view.pause_focus ^= 1;
        if (b == SDL_CONTROLLER_BUTTON_A) pause_choose(s, s.view.pause_focus);
        return;
      }
      if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_LEFT)
        move_focus(s, -1);
      if (b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        move_focus(s, +1);
      if (b == SDL_CONTROLLER_BUTTON_A) {
        SceneView::clickable_buttons(s.engine, s.buttons);
        if (!s.buttons.empty() && s.view.focus >= 0) press_focused(s);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
      if (s.view.paused) {
        const Vec2 at = *space.at(e);
        const PauseLayout l = PauseLayout::for_screen(space.screen);
        if (inside(at, l.resume_min, l.resume_max)) pause_choose(s, 0);
        if (inside(at, l.quit_min, l.quit_max)) pause_choose(s, 1);
        return;
      }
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
  std::optional<Window> window;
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
  std::chrono::steady_clock::time_point last;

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
    window.emplace(WindowConfig{.width = options.width,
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
  const bool paused = session->view.paused || session->focus_lost;
  if (paused == was_paused) return;
  audio->set_paused(paused);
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

// The game's step: whoever plays feeds the input library, then the engine runs one frame.
void WindowedGame::Parts::advance(float dt) {
  if (autoplay)
    autoplay->before_frame();
  else if (script)
    script->before_frame(dt);
  else if (input_service)
    input->feed(*input_service, dt);
  if (recorder) recorder->frame(dt, script || autoplay ? nullptr : input_service);
  engine.frame(dt);
  if (autoplay) {
    autoplay->after_frame();
    // A capture run ends with the game; a person watching keeps the last scene on screen.
    if (autoplay->finished() && options.fixed_step) session->quit = true;
  }
  if (game.seconds_given && is_due(game.seconds, engine.time())) session->quit = true;
  audio->sync(engine);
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
  view->build(engine, v, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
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
  if (p.recorder) p.recorder->begin_frame(p.input_service);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(*p.session, e);
  p.pause_when_asked();
  const float dt = p.next_dt();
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
  if (s.view.paused) {
    const PauseLayout l = PauseLayout::for_screen(screen);
    add("resume", l.resume_min, l.resume_max);
    add("quit", l.quit_min, l.quit_max);
    return;
  }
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
  p.settings.fullscreen = p.window->fullscreen();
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
  p.engine.flush_failure_counts();
  if (p.recorder) {
    std::string error;
    if (!p.recorder->save(p.game.record_input, error)) {
      std::cerr << "redlight: " << error << "\n";
      p.status = 1;
    }
  }
  return p.status;
}

int run_windowed(const HeadlessOptions& game, const WindowedOptions& options) {
  const std::unique_ptr<WindowedGame> run = WindowedGame::start(game, options);
  if (!run) return 1;
  while (run->frame()) {
  }
  return run->finish();
}

}  // namespace rl
