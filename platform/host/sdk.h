// The host SDK as the plug-in sees it, for a Linux build: one scene per
// process, inspectable through host/testing.h.
#pragma once

#include "host/animatable.h"
#include "host/biped.h"
#include "host/control.h"
#include "host/fp.h"
#include "host/globals.h"
#include "host/material.h"
#include "host/math.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/object.h"
#include "host/plugin.h"
#include "host/script.h"
#include "host/types.h"
