# Layout files (".csb"): FlatBuffers binaries of our own schema,
# engine/studio/layout.fbs, compiled at build time by flatc from JSON sources.
#
#   makeover_compile_layout(<json_in> <csb_out>)
#       Adds the build rule that compiles one JSON layout source into a ".csb".
#       flatc rejects unknown fields and malformed JSON, failing the build with
#       the file and line. The output still has to be wanted by a target:
#       list it in add_custom_target(... DEPENDS ...) or use the next function.
#
#   makeover_add_layouts(<target> <out_dir> <json>...)
#       Compiles each source to <out_dir>/<source name>.csb and adds a custom
#       target <target> (built by ALL) that depends on all of them.
#
#   makeover_layout_schema_header(<out_dir> <var>)
#       Generates the schema's C++ header into <out_dir> and sets <var> to it.
#       The engine does this; nothing else needs it.

include_guard(GLOBAL)

find_package(FlatBuffers CONFIG REQUIRED)
# Every folder's layouts use the same compiler.
set_target_properties(flatbuffers::flatc PROPERTIES IMPORTED_GLOBAL TRUE)

set(MAKEOVER_LAYOUT_SCHEMA ${CMAKE_CURRENT_LIST_DIR}/../engine/studio/layout.fbs)
get_filename_component(MAKEOVER_LAYOUT_SCHEMA ${MAKEOVER_LAYOUT_SCHEMA} ABSOLUTE)
set(MAKEOVER_LAYOUT_SCHEMA ${MAKEOVER_LAYOUT_SCHEMA} CACHE INTERNAL "Schema of the .csb layout files")

function(makeover_layout_schema_header out_dir var)
  set(header ${out_dir}/layout_generated.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND flatbuffers::flatc --cpp --scoped-enums -o ${out_dir} ${MAKEOVER_LAYOUT_SCHEMA}
    DEPENDS ${MAKEOVER_LAYOUT_SCHEMA} $<TARGET_FILE:flatbuffers::flatc>
    COMMENT "Generating the layout schema header"
    VERBATIM)
  set(${var} ${header} PARENT_SCOPE)
endfunction()

function(makeover_compile_layout json_in csb_out)
  get_filename_component(json_in ${json_in} ABSOLUTE)
  get_filename_component(csb_out ${csb_out} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(stem ${json_in} NAME_WE)
  # flatc names its output after the source; a folder per output keeps
  # sources of the same name apart.
  set(work ${csb_out}.flatc)
  add_custom_command(
    OUTPUT ${csb_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND flatbuffers::flatc -b -o ${work} ${MAKEOVER_LAYOUT_SCHEMA} ${json_in}
    COMMAND ${CMAKE_COMMAND} -E rename ${work}/${stem}.csb ${csb_out}
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${work}
    DEPENDS ${json_in} ${MAKEOVER_LAYOUT_SCHEMA} $<TARGET_FILE:flatbuffers::flatc>
    COMMENT "Compiling layout ${json_in}"
    VERBATIM)
endfunction()

function(makeover_add_layouts target out_dir)
  get_filename_component(out_dir ${out_dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(outputs)
  foreach(json ${ARGN})
    get_filename_component(stem ${json} NAME_WE)
    set(csb ${out_dir}/${stem}.csb)
    makeover_compile_layout(${json} ${csb})
    list(APPEND outputs ${csb})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
