// A player who closes the test video gets what they did: skipped before its end, the normal
// result after it.

#include <gtest/gtest.h>

#include <optional>

#include "platform/adverts/advert_service.hpp"
#include "platform/engine.hpp"

namespace rl {
namespace {

TEST(AdvertClose, SkippedBeforeTheEndFinishedAfter) {
  struct Case {
    float close_at;  // seconds into a 5 s video
    std::optional<AdShowResult> expected;
  } cases[] = {{1.0f, AdShowResult::skipped}, {5.5f, AdShowResult::finished}};
  for (const Case& c : cases) {
    Engine engine;
    auto& ads = engine.add_system<AdvertService>(engine);
    ads.initialise("1234567", true);
    for (int i = 0; i < 100; ++i) engine.frame(0.02f);  // placements load
    std::optional<AdShowResult> result;
    ads.show("InterstitialOrvane", [&](AdShowResult r) { result = r; });
    engine.frame(0.02f);
    ASSERT_FALSE(ads.video_placement().empty());
    bool closed = false;
    for (float t = 0.02f; t < 10.0f && !result; t += 0.02f) {
      if (t >= c.close_at && !closed) closed = ads.close_video();
      engine.frame(0.02f);
    }
    EXPECT_EQ(result, c.expected) << "closed at " << c.close_at;
    EXPECT_FALSE(ads.close_video()) << "nothing left on screen";
  }
}

}  // namespace
}  // namespace rl
