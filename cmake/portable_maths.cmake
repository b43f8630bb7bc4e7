# The maths functions the simulation calls (sin, cos, atan2, pow, exp, ... in float and double),
# compiled from musl 1.2.3's src/math into every build, native and web alike, so that a run gives
# the same bits on a desktop and in a phone's browser. The system's libraries are free to differ
# in the last bit (glibc's and Emscripten's do), and one ulp in a stick or a speed is enough to
# catch a runner on one build and not the other.
#
# rl_maths is linked whole (every function defined in the program, whether the program's own
# code calls it or not), so the program's definitions come first: the game's calls bind to them
# at link time, and so do the calls Bullet and Recast/Detour make, from the web build's static
# libraries as from the desktop's shared ones (the dynamic linker looks in the program first).
# Functions that are exact on every build (sqrt, fabs, floor, fmod, scalbn, the four operations)
# stay the platform's.
#
# REDLIGHT_MATHS_FLAGS: what every file of every build compiles with, the libraries' too:
# no contraction of a multiply and an add into one rounding, and no built-in knowledge of the
# portable functions, so that no compiler evaluates one at compile time with its own maths
# (libstdc++'s std::sin(float) and kin are the compiler's built-ins and still fold a constant
# argument, to the correctly rounded value).
include(${CMAKE_CURRENT_LIST_DIR}/third_party.cmake)

set(REDLIGHT_MATHS_FUNCTIONS
    acos asin atan atan2 cos sin tan sincos cosh sinh tanh acosh asinh atanh
    exp exp2 expm1 log log10 log1p log2 pow cbrt hypot)
set(REDLIGHT_MATHS_FLAGS -ffp-contract=off)
add_library(rl_portable_maths INTERFACE)
if(NOT REDLIGHT_PORTABLE_MATHS)
  message(STATUS "Maths functions: the platform's (this build's results may differ from others')")
  return()
endif()
set(maths_sources)
rl_third_party_source(musl musl_1.2.3.orig.tar.gz
                      7d5b0b6062521e4627e099e4c9dc8248d32a30285e959b7eecaa780cf8cfd4a4
                      "https://deb.debian.org/debian/pool/main/m/musl/musl_1.2.3.orig.tar.gz")
foreach(fn ${REDLIGHT_MATHS_FUNCTIONS})
  list(APPEND REDLIGHT_MATHS_FLAGS -fno-builtin-${fn} -fno-builtin-${fn}f)
  list(APPEND maths_sources "${musl_SOURCE_DIR}/src/math/${fn}.c" "${musl_SOURCE_DIR}/src/math/${fn}f.c")
endforeach()
# Argument reduction, polynomial kernels, tables and the overflow helpers they share.
foreach(part __cos __sin __tan __cosdf __sindf __tandf __rem_pio2 __rem_pio2_large __rem_pio2f
             __expo2 __expo2f __math_divzero __math_divzerof __math_invalid __math_invalidf
             __math_oflow __math_oflowf __math_uflow __math_uflowf __math_xflow __math_xflowf
             exp_data exp2f_data log_data log2_data log2f_data logf_data pow_data powf_data)
  list(APPEND maths_sources "${musl_SOURCE_DIR}/src/math/${part}.c")
endforeach()

add_library(rl_maths STATIC ${maths_sources})
# Compiled as musl compiles itself (C99, its own internal headers), always optimised: the
# result does not depend on the optimisation level, the sanitizer builds' speed does.
target_compile_options(rl_maths PRIVATE -std=c99 -O2 -w ${REDLIGHT_MATHS_FLAGS})
target_compile_definitions(rl_maths PRIVATE _XOPEN_SOURCE=700)
if(EMSCRIPTEN)
  # Emscripten's system headers are musl's already.
  set(arch_include)
else()
  # Natively, musl's own public headers for x86_64 rather than glibc's, whose <math.h> declares
  # names musl uses inside.
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    message(FATAL_ERROR "portable maths: no musl headers set up for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  set(generated "${CMAKE_BINARY_DIR}/musl-include")
  file(MAKE_DIRECTORY "${generated}/bits")
  execute_process(COMMAND sed -f "${musl_SOURCE_DIR}/tools/mkalltypes.sed"
                          "${musl_SOURCE_DIR}/arch/x86_64/bits/alltypes.h.in"
                          "${musl_SOURCE_DIR}/include/alltypes.h.in"
                  OUTPUT_FILE "${generated}/bits/alltypes.h" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "portable maths: cannot generate musl's bits/alltypes.h")
  endif()
  target_compile_options(rl_maths PRIVATE -nostdinc)
  set(arch_include "${musl_SOURCE_DIR}/arch/x86_64")
endif()
# The order musl's own build uses.
target_include_directories(rl_maths PRIVATE ${arch_include} "${musl_SOURCE_DIR}/arch/generic"
                           "${musl_SOURCE_DIR}/src/include" "${musl_SOURCE_DIR}/src/internal")
if(NOT EMSCRIPTEN)
  target_include_directories(rl_maths PRIVATE "${generated}" "${musl_SOURCE_DIR}/include")
endif()

# Linked whole by whatever links it (see above). Emscripten's CMake platform does not know the
# feature; its linker takes the same flags.
if(NOT CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED)
  set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>"
                                             "LINKER:--no-whole-archive")
  set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endif()
target_link_libraries(rl_portable_maths INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,rl_maths>")
if(NOT EMSCRIPTEN)
  # Every portable function in the program's dynamic symbol table, where the dynamic linker
  # finds it for any shared library, the ones the program links and the ones it opens later.
  foreach(fn ${REDLIGHT_MATHS_FUNCTIONS})
    target_link_options(rl_portable_maths INTERFACE "LINKER:--export-dynamic-symbol=${fn}"
                                                    "LINKER:--export-dynamic-symbol=${fn}f")
  endforeach()
endif()
