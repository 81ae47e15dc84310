# Before anything is compiled, what a configuration needs from the system, all told in one
# message: the packaging and release configurations would otherwise fail one lack at a time,
# some of them late (dpkg-shlibdeps in the middle of CPack, the web page after a whole build).
#
#   lvltext_require(<need>...)
#
# Needs: native-compiler, tests, json, deb-tools, mingw, wine, emscripten, page-tests, web-page.
# Each lack names the Debian package that brings it (or the command that makes it); the message
# ends with one install line for all of them.

function(lvltext_require)
  set(lacks)
  set(packages)
  set(then)
  macro(lack what package)
    list(APPEND lacks "${what}")
    if(NOT "${package}" STREQUAL "")
      list(APPEND packages ${package})
    endif()
  endmacro()
  macro(need_program name what package)
    find_program(LVLTEXT_HAVE_${name} ${name})
    if(NOT LVLTEXT_HAVE_${name})
      lack("${what} (${name}, Debian package ${package})" ${package})
    endif()
  endmacro()
  macro(need_header header what package)
    find_file(LVLTEXT_HAVE_${package} ${header} PATHS /usr/include /usr/local/include
              NO_CMAKE_FIND_ROOT_PATH)
    if(NOT LVLTEXT_HAVE_${package})
      lack("${what} (${header}, Debian package ${package})" ${package})
    endif()
  endmacro()

  foreach(need ${ARGN})
    if(need STREQUAL native-compiler)
      need_program(g++ "the C++ compiler" g++)
      need_program(ninja "the build tool" ninja-build)
    elseif(need STREQUAL tests)
      need_header(gtest/gtest.h "GoogleTest, for the test suite" libgtest-dev)
      need_program(groff "groff, for the manual-page tests" groff-base)
    elseif(need STREQUAL json)
      need_header(nlohmann/json.hpp "nlohmann-json, for lvltext-check's JSON" nlohmann-json3-dev)
    elseif(need STREQUAL deb-tools)
      # The .deb takes its dependencies from dpkg-shlibdeps, which runs `file`; without them
      # CPack fails late or, worse, makes a package that depends on nothing.
      need_program(dpkg-shlibdeps "the .deb's dependency finder" dpkg-dev)
      need_program(file "the .deb's dependency finder's helper" file)
    elseif(need STREQUAL mingw)
      need_program(x86_64-w64-mingw32-g++-posix "the Windows cross-compiler"
                   g++-mingw-w64-x86-64)
      if(NOT EXISTS /usr/src/googletest)
        lack("GoogleTest's sources, for the Windows tests (/usr/src/googletest, Debian package googletest)"
             googletest)
      endif()
    elseif(need STREQUAL wine)
      # Debian's wine64 puts its loader off the PATH.
      find_program(LVLTEXT_HAVE_wine NAMES wine64 wine PATHS /usr/lib/wine)
      if(NOT LVLTEXT_HAVE_wine)
        lack("wine, to run the Windows tests (Debian package wine64)" wine64)
      endif()
      need_program(script "script, to give the Windows tests a console" bsdutils)
    elseif(need STREQUAL emscripten)
      need_program(emcc "emscripten, to compile the web page" emscripten)
    elseif(need STREQUAL page-tests)
      need_program(node "node, to run the page's tests" nodejs)
      find_program(LVLTEXT_HAVE_chromium NAMES chromium chromium-browser)
      if(NOT LVLTEXT_HAVE_chromium)
        lack("chromium, the browser the page's tests run in (Debian package chromium)" chromium)
      endif()
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/playwright-core/package.json)
        find_program(LVLTEXT_HAVE_npm npm)
        if(LVLTEXT_HAVE_npm)
          lack("playwright-core, which drives chromium in the page's tests (npm ci, in the source tree)"
               "")
        else()
          lack("playwright-core, which drives chromium in the page's tests (npm ci, in the source tree, with npm from the Debian package npm)"
               npm)
        endif()
        list(APPEND then "npm ci")
      endif()
    elseif(need STREQUAL web-page)
      if(NOT EXISTS ${LVLTEXT_WEB_PAGE})
        lack("the web page the packages carry, ${LVLTEXT_WEB_PAGE}: build it with `cmake --workflow --preset web` (or without its browser tests, `cmake --preset web -DLVLTEXT_BUILD_TESTS=OFF && cmake --build --preset web`)"
             "")
        # The page needs emscripten to be built at all.
        find_program(LVLTEXT_HAVE_emcc emcc)
        if(NOT LVLTEXT_HAVE_emcc)
          list(APPEND packages emscripten)
        endif()
      endif()
    else()
      message(FATAL_ERROR "lvltext_require: unknown need ${need}")
    endif()
  endforeach()

  if(lacks)
    list(REMOVE_DUPLICATES packages)
    list(JOIN lacks "\n  - " lacks)
    set(text "This configuration lacks:\n  - ${lacks}\n")
    if(packages)
      list(JOIN packages " " packages)
      string(APPEND text
             "Install the packages, as root (or with sudo in front):\n"
             "  apt-get update && apt-get install --no-install-recommends ${packages}\n")
    endif()
    if(then)
      list(JOIN then "\n  " then)
      string(APPEND text "Then, in the source tree:\n  ${then}\n")
    endif()
    message(FATAL_ERROR "${text}")
  endif()
endfunction()
