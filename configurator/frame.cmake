# Main window, transport, program settings, small dialogs, identification and probe.
target_sources(vaxoconflib PRIVATE
  confstate.h confstate.cpp
  transport.h transport.cpp
  smalldialogs.h smalldialogs.cpp
  progparams.h progparams.cpp
  selectport.h selectport.cpp
  ident.h ident.cpp
)
target_link_libraries(vaxoconflib PUBLIC Qt6::SerialPort)
