#include "app/windowed/windowed.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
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
  ViewState view;
  bool focus_lost = false;
  bool quit = false;
  std::vector<UiButton*> buttons;
  InputRecorder* recorder = nullptr;  // when the run is recorded
};

Vec2 drawable(const Window& w) {
  int dw = 1, dh = 1;
  w.drawable_size(dw, dh);
  return {static_cast<float>(dw), static_cast<float>(dh)};
}

float pixel_scale(const Window& w) {
  int ww = 1, wh = 1;
  w.window_size(ww, wh);
  return drawable(w).x / static_cast<float>(std::max(1, ww));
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
bool advert_takes(Session& s, const SDL_Event& e, const Vec2& screen) {
  AdvertService* ads = s.engine.system<AdvertService>();
  if (!ads || ads->video_placement().empty() || s.view.paused) return false;
  bool close = false;
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
    const Vec2 at = e.type == SDL_MOUSEBUTTONDOWN
                        ? Vec2{e.button.x, e.button.y} * pixel_scale(s.window)
                        : Vec2{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
    const AdvertLayout l = AdvertLayout::for_screen(screen);
    close = inside(at, l.close_min, l.close_max);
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
  const Vec2 screen = drawable(s.window);
  if (advert_takes(s, e, screen)) return;
  switch (e.type) {
    case SDL_QUIT:
      s.quit = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.focus_lost = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.focus_lost = false;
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
        const Vec2 at = e.type == SDL_MOUSEBUTTONDOWN
                            ? Vec2{e.button.x, e.button.y} * pixel_scale(s.window)
                            : Vec2{e.tfinger.x * screen.x, e.tfinger.y * screen.y};
        const PauseLayout l = PauseLayout::for_screen(screen);
        if (inside(at, l.resume_min, l.resume_max)) pause_choose(s, 0);
        if (inside(at, l.quit_min, l.quit_max)) pause_choose(s, 1);
        return;
      }
      break;
    default:
      break;
  }
  s.input.handle(e, pixel_scale(s.window), screen, s.engine.system<UiService>());
}

}  // namespace

int run_windowed(const HeadlessOptions& game, const WindowedOptions& options) {
  EngineConfig config;
  config.seed = game.seed;
  Engine engine(config);
  if (!prepare_engine(engine, game)) return 1;

  const std::filesystem::path settings_path = options.settings_file.empty()
                                                  ? Settings::default_path()
                                                  : std::filesystem::path(options.settings_file);
  Settings settings = Settings::load(settings_path, engine.log());

  WindowConfig wc;
  wc.width = options.width;
  wc.height = options.height;
  wc.fullscreen = options.fullscreen || settings.fullscreen;
  wc.vsync = !options.fixed_step;
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_Init(0) != 0) {
    std::cerr << "redlight: " << SDL_GetError() << "\n";
    return 1;
  }
  std::unique_ptr<Window> window;
  try {
    window = std::make_unique<Window>(wc);
  } catch (const std::exception& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    SDL_Quit();
    return 1;
  }
  int status = 0;
  {
    TextCache text(engine.log());
    std::unique_ptr<GlRenderer> renderer;
    try {
      renderer = std::make_unique<GlRenderer>(window->gles(), text);
    } catch (const std::exception& e) {
      std::cerr << "redlight: " << e.what() << "\n";
      return 1;
    }
    SdlAudio audio(engine.log());
    audio.set_volume(settings.volume);
    audio.set_muted(settings.muted);
    SdlInput input;
    SceneView view(&text);
    DrawList list;

    // The same start as headless: a faulty input script is refused before anything runs; a
    // script, when given, plays instead of the keyboard, controllers and pointer.
    std::optional<InputScriptDriver> script;
    if (!start_game(engine, game, script)) return 1;

    // The autoplay player plays instead of the keyboard, as it does headless.
    std::optional<Autoplay> autoplay;
    if (game.autoplay) autoplay.emplace(engine, stdout);

    std::optional<InputRecorder> recorder;
    if (!game.record_input.empty()) {
      recorder.emplace(recording_header(game, engine.scene_name()), input_script_json(game.input));
      input.on_click_at = [&recorder](const Vec2& point, const Vec2& screen) {
        recorder->click_at(point, screen);
      };
    }
    Session s{engine, *window, input, audio, settings,
              {},     false,   false, {},    recorder ? &*recorder : nullptr};
    std::vector<bool> shot_taken(options.screenshots.size(), false);
    auto* input_service = engine.system<InputService>();
    auto* audio_service = engine.system<AudioService>();
    bool was_paused = false;
    auto last = std::chrono::steady_clock::now();
    for (long long frame = 0; !s.quit && (options.frames < 0 || frame < options.frames); ++frame) {
      if (recorder) recorder->begin_frame(input_service);
      SDL_Event e;
      while (SDL_PollEvent(&e)) handle_event(s, e);
      const bool paused = s.view.paused || s.focus_lost;
      if (paused != was_paused) {
        audio.set_paused(paused);
        if (paused) input.release();
        was_paused = paused;
      }
      const auto now = std::chrono::steady_clock::now();
      float dt = static_cast<float>(game.dt);
      if (!options.fixed_step)
        dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
      last = now;
      if (!paused) {
        if (autoplay)
          autoplay->before_frame();
        else if (script)
          script->before_frame(dt);
        else if (input_service)
          input.feed(*input_service, dt);
        if (recorder) recorder->frame(dt, script || autoplay ? nullptr : input_service);
        engine.frame(dt);
        if (autoplay) {
          autoplay->after_frame();
          // A capture run ends with the game; a person watching keeps the last scene on screen.
          if (autoplay->finished() && options.fixed_step) s.quit = true;
        }
        if (game.seconds_given && engine.time() + 1e-9 >= game.seconds) s.quit = true;
        if (audio_service) audio.sync(*audio_service, engine.time());
      }
      const Vec2 screen = drawable(*window);
      s.view.muted = settings.muted;
      s.view.touch_controls = input_service && input_service->on_screen_controls() &&
                              engine.system<UiService>() != nullptr &&
                              engine.find_first<FreeLookRig>() != nullptr;
      s.view.stick_held = input.stick_held();
      s.view.stick_base = input.stick_base();
      s.view.stick_knob = input.stick_knob();
      s.view.attack_held = input.attack_held();
      s.view.jump_held = input.jump_held();
      view.build(engine, s.view, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
      renderer->draw(list);
      for (std::size_t i = 0; i < options.screenshots.size(); ++i) {
        const ScreenshotRequest& shot = options.screenshots[i];
        if (shot_taken[i]) continue;
        if (!shot.scene.empty() && shot.scene != engine.scene_name()) continue;
        if (engine.scene_time() + 1e-6 < shot.t) continue;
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
      window->swap();
      text.end_frame();
    }
    for (std::size_t i = 0; i < options.screenshots.size(); ++i) {
      if (!shot_taken[i]) {
        std::cerr << "redlight: the screenshot " << options.screenshots[i].file
                  << " was never taken (its scene time did not come)\n";
        status = 1;
      }
    }
    // Fullscreen is the player's setting when they toggled it (the toggle records it), not when
    // --fullscreen asked for one run in it.
    settings.volume = audio.volume();
    settings.save(settings_path, engine.log());
    if (recorder) {
      std::string error;
      if (!recorder->save(game.record_input, error)) {
        std::cerr << "redlight: " << printable(error) << "\n";
        status = 1;
      }
    }
    status = finish_run(engine, game, status);
  }
  window.reset();
  SDL_Quit();
  return status;
}

}  // namespace rl
