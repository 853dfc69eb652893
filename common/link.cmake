# Serial layer and Modbus master.
target_sources(vaxcommon PRIVATE comport_posix.cpp modbusbox.h modbusbox.cpp)
