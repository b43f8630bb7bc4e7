# Source archives of third-party code that a build compiles itself (the web build's libraries,
# the portable maths of every build). They come from one folder, REDLIGHT_THIRD_PARTY_DIR
# (environment or cache variable); when it is not set, the third_party folder beside the
# repository (or beside the repository this one was cloned from) is used, and when there is
# none, the same archives are downloaded. Every archive is checked against its SHA-256 either
# way. Sources stay under the build folder.
include(FetchContent)

function(rl_third_party_dir out)
  set(candidates "$ENV{REDLIGHT_THIRD_PARTY_DIR}" "${PROJECT_SOURCE_DIR}/../shared/third_party")
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute --git-common-dir
                  OUTPUT_VARIABLE common OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(common)
    get_filename_component(repo "${common}" DIRECTORY)
    list(APPEND candidates "${repo}/../shared/third_party")
  endif()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" config --get remote.origin.url
                  OUTPUT_VARIABLE origin OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(origin AND IS_DIRECTORY "${origin}")
    list(APPEND candidates "${origin}/../shared/third_party")
  endif()
  foreach(dir ${candidates})
    if(dir AND EXISTS "${dir}/SHA256SUMS")
      get_filename_component(dir "${dir}" ABSOLUTE)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

if(NOT DEFINED REDLIGHT_THIRD_PARTY_DIR)
  rl_third_party_dir(found)
  set(REDLIGHT_THIRD_PARTY_DIR "${found}" CACHE PATH
      "Folder of the third-party source archives (empty: download them)")
endif()
if(REDLIGHT_THIRD_PARTY_DIR)
  message(STATUS "Third-party archives from ${REDLIGHT_THIRD_PARTY_DIR}")
else()
  message(STATUS "Third-party archives: none found locally, downloading them")
endif()

# rl_third_party_source(NAME ARCHIVE SHA256 URL): the archive from the folder, else from URL;
# sets NAME_SOURCE_DIR and NAME_BINARY_DIR.
function(rl_third_party_source name archive sha url)
  if(REDLIGHT_THIRD_PARTY_DIR)
    set(url "${REDLIGHT_THIRD_PARTY_DIR}/${archive}")
  endif()
  FetchContent_Declare(${name} URL "${url}" URL_HASH SHA256=${sha} DOWNLOAD_EXTRACT_TIMESTAMP ON)
  FetchContent_GetProperties(${name})
  if(NOT ${name}_POPULATED)
    FetchContent_Populate(${name})
  endif()
  set(${name}_SOURCE_DIR "${${name}_SOURCE_DIR}" PARENT_SCOPE)
  set(${name}_BINARY_DIR "${${name}_BINARY_DIR}" PARENT_SCOPE)
endfunction()

