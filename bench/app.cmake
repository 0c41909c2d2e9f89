# The whole program against the loopback exchange, as separate processes
# driven through the automation channel: scripts/bench app.
if(TARGET Brindlecove AND TARGET brindle-sim AND TARGET pages)
  # The automation client reports a refused request as a test failure.
  find_package(GTest REQUIRED)
  brindle_bench(app SOURCES ${CMAKE_SOURCE_DIR}/bench/app_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/e2e/ProgramRun.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/AutomationClient.cpp
    LIBS pages session platform_ui GTest::gtest)
  if(TARGET bench_app)
    target_compile_definitions(bench_app PRIVATE
      BRINDLE_PROGRAM_EXE="$<TARGET_FILE:Brindlecove>"
      BRINDLE_SIM_EXE="$<TARGET_FILE:brindle-sim>"
      BRINDLE_VOUCHER_LIBRARY="$<TARGET_FILE:viduz>"
      BRINDLE_VOUCHER_TEMPLATE="${CMAKE_SOURCE_DIR}/voucher/tests/data/voucher.xml"
      BRINDLE_SIM_DATA="${CMAKE_SOURCE_DIR}/sim/data")
    # The benchmark starts both programs and copies the voucher library
    # beside the program.
    add_dependencies(bench_app Brindlecove brindle-sim viduz)
  endif()
endif()
