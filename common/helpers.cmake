# Calendar, texts, INI, messages, register blocks, archive formats.
target_sources(vaxcommon PRIVATE
  cp1251.h cp1251.cpp
  inifile.h inifile.cpp
  dtfun.h dtfun.cpp
  suplfunc.h suplfunc.cpp
  question.h question.cpp
  archrec.h archrec.cpp
  regblocks.h regblocks.cpp
)
