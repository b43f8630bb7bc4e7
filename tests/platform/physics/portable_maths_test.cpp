// The maths functions every build takes from its own portable copy (cmake/portable_maths.cmake):
// the values are the portable ones, where the system's library gives another last bit, and the
// names bind to the program's copy for every caller, Bullet's and Recast's shared libraries too.
// This test links Bullet, so it sees what the game sees.
#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace rl {
namespace {

// Read through a volatile so that no compiler evaluates the call while compiling.
template <typename T>
T opaque(T x) {
  volatile T v = x;
  return v;
}

#ifndef REDLIGHT_PORTABLE_MATHS
#define SKIP_WITHOUT_PORTABLE_MATHS() GTEST_SKIP() << "built with the platform's maths functions"
#else
#define SKIP_WITHOUT_PORTABLE_MATHS()
#endif

TEST(PortableMaths, GivesThePortableValuesWhereTheSystemsDiffer) {
  SKIP_WITHOUT_PORTABLE_MATHS();
  // Arguments where glibc's and musl's results differ in the last bit; the expected values are
  // musl's (the web build's).
  struct FloatCase {
    const char* what;
    float got;
    float expected;
  };
  const FloatCase floats[] = {
      {"sinf", std::sin(opaque(0x1.502c3p+1f)), 0x1.f892c2p-2f},
      {"cosf", std::cos(opaque(0x1.d6724p+2f)), 0x1.eddb76p-2f},
      {"tanf", std::tan(opaque(-0x1.269cap-2f)), -0x1.2f04e8p-2f},
      {"atan2f", std::atan2(opaque(0x1.b81f18p+1f), opaque(0x1.38658cp+3f)), 0x1.5ac5e2p-2f},
      {"acosf", std::acos(opaque(-0x1.141cc8p-1f)), 0x1.11f7fep+1f},
      {"asinf", std::asin(opaque(0x1.ba729cp-1f)), 0x1.0b20dap+0f},
      {"atanf", std::atan(opaque(0x1.fa91dp+0f)), 0x1.1a55aep+0f},
  };
  for (const FloatCase& c : floats)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.got), std::bit_cast<std::uint32_t>(c.expected))
        << c.what;

  struct DoubleCase {
    const char* what;
    double got;
    double expected;
  };
  const DoubleCase doubles[] = {
      {"sin", std::sin(opaque(0x1.5f8fd5a9969aap+2)), -0x1.6bb650b1d3484p-1},
      {"cos", std::cos(opaque(0x1.b9860cf46badp+0)), -0x1.39f490c80b65bp-3},
      {"exp", std::exp(opaque(-0x1.beae782e72e88p+1)), 0x1.f3e064bf5d424p-6},
      {"pow", std::pow(opaque(0x1.7866b5902da6cp+0), opaque(0x1.ed582b242a76p-1)),
       0x1.7326c2188130ep+0},
      {"atan2", std::atan2(opaque(0x1.6f84512a4594p+0), opaque(-0x1.3c9f4485bd6ep-1)),
       0x1.fa3fb31463071p+0},
  };
  for (const DoubleCase& c : doubles)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.got), std::bit_cast<std::uint64_t>(c.expected))
        << c.what;
}

// The dynamic linker resolves a shared library's call by looking in the program first: every
// portable function must be found there, not in the system's libm.
TEST(PortableMaths, EveryNameBindsToTheProgramsCopy) {
  SKIP_WITHOUT_PORTABLE_MATHS();
  Dl_info program{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&opaque<float>), &program), 0);
  void* libm = dlopen("libm.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(libm, nullptr) << "the program links the system's libm for the exact functions";
  std::istringstream names(REDLIGHT_MATHS_FUNCTIONS);
  int checked = 0;
  for (std::string name; names >> name;) {
    for (const std::string& fn : {name, name + "f"}) {
      void* found = dlsym(RTLD_DEFAULT, fn.c_str());
      Dl_info where{};
      ASSERT_NE(found, nullptr) << fn;
      ASSERT_NE(dladdr(found, &where), 0) << fn;
      EXPECT_EQ(where.dli_fbase, program.dli_fbase) << fn << " binds to " << where.dli_fname;
      EXPECT_NE(found, dlsym(libm, fn.c_str())) << fn;
      ++checked;
    }
  }
  EXPECT_GE(checked, 40);
  dlclose(libm);
}

}  // namespace
}  // namespace rl
