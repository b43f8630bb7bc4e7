#pragma once
// SDL from SDL_Init to SDL_Quit: made before the window and gone after everything else that uses
// SDL, on every path out of a run. Each part (the window, sound, controllers) starts its own
// subsystem inside it.

namespace rl {

class SdlScope {
 public:
  SdlScope();  // prints SDL's reason when it fails: see ok()
  ~SdlScope();
  SdlScope(const SdlScope&) = delete;
  SdlScope& operator=(const SdlScope&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// True when a window can be opened: a display, or an SDL video driver named in the environment.
bool display_available();

}  // namespace rl
