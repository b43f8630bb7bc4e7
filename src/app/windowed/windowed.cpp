#include "app/windowed/windowed.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/autoplay.hpp"
#include "app/best_runs.hpp"
#include "app/frame_clock.hpp"
#include "app/ghost.hpp"
#include "app/input_recording.hpp"
#include "app/level_runs.hpp"
#include "app/recorders.hpp"
#include "app/run_link.hpp"
#include "app/stored_text.hpp"
#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/gl_renderer.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "app/windowed/render/text_cache.hpp"
#include "app/windowed/screens/menu_context.hpp"
#include "app/windowed/screens/menu_screens.hpp"
#include "app/windowed/settings.hpp"
#include "app/windowed/sound/sdl_audio.hpp"
#include "app/windowed/window/event_router.hpp"
#include "app/windowed/window/gl_window.hpp"
#include "app/windowed/window/haptics.hpp"
#include "app/windowed/window/sdl_input.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/due_time.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/input/input_service.hpp"
#include "platform/load_error.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/render/pose_blend.hpp"
#include "platform/signals.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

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
      : game(g), options(o), engine(engine_config(g)), shots(o.screenshots) {}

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
  MenuScreens menus;                        // pause button, pause menu, settings, the menu's extras
  std::optional<InputScriptDriver> script;  // plays instead of the player when given
  std::optional<Autoplay> autoplay;         // plays instead of the player with --autoplay
  std::optional<InputRecorder> recorder;    // with --record-input
  std::optional<LevelRuns> level_runs;      // every level played, for best runs and sharing
  Recorders recorders;                      // both of them, as the events and steps see them
  std::optional<InputReplay> replay;        // a run played back instead of the player
  float replay_left = 0.0f;                 // the time that run had left at the red line
  float replay_owed = 0.0f;                 // wall time not yet played of it, seconds
  std::unique_ptr<Ghost> ghost;             // the best run of the level being played
  std::uint64_t scene_loads = 0;            // the input library's count, to see a level load
  std::optional<InputRecording> last_won;   // the level run last won, for "Share run"
  std::string shared;                       // what sharing it did
  std::function<std::string(const std::string&)> share;  // the page's way to share, if set
  FrameClock frame_clock;
  std::optional<EventRouter> events;
  Screenshots shots;
  std::vector<UiButton*> buttons;  // scratch for the scene's buttons

  Haptics haptics;
  std::string title;  // the window's (a tab's) title now
  const Scene* titled_scene = nullptr;
  MenuScreens::Screen titled_screen = MenuScreens::Screen::none;
  bool held_by_page = false;  // hidden, upright, or the drawing context lost
  bool context_gone = false;  // nothing drawn until the context is back

  InputService* input_service = nullptr;
  int status = 0;
  long long frames = 0;
  bool ended = false;  // the run's own end: --seconds, or a capture's autoplay at its end
  bool was_paused = false;
  bool was_quiet = false;
  Clock::time_point last;
  FrameCost cost;

  bool open_window();
  bool start_game(std::optional<InputRecording> replayed);
  void pause_when_asked();
  float next_dt(bool stepping);
  void advance(float dt);
  void after_step();
  void share_last_won();
  void play_replayed_level();
  bool replaying() const { return replay && !replay->finished(); }
  void draw();
  ViewState view_state() const;
  bool can_vibrate() const { return options.vibrate || input->can_rumble(); }
  void name_the_screen();
};

bool WindowedGame::Parts::open_window() {
  // Frames are drawn from poses blended between fixed steps (presentation only).
  engine.add_system<PoseBlend>();
  settings_path = options.settings_file.empty() ? Settings::default_path()
                                                : std::filesystem::path(options.settings_file);
  settings = Settings::load(settings_path, engine.log());
  sdl.emplace();
  if (!sdl->ok()) return false;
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

bool WindowedGame::Parts::start_game(std::optional<InputRecording> replayed) {
  // The same start as headless: a faulty input script is refused before anything runs; a
  // script, when given, plays instead of the keyboard, controllers and pointer; a replay starts
  // its scene as the recorded engine loaded it, once it is known to play this game.
  if (replayed && !replays_this_game(engine, game, *replayed)) return false;
  const SceneStart* start = replayed && replayed->header.start ? &*replayed->header.start : nullptr;
  if (!rl::start_game(engine, game, script, start)) return false;
  if (replayed) {
    replay_left = replayed->header.time_left.value_or(0.0f);
    replay.emplace(engine, std::move(*replayed));
  }
  // The autoplay player plays instead of the keyboard, as it does headless.
  if (game.autoplay) autoplay.emplace(engine, stdout);
  if (!game.record_input.empty())
    recorder.emplace(recording_header(game, engine.scene_name()), input_script_json(game.input));
  level_runs.emplace(engine, recording_header(game, engine.scene_name()));
  recorders = {.session = recorder ? &*recorder : nullptr, .levels = &*level_runs};
  input->on_click_at = [this](const Vec2& point, const Vec2& screen) {
    recorders.click_at(point, screen);
  };
  events.emplace(engine, *window, *input, *audio, settings, menus, recorders);
  input_service = engine.system<InputService>();
  haptics.buzz = [this](int ms) {
    if (options.vibrate)
      options.vibrate(ms);
    else
      input->rumble(ms);
  };
  scene_loads = input_service ? input_service->scene_loads() : 0;
  // A level the game starts in has its ghost from its first frame.
  if (!replay && settings.ghosts) ghost = ghost_of_best_run(engine, true);
  last = Clock::now();
  return true;
}

// A pause or settings screen, or a lost focus, hold the game: its sound pauses and the player
// lets go.
void WindowedGame::Parts::pause_when_asked() {
  const bool paused = menus.open() || events->focus_lost() || held_by_page;
  // Under a video advert the game goes quiet too; its frames still run (the advert's clock).
  const bool quiet = paused || engine.scene_held();
  if (quiet != was_quiet) audio->set_paused(quiet);
  was_quiet = quiet;
  if (paused == was_paused) return;
  if (paused) input->release();
  was_paused = paused;
}

// --dt with fixed steps, else the frame clock's step for the time since the last frame (a paused
// frame steps nothing and owes nothing).
float WindowedGame::Parts::next_dt(bool stepping) {
  const auto now = Clock::now();
  const double measured = std::chrono::duration<double>(now - last).count();
  last = now;
  if (options.fixed_step) return static_cast<float>(game.dt);
  return stepping ? frame_clock.step(measured) : 0.0f;
}

// The game's step: whoever plays feeds the input library, then the engine runs one frame.
void WindowedGame::Parts::advance(float dt) {
  const Clock::time_point fed = Clock::now();
  const bool replayed = replaying();
  if (replayed)
    dt = replay->before_frame();  // the recorded frame: its delta and its input
  else if (autoplay)
    autoplay->before_frame();
  else if (script)
    script->before_frame(dt);
  else if (input_service)
    input->feed(*input_service, dt);
  // A replayed run is someone else's: it makes no level run of the player's.
  recorders.frame(dt, script || autoplay || replayed ? nullptr : input_service,
                  script || replayed ? nullptr : input_service);
  const Clock::time_point stepping = Clock::now();
  engine.frame(dt);
  const Clock::time_point stepped = Clock::now();
  cost.input = seconds_between(fed, stepping);
  cost.engine = seconds_between(stepping, stepped);
  if (autoplay) {
    autoplay->after_frame();
    // A capture run ends with the game; a person watching keeps the last scene on screen.
    if (autoplay->finished() && options.fixed_step) ended = true;
  }
  if (game.seconds_given && is_due(game.seconds, engine.time())) ended = true;
  // A capture of a replay ends with it, as a capture of the autoplay player does.
  if (replayed && replay->finished() && options.fixed_step) ended = true;
  audio->sync(engine);
  after_step();
  cost.after = seconds_between(stepped, Clock::now());
}

// After the step: a level run that reached the red line may be the new best; a level that just
// loaded gets its best run's ghost; the ghost follows the level.
void WindowedGame::Parts::after_step() {
  recorders.after_frame();
  if (std::optional<InputRecording> won = level_runs->take_won()) {
    std::string error;
    if (!BestRuns::offer(*won, engine, error) && !error.empty())
      engine.log().warning("best run not kept: " + error);
    last_won = std::move(won);
    shared.clear();
  }
  const std::uint64_t loads = input_service ? input_service->scene_loads() : 0;
  if (loads != scene_loads) {
    scene_loads = loads;
    ghost.reset();
    if (!replaying() && settings.ghosts) ghost = ghost_of_best_run(engine, true);
  }
  if (ghost) ghost->follow(engine.scene_time());
}

void WindowedGame::Parts::share_last_won() {
  if (!last_won) return;
  const std::string link = run_link(options.share_page, *last_won, engine.assets());
  if (share) {
    shared = share(link);
    return;
  }
  // The desktop: the recording beside the settings, its link printed and on the clipboard.
  const std::string name = "run-" + last_won->header.scene + ".json";
  std::string error;
  if (write_stored_text(name, to_json(*last_won).dump() + "\n", error))
    std::cout << "redlight: the run is saved in "
              << printable((stored_text_folder() / name).string()) << "\n";
  else
    engine.log().warning("run not saved: " + error);
  std::cout << "redlight: its link: " << link << "\n" << std::flush;
  shared = window->set_clipboard(link) ? "Link copied" : "Link printed";
}

// "Play this level" under a replay: the player takes over in a fresh start of its level.
void WindowedGame::Parts::play_replayed_level() {
  if (!replay) return;
  const LevelRow* row = level_catalogue(engine).of_scene(game.scene);
  replay.reset();
  events->watch_only(false);
  engine.load_scene(row ? std::string(row->scene) : game.scene);
  if (options.replay_left) options.replay_left();
}

// What the front end adds to the scene: the keyboard focus, the mute mark and the on-screen
// controls as the player holds them (shown while they can be used, never under a screen).
ViewState WindowedGame::Parts::view_state() const {
  ViewState v;
  v.focus = events->focus();
  v.muted = settings.muted;
  v.touch_controls = input_service && input_service->on_screen_controls() &&
                     engine.system<UiService>() != nullptr &&
                     engine.find_first<FreeLookRig>() != nullptr && !menus.open();
  v.stick_held = input->stick_held();
  v.stick_base = input->stick_base();
  v.stick_knob = input->stick_knob();
  v.attack_held = input->attack_held();
  v.jump_held = input->jump_held();
  v.pixel_scale = window->pointer_space().pixel_scale;
  v.touch_input = input->touch_in_use();
  if (replaying()) v.touch_controls = false;  // the run plays itself
  v.ghost = settings.ghosts ? ghost.get() : nullptr;
  return v;
}

// The window's title (a browser tab's) names the screen: "Level 2 - redlight".
void WindowedGame::Parts::name_the_screen() {
  if (engine.scene() == titled_scene && menus.screen() == titled_screen) return;
  titled_scene = engine.scene();
  titled_screen = menus.screen();
  const std::string now = screen_title(engine, menus.screen());
  if (now == title) return;
  title = now;
  window->set_title(title);
}

// The scene, then the front end's own screens over it, drawn.
void WindowedGame::Parts::draw() {
  const Vec2 screen = window->drawable();
  const ViewState v = view_state();
  view->build(engine, v, static_cast<int>(screen.x), static_cast<int>(screen.y), list);
  haptics.after_frame(view->glance(), settings.vibration && can_vibrate());
  MenuContext context = read_menu_context(engine, view->glance(), screen, v.pixel_scale);
  context.can_quit = options.can_quit;
  context.volume = settings.volume;
  context.muted = settings.muted;
  context.fullscreen = window->fullscreen();
  context.vibration = settings.vibration;
  context.can_vibrate = can_vibrate();
  context.touch = v.touch_input;
  context.settings_problem = settings.problem();
  context.ghosts = settings.ghosts;
  if (last_won) {
    const LevelRow* row = level_catalogue(engine).of_scene(last_won->header.scene);
    context.can_share = row && engine.scene_name() == row->win_scene;
  }
  context.shared = shared;
  context.replay = replay.has_value();
  context.replay_left = replay_left;
  menus.layout(context);
  name_the_screen();
  events->hand_focus_to_screens();
  menus.build(list);
  renderer->draw(list);
  view->trace_drawn_camera(engine);
}

WindowedGame::WindowedGame(std::unique_ptr<Parts> parts) : p_(std::move(parts)) {}
WindowedGame::~WindowedGame() = default;

std::unique_ptr<WindowedGame> WindowedGame::start(const HeadlessOptions& game,
                                                  const WindowedOptions& options) {
  // A replay runs with the options the recorded run had.
  HeadlessOptions run = game;
  std::optional<InputRecording> replayed;
  if (!run.replay.empty() && !(replayed = load_replay(run))) return nullptr;
  auto parts = std::make_unique<Parts>(run, options);
  if (!prepare_engine(parts->engine, run)) return nullptr;
  if (!parts->open_window() || !parts->start_game(std::move(replayed))) return nullptr;
  if (parts->replay) parts->events->watch_only(true);
  return std::unique_ptr<WindowedGame>(new WindowedGame(std::move(parts)));
}

bool WindowedGame::frame(bool draw) {
  Parts& p = *p_;
  const Clock::time_point begun = Clock::now();
  p.recorders.begin_frame(p.input_service);
  p.events->poll();
  if (p.events->take_settings_changed()) save_settings();
  if (p.events->take_device_reset() && !context_restored())
    std::cerr << "redlight: the GL context was made anew, but the game could not draw in it\n";
  switch (p.events->take_asked()) {
    case MenuAction::share_run:
      p.share_last_won();
      break;
    case MenuAction::play_level:
      p.play_replayed_level();
      break;
    default:
      break;
  }
  p.pause_when_asked();
  const float dt = p.next_dt(!p.was_paused);
  p.cost = {.events = seconds_between(begun, Clock::now())};
  if (p.was_paused) {
  } else if (p.replaying() && !p.options.fixed_step) {
    // A replay keeps the recorded frames' own deltas: as many of them as the time that passed
    // holds (a few at most, the rest of a stall dropped), so it plays at its own pace whatever
    // the display's.
    p.replay_owed = std::min(p.replay_owed + dt, 0.25f);
    for (int n = 0; n < 8 && p.replaying() && is_due(p.replay->next_delta(), p.replay_owed); ++n) {
      p.replay_owed -= p.replay->next_delta();
      p.advance(0.0f);
    }
  } else {
    p.advance(dt);
  }
  if (draw && !p.context_gone) {
    p.draw();
    if (!p.shots.take(p.engine, *p.renderer, p.list)) p.status = 1;  // before the swap
    p.window->swap();
    p.text->end_frame();
  }
  ++p.frames;
  const bool more_frames = p.options.frames < 0 || p.frames < p.options.frames;
  // SIGINT, SIGTERM or SIGHUP end the run here as a quit does: settings, recording and trace
  // saved by finish(), which says so and exits as a shell expects.
  return !p.events->quit_asked() && !p.ended && more_frames && !stop_signal();
}

const WindowedGame::FrameCost& WindowedGame::last_frame_cost() const {
  return p_->cost;
}

const std::string& WindowedGame::scene() const {
  return p_->engine.scene_name();
}

bool WindowedGame::in_level() const {
  return level_catalogue(p_->engine).of_scene(p_->engine.scene_name()) != nullptr;
}

bool WindowedGame::paused() const {
  return p_->was_paused;
}

void WindowedGame::tappables(std::vector<Tappable>& out) {
  list_tappables(p_->engine, p_->menus, p_->window->drawable(),
                 p_->window->pointer_space().pixel_scale, p_->buttons, out);
}

void WindowedGame::save_settings() {
  Parts& p = *p_;
  // Fullscreen is the player's setting when they toggled it (the toggle records it), not when
  // --fullscreen asked for one run in it.
  p.settings.volume = p.audio->volume();
  if (!p.settings.changed()) return;
  if (p.settings.save(p.settings_path, p.engine.log()) && p.options.settings_saved)
    p.options.settings_saved();
}

void WindowedGame::hold(bool held) {
  Parts& p = *p_;
  if (held == p.held_by_page) return;
  p.held_by_page = held;
  if (!held) return;
  // At once: a hidden page runs no more frames until it is shown.
  p.audio->set_paused(true);
  p.was_quiet = true;
  p.input->release();
  if (!p.menus.open()) p.menus.open_pause();  // closes itself at the next layout off a level
}

void WindowedGame::context_lost() {
  p_->context_gone = true;
}

bool WindowedGame::context_restored() {
  Parts& p = *p_;
  try {
    p.renderer->rebuild();
  } catch (const std::exception& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return false;
  }
  p.context_gone = false;
  return true;
}

void WindowedGame::set_link(bool up) {
  if (auto* net = p_->engine.system<NetworkReachability>()) net->set_link(up);
}

void WindowedGame::shown_texts(std::vector<ShownText>& out) const {
  out.clear();
  const DrawList& list = p_->list;
  for (const OverlayItem& item : list.overlay()) {
    if (!item.is_text) continue;
    const OverlayText& t = list.text_at(item.index);
    if (!t.text.empty()) out.push_back({t.text, t.size});
  }
}

int WindowedGame::finish() {
  Parts& p = *p_;
  if (!p.shots.all_taken()) p.status = 1;
  save_settings();
  if (p.recorder) {
    p.recorder->set_game(recording_game(p.engine));
    std::string error;
    if (!p.recorder->save(p.game.record_input, error)) {
      std::cerr << "redlight: " << printable(error) << "\n";
      p.status = 1;
    }
  }
  return finish_run(p.engine, p.game, p.status);
}

void WindowedGame::on_share(std::function<std::string(const std::string& link)> share) {
  p_->share = std::move(share);
}

std::string WindowedGame::level_run_link() const {
  const Parts& p = *p_;
  const InputRecording* run = p.level_runs ? p.level_runs->current() : nullptr;
  if (!run) return {};
  InputRecording named = *run;
  named.header.game = recording_game(p.engine);
  return run_link(p.options.share_page, named, p.engine.assets());
}

int run_windowed(const HeadlessOptions& game, const WindowedOptions& options) {
  const std::unique_ptr<WindowedGame> run = WindowedGame::start(game, options);
  if (!run) return 1;
  while (run->frame()) {
  }
  return run->finish();
}

}  // namespace rl
