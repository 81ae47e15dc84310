# cmake --workflow --preset dist: every release file, each built and tested first, in build/dist.
# The steps are the presets a developer runs by hand, one after another in this order (each
# builds with every core, so they never run side by side):
#   release   the programs and the native test suite; its build is packed as the .deb and .tar.gz
#   web       lvltext.html and its tests in headless chromium, against the release programs
#   windows   the .exe programs and their tests under wine; its build is packed as the .zip
# then the packages, the page and SHA256SUMS go to build/dist. The workflow's test step checks
# what the files hold.
set(source ${PROJECT_SOURCE_DIR})
set(dist ${source}/build/dist)
set(staging ${CMAKE_BINARY_DIR}/packages)

set(previous)
function(lvltext_dist_step name)
  add_custom_target(dist_${name} ALL ${ARGN} WORKING_DIRECTORY ${source} USES_TERMINAL VERBATIM)
  if(previous)
    add_dependencies(dist_${name} ${previous})
  endif()
  set(previous dist_${name} PARENT_SCOPE)
endfunction()

lvltext_dist_step(release
  COMMAND ${CMAKE_COMMAND} --preset release
  COMMAND ${CMAKE_COMMAND} --build --preset release
  COMMAND ${CMAKE_CTEST_COMMAND} --preset release)
lvltext_dist_step(web
  COMMAND ${CMAKE_COMMAND} --preset web -DLVLTEXT_BUILD_TESTS=ON
          -DLVLTEXT_NATIVE_DIR=${source}/build/release
  COMMAND ${CMAKE_COMMAND} --build --preset web
  COMMAND ${CMAKE_CTEST_COMMAND} --preset web)
lvltext_dist_step(windows
  COMMAND ${CMAKE_COMMAND} --preset windows
  COMMAND ${CMAKE_COMMAND} --build --preset windows
  COMMAND ${CMAKE_CTEST_COMMAND} --preset windows)
lvltext_dist_step(files
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
  COMMAND cpack --config ${source}/build/release/CPackConfig.cmake -B ${staging}
  COMMAND cpack --config ${source}/build/windows/CPackConfig.cmake -B ${staging}
  COMMAND ${CMAKE_COMMAND} -DSTAGING=${staging} -DPAGE=${LVLTEXT_WEB_PAGE} -DDIST=${dist}
          -P ${source}/cmake/dist_collect.cmake)

enable_testing()
add_test(NAME dist_files_hold_every_program
         COMMAND ${CMAKE_COMMAND} -DDIST=${dist} "-DPROGRAMS=${LVLTEXT_PROGRAMS}"
                 -DVERSION=${PROJECT_VERSION} -P ${source}/cmake/dist_check.cmake)
