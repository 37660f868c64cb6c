# The plug-in as hosts load it: a shared object NAME.clap built from the host
# glue, whose only exported symbol is clap_entry. Further sources go in as
# objects, so one that defines the update check's endpoint stands in for the
# maker's, which the host glue's archives carry.
function(qb_clap_module target name)
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/src/host/export/clap_entry_export.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE qb_host)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${name}" PREFIX "" SUFFIX ".clap")
  # The linker's map beside the library records which objects went into it:
  # the tests read it to tell which update endpoint a library carries.
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/src/host/export/exports.map"
    -Wl,--no-undefined -Wl,-z,defs "-Wl,-Map=$<TARGET_FILE:${target}>.map")
endfunction()
