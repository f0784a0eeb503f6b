# pendra_generate_status_clip(<output.avi>): builds the clip generator for the build HOST
# with the native compiler (also in the cross trees) and runs it at build time.
set(PENDRA_AVIGEN_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pendra_generate_status_clip output)
  set(sources ${PENDRA_AVIGEN_DIR}/main.cpp ${PENDRA_AVIGEN_DIR}/avi.cpp ${PENDRA_AVIGEN_DIR}/scene.cpp)
  set(headers ${PENDRA_AVIGEN_DIR}/avi.h ${PENDRA_AVIGEN_DIR}/scene.h)
  set(tool ${CMAKE_BINARY_DIR}/tools/avigen/avigen-host)
  add_custom_command(OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tools/avigen
    COMMAND c++ -std=c++17 -O2 -Wall -Wextra -o ${tool} ${sources}
    DEPENDS ${sources} ${headers}
    COMMENT "Building the animation generator for the build host"
    VERBATIM)
  add_custom_command(OUTPUT ${output}
    COMMAND ${tool} ${output}
    DEPENDS ${tool}
    COMMENT "Generating the status animation"
    VERBATIM)
endfunction()
