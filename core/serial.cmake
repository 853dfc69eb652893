# The serial layer in plain C++ (no Qt): its interface, the Modbus frames, what
# the back ends share, and the back end of the platform (Win32 communications, else termios). Sets
# VAX_SERIAL_SOURCES for the core library and for the Win32 cross-build.
set(VAX_SERIAL_SOURCES comport.h comport_detail.h comport_common.cpp modbusframe.h modbusframe.cpp)
if(WIN32)
  list(APPEND VAX_SERIAL_SOURCES comport_win32.cpp)
else()
  list(APPEND VAX_SERIAL_SOURCES comport_posix.cpp)
endif()
list(TRANSFORM VAX_SERIAL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
