// A lower folder reaching up: what the layering check must refuse.
#pragma once
#include "core/units.h"
#include "formats/reader.h"
