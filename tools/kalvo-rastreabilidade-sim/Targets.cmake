# The traceability service's outside library, as the export loads it: the shared library
# build/tools/libkalvo_rastreabilidade_sim.so with the C export envioXML, told by a script file
# what to answer (tests and scripts/demo.sh point KALVO_SAFETRACE_LIBRARY at it).
kalvo_library(kalvo_rastreabilidade_sim SHARED SOURCES ${CMAKE_CURRENT_LIST_DIR}/RastreabilidadeSim.cpp)
set_target_properties(kalvo_rastreabilidade_sim PROPERTIES OUTPUT_NAME kalvo_rastreabilidade_sim CXX_VISIBILITY_PRESET hidden)
