# Makes an empty shader list at LIST when there is none.
if(NOT EXISTS "${LIST}")
  get_filename_component(folder "${LIST}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${LIST}" "")
endif()
