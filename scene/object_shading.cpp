/*
 * Defines the shared hook; choose starts null, so test it before calling.
 */
#include "scene/object_shading.h"

ObjectShading gObjectShading;
