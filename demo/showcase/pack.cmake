# Packs the showcase's composition, scenes, pictures and textures into one solid archive with
# multimedia compression (it shrinks the uncompressed TGA). Members go in by bare name.
file(GLOB members ${MEDIA}/showcase.vae ${MEDIA}/scenes/*.v3d ${MEDIA}/gfx/* ${MEDIA}/maps/*)
list(SORT members)
execute_process(COMMAND ${RARPACK} c -m5 -s -mm ${ARCHIVE} ${members} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rarpack failed to pack ${ARCHIVE}")
endif()
