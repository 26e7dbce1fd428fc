# quilvar_subsystem(NAME DIR): a static library of the .cpp files directly in DIR (the programs' main.cpp
# files excepted). A folder that holds no code yet makes no library.
function(quilvar_subsystem name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(qv_${name} STATIC ${sources})
    target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(qv_${name} PUBLIC ${QUILVAR_SYSTEM_LIBS})
    set_property(GLOBAL APPEND PROPERTY QUILVAR_MODULE_LIBS qv_${name})
  endif()
endfunction()

# quilvar_link_group(VAR): VAR := every subsystem library, linked as one group so that cycles resolve.
function(quilvar_link_group var)
  get_property(libs GLOBAL PROPERTY QUILVAR_MODULE_LIBS)
  list(JOIN libs "," joined)
  set(${var} "$<LINK_GROUP:RESCAN,${joined}>" PARENT_SCOPE)
endfunction()
