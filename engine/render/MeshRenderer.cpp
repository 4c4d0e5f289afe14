#include "engine/render/MeshRenderer.h"

// MeshRenderer holds data only; the renderer module (engine/render/gl) draws it.
