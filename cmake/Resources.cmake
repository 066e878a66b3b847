# The embedded resource set. The art generator fills this in; until then the
# plug-in carries no resources.
add_library(LanternmothResources INTERFACE)
