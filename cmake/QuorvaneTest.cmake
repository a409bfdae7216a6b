# quorvane_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [LABELS <labels...>]
#                   [TIMEOUT <s>] [NO_MAIN] [CASES <test names...>])
# One executable per unit, run under CTest with the offscreen platform and a UTF-8 locale. NO_MAIN: the sources
# bring their own main(). CASES: each named case runs in a process of its own (for code that may run once per
# process), as <name>.<case>.
# LABELS ruffle: the test needs the Ruffle engine; LABELS webengine: the test starts Qt WebEngine. Under the
# sanitizers WebEngine's own code reports a false new/delete type mismatch, so that one check is off for those.
function(quorvane_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;CASES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  quorvane_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking --disable-component-update;${T_ENV}")
  if(QUORVANE_SANITIZE AND ("ruffle" IN_LIST T_LABELS OR "webengine" IN_LIST T_LABELS))
    list(APPEND env "ASAN_OPTIONS=new_delete_type_mismatch=0")
  endif()
  if(T_CASES)
    set(tests "")
    foreach(c ${T_CASES})
      add_test(NAME ${name}.${c} COMMAND ${name} --gtest_filter=*.${c})
      list(APPEND tests ${name}.${c})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  foreach(t ${tests})
    set_tests_properties(${t} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    if(T_LABELS)
      set_tests_properties(${t} PROPERTIES LABELS "${T_LABELS}")
    endif()
  endforeach()
endfunction()
