// The clip surfaces of compound objects: Plane, PlaneX, PlaneZ and the inner cylinders.
#pragma once

#include "compound/clip_planes.h"
#include "compound/inner_cylinders.h"
