// A window header that reaches up to the wizards.
#pragma once
#include "wizards/wizardbase.h"
