# The platform layer's files, one class or concern a file: a new file is
# listed here. The fuzzers build the run-time library part on its own.
set(dir ${CMAKE_CURRENT_LIST_DIR})
set(ZPLATFORM_RTL_SOURCES
  ${dir}/rtl/Exception.cpp ${dir}/rtl/Exception.h
  ${dir}/rtl/FileAccess.cpp ${dir}/rtl/FileAccess.h
  ${dir}/rtl/SysUtils.cpp ${dir}/rtl/SysUtils.h
  ${dir}/rtl/TStringList.cpp ${dir}/rtl/TStringList.h
  ${dir}/rtl/TStrings.cpp ${dir}/rtl/TStrings.h
  ${dir}/rtl/UnicodeString.cpp ${dir}/rtl/UnicodeString.h)
set(ZPLATFORM_SOURCES ${ZPLATFORM_RTL_SOURCES}
  ${dir}/vcl/Dialogs.cpp ${dir}/vcl/Dialogs.h
  ${dir}/vcl/EventDispatch.cpp ${dir}/vcl/EventDispatch.h
  ${dir}/vcl/TApplication.cpp ${dir}/vcl/TApplication.h
  ${dir}/vcl/TButton.cpp ${dir}/vcl/TButton.h
  ${dir}/vcl/TCheckBox.h
  ${dir}/vcl/TComboBox.cpp ${dir}/vcl/TComboBox.h
  ${dir}/vcl/TEdit.h
  ${dir}/vcl/TForm.cpp ${dir}/vcl/TForm.h
  ${dir}/vcl/TLabel.h
  ${dir}/vcl/TObject.h
  ${dir}/sound/AlsaDevice.cpp ${dir}/sound/AlsaDevice.h
  ${dir}/sound/Beep.cpp ${dir}/sound/Beep.h
  ${dir}/sound/PcmDevice.h
  ${dir}/sound/SoundClock.h
  ${dir}/sound/SoundDevice.cpp ${dir}/sound/SoundDevice.h
  ${dir}/sound/ToneStream.cpp ${dir}/sound/ToneStream.h
  ${dir}/sound/ToneWave.cpp ${dir}/sound/ToneWave.h)
unset(dir)
