// Network reachability with the device's own link: a link that is down reads as no network
// whatever was set, and only changes of what the game reads are traced.

#include <gtest/gtest.h>

#include "platform/network/network_reachability.hpp"
#include "service_fixture.hpp"

namespace rl {
namespace {

using testing::ServiceTest;
using NetworkTest = ServiceTest;

TEST_F(NetworkTest, ALinkThatIsDownReadsAsNoNetworkAndOnlyChangesAreTraced) {
  auto* net = engine.system<NetworkReachability>();
  ASSERT_NE(net, nullptr);
  struct Step {
    const char* what;
    bool link;  // true: set_link(up); false: set(value)
    bool up;
    Reachability value;
    Reachability reads;
    const char* traced;  // nullptr: no line
  };
  const Step steps[] = {
      {"the link goes down", true, false, {}, Reachability::none, "none"},
      {"set while down: still none", false, false, Reachability::carrier, Reachability::none,
       nullptr},
      {"down again: nothing new", true, false, {}, Reachability::none, nullptr},
      {"back up: what was set", true, true, {}, Reachability::carrier, "carrier"},
      {"set to none while up", false, false, Reachability::none, Reachability::none, "none"},
      {"the link down and up under none", true, false, {}, Reachability::none, nullptr},
      {"", true, true, {}, Reachability::none, nullptr},
      {"lan", false, false, Reachability::lan, Reachability::lan, "lan"},
  };
  for (const Step& s : steps) {
    const std::size_t before = trace_lines("network").size();
    if (s.link)
      net->set_link(s.up);
    else
      net->set(s.value);
    EXPECT_EQ(net->reachability(), s.reads) << s.what;
    EXPECT_EQ(net->reachable(), s.reads != Reachability::none) << s.what;
    const auto lines = trace_lines("network");
    if (s.traced) {
      ASSERT_EQ(lines.size(), before + 1) << s.what;
      EXPECT_NE(lines.back().find(std::string("\"value\":\"") + s.traced + "\""), std::string::npos)
          << s.what << ": " << lines.back();
    } else {
      EXPECT_EQ(lines.size(), before) << s.what;
    }
  }
}

}  // namespace
}  // namespace rl
