# The loopback exchange's request side: item bodies into every business
# function and HTTP requests into the web side.
if(TARGET sim)
  brindle_fuzz(sim_request SOURCE ${CMAKE_SOURCE_DIR}/fuzz/sim_request_fuzz.cpp LIBS sim)
  if(TARGET fuzz_sim_request)
    target_compile_definitions(fuzz_sim_request PRIVATE BRINDLE_SIM_DATA="${CMAKE_SOURCE_DIR}/sim/data")
  endif()
endif()
