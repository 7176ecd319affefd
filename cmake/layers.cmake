# The libraries' order, top to bottom: each folder's code includes headers of, and links, only
# the folders listed for it, all of them below it, so neither graph can hold a cycle. The
# LayerOrder test (cmake/check_layers.cmake) holds every source file and library link to this.
set(VAE_LAYERS app tools composition footage shader scene texture vfs
  platform/gl platform/audio platform/video platform/os)
set(VAE_LAYER_platform_os)
set(VAE_LAYER_platform_gl platform/os)
set(VAE_LAYER_platform_audio platform/os)
set(VAE_LAYER_platform_video platform/os)
set(VAE_LAYER_vfs platform/os)
set(VAE_LAYER_texture vfs platform/gl platform/os)
set(VAE_LAYER_scene texture vfs platform/gl platform/os)
set(VAE_LAYER_shader scene texture vfs platform/gl platform/os)
set(VAE_LAYER_footage shader scene texture vfs platform/gl platform/audio platform/video platform/os)
set(VAE_LAYER_composition footage shader scene texture vfs platform/gl platform/audio platform/video
  platform/os)
set(VAE_LAYER_tools composition footage shader scene texture vfs platform/gl platform/audio
  platform/video platform/os)
set(VAE_LAYER_app tools composition footage shader scene texture vfs platform/gl platform/audio
  platform/video platform/os)

# The folder of VAE_LAYERS that holds a path relative to the source folder ("" for none).
function(vae_layer_of path out)
  set(${out} "" PARENT_SCOPE)
  foreach(layer IN LISTS VAE_LAYERS)
    if(path STREQUAL layer OR path MATCHES "^${layer}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Whether code in folder `from` may use folder `to`.
function(vae_layer_allows from to out)
  string(REPLACE "/" "_" key ${from})
  if(from STREQUAL to OR to IN_LIST VAE_LAYER_${key})
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
