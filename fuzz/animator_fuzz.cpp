// Animator controller files: refused with a LoadError, or a controller whose state machine can
// then run without fault.
#include "fuzz_engine.hpp"
#include "platform/animation/animator_controller.hpp"
#include "platform/animation/animator_runtime.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto controller = std::make_shared<const rl::AnimatorController>(rl::AnimatorController::load(
        rl::fuzz::parse(data, size, "animators/fuzz.json"), "animators/fuzz.json",
        rl::fuzz::engine().assets()));
    rl::AnimatorRuntime runtime(controller);
    for (int i = 0; i < 8; ++i) runtime.update(0.25f, rl::identity_rotation());
  } catch (const rl::LoadError&) {
  }
  return 0;
}
