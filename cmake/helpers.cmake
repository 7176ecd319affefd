# vae_library(NAME SOURCES ... [LIBS ...]): a static library of one subsystem.
function(vae_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    # A subsystem whose first file has not been written yet still links.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES VAE_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY VAE_LIBRARIES ${name})
endfunction()

# Writes every link between the subsystem libraries to `file` for the LayerOrder test, one
# "folder library folder library" line each, folders as cmake/layers.cmake names them.
function(vae_write_layer_links file)
  get_property(libraries GLOBAL PROPERTY VAE_LIBRARIES)
  set(lines "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} VAE_FOLDER)
    vae_layer_of(${folder} from)
    get_target_property(links ${library} LINK_LIBRARIES)
    get_target_property(interface_links ${library} INTERFACE_LINK_LIBRARIES)
    set(dependencies ${links} ${interface_links})
    list(REMOVE_DUPLICATES dependencies)
    foreach(dependency IN LISTS dependencies)
      if(TARGET ${dependency} AND dependency IN_LIST libraries)
        get_target_property(dependency_folder ${dependency} VAE_FOLDER)
        vae_layer_of(${dependency_folder} to)
        string(APPEND lines "${from} ${library} ${to} ${dependency}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()

# vae_test(NAME SOURCES ... [LIBS ...]): a GoogleTest executable registered with CTest.
# Tests run from the build folder; VAE_SOURCE_DIR and VAE_CORPUS_DIR tell them where the
# sources and the third-party corpus are (the corpus may be absent: tests then skip).
function(vae_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VAE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VAE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VAE_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
  # Every test runs without a display or a sound card: SDL's offscreen video and dummy audio.
  # (The environment goes through the test launcher because gtest_discover_tests splits a
  # property value at its semicolons.)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  # Parameterised tests are named by their name generators; NO_PRETTY_VALUES keeps gtest's
  # printout of the parameter value out of the CTest name (and out of every output line).
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vae_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark executable (not run by CTest).
function(vae_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vae_fuzz(NAME SOURCES ... [LIBS ...]): a libFuzzer target (VAE_BUILD_FUZZ with clang).
function(vae_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(vae_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
