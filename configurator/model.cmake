# Parameter items, registry, parsers and the settings form.
target_sources(vaxoconflib PRIVATE
  formtable.h formtable_cs.cpp
  radiogroup.h radiogroup.cpp
  parsers.h parsers.cpp
  items.h items.cpp
  allparams.h allparams.cpp
  regsinfoform.h regsinfoform.cpp
)
# Until the tables of tabs M and P are built, a stand-in gives an empty table.
function(_vax_formtable_mp_fallback)
  get_target_property(_srcs vaxoconflib SOURCES)
  list(FILTER _srcs INCLUDE REGEX "formtable_mp\\.cpp$")
  if(NOT _srcs)
    target_sources(vaxoconflib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/formtable_mp_stub.cpp)
  endif()
endfunction()
cmake_language(DEFER CALL _vax_formtable_mp_fallback)
