# What makes the sanitized test build quicker to compile, kept apart from the
# folders that define the targets.

# Every target defined in a folder and in the folders below it.
function(vima_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vima_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A QML module's bindings and functions are turned into C++ ahead of time;
# unoptimised and instrumented, that C++ is about a tenth of the test build's
# compile time, while the engine runs the same QML from its byte code. The
# byte code is kept in the program either way, so nothing is compiled at run
# time from the QML text. What is then left of each QML file's unit is
# mostly the QML engine's header, so a module compiles as one unit.
function(vima_qml_byte_code_only dir)
  vima_targets_below(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(uri)
      set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
      set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE 0)
    endif()
  endforeach()
endfunction()

# Each QML module brings targets of generated code alone: the unit that
# imports its static plugin, those of its resources and that of its byte
# code. None has a class for moc or a form for uic, so they skip the step
# that looks for them and the empty unit it would add.
function(vima_lean_qml_glue dir)
  vima_targets_below(${dir} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "(plugin_init|_resources_[0-9]+|_qmlcache)$")
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    endif()
  endforeach()
endfunction()
