# Clears TO/assets for the pack's bundles (tools/web/pack-order.js writes them from FROM, the
# pack the generator wrote) and copies the pack's icons into TO/icons, for the manifest and the
# page's own use. The game loads none of the icons.
file(REMOVE_RECURSE ${TO}/assets ${TO}/icons)
file(MAKE_DIRECTORY ${TO}/assets ${TO}/icons)
file(GLOB icons RELATIVE ${FROM}/icons ${FROM}/icons/*.png ${FROM}/icons/*.svg)
if(NOT icons)
    message(FATAL_ERROR "${FROM}/icons holds no icons: the asset pack draws them")
endif()
foreach(name ${icons})
    file(COPY_FILE ${FROM}/icons/${name} ${TO}/icons/${name})
endforeach()
