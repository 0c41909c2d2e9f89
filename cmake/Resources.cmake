# brindle_resources(<target> <script.rc> [DEFINES name=value ...])
# Compiles a module's resource script (and the header of ids and the files
# it names) into a C++ source that registers the resources under the
# module's handle when the module loads, and adds it to the target.
function(brindle_resources target script)
  cmake_parse_arguments(R "" "" "DEFINES" ${ARGN})
  get_filename_component(abs ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp)
  set(defs)
  foreach(d ${R_DEFINES})
    list(APPEND defs -D ${d})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND brindle_rc ${abs} ${out} -I ${CMAKE_SOURCE_DIR} ${defs} -M ${out}.d
    DEPENDS brindle_rc ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE platform_ui)
endfunction()
