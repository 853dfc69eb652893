# Serial layer and Modbus master.
vax_add_test(tst_comport SOURCES tst_comport.cpp LIBS vaxcommon simcore TIMEOUT 120)
vax_add_test(tst_modbusbox SOURCES tst_modbusbox.cpp LIBS vaxcommon simcore TIMEOUT 180)
if(TARGET Qt6::SerialBus)
  vax_add_test(tst_modbusbox_qt SOURCES tst_modbusbox_qt.cpp LIBS vaxcommon simcore Qt6::SerialBus Qt6::SerialPort TIMEOUT 120)
endif()
if(TARGET vaxsim)
  vax_add_test(tst_modbusbox_vaxsim SOURCES tst_modbusbox_vaxsim.cpp LIBS vaxcommon vaxsim TIMEOUT 120)
endif()
