# Parameter items, registry, parsers and the settings form.
target_sources(vaxoconflib PRIVATE
  formtable.h formtable_cs.cpp
  radiogroup.h radiogroup.cpp
  parsers.h parsers.cpp
  items.h items.cpp
  allparams.h allparams.cpp
  regsinfoform.h regsinfoform.cpp
)
